/*
 * Puts a formula manager and a search engine, both held in global pointers, behind functions
 * callable from C. Functions that build or inspect formulas run their work inside guarded, which
 * turns an exception into a call of the error handler and a fallback result. kav_sat passes a
 * checked literal to sat_solve, which normalizes it, replaces the engine with a fresh one
 * configured from the option globals, and runs the search. sat_get_assignment and
 * sat_print_statistics then read that engine, so their answers describe the latest run.
 * sat_initialize must come before any building or solving; sat_finalize drops both objects.
 */
#include "sat/sat_api.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <iostream>
#include <new>
#include <string>

#include "foundation/error.h"
#include "sat/lp_solver.h"
#include "sat/processor_clock.h"

using kav::LP_ATOM;
using kav::LP_IFF;
using kav::LP_ITE;
using kav::LP_OR;
using kav::LP_PROPOSITION;
using kav::LPFormula;
using kav::LPFormulaManager;

namespace {

void default_error_handler(const char* function, const char* message) {
  std::fprintf(stderr, "sat: %s: %s\n", function, message);
}

// Never null: sat_set_error_handler swaps a null for the default, so guarded calls through it
// without a test.
sat_error_handler error_handler = default_error_handler;

// Runs body, turning every exception into a report; fallback is the result then.
template <class R, class Body>
R guarded(const char* function, R fallback, Body body) {
  // bad_alloc derives from std::exception, so its clause has to stand before the general one or it
  // would never be reached. The handler runs while the exception is still alive; one that wants to
  // keep the message must copy it. Nothing here catches what the handler itself throws.
  try {
    return body();
  } catch (const kav::Failure& e) {
    error_handler(function, e.message().c_str());
  } catch (const kav::InvalidArgument& e) {
    error_handler(function, e.message().c_str());
  } catch (const std::bad_alloc&) {
    error_handler(function, "Memory exhausted...");
  } catch (const std::exception& e) {
    error_handler(function, e.what());
  } catch (...) {
    error_handler(function, "unknown error");
  }
  return fallback;
}

// Reports a missing manager by throwing, so callers need no null test of their own. Inside guarded
// this reaches the error handler; a C++ caller of sat_solve receives the Failure itself.
LPFormulaManager& manager() {
  if (sat_formula_manager == nullptr) throw kav::Failure("no formula manager (sat_initialize)");
  return *sat_formula_manager;
}

// Hands the literal back so that the test can sit inside an argument list, as in
// create_iff(checked(a), checked(b)). C++ leaves the order of those arguments open, so with two
// bad literals either may be the one reported.
int checked(int lit) {
  if (!manager().is_valid(lit))
    throw kav::InvalidArgument("no such literal " + std::to_string(lit));
  return lit;
}

// A literal and its negation share one record, found under the absolute value: 7 and -7 both give
// formula 7. Callers that care about the sign must test lit themselves.
const LPFormula& record(int lit) {
  checked(lit);
  return manager().formula(static_cast<unsigned>(lit < 0 ? -lit : lit));
}

// The sign test is needed because the record of -x has the kind of x; a negated disjunction counts
// as a negation, not as a disjunction. The literal is validated first, so a bad one is reported
// even when it is negative.
bool is_positive_kind(int lit, kav::LPFormulaKind kind) {
  const LPFormula& f = record(lit);
  return lit > 0 && f.kind == kind;
}

bool has_args(const LPFormula& f) {
  return f.kind == LP_OR || f.kind == LP_IFF || f.kind == LP_ITE;
}

}  // namespace

