// Splitting on demand: the theory's open case splits enter the search as new
// atoms and clauses when every candidate is assigned.
//
// A split is a disjunction that holds in every model of the theory, so its
// clause may stay for the rest of the search, on every path. Its atoms join
// the decision order and are given to the theory whenever they are
// assigned, whether or not the formula needs them. A clause is stored only
// while it has two unassigned literals to watch: a split that is unit or
// false under the current assignment is one that the theory will refute
// once its atoms are given to it.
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

int LPSolver::final_theory_check() {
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
    int first = -1, second = -1;
    bool satisfied = false;
    for (unsigned i = 0; i < lits.size() && !satisfied; ++i) {
      int v = resolve(lits[i]);
      if (v == 1) satisfied = true;
      if (v == 1 || v == -1) continue;
      lits[i] = v;  // clauses hold the representatives of classes
      (first < 0 ? first : second) = static_cast<int>(i);
    }
    bool watchable = second >= 0 && id_of(lits[first]) != id_of(lits[second]);
    if (!satisfied && watchable) {
      add_clause(lits.data(), lits.size(), static_cast<unsigned>(first),
                 static_cast<unsigned>(second), true);
      progress = true;
    }
    lits.clear();
  }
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
