// Conflicts: their recording, the theory check, explanations of theory
// inconsistencies, and the analyses that learn a clause and backjump.
#include <ctime>

#include "foundation/error.h"
#include "sat/lp_solver.h"
#include "sat/processor_clock.h"
#include "sat/sat_api.h"

namespace kav {

namespace {

unsigned id_of(int lit) { return static_cast<unsigned>(lit < 0 ? -lit : lit); }
// Takes one tick as a microsecond: 2500000 ticks give 2.5.
double seconds(std::clock_t ticks) { return static_cast<double>(ticks) / 1000000.0; }

}  // namespace

// A clause antecedent is stored negated, so -7 names clause 7 and its literals become the
// conflict. Both analyses below read only the ids in conflict_literals, so the signs stored here
// do not affect what is learned.
void LPSolver::set_conflict_point(int antecedent) {
  conflict_literals.clear();
  if (antecedent >= 0) lp_not_implemented("LPSolver_conflict_resolution", 605);
  unsigned k = static_cast<unsigned>(-antecedent);
  const int* l = clause_literals(k);
  for (unsigned i = 0; i < clauses[k].size; ++i) conflict_literals.push_back(l[i]);
}

// Walks from the root through formulas that already have a value and hands the atoms it reaches to
// the theory. If the theory rejects one of them, conflict_literals holds the explanation on
// return. Branching mode 0 skips the walk entirely.
bool LPSolver::process_complex_constraints() {
  atoms_assigned_since_check = 0;
  if (branching_mode == 0) return true;
  work_queue.reset();
  queue_once(root);
  while (!work_queue.empty()) {
    unsigned id = work_queue.pop();
    int v = resolve(static_cast<int>(id));
    if (v != 1 && v != -1) continue;
    if (queue_justifying_args(id, v == 1)) continue;
    switch (formula(id).kind) {
      case LP_OR:
      case LP_IFF:
      case LP_ITE:
        break;
      case LP_EXISTS:
        lp_not_implemented("LPSolver", 1450);
      case LP_ATOM:
        // The mark keeps an atom from being asserted again by a later check. List and mark are set
        // before the call, so a rejected atom already counts as asserted when its explanation is
        // built.
        if (!asserted_marks[id]) {
          asserted_atoms.push_back(id);
          asserted_marks[id] = 1;
          if (!theory.assert_formula(v == 1 ? static_cast<int>(id) : -static_cast<int>(id),
                                     false)) {
            // The explanation reuses work_queue and visit_marks; marks left over from this walk
            // would make it pass over atoms it has to collect.
            clear_queue_marks();
            explain_kav_inconsistency(id);
            return false;
          }
        }
        break;
      case LP_PROPOSITION:
        break;
    }
  }
  clear_queue_marks();
  return assert_split_atoms();
}

// Fills conflict_literals with asserted atoms that cannot hold together. They come from the
// engine's own explanation in explain mode; otherwise the atoms linked to the failing one are
// collected and then narrowed by asserting them again.
void LPSolver::explain_kav_inconsistency(unsigned atom) {
  ++num_engine_inconsistencies;
  std::clock_t start = phase_clock();
  auto current = [this](unsigned id) {
    return resolve(static_cast<int>(id)) == 1 ? static_cast<int>(id) : -static_cast<int>(id);
  };
  // Every asserted atom on the current path: an explanation that always holds,
  // used when the engine's names cannot be read back.
  auto all_asserted = [&] {
    conflict_literals.clear();
    for (unsigned a : asserted_atoms) conflict_literals.push_back(current(a));
  };
  if (theory.explain_mode) {
    if (!theory.is_explained()) sat_fatal("Error: there isn't an explanation in KAV...\n");
    auto [ids, n] = theory.explain();
    conflict_literals.clear();
    bool readable = true;
    for (unsigned i = 0; i < n; ++i) {
      int l = theory.literal_of_atom(ids[i]);
      // One name without a literal, or with an atom that is not asserted, discards the whole list,
      // since leaving out just that name could lose a needed reason.
      if (l == 0 || !asserted_marks[id_of(l)]) readable = false;
      conflict_literals.push_back(-l);
    }
    if (!readable) all_asserted();
  } else {
    static growable_vector<unsigned> collected;
    static growable_vector<unsigned> cached;
    collected.clear();
    work_queue.reset();
    visit_marks[atom] = 1;
    work_queue.push(atom);
    collected.push_back(atom);
    while (!work_queue.empty()) {
      unsigned x = work_queue.pop();
      const std::vector<int>* next = theory.associated(static_cast<int>(x));
      if (next == nullptr) continue;
      for (int y : *next) {
        unsigned yid = id_of(y);
        if (visit_marks[yid] || !asserted_marks[yid]) continue;
        int v = resolve(static_cast<int>(yid));
        if (v != 1 && v != -1) continue;
        visit_marks[yid] = 1;
        work_queue.push(yid);
        collected.push_back(yid);
      }
    }
    // Popped entries stay readable until the reset, so the marks must be cleared before it.
    for (unsigned k = 0; k < work_queue.tail(); ++k) visit_marks[work_queue.at(k)] = 0;
    work_queue.reset();
    cached.clear();
    cached.push_back(atom);
    unsigned lo = 1;
    int hi = static_cast<int>(collected.size()) - 1;
    // Invariant: cached together with collected[lo..hi] stays inconsistent. With collected = a b c
    // d e, a forward pass failing at d caches d and sets hi to 2, dropping e. A backward pass over
    // c, b that fails at b caches b and sets lo to 2, leaving only c in the range.
    if (KAV_EXPLAIN_NUM_REFINEMENTS >= 1) {
      bool forward = true;
      for (unsigned step = 0; step < KAV_EXPLAIN_NUM_REFINEMENTS; ++step) {
        sat_theory.reset_scratch_context();
        bool failed = false;
        for (unsigned a : cached)
          if (!theory.assert_formula(current(a), true)) {
            failed = true;
            break;
          }
        if (failed) break;
        if (forward) {
          for (int i = static_cast<int>(lo); i <= hi; ++i)
            if (!theory.assert_formula(current(collected[i]), true)) {
              cached.push_back(collected[i]);
              hi = i - 1;
              forward = false;
              break;
            }
        } else {
          for (int i = hi; i >= static_cast<int>(lo); --i)
            if (!theory.assert_formula(current(collected[i]), true)) {
              cached.push_back(collected[i]);
              lo = static_cast<unsigned>(i) + 1;
              forward = true;
              break;
            }
        }
      }
    }
    for (int i = static_cast<int>(lo); i <= hi; ++i) cached.push_back(collected[i]);
    conflict_literals.clear();
    for (unsigned a : cached) conflict_literals.push_back(current(a));
  }
  // An atom merged into a class at level 0 carries no level of its own: name
  // the assigned representative of its class, so that the analysis sees the
  // level at which the class was decided.
  for (unsigned i = 0; i < conflict_literals.size(); ++i)
    conflict_literals[i] = assigned_representative(conflict_literals[i]);
  explain_time += seconds(phase_clock() - start);
}

// Returns 0 for fewer than two literals, as no pair could be watched. Callers then assign without
// an antecedent and move the assignment to level 0.
unsigned LPSolver::learn(growable_vector<int>& lits, unsigned w1, unsigned w2) {
  if (lits.size() < 2) return 0;
  return add_clause(lits.data(), lits.size(), w1, w2, false);
}

// Resolves the conflict backwards along the trail until a single literal u of the highest level b
// remains, learns the clause that negates it, and assigns u the opposite value.
bool LPSolver::conflict_resolution_first_uip() {
  static growable_vector<int> new_conflict_clause;
  new_conflict_clause.clear();
  unsigned b = 0;
  for (int l : conflict_literals) b = std::max(b, formula_info[id_of(l)].level);
  // A conflict that rests on level 0 alone depends on no decision, so no backjump can repair it.
  if (b == 0) return false;
  unsigned n = 0, c = 0, cpos = 0;
  auto negated_true = [this](unsigned v) {
    return resolve(static_cast<int>(v)) == 1 ? -static_cast<int>(v) : static_cast<int>(v);
  };
  // Sorts a literal by level: level 0 is dropped, level b is counted in n as still to be resolved,
  // and a lower level goes negated into the clause. The marks stop a variable from being counted
  // or added twice.
  auto note = [&](unsigned v) {
    unsigned lv = formula_info[v].level;
    if (lv == 0) return;
    if (lv == b) {
      if (!visit_marks[v]) {
        visit_marks[v] = 1;
        ++n;
      }
    } else if (!literal_marks[v]) {
      literal_marks[v] = 1;
      if (lv > c) {
        c = lv;
        cpos = new_conflict_clause.size();
      }
      new_conflict_clause.push_back(negated_true(v));
    }
  };
  for (int l : conflict_literals) note(id_of(l));
  unsigned u = 0;
  // Going from the newest assignment to the oldest meets an implied literal before the literals
  // that implied it, so n reaches zero exactly at u.
  for (unsigned t = trail.size(); t-- > 0;) {
    unsigned id = trail[t];
    if (formula_info[id].level != b || !visit_marks[id]) continue;
    visit_marks[id] = 0;
    if (--n == 0) {
      u = id;
      break;
    }
    int ante = formula_info[id].antecedent;
    if (ante >= 0)
      throw Failure("LPSolver.conflict_resolution_first_uip: implied literal without clause");
    unsigned k = static_cast<unsigned>(-ante);
    const int* l = clause_literals(k);
    for (unsigned i = 0; i < clauses[k].size; ++i)
      if (id_of(l[i]) != id) note(id_of(l[i]));
  }
  new_conflict_clause.push_back(negated_true(u));
  for (int l : new_conflict_clause) literal_marks[id_of(l)] = 0;
  unsigned size = new_conflict_clause.size();
  // Watches u, pushed last, and the literal with the highest level below b. If there is no such
  // literal, the clause has one element and cpos goes unused.
  unsigned k = learn(new_conflict_clause, cpos, size - 1);
  // Must be read before backtracking undoes the assignment of u.
  int value = resolve(static_cast<int>(u));
  // With decision_level 6 and b 5 the argument is 2.
  if (!backtrack(decision_level - b + 1)) return false;
  unassign_top_of_trail();
  assign_formula(static_cast<int>(u), -value, k == 0 ? 0 : -static_cast<int>(k));
  if (k == 0) formula_info[u].level = 0;
  return true;
}

// Traces the conflict back through clause antecedents to the assignments that have none, and
// learns a clause negating those.
bool LPSolver::conflict_resolution_only_decided() {
  static growable_vector<int> new_conflict_clause;
  new_conflict_clause.clear();
  work_queue.reset();
  unsigned h1 = 0, h2 = 0, p1 = 0, p2 = 0;
  auto visit = [&](unsigned id) {
    if (!visit_marks[id]) {
      visit_marks[id] = 1;
      work_queue.push(id);
    }
  };
  for (int l : conflict_literals) visit(id_of(l));
  while (!work_queue.empty()) {
    unsigned id = work_queue.pop();
    unsigned lv = formula_info[id].level;
    if (lv == 0) continue;
    int ante = formula_info[id].antecedent;
    if (ante < 0) {
      unsigned k = static_cast<unsigned>(-ante);
      const int* l = clause_literals(k);
      // The clause also contains id itself, which is already marked and so is not queued again.
      for (unsigned i = clauses[k].size; i-- > 0;) visit(id_of(l[i]));
    } else {
      unsigned pos = new_conflict_clause.size();
      new_conflict_clause.push_back(resolve(static_cast<int>(id)) == 1 ? -static_cast<int>(id)
                                                                       : static_cast<int>(id));
      // Tracks the two highest levels for the watches. Levels 3, 7, 5 in that order end with h1 =
      // 7 at position 1 and h2 = 5 at position 2.
      if (lv > h1) {
        h2 = h1;
        p2 = p1;
        h1 = lv;
        p1 = pos;
      } else if (lv > h2) {
        h2 = lv;
        p2 = pos;
      }
    }
  }
  for (unsigned k = 0; k < work_queue.tail(); ++k) visit_marks[work_queue.at(k)] = 0;
  work_queue.reset();
  if (new_conflict_clause.empty()) return false;
  unsigned k = learn(new_conflict_clause, p1, p2);
  if (!backtrack(decision_level - h1 + 1)) return false;
  // After the backtrack the top of the trail still carries its old value, which is read here and
  // then reversed.
  unsigned t = trail.back();
  int value = resolve(static_cast<int>(t));
  unassign_top_of_trail();
  assign_formula(static_cast<int>(t), -value, k == 0 ? 0 : -static_cast<int>(k));
  if (k == 0) formula_info[t].level = 0;
  return true;
}

}  // namespace kav
