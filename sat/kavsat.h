// The thin layer between the engine and the satisfiability solver.
//
// The primitives are what the engine side calls: they build formulas in the
// solver's one formula store, run the search, read the model and set the
// solver's options, each by calling the solver function of the same name. An
// error that the solver reports through its error handler comes back as
// Failure("<solver function>: <message>"), so that a bad id is never passed on.
//
// The callback wrappers go the other way: the solver's adapter reaches the
// logical context through them. Each calls the engine operation published
// under its name in the registry, looked up on the wrapper's first call and
// kept for the life of the process. Exceptions of those operations are not
// caught: they pass through the search to the engine's caller, which is why
// these are C++ functions and kavsat_sat calls the throwing driver.
//
// Engine integers are long; a sequence of formula ids is a FormulaIds view,
// read by the n-ary constructors only through "prop_length", "prop_head" and
// "prop_tail".
#pragma once

#include <functional>
#include <span>
#include <string>

#include "sat/kav_interface.h"

namespace kav {

using FormulaIds = std::span<const long>;

// The signatures of the published operations that the wrappers call.
namespace KavsatOps {
using Unit = std::function<void()>;                  // prop_reset, prop_dup, ...
using Test = std::function<bool()>;                  // prop_is_explained, ...
using Count = std::function<long()>;                 // prop_explain_size, prop_explain_pop
using OfAtom = std::function<bool(long)>;            // prop_add, add_scratch_context
using Connected = std::function<bool(long, long)>;   // atom_is_connected
using AtomPp = std::function<void(long)>;            // prop_atom_pp
using IsNil = std::function<bool(FormulaIds)>;       // prop_is_nil
using Length = std::function<long(FormulaIds)>;      // prop_length
using Head = std::function<long(FormulaIds)>;        // prop_head
using Tail = std::function<FormulaIds(FormulaIds)>;  // prop_tail
}  // namespace KavsatOps

// A fresh formula store; Failure when it cannot be made.
void kavsat_initialize();
// Releases the formula store and the search engine.
void kavsat_finalize();

// Formula ids of the store; Failure when the solver rejects an argument.
long kavsat_mk_true();
long kavsat_mk_false();
long kavsat_mk_var(const std::string& name);
long kavsat_mk_atom(long atom, long negated_atom);
long kavsat_mk_or(FormulaIds l);
long kavsat_mk_and(FormulaIds l);
long kavsat_mk_iff(long a, long b);
long kavsat_mk_implies(long a, long b);
long kavsat_mk_xor(long a, long b);
long kavsat_mk_not(long a);
long kavsat_mk_ite(long c, long a, long b);

// Decides root; true when satisfiable. Engine exceptions raised by the
// callbacks, and Failure for the solver's fatal conditions, pass through.
bool kavsat_sat(long root, bool explain);
// The last kavsat_sat stopped because the theory could not settle the
// question (and answered false).
bool kavsat_incomplete();
// The model value of the formula id: 1, -1, or 0 when it has none.
long kavsat_get_assignment(long id);
void kavsat_print_statistics();

void kavsat_set_verbose(bool flag);
void kavsat_set_assertion_frequency(long n);
void kavsat_set_remove_subsumed_clauses(bool flag);
void kavsat_set_validate_counter_example(bool flag);
void kavsat_set_polarity_optimization(bool flag);
void kavsat_set_clause_relevance(long n);
void kavsat_set_cleanup_period(long n);
void kavsat_set_num_refinements(long n);
// Whether the next searches measure the times of their phases.
void kavsat_set_phase_timing(bool flag);
bool kavsat_phase_timing();

// Callback wrappers; each throws Failure("kavsat: no operation <name>") while
// nothing is registered under its name.
void kavsat_reset();                            // "prop_reset"
void kavsat_push();                             // "prop_dup"
void kavsat_pop();                              // "prop_pop"
int kavsat_assert(int atom);                    // "prop_add": 1 consistent, 0 not
int kavsat_is_explained();                      // "prop_is_explained"
int kavsat_explain_size();                      // "prop_explain_size"
int kavsat_explain_is_empty();                  // "prop_explain_is_empty"
int kavsat_explain_pop();                       // "prop_explain_pop"
void kavsat_reset_scratch_context();            // "reset_scratch_context"
int kavsat_add_scratch_context(int atom);       // "add_scratch_context"
int kavsat_is_connected(int atom1, int atom2);  // "atom_is_connected"
void kavsat_atom_pp(int atom);                  // "prop_atom_pp"
void kavsat_stackpp();                          // "prop_stackpp"
int kavsat_is_nil(FormulaIds l);                // "prop_is_nil"
int kavsat_length(FormulaIds l);                // "prop_length"
int kavsat_head(FormulaIds l);                  // "prop_head"
FormulaIds kavsat_tail(FormulaIds l);           // "prop_tail"
int kavsat_final_check();                       // "prop_final_check"
int kavsat_split_pop();                         // "prop_split_pop"

// The adapter's callbacks made of the wrappers above, to be installed in
// sat_theory while the engine runs a search.
SatTheoryCallbacks kavsat_theory();

}  // namespace kav