extern "C" {

LPFormulaManager* sat_formula_manager = nullptr;
kav::LPSolver* sat_solver = nullptr;

// Defaults of the options. sat_solve copies the search settings into each new engine, so a change
// made through a setter takes effect at the next run, not in an engine that already exists.
bool SAT_verbose = false;
bool SAT_remove_subsumed_clauses = true;
bool SAT_validate_counter_example = false;
bool SAT_polarity_optimization = false;
bool SAT_implication_graph_optimization = false;
unsigned SAT_clause_relevance = 100;
unsigned SAT_cleanup_period = 4000;
int SAT_assertion_frequency = 3;
unsigned KAV_EXPLAIN_NUM_REFINEMENTS = 0;
bool SAT_phase_timing = true;
double SAT_total_solver_time = 0;
double SAT_associated_formulas_time = 0;
bool sat_exit_on_fatal = false;

// The returned pointer can be passed back later to restore the earlier handler.
sat_error_handler sat_set_error_handler(sat_error_handler handler) {
  sat_error_handler previous = error_handler;
  error_handler = handler == nullptr ? default_error_handler : handler;
  return previous;
}

LPFormulaManager* sat_initialize(void) {
  return guarded<LPFormulaManager*>("sat_initialize", nullptr, [] {
    // The new manager is built before the old one is deleted, so if construction throws, the
    // existing manager and its literals remain. On success, literals obtained from the old manager
    // no longer apply.
    auto* fresh = new LPFormulaManager(131072, 131072, 131072);
    delete sat_formula_manager;
    sat_formula_manager = fresh;
    return fresh;
  });
}

// Resetting both pointers makes a second call harmless, since deleting null does nothing, and lets
// later calls see that there is no manager or model.
void sat_finalize(void) {
  delete sat_formula_manager;
  sat_formula_manager = nullptr;
  delete sat_solver;
  sat_solver = nullptr;
}

int sat_mk_true(void) { return 1; }
int sat_mk_false(void) { return -1; }

int sat_mk_or(unsigned n, int* lits) {
  return guarded("sat_mk_or", 0, [&] {
    for (unsigned i = 0; i < n; ++i) checked(lits[i]);
    return manager().create_or(n, lits);
  });
}

int sat_mk_and(unsigned n, int* lits) {
  return guarded("sat_mk_and", 0, [&] {
    // Every literal is checked before create_and negates the array, so a bad literal leaves the
    // caller's array unchanged.
    for (unsigned i = 0; i < n; ++i) checked(lits[i]);
    return manager().create_and(n, lits);
  });
}

int sat_mk_iff(int a, int b) {
  return guarded("sat_mk_iff", 0, [&] { return manager().create_iff(checked(a), checked(b)); });
}

int sat_mk_implies(int a, int b) {
  // a implies b is built as the disjunction of -a and b: for literals 2 and 3 that is
  // create_or(-2, 3).
  return guarded("sat_mk_implies", 0, [&] { return manager().create_or(-checked(a), checked(b)); });
}

int sat_mk_xor(int a, int b) {
  // Negating both sides leaves an equivalence unchanged, so the outer minus gives exclusive or.
  // With a true and b false, the equivalence of -a and -b is false and the result is true.
  return guarded("sat_mk_xor", 0, [&] { return -manager().create_iff(-checked(a), -checked(b)); });
}

int sat_mk_not(int a) {
  return guarded("sat_mk_not", 0, [&] { return -checked(a); });
}

int sat_mk_ite(int c, int t, int e) {
  return guarded("sat_mk_ite", 0,
                 [&] { return manager().create_ite(checked(c), checked(t), checked(e)); });
}

int sat_mk_atom(int atom, int negated_atom) {
  // The two numbers are passed on without checked, because they are not literals of the formula
  // manager.
  return guarded("sat_mk_atom", 0, [&] { return manager().create_atom(atom, negated_atom); });
}

int sat_mk_var(const char* name) {
  return guarded("sat_mk_var", 0, [&] {
    if (name == nullptr) throw kav::InvalidArgument("null name");
    return manager().create_proposition(name);
  });
}

// Compares with the constant literal only. A formula that is true in the last model still answers
// 0 here; its value comes from sat_get_assignment.
int sat_is_true(int lit) { return lit == 1; }
int sat_is_false(int lit) { return lit == -1; }

int sat_is_not(int lit) {
  return guarded("sat_is_not", 0, [&] { return checked(lit) < 0 ? 1 : 0; });
}

int sat_is_or(int lit) {
  return guarded("sat_is_or", 0, [&] { return is_positive_kind(lit, LP_OR) ? 1 : 0; });
}

int sat_is_iff(int lit) {
  return guarded("sat_is_iff", 0, [&] { return is_positive_kind(lit, LP_IFF) ? 1 : 0; });
}

int sat_is_ite(int lit) {
  return guarded("sat_is_ite", 0, [&] { return is_positive_kind(lit, LP_ITE) ? 1 : 0; });
}

int sat_is_var(int lit) {
  return guarded("sat_is_var", 0, [&] { return is_positive_kind(lit, LP_PROPOSITION) ? 1 : 0; });
}

// Propositions count as atoms here, while sat_d_atom accepts only LP_ATOM; test sat_is_var first
// to tell them apart.
int sat_is_atom(int lit) {
  return guarded("sat_is_atom", 0, [&] {
    return is_positive_kind(lit, LP_PROPOSITION) || is_positive_kind(lit, LP_ATOM) ? 1 : 0;
  });
}

int sat_d_not(int lit) {
  return guarded("sat_d_not", 0, [&] { return -checked(lit); });
}

// The sign is ignored, so x and -x give the same name.
const char* sat_d_var(int lit) {
  return guarded<const char*>("sat_d_var", nullptr, [&] {
    const LPFormula& f = record(lit);
    if (f.kind != LP_PROPOSITION) throw kav::InvalidArgument("not a proposition");
    return f.name;
  });
}

int sat_d_atom(int lit) {
  return guarded("sat_d_atom", 0, [&] {
    const LPFormula& f = record(lit);
    if (f.kind != LP_ATOM) throw kav::InvalidArgument("not an atom");
    return f.atom;
  });
}

int sat_num_arguments(int lit) {
  return guarded("sat_num_arguments", 0, [&] {
    const LPFormula& f = record(lit);
    // A negation is treated as having one argument, the formula under it. This comes before
    // has_args, since the record describes the positive formula: a negated three-way disjunction
    // answers 1, not 3.
    if (lit < 0) return 1;
    if (!has_args(f)) throw kav::InvalidArgument("no arguments");
    return static_cast<int>(f.num_args);
  });
}

int sat_get_argument(int lit, int i) {
  return guarded("sat_get_argument", 0, [&] {
    const LPFormula& f = record(lit);
    // For a negated literal the index is not looked at: -9 gives 9 for any i.
    if (lit < 0) return -lit;
    if (!has_args(f)) throw kav::InvalidArgument("no arguments");
    if (i < 0 || static_cast<unsigned>(i) >= f.num_args)
      throw kav::InvalidArgument("no argument " + std::to_string(i));
    return manager().arg(static_cast<unsigned>(lit), static_cast<unsigned>(i));
  });
}

void sat_set_verbose(bool flag) { SAT_verbose = flag; }
void sat_set_remove_subsumed_clauses(bool flag) { SAT_remove_subsumed_clauses = flag; }
void sat_set_validate_counter_example(bool flag) { SAT_validate_counter_example = flag; }
void sat_set_polarity_optimization(bool flag) { SAT_polarity_optimization = flag; }
void sat_set_implication_graph_optimization(bool flag) {
  SAT_implication_graph_optimization = flag;
}
void sat_set_clause_relevance(unsigned n) { SAT_clause_relevance = n; }
void sat_set_cleanup_period(unsigned n) { SAT_cleanup_period = n; }
void sat_set_assertion_frequency(int n) { SAT_assertion_frequency = n; }
int sat_get_assertion_frequency(void) { return SAT_assertion_frequency; }
void sat_set_num_refinements(unsigned n) { KAV_EXPLAIN_NUM_REFINEMENTS = n; }

int kav_sat(int f, bool explain) {
  return guarded("kav_sat", 0, [&] {
    // A literal that names no formula is rejected here, before sat_solve replaces the engine, so
    // the previous model stays readable.
    checked(f);
    return kav::sat_solve(f, explain) ? 1 : 0;
  });
}

int sat_get_assignment(int lit) {
  if (sat_solver == nullptr) return 0;
  unsigned id = static_cast<unsigned>(lit < 0 ? -lit : lit);
  // This test takes the place of checked: an id outside the set answers 0 before it is used as an
  // index into values.
  if (sat_solver->relevant_atoms.count(id) == 0) return 0;
  int v = lit;
  // A stored value may be another literal, so the chain is followed until a constant, flipping the
  // sign at each negative step. For lit -7 with values[7] = 5 and values[5] = -1, v goes from -7
  // to -5 to 1. An unassigned 0 also ends the walk.
  while (v != -1 && v != 0 && v != 1) {
    int next = sat_solver->values[static_cast<unsigned>(v < 0 ? -v : v)];
    v = v < 0 ? -next : next;
  }
  return v;
}

void sat_print_statistics(void) {
  const kav::LPSolver* s = sat_solver;
  if (s == nullptr) return;
  std::ostream& os = std::cerr;
  auto time = [&](const char* label, double secs) { os << label << secs << " secs\n"; };
  auto count = [&](const char* label, unsigned n) { os << label << n << std::endl; };
  os << "Statistics...\n";
  count("  number of formulas: ",
        sat_formula_manager == nullptr ? 0 : sat_formula_manager->num_formulas());
  time("  total solver time: ", SAT_total_solver_time);
  time("    preprocessor time: ", s->preprocess_time);
  time("      formula association time: ", SAT_associated_formulas_time);
  // The optional lines follow the option globals as they are now, not as they were when the engine
  // ran.
  if (SAT_polarity_optimization) time("      polarity optimization time: ", s->polarity_time);
  if (SAT_implication_graph_optimization)
    time("      implication graph optimization time: ", s->implication_graph_time);
  time("    (main loop) solver time: ", s->search_time);
  // The engine's time is taken out of the branching time because it has its own line below. The
  // difference can fall below zero, and is then printed as 0: 0.5 less 0.7 shows 0.
  double branching = s->branching_time - s->theory.engine_time;
  time("      branching/activation time: ", branching < 0 ? 0 : branching);
  time("      constraint propagation time: ", s->propagation_time);
  time("      conflict resolution time: ", s->conflict_resolution_time);
  time("      heuristic statistics update time: ", s->heuristics_time);
  time("      KAV time: ", s->theory.engine_time);
  time("      KAV explain function time: ", s->explain_time);
  count("  number of backtracks: ", s->num_backtracks);
  count("    number of non-chronological backtrackings: ", s->num_nonchronological_backtracks);
  count("  number of inconsistencies detected by KAV: ", s->num_engine_inconsistencies);
  count("  number of case splits: ", s->num_splits);
  count("  number of deductions: ", s->num_deductions);
  count("  maximum decision level: ", s->max_decision_level);
  count("  number of calls to KAV: ", s->theory.num_engine_calls);
  os << "  conflict clauses statistics:\n";
  count("    [1,  10]   = ", s->learned_clause_sizes[0]);
  count("    (10, 30]   = ", s->learned_clause_sizes[1]);
  count("    (30, 50]   = ", s->learned_clause_sizes[2]);
  count("    (50, 100]  = ", s->learned_clause_sizes[3]);
  count("    (100, inf) = ", s->learned_clause_sizes[4]);
  count("  number of deleted clauses: ", s->num_deleted_clauses);
  if (SAT_remove_subsumed_clauses) count("  number of subsumed clauses: ", s->num_subsumed_clauses);
  if (SAT_implication_graph_optimization)
    count("  number of assignments produced by implication graph optimization: ",
          s->num_implication_graph_assignments);
  if (sat_formula_manager != nullptr) sat_formula_manager->dump_mem_info();
}
}

