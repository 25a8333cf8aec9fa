// Internalization: parent lists and the decision order, the definitional
// clause form, and the registration of atoms with the theory adapter.
#include "sat/lp_solver.h"

namespace kav {

namespace {

unsigned id_of(int lit) { return static_cast<unsigned>(lit < 0 ? -lit : lit); }

}  // namespace

// Walks the formulas reachable from the root once each, recording who uses whom and in which order
// variables may be decided. In branching modes other than 0 and 1 only atomic formulas enter that
// order.
void LPSolver::internalize_formula(unsigned root_id) {
  decision_order.clear();
  decision_rank.clear();
  work_queue.reset();
  visit_marks[root_id] = 1;
  work_queue.push(root_id);
  while (!work_queue.empty()) {
    unsigned i = work_queue.pop();
    if (branching_mode == 0 || branching_mode == 1 || is_atomic(i)) {
      // Ids arrive in walk order, not ascending, so the table grows on demand. It is the inverse
      // of decision_order: decision_order[decision_rank[i]] is i.
      decision_rank.grow_to(i + 1);
      decision_rank[i] = decision_order.size();
      decision_order.push_back(i);
    }
    const LPFormula& f = formula(i);
    switch (f.kind) {
      case LP_OR:
      case LP_IFF:
      case LP_ITE:
        for (unsigned k = 0; k < f.num_args; ++k) {
          int a = manager->arg(i, k);
          // The sign of the occurrence picks the list: if formula 7 is the OR of 3 and -4, then 7
          // joins the positive parents of 3 and the negative parents of 4.
          LPFormulaLists& fi = formula_lists[id_of(a)];
          (a < 0 ? fi.negative_parents : fi.positive_parents).push_back(i);
          if (f.kind == LP_OR) queue_once(a);
        }
        if (f.kind != LP_OR) {
          for (unsigned k = 0; k < f.num_args; ++k) queue_once(manager->arg(i, k));
        }
        break;
      case LP_EXISTS:
        lp_not_implemented("LPSolver_internalization", 71);
      case LP_PROPOSITION:
      case LP_ATOM:
        break;
    }
  }
  clear_queue_marks();
}

// Gives each queued compound formula x clauses that tie x to its arguments. Returns false as soon
// as add_clause reports a contradiction.
bool LPSolver::internalize_formula_as_clauses(int root_lit) {
  work_queue.reset();
  growable_vector<int> lits;
  bool unsat = false;
  auto clause = [&](std::initializer_list<int> ls) {
    lits.clear();
    for (int l : ls) lits.push_back(l);
    add_clause(lits.data(), lits.size(), &unsat);
  };
  unsigned root_id = id_of(root_lit);
  // A negated OR is a conjunction of its negated arguments, so OR conjuncts can become clauses
  // directly, without a defining variable.
  if (root_lit < 0 && formula(root_id).kind == LP_OR) {
    unsigned conjuncts = 0;
    unsigned n = formula(root_id).num_args;
    for (unsigned k = 0; k < n && !unsat; ++k) {
      int b = manager->arg(root_id, k);
      unsigned bid = id_of(b);
      if (!is_atomic(bid)) ++conjuncts;
      if (formula(bid).kind == LP_OR) {
        lits.clear();
        unsigned m = formula(bid).num_args;
        for (unsigned j = 0; j < m; ++j) {
          int a = manager->arg(bid, j);
          // For b = -9 with 9 the OR of 3 and -4, formula 9 must be true and the clause is {3,
          // -4}. For b = 9 the literals are negated to -3 and 4, each a unit clause.
          lits.push_back(b < 0 ? a : -a);
          queue_once(a);
        }
        if (b > 0) {
          // -b is a conjunct: b is false, so each of its arguments is.
          for (unsigned j = 0; j < m && !unsat; ++j) {
            int one = lits[j];
            add_clause(&one, 1, &unsat);
          }
        } else {
          add_clause(lits.data(), lits.size(), &unsat);
        }
      } else {
        queue_once(b);
      }
    }
    // Integer division: 250 compound conjuncts add 2 to the configured frequency.
    assertion_threshold = conjuncts / 100 + static_cast<unsigned>(assertion_frequency);
  } else {
    assertion_threshold = static_cast<unsigned>(assertion_frequency);
    queue_once(root_lit);
  }
  while (!work_queue.empty() && !unsat) {
    unsigned i = work_queue.pop();
    int x = static_cast<int>(i);
    const LPFormula& f = formula(i);
    switch (f.kind) {
      case LP_OR: {
        unsigned n = f.num_args;
        for (unsigned k = 0; k < n; ++k) queue_once(manager->arg(i, k));
        lits.clear();
        lits.push_back(-x);
        for (unsigned k = 0; k < n; ++k) lits.push_back(manager->arg(i, k));
        add_clause(lits.data(), lits.size(), &unsat);
        // Converse direction, one clause per argument: for x = 7 over 3 and -4 these are {-3, 7}
        // and {4, 7}, so any true argument makes x true.
        for (unsigned k = 0; k < n && !unsat; ++k) clause({-manager->arg(i, k), x});
        break;
      }
      case LP_IFF: {
        int a = manager->arg(i, 0), b = manager->arg(i, 1);
        // Each of the four clauses rules out one mismatch: the first forbids x and a true with b
        // false, the third forbids all three false.
        clause({-x, -a, b});
        clause({-x, a, -b});
        clause({x, a, b});
        clause({x, -a, -b});
        queue_once(a);
        queue_once(b);
        break;
      }
      case LP_ITE: {
        int c = manager->arg(i, 0), t = manager->arg(i, 1), e = manager->arg(i, 2);
        clause({-x, -c, t});
        clause({-x, c, e});
        clause({x, c, -e});
        clause({x, -c, -t});
        // Implied by the two clauses before it, but lets x be derived from both branches being
        // true while c is still open.
        clause({x, -t, -e});
        queue_once(c);
        queue_once(t);
        queue_once(e);
        break;
      }
      case LP_EXISTS:
        lp_not_implemented("LPSolver_internalization", 188);
      case LP_PROPOSITION:
      case LP_ATOM:
        break;
    }
  }
  // Reached on a contradiction too, so the marks do not leak into the next walk.
  clear_queue_marks();
  return !unsat;
}

// Registers every atom below the root with the theory, visiting shared subformulas once.
void LPSolver::setup_kav(unsigned root_id) {
  work_queue.reset();
  visit_marks[root_id] = 1;
  work_queue.push(root_id);
  while (!work_queue.empty()) {
    unsigned i = work_queue.pop();
    const LPFormula& f = formula(i);
    switch (f.kind) {
      case LP_OR:
      case LP_IFF:
      case LP_ITE:
        for (unsigned k = 0; k < f.num_args; ++k) queue_once(manager->arg(i, k));
        break;
      case LP_EXISTS:
        lp_not_implemented("LPSolver", 710);
      case LP_ATOM:
        theory.set_formula(static_cast<int>(i));
        break;
      case LP_PROPOSITION:
        break;
    }
  }
  clear_queue_marks();
  // Runs after the walk, when all reachable atoms have been registered.
  theory.compute_associated_formulas_info();
}

}  // namespace kav
