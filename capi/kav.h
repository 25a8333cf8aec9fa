/* The C interface of the shared library libkav.
 *
 * A host loads the library, registers its error function, starts the engine
 * once with kav_engine_startup and then calls the exported operations. Every
 * operation that the engine publishes by name (shell/published.def) is
 * exported twice: kav_<name> takes and returns value handles, kav_direct_<name>
 * takes and returns engine value words. Beside them: the published-operation
 * cell kav_<name>_rv, null until start-up.
 *
 * An engine value is one 32-bit word: an immediate, whose low bit is 1 and
 * which encodes the integer n as 2n+1 (unit, false and the empty list are 1,
 * true is 3), or a reference to an engine object (low bit 0). A value handle
 * is the address of a one-word cell that the library allocates with malloc,
 * keeps in its root set and fills with one engine value; it is live until
 * kav_deregister. A value returned by a direct stub is kept alive by nothing:
 * a reference is good only until the next call into the engine.
 *
 * C ints reach the engine as 31-bit integers: a value outside
 * [-1073741824, 1073741823] loses its top bit. A flag is true when nonzero.
 * A C string argument is copied; a C string result is a fresh malloc'd
 * string that the caller frees. A failing call returns NULL, 0 or nothing,
 * after calling the host's error function once with the stub's plain name
 * ("kav_<name>", for the direct stub too) and the exception's message; the
 * message is freed by the library when the error function returns. A null
 * handle or string, and a released handle that holds a reference, fail so
 * before the operation runs. Only cells are checked: a reference word from a
 * direct stub that has gone stale is not told from a fresh one.
 *
 * Every call that enters the engine switches the signal actions of SIGILL,
 * SIGSEGV, SIGTRAP and SIGINT to the engine's and back to the host's before
 * it returns (set_engine_handlers, restore_lisp_handlers; protect = 0 stops
 * the switching). No call may run concurrently with another. */
#ifndef KAV_CAPI_KAV_H
#define KAV_CAPI_KAV_H

#include <signal.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* An engine value word. */
typedef int32_t kav_value;

/* The C types of the kinds of shell/published.def. */
#define KAV_PLAIN_ARG_H kav_value *
#define KAV_PLAIN_ARG_S const char *
#define KAV_PLAIN_ARG_I int
#define KAV_PLAIN_ARG_B int
#define KAV_DIRECT_ARG_H kav_value
#define KAV_DIRECT_ARG_S const char *
#define KAV_DIRECT_ARG_I int
#define KAV_DIRECT_ARG_B int
#define KAV_PLAIN_RES_H kav_value *
#define KAV_PLAIN_RES_INT int
#define KAV_PLAIN_RES_STR char *
#define KAV_PLAIN_RES_NONE void
#define KAV_DIRECT_RES_H kav_value
#define KAV_DIRECT_RES_INT int
#define KAV_DIRECT_RES_STR char *
#define KAV_DIRECT_RES_NONE void

#define KAV_OP0(name, r)                      \
  KAV_PLAIN_RES_##r kav_##name(void);         \
  KAV_DIRECT_RES_##r kav_direct_##name(void); \
  extern void *kav_##name##_rv;
#define KAV_OP1(name, r, a)                                 \
  KAV_PLAIN_RES_##r kav_##name(KAV_PLAIN_ARG_##a);          \
  KAV_DIRECT_RES_##r kav_direct_##name(KAV_DIRECT_ARG_##a); \
  extern void *kav_##name##_rv;
#define KAV_OP2(name, r, a, b)                                                  \
  KAV_PLAIN_RES_##r kav_##name(KAV_PLAIN_ARG_##a, KAV_PLAIN_ARG_##b);           \
  KAV_DIRECT_RES_##r kav_direct_##name(KAV_DIRECT_ARG_##a, KAV_DIRECT_ARG_##b); \
  extern void *kav_##name##_rv;