namespace kav {

void sat_fatal(const char* text) {
  if (sat_exit_on_fatal) {
    std::fputs(text, stderr);
    std::fflush(stderr);
    std::exit(-1);
  }
  std::string message(text);
  // One line end is dropped because the default handler adds its own. The exit path above prints
  // the text as given.
  if (!message.empty() && message.back() == '\n') message.pop_back();
  throw Failure(message);
}

bool sat_solve(int f, bool explain) {
  LPFormulaManager& m = manager();
  // Done before the old engine is deleted, so a missing manager or a failing normalization leaves
  // the last run in place.
  int normal = m.normalize_formula(f);
  delete sat_solver;
  // Cleared before the allocation: if the constructor throws, the global must not keep pointing at
  // the deleted engine, which sat_get_assignment would read.
  sat_solver = nullptr;
  sat_solver = new LPSolver(&m, explain, 131072, 131072, 262144);
  LPSolver& s = *sat_solver;
  // Settings given as constants in this block have no setter in the C interface; the others come
  // from the option globals.
  s.branching_mode = 1;
  s.deallocate_activation_mode_arrays();
  s.first_uip = 1;
  s.verbose = SAT_verbose;
  s.phase_timing = SAT_phase_timing;
  s.clause_relevance = SAT_clause_relevance;
  s.activation_budget = 0;
  s.cleanup_period = SAT_cleanup_period;
  s.remove_subsumed_clauses = SAT_remove_subsumed_clauses;
  s.polarity_optimization = SAT_polarity_optimization;
  s.implication_graph_optimization = SAT_implication_graph_optimization;
  s.lookahead_optimization = false;
  s.update_activation_heuristics = false;
  s.lookahead_min_parents = 5;
  s.assertion_frequency = SAT_assertion_frequency;
  std::clock_t start = processor_clock();
  bool answer = s.is_satisfiable(normal);
  if (answer) s.compute_relevant_atoms(normal);
  // The clock difference is divided by a million to give seconds, so 2500000 becomes 2.5. It
  // covers the search and the relevant atoms but not the validation below, and keeps its earlier
  // value if the search throws.
  SAT_total_solver_time = static_cast<double>(processor_clock() - start) / 1000000.0;
  if (answer && SAT_validate_counter_example) {
    if (SAT_verbose) std::cerr << "  validating counter example... ";
    if (!s.check_assignment(normal)) {
      if (SAT_verbose) std::cerr << "FAILED\n";
      sat_fatal("BUG DETECTED: failed to validade SAT assignment\n");
    }
    if (SAT_verbose) std::cerr << "done\n";
  }
  return answer;
}

}  // namespace kav
