// The clause database, the decision heuristic, relevance and model checks.
#include <algorithm>
#include <cstdint>
#include <ctime>
#include <iostream>

#include "sat/lp_solver.h"
#include "sat/processor_clock.h"
#include "sat/sort_fcn.h"

namespace kav {

namespace {

unsigned id_of(int lit) { return static_cast<unsigned>(lit < 0 ? -lit : lit); }
double seconds(std::clock_t ticks) { return static_cast<double>(ticks) / 1000000.0; }

sortFcn<int, LPFormulaIdLt>& literal_sort() {
  static sortFcn<int, LPFormulaIdLt> sort;
  return sort;
}

// Drops the entries of the clauses marked in freed, keeping the order of the
// others.
// One bit for each literal, shared by literals that agree modulo 64: a
// clause contains another only if its signature contains the other's.
std::uint64_t signature_of(const int* lits, unsigned n) {
  std::uint64_t sig = 0;
  for (unsigned p = 0; p < n; ++p)
    sig |= std::uint64_t{1} << ((2 * id_of(lits[p]) + (lits[p] < 0 ? 1 : 0)) & 63);
  return sig;
}

void remove_freed(IdList& list, const std::vector<unsigned char>& freed) {
  unsigned w = 0;
  for (unsigned r = 0; r < list.size(); ++r)
    if (!freed[list[r]]) list[w++] = list[r];
  list.truncate(w);
}

}  // namespace

IdList& LPSolver::clauses_of(int lit) {
  LPFormulaLists& fi = formula_lists[id_of(lit)];
  std::unique_ptr<IdList>& list = lit > 0 ? fi.positive_clauses : fi.negative_clauses;
  if (!list) list = std::make_unique<IdList>();
  return *list;
}

unsigned LPSolver::add_clause(const int* in, unsigned n, unsigned w1, unsigned w2, bool permanent) {
  request_more_literals(n + 1);
  // Room for the literals first: sorting happens in the pool itself.
  unsigned start = literal_pool_used + kClauseHeader;
  int* lits = literal_pool.data() + start;
  std::copy(in, in + n, lits);
  if (remove_subsumed_clauses) {
    int l1 = lits[w1], l2 = lits[w2];
    literal_sort().set_array(lits);
    literal_sort().sort(n);
    bool found1 = false, found2 = false;
    for (unsigned p = 0; p < n; ++p) {
      if (!found1 && lits[p] == l1) {
        w1 = p;
        found1 = true;
      } else if (!found2 && lits[p] == l2) {
        w2 = p;
        found2 = true;
      }
    }
  }
  unsigned k;
  if (!free_clauses.empty()) {
    k = free_clauses.back();
    free_clauses.pop_back();
  } else {
    k = clauses.size();
    clauses.push_back(LPClause{});
  }
  int* header = lits - kClauseHeader;
  header[0] = static_cast<int>(n);
  header[1] = static_cast<int>(w1);
  header[2] = static_cast<int>(w2);
  header[3] = lits[w1];
  header[4] = lits[w2];
  header[5] = static_cast<int>(k);
  literal_pool_used += n + kClauseHeader;
  counted_cells_ += n + 1;
  LPClause& c = clauses[k];
  c.literals = start;
  c.size = n;
  c.deleted = false;
  c.permanent = permanent;
  if (remove_subsumed_clauses) {
    c.signature = signature_of(lits, n);
  }
  IdList* shortest = nullptr;
  for (unsigned p = 0; p < n; ++p) {
    int l = literal_pool[c.literals + p];
    if (remove_subsumed_clauses) {
      IdList& list = clauses_of(l);
      list.push_back(k);
      if (shortest == nullptr || list.size() < shortest->size()) shortest = &list;
    }
    (l > 0 ? positive_occurrences : negative_occurrences)[id_of(l)] += 1;
    if (p == w1 || p == w2) watches_of(l).push_back(c.literals);
  }
  if (!permanent) {
    unsigned bucket = n <= 10 ? 0 : n <= 30 ? 1 : n <= 50 ? 2 : n <= 100 ? 3 : 4;
    ++learned_clause_sizes[bucket];
  }
  if (remove_subsumed_clauses && shortest != nullptr) {
    IdList& list = *shortest;
    const std::uint64_t sig = c.signature;
    unsigned w = 0;
    const unsigned n_entries = list.size();
    for (unsigned r = 0; r < n_entries; ++r) {
      // The records the list names lie far apart: ask for them ahead.
      if (r + 16 < n_entries) __builtin_prefetch(&clauses[list[r + 16]]);
      unsigned j = list[r];
      LPClause& other = clauses[j];
      if (other.deleted) continue;
      // A literal of the new clause missing from j's signature is missing
      // from j: the walk would fail, so it is skipped.
      if (j == k || other.size < n || other.permanent || (sig & ~other.signature) != 0 ||
          !subsumes(k, j)) {
        list[w++] = j;
        continue;
      }
      mark_deleted(j);
      ++num_subsumed_clauses;
    }
    list.truncate(w);
  }
  return k;
}

unsigned LPSolver::add_clause(int* lits, unsigned n, bool* unsat) {
  unsigned kept = 0;
  bool tautology = false;
  for (unsigned i = 0; i < n; ++i) {
    int l = assigned_representative(lits[i]);
    int& mark = literal_marks[id_of(l)];
    if (mark == -l) {
      tautology = true;
      break;
    }
    if (mark == l) continue;
    mark = l;
    lits[kept++] = l;
  }
  for (unsigned i = 0; i < kept; ++i) literal_marks[id_of(lits[i])] = 0;
  if (tautology) return 0;
  int first = -1, last = -1;
  unsigned unknowns = 0;
  for (unsigned i = 0; i < kept; ++i) {
    int v = resolve(lits[i]);
    if (v == 1) return 0;
    if (v != -1) {
      if (first < 0) first = static_cast<int>(i);
      last = static_cast<int>(i);
      ++unknowns;
    }
  }
  // Level-0 propagation may leave a definition clause with fewer than two
  // unknown literals: its only unknown literal is then a level-0 fact, and a
  // clause with none is a contradiction.
  if (unknowns == 0) {
    if (unsat != nullptr) *unsat = true;
    return 0;
  }
  if (unknowns == 1) {
    if (!assign_formula(lits[first], 1, 0) && unsat != nullptr) *unsat = true;
    return 0;
  }
  return add_clause(lits, kept, static_cast<unsigned>(first), static_cast<unsigned>(last), true);
}

void LPSolver::request_more_literals(unsigned n) {
  // The physical pool also holds the rest of each clause's header.
  auto make_room = [this, n] {
    std::size_t needed = std::size_t{literal_pool_used} + n + kClauseHeader - 1;
    if (literal_pool.size() < needed) literal_pool.resize(needed);
  };
  if (counted_cells_ + n < literal_capacity) {
    make_room();
    return;
  }
  if (clauses.size() < 2 * deleted_records_) {
    compact_literals();
    if (counted_cells_ + n < literal_capacity) {
      make_room();
      return;
    }
  }
  expand_literals(n);
  make_room();
}

void LPSolver::expand_literals(unsigned n) {
  if (verbose) std::cerr << "*" << std::flush;
  // Grow until the request fits, however large it is.
  do {
    literal_capacity *= 2;
  } while (counted_cells_ + n >= literal_capacity);
}

bool LPSolver::clause_is_reason(unsigned k) const {
  const LPClause& c = clauses[k];
  int ante = -static_cast<int>(k);
  for (unsigned p = c.literals; p < c.literals + c.size; ++p)
    if (formula_info[id_of(literal_pool[p])].antecedent == ante) return true;
  return false;
}

void LPSolver::mark_deleted(unsigned k) {
  LPClause& c = clauses[k];
  c.deleted = true;
  int& cell = literal_pool[c.literals - kClauseHeader];
  cell = static_cast<int>(static_cast<unsigned>(cell) | kDeletedBit);
  ++deleted_records_;
}

void LPSolver::name_watches_by_number(const std::vector<unsigned char>& freed) {
  // A clause is named only by the watch lists of its two watched literals and
  // by the clause lists of its literals, so one sweep over every list removes
  // exactly the entries that removing each clause from its own lists would.
  auto by_number = [this, &freed](IdList& list) {
    unsigned w = 0;
    for (unsigned r = 0; r < list.size(); ++r) {
      unsigned k = static_cast<unsigned>(literal_pool[list[r] - 1]);
      if (!freed[k]) list[w++] = k;
    }
    list.truncate(w);
  };
  for (unsigned id = 1; id <= num_formulas; ++id) {
    LPFormulaLists& fi = formula_lists[id];
    by_number(watch_lists[2 * id]);
    by_number(watch_lists[2 * id + 1]);
    if (fi.positive_clauses) remove_freed(*fi.positive_clauses, freed);
    if (fi.negative_clauses) remove_freed(*fi.negative_clauses, freed);
  }
}

void LPSolver::name_watches_by_position() {
  for (unsigned id = 1; id <= num_formulas; ++id)
    for (IdList* list : {&watch_lists[2 * id], &watch_lists[2 * id + 1]})
      for (unsigned& e : *list) e = clauses[e].literals;
}

void LPSolver::compact_literals() {
  if (verbose) std::cerr << "!" << std::flush;
  // A deleted clause is recycled only when nothing names it any more: its
  // entries leave the watch and clause lists first, and a clause that is
  // still the reason of an assignment stays until a later compaction.
  std::vector<unsigned char> freed(clauses.size(), 0);
  bool any = false;
  auto clause_at = [this](unsigned block) {
    return static_cast<unsigned>(literal_pool[block + kClauseHeader - 1]);
  };
  for (unsigned read = 0; read < literal_pool_used;) {
    unsigned k = clause_at(read);
    const LPClause& c = clauses[k];
    if (c.deleted && !clause_is_reason(k)) {
      freed[k] = 1;
      any = true;
    }
    read += c.size + kClauseHeader;
  }
  // Nothing moves unless something is freed.
  if (!any) return;
  // Watch lists name clauses by pool position, which the moves change.
  name_watches_by_number(freed);
  unsigned read = 0, write = 0, counted = 0;
  while (read < literal_pool_used) {
    unsigned k = clause_at(read);
    LPClause& c = clauses[k];
    unsigned cells = c.size + kClauseHeader;
    if (freed[k]) {
      free_clauses.push_back(k);
      --deleted_records_;
      read += cells;
      continue;
    }
    if (write != read) {
      std::copy(literal_pool.begin() + read, literal_pool.begin() + read + cells,
                literal_pool.begin() + write);
      c.literals = write + kClauseHeader;
    }
    read += cells;
    write += cells;
    counted += c.size + 1;
  }
  literal_pool_used = write;
  counted_cells_ = counted;
  name_watches_by_position();
}

void LPSolver::remove_irrelevant_clauses() {
  for (unsigned k = 1; k < clauses.size(); ++k) {
    LPClause& c = clauses[k];
    if (c.permanent || c.deleted || c.size == 0) continue;
    unsigned unknown = 0;
    for (unsigned p = c.literals; p < c.literals + c.size; ++p) {
      int v = resolve(literal_pool[p]);
      if (v != 1 && v != -1) ++unknown;
    }
    if (unknown > clause_relevance) {
      mark_deleted(k);
      ++num_deleted_clauses;
    }
  }
}

bool LPSolver::subsumes(unsigned k, unsigned j) const {
  const LPClause& c = clauses[k];
  const LPClause& other = clauses[j];
  if (other.deleted || other.size < c.size) return false;
  const int* a = clause_literals(k);
  const int* b = clause_literals(j);
  unsigned i = 0;
  for (unsigned p = 0; p < other.size; ++p) {
    if (b[p] == a[i]) {
      if (++i == c.size) return true;
    } else if (id_of(b[p]) > id_of(a[i])) {
      return false;
    }
  }
  return false;
}

void LPSolver::update_heuristics_info() {
  std::clock_t start = phase_clock();
  if (branching_mode == 0) {
    if (!update_activation_heuristics) return;
    update_heuristics_in_activation_mode(root);
  }
  static sortFcn<unsigned, LPIdxClausalOccursLt> order_sort;
  order_sort.set_comparator(LPIdxClausalOccursLt{this});
  order_sort.set_array(decision_order.data());
  order_sort.sort(decision_order.size());
  for (unsigned id = 0; id <= num_formulas; ++id) {
    positive_occurrences[id] >>= 1;
    negative_occurrences[id] >>= 1;
  }
  for (unsigned j = 0; j < decision_rank.size(); ++j) decision_rank[j] = 0;
  for (unsigned j = 0; j < decision_order.size(); ++j) {
    decision_rank.grow_to(decision_order[j] + 1);
    decision_rank[decision_order[j]] = j;
  }
  decision_cursor = 0;
  heuristics_time += seconds(phase_clock() - start);
}

unsigned LPSolver::update_heuristics_in_activation_mode(int lit) {
  // Post-order over the graph with an explicit stack; each id is done once.
  std::clock_t start = phase_clock();
  std::vector<unsigned> stack{id_of(lit)};
  std::vector<unsigned char> done(num_formulas + 1, 0);
  while (!stack.empty()) {
    unsigned id = stack.back();
    if (done[id]) {
      stack.pop_back();
      continue;
    }
    const LPFormula& f = formula(id);
    if (f.kind == LP_EXISTS) lp_not_implemented("LPSolver", 1344);
    bool pending = false;
    unsigned best = 0;
    if (!f.is_atomic()) {
      for (unsigned k = 0; k < f.num_args; ++k) {
        unsigned a = id_of(manager->arg(id, k));
        if (!done[a]) {
          stack.push_back(a);
          pending = true;
        } else {
          best = std::max(best, std::max(positive_occurrences[a], negative_occurrences[a]));
        }
      }
    }
    if (pending) continue;
    if (positive_occurrences[id] < best) positive_occurrences[id] += best;
    if (negative_occurrences[id] < best) negative_occurrences[id] += best;
    done[id] = 1;
    stack.pop_back();
  }
  unsigned id = id_of(lit);
  heuristics_time += seconds(phase_clock() - start);
  return std::max(positive_occurrences[id], negative_occurrences[id]);
}

void LPSolver::queue_once(int lit) {
  unsigned id = id_of(lit);
  if (!visit_marks[id]) {
    visit_marks[id] = 1;
    work_queue.push(id);
  }
}

void LPSolver::clear_queue_marks() {
  for (unsigned k = 0; k < work_queue.tail(); ++k) visit_marks[work_queue.at(k)] = 0;
  work_queue.reset();
}

bool LPSolver::queue_justifying_args(unsigned id, bool is_true) {
  const LPFormula& f = formula(id);
  switch (f.kind) {
    case LP_OR:
      // A true disjunction rests on its first true argument; a false one (or
      // one not yet known) on all of them.
      if (is_true) {
        for (unsigned k = 0; k < f.num_args; ++k)
          if (resolve(manager->arg(id, k)) == 1) {
            queue_once(manager->arg(id, k));
            break;
          }
      } else {
        for (unsigned k = 0; k < f.num_args; ++k) queue_once(manager->arg(id, k));
      }
      return true;
    case LP_IFF:
      queue_once(manager->arg(id, 0));
      queue_once(manager->arg(id, 1));
      return true;
    case LP_ITE: {
      // Only a decided condition selects the branch that gives the value.
      int c = resolve(manager->arg(id, 0));
      if (c == 1 || c == -1) {
        queue_once(manager->arg(id, 0));
        queue_once(manager->arg(id, c == 1 ? 1 : 2));
      }
      return true;
    }
    case LP_EXISTS:
    case LP_PROPOSITION:
    case LP_ATOM:
      return false;
  }
  return false;
}

void LPSolver::compute_relevant_atoms(int lit) {
  work_queue.reset();
  queue_once(lit);
  while (!work_queue.empty()) {
    unsigned id = work_queue.pop();
    if (queue_justifying_args(id, resolve(static_cast<int>(id)) == 1)) continue;
    switch (formula(id).kind) {
      case LP_OR:
      case LP_IFF:
      case LP_ITE:
        break;
      case LP_EXISTS:
        lp_not_implemented("LPSolver", 931);
      case LP_PROPOSITION:
      case LP_ATOM:
        if (id != 1) relevant_atoms.insert(id);
        break;
    }
  }
  clear_queue_marks();
}

bool LPSolver::check_assignment(int lit) {
  if (resolve(lit) != 1) return false;
  bool ok = check_counter_example_main_loop(lit);
  std::fill(visit_marks.begin(), visit_marks.end(), 0);
  return ok;
}

bool LPSolver::check_counter_example_main_loop(int lit) {
  // Every formula reached must pass, so the order of the checks is free: an
  // explicit stack replaces the recursion.
  std::vector<unsigned> stack{id_of(lit)};
  while (!stack.empty()) {
    unsigned id = stack.back();
    stack.pop_back();
    if (visit_marks[id]) continue;
    visit_marks[id] = 1;
    int v = resolve(static_cast<int>(id));
    const LPFormula& f = formula(id);
    switch (f.kind) {
      case LP_OR:
        if (v == -1) {
          for (unsigned k = 0; k < f.num_args; ++k) {
            int a = manager->arg(id, k);
            if (resolve(a) != -1) return false;
            stack.push_back(id_of(a));
          }
        } else {
          bool found = false;
          for (unsigned k = 0; k < f.num_args && !found; ++k) {
            int a = manager->arg(id, k);
            if (resolve(a) == 1) {
              stack.push_back(id_of(a));
              found = true;
            }
          }
          if (!found) return false;
        }
        break;
      case LP_IFF: {
        int a = manager->arg(id, 0), b = manager->arg(id, 1);
        int va = resolve(a), vb = resolve(b);
        if ((va != 1 && va != -1) || (vb != 1 && vb != -1)) return false;
        if (v == 1 && va != vb) return false;
        if (v == -1 && va == vb) return false;
        stack.push_back(id_of(a));
        stack.push_back(id_of(b));
        break;
      }
      case LP_ITE: {
        int c = manager->arg(id, 0);
        int branch = manager->arg(id, resolve(c) == 1 ? 1 : 2);
        if (resolve(branch) == -v) return false;
        stack.push_back(id_of(c));
        stack.push_back(id_of(branch));
        break;
      }
      case LP_EXISTS:
        lp_not_implemented("LPSolver", 1258);
      case LP_PROPOSITION:
      case LP_ATOM:
        break;
    }
  }
  return true;
}

}  // namespace kav