#define KAV_OP3(name, r, a, b, c)                                                        \
  KAV_PLAIN_RES_##r kav_##name(KAV_PLAIN_ARG_##a, KAV_PLAIN_ARG_##b, KAV_PLAIN_ARG_##c); \
  KAV_DIRECT_RES_##r kav_direct_##name(KAV_DIRECT_ARG_##a, KAV_DIRECT_ARG_##b,           \
                                       KAV_DIRECT_ARG_##c);                              \
  extern void *kav_##name##_rv;
#include "shell/published.def"
#undef KAV_OP0
#undef KAV_OP1
#undef KAV_OP2
#undef KAV_OP3

/* The constant handles: four distinct static cells, never registered,
 * holding unit (1), false (1), true (3) and the empty list (1); their direct
 * twins return the words. They work before start-up. */
kav_value *kav_void(void);
kav_value *kav_false(void);
kav_value *kav_true(void);
kav_value *kav_nil(void);
kav_value kav_direct_void(void);
kav_value kav_direct_false(void);
kav_value kav_direct_true(void);
kav_value kav_direct_nil(void);

/* Releases a handle: a cell holding a reference leaves the root set (the
 * cell is not freed); a cell holding an immediate is left as it is. */
void kav_deregister(kav_value *handle);
/* 1 when the address is a cell of the root set, else 0; never reads it. */
int kav_registered_value_p(const void *address);

/* Starts the engine once; a second call only prints a notice line. */
void kav_engine_startup(void);
/* 0 before start-up, then 1. */
extern int engine_started_p;

/* Reports a failure to the host's error function. Left out of
 * libkav-static, whose user defines it. */
void kav_error(const char *function_name, char *message);
/* Takes the host's error function from lisp_call_address(index). */
void register_lisp_error_function(int index);
/* Provided by the host: the address of its function number index. */
void *lisp_call_address(int index);

/* The engine's primitives of the satisfiability solver (besides the solver's
 * own sat_ functions and kav_sat, which the library exports as well), for a
 * host that builds formulas and runs the solver directly. Formula ids are
 * literals of the solver's formula store; a sequence is a count and an array;
 * a flag is true when nonzero. kavsat_sat answers 1 when the formula is
 * satisfiable. They switch the signal actions as the stubs do; a failure is
 * reported through kav_error under the function's name, and the function
 * then returns 0 or nothing. The n-ary constructors and kavsat_sat need the
 * engine started. */
void kavsat_initialize(void);
void kavsat_finalize(void);
int kavsat_mk_true(void);
int kavsat_mk_false(void);
int kavsat_mk_var(const char *name);
int kavsat_mk_atom(int atom, int negated_atom);
int kavsat_mk_or(unsigned n, const int *ids);
int kavsat_mk_and(unsigned n, const int *ids);
int kavsat_mk_iff(int a, int b);
int kavsat_mk_implies(int a, int b);
int kavsat_mk_xor(int a, int b);
int kavsat_mk_not(int a);
int kavsat_mk_ite(int c, int a, int b);
int kavsat_sat(int root, int explain);
int kavsat_get_assignment(int id);
void kavsat_print_statistics(void);
void kavsat_set_verbose(int flag);
void kavsat_set_assertion_frequency(int n);
void kavsat_set_remove_subsumed_clauses(int flag);
void kavsat_set_validate_counter_example(int flag);
void kavsat_set_polarity_optimization(int flag);
void kavsat_set_clause_relevance(int n);
void kavsat_set_cleanup_period(int n);
void kavsat_set_num_refinements(int n);

/* Signal-handler switching. */
extern int protect;
void set_engine_handlers(void);
void restore_lisp_handlers(void);
extern struct sigaction lisp_sigill_handler, engine_sigill_handler;
extern struct sigaction lisp_sigstksz_handler, engine_sigstksz_handler;
extern struct sigaction lisp_sigsegv_handler, engine_sigsegv_handler;
extern struct sigaction lisp_sigtrap_handler, engine_sigtrap_handler;
extern struct sigaction lisp_sigint_handler, engine_sigint_handler;

#ifdef __cplusplus
}
#endif

#endif /* KAV_CAPI_KAV_H */
