/*
 * Sizes and grows the per-formula tables of the solver, resets its counters for a new question,
 * tests single clauses and prints state. Ids start at 1 and index the tables directly, so the
 * tables need num_formulas + 1 cells and the watch lists two for each of those. The constructor
 * and add_new_formulas work in the same order: resize the tables, rebuild the by-literal copy of
 * values, then initialize the new ids, which writes through that copy. The clause tests go through
 * resolve, so they see the value of a literal's whole class.
 */
#include "sat/lp_solver.h"

#include <string>

#include "foundation/error.h"
#include "sat/sat_api.h"

namespace kav {

// Declared noreturn, so a switch case ending in this call needs no break; that relies on sat_fatal
// never coming back.
void lp_not_implemented(const char* unit, int line) {
  std::string text =
      std::string("feature not implemented yet at [") + unit + ", " + std::to_string(line) + "]\n";
  sat_fatal(text.c_str());
}

// With next_id() at 8 there are 7 formulas, 8 cells in a table indexed by id and 16 watch lists.
// The floor under literal_capacity matters because expand_literals grows by doubling, which would
// loop forever from zero.
LPSolver::LPSolver(LPFormulaManager* m, bool explain, unsigned capacity, unsigned clause_capacity,
                   unsigned literal_cap)
    : num_formulas(m->next_id() - 1),
      formula_capacity(capacity > m->next_id() ? capacity : m->next_id()),
      manager(m),
      literal_capacity(literal_cap < 2 ? 2 : literal_cap),
      theory(m, explain) {
  trail.reserve(num_formulas);
  backtrack_points.reserve(num_formulas);
  clauses.reserve(clause_capacity < 1024 ? clause_capacity : 1024);
  relevant_atoms.reserve(100);
  unsigned n = num_formulas + 1;
  formula_info.resize(n);
  formula_lists.resize(n);
  watch_lists.resize(2 * std::size_t{n});
  values.assign(n, 0);
  positive_occurrences.assign(n, 0);
  negative_occurrences.assign(n, 0);
  visit_marks.assign(n, 0);
  literal_marks.assign(n, 0);
  asserted_marks.assign(n, 0);
  activated_marks.assign(n, 0);
  rebuild_literal_values();
  for (unsigned id = 1; id <= num_formulas; ++id) init_formula(id);
  clauses.push_back(LPClause{});
}

// The offset is the table size, so literals of both signs index one array: with 4 values, literal
// 3 sits at cell 7 and -3 at cell 1. A change in the size of values moves these cells, hence a
// full rebuild.
void LPSolver::rebuild_literal_values() {
  literal_offset_ = static_cast<unsigned>(values.size());
  literal_values_.assign(2 * std::size_t{literal_offset_}, 0);
  for (unsigned id = 1; id < values.size(); ++id) set_value(id, values[id]);
}

void LPSolver::init_formula(unsigned id) {
  set_value(id, 0);
  LPInternalFormulaInfo& fi = formula_info[id];
  fi.level = 0;
  fi.antecedent = 0;
  // A ring of one: walks over a class stop when they return to the id they started from.
  fi.equivalence_next = static_cast<int>(id);
}

void LPSolver::allocate_activation_mode_arrays() { activated_marks.assign(values.size(), 0); }

// Emptiness itself is the sign that activation mode is off, tested by add_new_formulas and the
// atom dump.
void LPSolver::deallocate_activation_mode_arrays() {
  activated_marks.clear();
  activated_marks.shrink_to_fit();
}

// The product is truncated, so small capacities might not move: 4 * 1.2 gives 4, and the fallback
// makes it 5. Without that step the loop in add_new_formulas would not end.
void LPSolver::expand_formula_capacity() {
  unsigned grown = static_cast<unsigned>(formula_capacity * 1.2);
  formula_capacity = grown > formula_capacity ? grown : formula_capacity + 1;
}

void LPSolver::add_new_formulas(unsigned n) {
  while (num_formulas + n + 1 >= formula_capacity) expand_formula_capacity();
  std::size_t size = num_formulas + n + 1;
  formula_info.resize(size);
  formula_lists.resize(size);
  watch_lists.resize(2 * size);
  values.resize(size, 0);
  positive_occurrences.resize(size, 0);
  negative_occurrences.resize(size, 0);
  visit_marks.resize(size, 0);
  literal_marks.resize(size, 0);
  asserted_marks.resize(size, 0);
  if (!activated_marks.empty()) activated_marks.resize(size, 0);
  rebuild_literal_values();
  for (unsigned id = num_formulas + 1; id <= num_formulas + n; ++id) init_formula(id);
  // Raised last, because the sizes and the id range above are computed from the old count.
  num_formulas += n;
}

// Clears statistics, queues and search flags, but leaves values, the trail and the stored clauses
// as they are.
void LPSolver::initialize_solver() {
  preprocess_time = search_time = explain_time = branching_time = conflict_resolution_time =
      propagation_time = polarity_time = implication_graph_time = lookahead_time = heuristics_time =
          0;
  decision_cursor = 0;
  theory.reset();
  num_backtracks = num_nonchronological_backtracks = num_engine_inconsistencies = num_splits =
      num_deductions = max_decision_level = 0;
  for (unsigned& s : learned_clause_sizes) s = 0;
  num_subsumed_clauses = num_implication_graph_assignments = num_lookahead_assignments = 0;
  use_current_level = true;
  in_search = false;
  progress_count = 0;
  running_activation_budget = activation_budget;
  propagation_queue.reset();
  conflicts_since_cleanup = 0;
  relevant_atoms.clear();
  incomplete = false;
}

bool LPSolver::is_clause_satisfiable(unsigned k) const {
  const int* l = clause_literals(k);
  for (unsigned i = 0; i < clauses[k].size; ++i)
    if (resolve(l[i]) == 1) return true;
  return false;
}

// Not the negation of is_clause_satisfiable: with an unassigned literal and no true one, both
// return false. An empty clause counts as unsatisfiable.
bool LPSolver::is_clause_unsatisfiable(unsigned k) const {
  const int* l = clause_literals(k);
  for (unsigned i = 0; i < clauses[k].size; ++i)
    if (resolve(l[i]) != -1) return false;
  return true;
}

// Literals that resolve to the first unknown's representative, in either sign, count once. Results
// 0 and 1 are thus exact, while later repeats add up: representatives 5, -5, 7, 7 give 3.
unsigned LPSolver::get_clause_num_unknowns(unsigned k) const {
  const int* l = clause_literals(k);
  unsigned count = 0;
  int first = 0;
  for (unsigned i = 0; i < clauses[k].size; ++i) {
    int r = resolve(l[i]);
    if (r == 1 || r == -1) continue;
    if (count == 0) {
      first = r;
      count = 1;
    } else if (r != first && r != -first) {
      ++count;
    }
  }
  return count;
}

void LPSolver::dump_internal_info(std::ostream& os) const {
  os << "Solver\n---------------\n1 : true\n";
  for (unsigned i = 2; i <= num_formulas; ++i) {
    int v = values[i];
    // The formula equals another literal, so only that link is printed; class and antecedents
    // appear at the representative.
    if (v != 0 && v != 1 && v != -1) {
      os << i << " : " << v << "\n";
      continue;
    }
    os << i << " : " << (v == 0 ? "(unassigned)" : v == 1 ? "true" : "false");
    int next = formula_info[i].equivalence_next;
    if (next != static_cast<int>(i)) {
      os << ", eq_class = (" << i;
      int sign = 1;
      int m = next;
      while (static_cast<unsigned>(m < 0 ? -m : m) != i) {
        // Each ring link gives polarity relative to the member before it, so signs multiply along
        // the walk: from 2, links -3 then 4 print as (2 -3 -4).
        sign = m < 0 ? -sign : sign;
        unsigned id = static_cast<unsigned>(m < 0 ? -m : m);
        os << " " << (sign < 0 ? "-" : "") << id;
        m = formula_info[id].equivalence_next;
      }
      os << ")";
    }
    os << ", antecedents = (";
    if (formula_info[i].antecedent != 0) os << formula_info[i].antecedent;
    for (int m = next; static_cast<unsigned>(m < 0 ? -m : m) != i;) {
      unsigned id = static_cast<unsigned>(m < 0 ? -m : m);
      if (formula_info[id].antecedent != 0) os << " " << formula_info[id].antecedent;
      m = formula_info[id].equivalence_next;
    }
    os << ")\n";
  }
}

void LPSolver::dump_clause(std::ostream& os, unsigned k) const {
  const LPClause& c = clauses[k];
  // An entry reads literal:value:level, so 1:5:-1:3 is the first watched literal 5, false, with
  // level 3 recorded.
  for (unsigned p = c.literals; p < c.literals + c.size; ++p) {
    if (p == watch1(k)) os << "1:";
    if (p == watch2(k)) os << "2:";
    int l = literal_pool[p];
    os << l << ":" << resolve(l) << ":" << formula_info[static_cast<unsigned>(l < 0 ? -l : l)].level
       << " ";
  }
  if (c.deleted) os << "(deleted) ";
}

void LPSolver::dump_clauses(std::ostream& os) const {
  for (unsigned k = 1; k < clauses.size(); ++k) {
    os << " ";
    const int* l = clause_literals(k);
    for (unsigned i = 0; i < clauses[k].size; ++i) {
      os << " ";
      manager->dump_literal(os, l[i]);
    }
    os << "\n";
  }
}

void LPSolver::dump_to_check_vector(std::ostream& os) const {
  for (unsigned id : decision_order) os << id << " ";
  os << "\n";
}

// Walks the graph below lit, marking each formula when it is queued so that shared ones print
// once. It borrows work_queue and visit_marks, so the marks must be zero on entry.
void LPSolver::dump_atomic_formula_values(std::ostream& os, int lit) {
  work_queue.reset();
  unsigned start = static_cast<unsigned>(lit < 0 ? -lit : lit);
  visit_marks[start] = 1;
  work_queue.push(start);
  while (!work_queue.empty()) {
    unsigned id = work_queue.pop();
    const LPFormula& f = formula(id);
    auto visit = [&](int a) {
      unsigned aid = static_cast<unsigned>(a < 0 ? -a : a);
      if (!visit_marks[aid]) {
        visit_marks[aid] = 1;
        work_queue.push(aid);
      }
    };
    switch (f.kind) {
      case LP_OR:
      case LP_IFF:
      case LP_ITE:
        for (unsigned i = 0; i < f.num_args; ++i) visit(manager->arg(id, i));
        break;
      case LP_EXISTS:
        lp_not_implemented("LPSolver", 997);
      case LP_PROPOSITION:
      case LP_ATOM: {
        manager->dump_literal(os, static_cast<int>(id));
        int v = resolve(static_cast<int>(id));
        // In branching mode 0 an atom that was not activated prints as irrelevant even if it has a
        // value.
        bool never = branching_mode == 0 && !activated_marks.empty() && !activated_marks[id];
        os << " |-> "
           << (never || (v != 1 && v != -1) ? "(irrelevant)"
               : v == 1                     ? "true"
                                            : "false")
           << "\n";
        break;
      }
    }
  }
  // The queue still holds its popped entries until reset, so just the visited marks are cleared,
  // and this must come before the reset.
  for (unsigned i = 0; i < work_queue.tail(); ++i) visit_marks[work_queue.at(i)] = 0;
  work_queue.reset();
}

}  // namespace kav
