// The satisfiability solver's C interface: building and inspecting formulas of
// the one formula manager, the driver kav_sat and its option settings, the
// model of the last run and its statistics.
//
// A literal is an int as in the formula manager: 1 true, -1 false, -x the
// negation of x. Every function has C linkage and lets no exception out: a call
// before sat_initialize, a literal that names no formula, an argument index out
// of range or an exhausted memory is reported to the error handler (by default
// a line "sat: <function>: <message>" on standard error) and the function
// returns 0 (a null pointer for sat_d_var).
#pragma once

#include "sat/formula_manager.h"

namespace kav {
class LPSolver;

// Decides the literal f of the formula manager, keeping the search engine in
// sat_solver; true when satisfiable. Throws Failure on the solver's fatal
// conditions (a missing theory explanation, a model that fails validation)
// unless sat_exit_on_fatal is set, when they end the process with status -1.
bool sat_solve(int f, bool explain);

// Reports a fatal condition of the solver: with sat_exit_on_fatal, writes text
// to standard error and exits with status -1; otherwise throws Failure with the
// text (without its final line end).
[[noreturn]] void sat_fatal(const char* text);
}  // namespace kav

extern "C" {

// The one formula manager; none before sat_initialize.
extern kav::LPFormulaManager* sat_formula_manager;
// The search engine of the last kav_sat; none before it and after sat_finalize.
extern kav::LPSolver* sat_solver;

// Options, read when kav_sat builds a search engine (the refinements when an
// inconsistency is explained).
extern bool SAT_verbose;
extern bool SAT_remove_subsumed_clauses;
extern bool SAT_validate_counter_example;
extern bool SAT_polarity_optimization;
extern bool SAT_implication_graph_optimization;
extern unsigned SAT_clause_relevance;
extern unsigned SAT_cleanup_period;
extern int SAT_assertion_frequency;
extern unsigned KAV_EXPLAIN_NUM_REFINEMENTS;
// Whether the search measures the times of its phases (on by default); the
// engine turns it off for searches whose statistics nobody prints.
extern bool SAT_phase_timing;
// Seconds of the last kav_sat, and of its computation of associated formulas.
extern double SAT_total_solver_time;
extern double SAT_associated_formulas_time;
// The program sets this: fatal conditions then end the process as the solver
// has always done; a library host gets them through the error handler.
extern bool sat_exit_on_fatal;

// Receives the name of the failing function and the message of each error.
typedef void (*sat_error_handler)(const char* function, const char* message);
// Installs handler (the default one when null) and returns the previous one.
sat_error_handler sat_set_error_handler(sat_error_handler handler);

kav::LPFormulaManager* sat_initialize(void);
void sat_finalize(void);

int sat_mk_true(void);
int sat_mk_false(void);
int sat_mk_or(unsigned n, int* lits);
// The caller's array is negated in place.
int sat_mk_and(unsigned n, int* lits);
int sat_mk_iff(int a, int b);
int sat_mk_implies(int a, int b);
int sat_mk_xor(int a, int b);
int sat_mk_not(int a);
int sat_mk_ite(int c, int t, int e);
int sat_mk_atom(int atom, int negated_atom);
int sat_mk_var(const char* name);

int sat_is_true(int lit);
int sat_is_false(int lit);
int sat_is_not(int lit);
int sat_is_or(int lit);
int sat_is_iff(int lit);
int sat_is_ite(int lit);
int sat_is_var(int lit);
int sat_is_atom(int lit);
int sat_d_not(int lit);
const char* sat_d_var(int lit);
int sat_d_atom(int lit);
int sat_num_arguments(int lit);
int sat_get_argument(int lit, int i);

void sat_set_verbose(bool flag);
void sat_set_remove_subsumed_clauses(bool flag);
void sat_set_validate_counter_example(bool flag);
void sat_set_polarity_optimization(bool flag);
void sat_set_implication_graph_optimization(bool flag);
void sat_set_clause_relevance(unsigned n);
void sat_set_cleanup_period(unsigned n);
void sat_set_assertion_frequency(int n);
int sat_get_assertion_frequency(void);
void sat_set_num_refinements(unsigned n);

// 1 when the formula f has a model that the theory accepts, else 0; a fatal
// condition is reported to the error handler and answers 0.
int kav_sat(int f, bool explain);
// The value of lit in the last model: 1, -1, or 0 when its formula is not a
// relevant atom (and after an unsatisfiable run).
int sat_get_assignment(int lit);
// The statistics of the last run on standard error; nothing before a run.
void sat_print_statistics(void);
}
