// Splitting on demand: the theory's open case splits enter the search as new
// atoms and clauses when every candidate is assigned.
//
// A split is a disjunction that holds in every model of the theory, so its
// clause stays for the rest of the search, on every path, like a permanent
// clause; its atoms join the decision order and are given to the theory
// whenever they are assigned, whether or not the formula needs them.
//
// A clause that arrives mid-search may already be unit or false, and its
// watches may then sit on literals that backtracking does not revisit. So
// every final check first goes over the split clauses: a false one is a
// conflict, a unit one implies its literal at the highest level of the
// others, as a learned clause does. No model is reported while a split
// clause is false. A disjunction that the theory hands over false (it
// refutes the path) is a conflict at once.
#include <algorithm>

#include "sat/lp_solver.h"

namespace kav {

namespace {

unsigned id_of(int lit) { return static_cast<unsigned>(lit < 0 ? -lit : lit); }

}  // namespace

bool LPSolver::adopt_split_atom(int lit) {
  unsigned id = id_of(lit);
  if (split_marks_.size() <= id) split_marks_.resize(num_formulas + 1, 0);
  if (!split_marks_[id]) {
    split_marks_[id] = 1;
    split_atoms_.push_back(id);
  }
  theory.add_formula(static_cast<int>(id));
  bool listed = id < decision_rank.size() && decision_rank[id] < decision_order.size() &&
                decision_order[decision_rank[id]] == id;
  if (!listed) {
    decision_rank.grow_to(id + 1);
    decision_rank[id] = decision_order.size();
    decision_order.push_back(id);
  }
  int v = resolve(static_cast<int>(id));
  if (v == 1 || v == -1) return !asserted_marks[id];
  if (decision_rank[id] < decision_cursor) decision_cursor = decision_rank[id];
  return true;
}

void LPSolver::store_split_clause(growable_vector<int>& lits) {
  // Clauses hold the representatives of classes, each once.
  unsigned kept = 0;
  for (unsigned i = 0; i < lits.size(); ++i) {
    int l = assigned_representative(lits[i]);
    for (unsigned j = 0; j < kept; ++j) {
      if (lits[j] == -l) return;  // a tautology of the solver's own
      if (lits[j] == l) l = 0;
    }
    if (l != 0) lits[kept++] = l;
  }
  lits.truncate(kept);
  if (kept < 2) return;
  // Watch the literals that are not false, then the false ones of the
  // highest levels.
  auto rank = [this](int lit) -> long {
    int v = resolve(lit);
    if (v != -1) return -1;
    return -static_cast<long>(formula_info[id_of(assigned_representative(lit))].level) - 2;
  };
  std::vector<unsigned> order(lits.size());
  for (unsigned i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](unsigned a, unsigned b) { return rank(lits[a]) > rank(lits[b]); });
  split_clauses_.push_back(add_clause(lits.data(), lits.size(), order[0], order[1], true));
}

int LPSolver::settle_split_clauses() {
  for (unsigned k : split_clauses_) {
    const int* l = clause_literals(k);
    int unknown = 0;
    unsigned unknowns = 0;
    bool satisfied = false;
    for (unsigned i = 0; i < clauses[k].size && !satisfied; ++i) {
      int v = resolve(l[i]);
      if (v == 1) satisfied = true;
      if (v == 1 || v == -1) continue;
      if (unknowns == 0 || id_of(v) != id_of(unknown)) ++unknowns;
      unknown = v;
    }
    if (satisfied || unknowns > 1) continue;
    if (unknowns == 0) {
      set_conflict_point(-static_cast<int>(k));
      return 2;
    }
    bool saved = use_current_level;
    use_current_level = false;
    assign_formula(unknown, 1, -static_cast<int>(k));
    use_current_level = saved;
    return 0;
  }
  return 1;
}

int LPSolver::final_theory_check() {
  if (int r = settle_split_clauses(); r != 1) return r == 0 ? 4 : 2;
  if (sat_theory.final_check == nullptr) return 1;
  int n = sat_theory.final_check();
  if (n == 0) return 1;
  if (n < 0) {
    incomplete = true;
    return 3;
  }
  if (manager->num_formulas() > num_formulas)
    add_new_formulas(manager->num_formulas() - num_formulas);
  static growable_vector<int> lits;
  lits.clear();
  bool progress = false;
  for (int k = 0; k < n; ++k) {
    int lit = sat_theory.split_pop();
    if (lit != 0) {
      if (adopt_split_atom(lit)) progress = true;
      lits.push_back(lit);
      continue;
    }
    // A refutation of the path is false here: the pending conflict.
    bool is_false = true;
    for (int l : lits) is_false = is_false && resolve(l) == -1;
    if (is_false) {
      conflict_literals.clear();
      for (int l : lits) conflict_literals.push_back(assigned_representative(l));
      if (lits.size() >= 2) store_split_clause(lits);
      return 2;
    }
    // An atom split on itself, [a, ~a], needs no clause.
    if (lits.size() >= 2) {
      store_split_clause(lits);
      progress = true;
    }
    lits.clear();
  }
  if (int r = settle_split_clauses(); r != 1) return r == 0 ? 4 : 2;
  // Splits that the search has decided and the theory has seen already
  // leave nothing to do: the theory cannot settle the question.
  if (!progress) {
    incomplete = true;
    return 3;
  }
  return 0;
}

bool LPSolver::assert_split_atoms() {
  for (unsigned id : split_atoms_) {
    int v = resolve(static_cast<int>(id));
    if ((v != 1 && v != -1) || asserted_marks[id]) continue;
    asserted_atoms.push_back(id);
    asserted_marks[id] = 1;
    if (!theory.assert_formula(v == 1 ? static_cast<int>(id) : -static_cast<int>(id), false)) {
      explain_kav_inconsistency(id);
      return false;
    }
  }
  return true;
}

}  // namespace kav
