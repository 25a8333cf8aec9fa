// The satisfiability solver's C interface: building and inspecting formulas of
// the one formula manager, the driver kav_sat and its option settings.
//
// A literal is an int as in the formula manager: 1 true, -1 false, -x the
// negation of x. Every function has C linkage and lets no exception out: a call
// before sat_initialize, a literal that names no formula, an argument index out
// of range or an exhausted memory is reported to the error handler (by default
// a line "sat: <function>: <message>" on standard error) and the function
// returns 0 (a null pointer for sat_d_var).
#pragma once

#include "sat/formula_manager.h"

extern "C" {

// The one formula manager; none before sat_initialize.
extern kav::LPFormulaManager* sat_formula_manager;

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
}
