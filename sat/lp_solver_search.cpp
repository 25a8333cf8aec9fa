// The search loop: decisions, propagation, conflicts and backtracking.
#include <ctime>
#include <iostream>
#include <random>

#include "foundation/sys.h"
#include "sat/lp_solver.h"
#include "sat/processor_clock.h"

namespace kav {

namespace {

unsigned id_of(int lit) { return static_cast<unsigned>(lit < 0 ? -lit : lit); }
double seconds(std::clock_t ticks) { return static_cast<double>(ticks) / 1000000.0; }

}  // namespace

bool LPSolver::prove(int lit) { return !is_satisfiable(-lit); }

// Each preparation step can refute the formula by itself, and the search is then skipped. The
// order matters: lit is made true before rich propagation, which starts from the queue that this
// assignment fills.
bool LPSolver::is_satisfiable(int lit) {
  std::clock_t start = processor_clock();
  initialize_solver();
  root = lit;
  if (verbose) std::cerr << "  preprocessing...\n";
  if (polarity_optimization) apply_polarity_optimization(lit);
  if (verbose) std::cerr << "    internalizing formula...\n";
  internalize_formula(id_of(lit));
  auto give_up = [&] {
    preprocess_time = seconds(processor_clock() - start);
    return false;
  };
  if (!assign_formula(lit, 1, 0)) return give_up();
  if (implication_graph_optimization && !apply_implication_graph_optimization()) return give_up();
  if (verbose) std::cerr << "    propagating extended constraints...\n";
  if (propagate_rich_constraints() != 0) return give_up();
  if (lookahead_optimization && !apply_lookahead_optimization()) return give_up();
  if (verbose) std::cerr << "    preparing depth first search...\n";
  if (!internalize_formula_as_clauses(lit)) return give_up();
  // branch_activation_mode looks at activated formulas only, so the root has to be activated for
  // the scan to have a starting point.
  if (branching_mode == 0 && !activated_marks.empty() && !activated_marks[id_of(lit)]) {
    activated.push_back(id_of(lit));
    activated_marks[id_of(lit)] = 1;
    unsigned rank = id_of(lit) < decision_rank.size() ? decision_rank[id_of(lit)] : 0;
    if (rank < decision_cursor && !asserted_marks[id_of(lit)]) decision_cursor = rank;
  }
  setup_kav(id_of(lit));
  preprocess_time = seconds(processor_clock() - start);
  if (verbose) std::cerr << "  branching (depth first search)...\n  ";
  propagation_time = 0;
  num_backtracks = 0;
  std::clock_t search_start = processor_clock();
  // From here assign_formula records conflict points and queues the bound formula alone, as clause
  // propagation expects.
  in_search = true;
  // Level-0 facts found while the clauses were built still have to reach the
  // clauses that were built before them.
  bool answer = propagate_clausal_constraints() == 0;
  bool pending_conflict = false;
  while (answer) {
    // Each decision and each conflict; the solver is released on the way out.
    Sys::check_break();
    if (!pending_conflict) {
      if (num_splits % 4095 == 0) update_heuristics_info();
      std::clock_t t = phase_clock();
      // 0 means go on and propagate, 1 that nothing is left to decide, and 2 that the theory found
      // a conflict. A 2, or a 0 whose propagation fails, drops through to conflict resolution.
      int r = branching_mode != 0 ? branch_default() : branch_activation_mode();
      if (r == 0) ++num_splits;
      branching_time += seconds(phase_clock() - t);
      use_current_level = true;
      if (r == 1) break;
      if (r == 0 && propagate_clausal_constraints() == 0) continue;
    }
    use_current_level = false;
    std::clock_t t = phase_clock();
    if (verbose && ++progress_count > 2000) {
      std::cerr << "." << std::flush;
      progress_count = 0;
    }
    if (++conflicts_since_cleanup > cleanup_period) {
      if (verbose) std::cerr << "#" << std::flush;
      conflicts_since_cleanup = 0;
      remove_irrelevant_clauses();
    }
    bool ok = first_uip ? conflict_resolution_first_uip() : conflict_resolution_only_decided();
    conflict_resolution_time += seconds(phase_clock() - t);
    if (!ok) {
      answer = false;
      break;
    }
    // A conflict right after resolution is resolved in the next round without a new decision in
    // between.
    pending_conflict = propagate_clausal_constraints() != 0;
  }
  if (verbose) std::cerr << "\n";
  search_time = seconds(processor_clock() - search_start);
  return answer && !incomplete;
}

int LPSolver::branch_default() {
  if (atoms_assigned_since_check > assertion_threshold && !process_complex_constraints()) return 2;
  for (;;) {
    unsigned n = decision_order.size();
    while (decision_cursor < n) {
      int v = resolve(static_cast<int>(decision_order[decision_cursor]));
      if (v != 1 && v != -1) break;
      ++decision_cursor;
    }
    if (decision_cursor < n) break;
    // All entries are assigned, so the theory has the last word: 0 scans the order again, 2 is a
    // conflict, 4 is passed on as 0 so that the caller propagates, and other results end the
    // search.
    if (!process_complex_constraints()) return 2;
    // Case splits of the theory extend the decision order; decide them first.
    int r = final_theory_check();
    if (r == 0) continue;
    if (r == 2) return 2;
    return r == 4 ? 0 : 1;
  }
  unsigned candidate = decision_order[decision_cursor];
  // The level rises before the assignment, because an assignment without antecedent is stamped
  // with the current level. Equal occurrence counts choose false: 3 against 3 gives -1.
  ++decision_level;
  if (decision_level > max_decision_level) max_decision_level = decision_level;
  int value = positive_occurrences[candidate] > negative_occurrences[candidate] ? 1 : -1;
  assign_formula(static_cast<int>(candidate), value, 0);
  set_backtrack_point();
  return 0;
}

// Called after the decision is assigned, so the saved trail size includes the decision itself;
// backtrack relies on this. Each theory.push here is matched by one pop there.
void LPSolver::set_backtrack_point() {
  theory.push();
  bool activation = branching_mode == 0;
  backtrack_points.push_back(LPBacktrackPoint{trail.size(), activation ? activated.size() : 0,
                                              asserted_atoms.size(),
                                              activation ? decision_cursor : 0});
}

bool LPSolver::backtrack(unsigned n) {
  static growable_vector<unsigned> trail_stack_to_move;
  trail_stack_to_move.clear();
  if (n == 0 || backtrack_points.size() < n) return false;
  decision_level -= n;
  ++num_backtracks;
  if (n > 1) ++num_nonchronological_backtracks;
  // The oldest of the n points removed, copied before the truncation: with 5 points and n = 2 it
  // is index 3.
  LPBacktrackPoint p = backtrack_points[backtrack_points.size() - n];
  backtrack_points.truncate(backtrack_points.size() - n);
  for (unsigned k = 0; k < n; ++k) theory.pop();
  while (trail.size() > p.trail_size) {
    unsigned f = trail.back();
    trail.pop_back();
    // The trail is not sorted by level: a literal derived late may depend on lower levels only.
    // Such literals survive and are put aside.
    if (formula_info[f].level > decision_level) {
      int v = values[f];
      if (v != 0 && v != 1 && v != -1) unlink_from_ring(f, v);
      set_value(f, 0);
      formula_info[f].level = 0;
      formula_info[f].antecedent = 0;
      lower_cursor_to(f);
    } else {
      trail_stack_to_move.push_back(f);
    }
  }
  while (asserted_atoms.size() > p.asserted_atoms_size) {
    asserted_marks[asserted_atoms.back()] = 0;
    asserted_atoms.pop_back();
  }
  if (branching_mode == 0) {
    while (activated.size() > p.activated_size) {
      if (!activated_marks.empty()) activated_marks[activated.back()] = 0;
      activated.pop_back();
    }
    decision_cursor = p.decision_cursor;
  }
  // The top is now the decision of the lowest undone level, still assigned. Survivors go beneath
  // it in their old order: a, d, k1, k2 with decision d becomes a, k1, k2, d. They are queued
  // again so that their watch lists are checked against the reduced assignment.
  unsigned t = trail.back();
  trail.pop_back();
  for (unsigned k = trail_stack_to_move.size(); k-- > 0;) {
    trail.push_back(trail_stack_to_move[k]);
    propagation_queue.push(trail_stack_to_move[k]);
  }
  trail.push_back(t);
  return true;
}

// --- activation mode

void LPSolver::activate(int lit) {
  unsigned id = id_of(lit);
  if (activated_marks[id]) return;
  activated_marks[id] = 1;
  activated.push_back(id);
  if (id < decision_rank.size()) {
    unsigned rank = decision_rank[id];
    if (rank < decision_order.size() && decision_order[rank] == id && rank < decision_cursor)
      decision_cursor = rank;
  }
}

void LPSolver::justify(unsigned id) {
  asserted_marks[id] = 1;
  asserted_atoms.push_back(id);
}

void LPSolver::decide(int lit, int value) {
  ++decision_level;
  if (decision_level > max_decision_level) max_decision_level = decision_level;
  assign_formula(lit, value, 0);
  set_backtrack_point();
}

// Walks the activated formulas that are not yet justified and activates just the arguments that
// explain each value. Returns 0 after a decision, 1 when the order is exhausted and 2 on a theory
// conflict.
int LPSolver::branch_activation_mode() {
  // Random picks of the activation budget follow a fixed seed, so that runs
  // repeat.
  static std::minstd_rand random_pick(1);
  while (decision_cursor < decision_order.size()) {
    unsigned id = decision_order[decision_cursor];
    if (!activated_marks[id] || asserted_marks[id]) {
      ++decision_cursor;
      continue;
    }
    int x = static_cast<int>(id);
    int v = resolve(x);
    // The cursor stays here, so once decided the formula is visited again and its arguments are
    // handled.
    if (v != 1 && v != -1) {
      decide(x, positive_occurrences[id] > negative_occurrences[id] ? 1 : -1);
      return 0;
    }
    const LPFormula& f = formula(id);
    switch (f.kind) {
      case LP_OR: {
        if (v == -1) {
          for (unsigned k = 0; k < f.num_args; ++k) activate(manager->arg(id, k));
          break;
        }
        int true_arg = 0;
        activation_queue.reset();
        // One true argument is enough to justify a true OR, so the loop stops at the first and the
        // others stay inactive.
        for (unsigned k = 0; k < f.num_args && true_arg == 0; ++k) {
          int a = manager->arg(id, k);
          int va = resolve(a);
          if (va == 1) true_arg = a;
          if (va != 1 && va != -1) activation_queue.push(a);
        }
        if (true_arg != 0) {
          activate(true_arg);
          break;
        }
        if (activation_queue.empty()) {
          // Unreachable while the clauses hold: the OR's defining clause would
          // have been violated.
          break;
        }
        int pick = activation_queue.at(0);
        if (running_activation_budget > 0) {
          --running_activation_budget;
          pick = activation_queue.at(random_pick() % activation_queue.tail());
        } else {
          // Counts occurrences with the literal's own sign. The strict comparison below keeps the
          // earliest literal on a tie.
          auto count = [this](int a) {
            return a > 0 ? positive_occurrences[id_of(a)] : negative_occurrences[id_of(a)];
          };
          for (unsigned k = 1; k < activation_queue.tail(); ++k)
            if (count(activation_queue.at(k)) > count(pick)) pick = activation_queue.at(k);
        }
        activation_queue.reset();
        // decide saves the size of activated before pick joins it, so backtracking over this
        // decision also withdraws the activation. The OR is not justified yet; a later visit finds
        // pick true.
        decide(pick, 1);
        activate(pick);
        return 0;
      }
      case LP_IFF:
        activate(manager->arg(id, 0));
        activate(manager->arg(id, 1));
        break;
      case LP_ITE: {
        int c = manager->arg(id, 0);
        int vc = resolve(c);
        // Activated before the decision, so the condition stays active when that decision is
        // undone. Once it has a value, only the chosen branch is activated.
        activate(c);
        if (vc != 1 && vc != -1) {
          decide(c, 1);
          return 0;
        }
        activate(manager->arg(id, vc == 1 ? 1 : 2));
        break;
      }
      case LP_EXISTS:
        lp_not_implemented("LPSolver_branching", 233);
      case LP_ATOM:
        // The atom is marked here because continue skips the justify after the switch. It is
        // handed to the theory with the sign of its value.
        justify(id);
        if (!theory.assert_formula(v == 1 ? x : -x, false)) {
          explain_kav_inconsistency(id);
          return 2;
        }
        continue;
      case LP_PROPOSITION:
        break;
    }
    justify(id);
  }
  return 1;
}

}  // namespace kav
