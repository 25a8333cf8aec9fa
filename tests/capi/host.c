/* A small host for libkav: it loads the shared library given on its command
 * line with dlopen, provides lisp_call_address and an error function,
 * starts the engine, and drives the exported functions through their
 * families, with a real SIGINT delivered during a call. It ends with the line
 * "N passed, N failed". */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

/* A handle is a pointer to a cell holding one such word, while the kav_direct_ functions take and
   return the word itself. */
typedef int32_t word;

/* Cells of released handles that hold immediates stay registered; a host
 * cannot free them, and the leak checker would count them. Under a memory
 * limit the allocator must fail as malloc does, by returning null. */
const char *__asan_default_options(void) { return "detect_leaks=0:allocator_may_return_null=1"; }

/* Set once by main before bind(); the lookups below all go through it. */
static void *lib;
/* CHECK adds to one of the two, and main turns failed into the exit status. A forked child has its
   own copies, so it must report through its exit status instead. */
static int passed, failed;

/* Evaluates the condition once, so a condition may make the call under test. A failed check is
   printed and counted, and the run goes on. */
#define CHECK(cond)                                              \
  do {                                                           \
    if (cond) {                                                  \
      ++passed;                                                  \
    } else {                                                     \
      ++failed;                                                  \
      fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
    }                                                            \
  } while (0)

/* For exports the run cannot do without: a missing one ends the program with status 2. Checks that
   merely ask whether a name exists call dlsym themselves. */
static void *sym(const char *name) {
  void *p = dlsym(lib, name);
  if (p == NULL) {
    fprintf(stderr, "missing export %s\n", name);
    exit(2);
  }
  return p;
}

/* The exports used below, by their C signatures. */
#define FN(ret, name, ...) static ret (*name)(__VA_ARGS__);
/* Each line declares a static function pointer named after its export, which stays null until
   bind() fills it. A line added here needs a matching B() there before the name is called. */
FN(word *, kav_void, void)
FN(word *, kav_false, void)
FN(word *, kav_true, void)
FN(word *, kav_nil, void)
FN(word, kav_direct_void, void)
FN(word, kav_direct_true, void)
FN(word, kav_direct_nil, void)
FN(void, kav_deregister, word *)
FN(int, kav_registered_value_p, const void *)
FN(void, kav_engine_startup, void)
FN(void, register_lisp_error_function, int)
FN(void, set_engine_handlers, void)
FN(void, restore_lisp_handlers, void)
FN(char *, kav_version, void)
FN(void, kav_init, int)
FN(void, kav_sleep, int)
FN(word *, kav_dom_mk_int, void)
FN(word *, kav_term_mk_var, const char *)
FN(word *, kav_term_mk_uninterp, const char *, word *)
FN(word *, kav_term_mk_proj, int, word *)
FN(word *, kav_term_mk_tuple, word *)
FN(char *, kav_term_to_string, word *)
FN(int, kav_term_cmp, word *, word *)
FN(int, kav_sym_eq, word *, word *)
FN(word *, kav_sym_mk_add, void)
FN(word *, kav_sym_mk_cons, void)
FN(word *, kav_cons, word *, word *)
FN(word, kav_direct_cons, word, word)
FN(word, kav_direct_head, word)
FN(int, kav_is_nil, word *)
FN(word *, kav_num_of_int, int)
FN(char *, kav_string_of_num, word *)
FN(word *, kav_atom_mk_lt, word *, word *)
FN(word *, kav_term_mk_num, word *)
FN(char *, kav_atom_to_string, word *)
FN(word *, kav_prop_of_string, const char *)
FN(int, kav_prop_is_disj, word *)
FN(void, kav_set_proofmode, const char *)
FN(word *, kav_th_of_string, const char *)
FN(word *, kav_context_empty, void)
FN(word *, kav_atom_mk_equal, word *, word *)
FN(word *, kav_process, word *, word *)
FN(int, kav_is_consistent, word *)
FN(int, kav_is_inconsistent, word *)
FN(word *, kav_d_consistent, word *)
FN(word *, kav_prop_sat, word *, word *)
FN(word *, kav_prop_mk_false, void)
FN(int, kav_is_none, word *)
FN(int, kav_is_some, word *)
FN(void, kav_gc, void)
FN(word *, kav_term_of_string, const char *)
FN(word *, kav_sym_mk_bv_sub, int, int, int)
FN(word *, kav_sym_mk_bv_conc, int, int)
FN(word *, kav_sym_d_bv_conc, word *)
FN(word *, kav_fst, word *)
FN(word *, kav_snd, word *)
FN(word *, kav_pair, word *, word *)
FN(word *, kav_triple, word *, word *, word *)
FN(word *, kav_term_mk_bvconst, const char *)
FN(word *, kav_term_mk_bvsub, word *, word *)
FN(word *, kav_term_mk_bvconc, word *, word *, word *)
FN(int, sat_mk_false, void)
FN(int, sat_is_not, int)
FN(void, kavsat_initialize, void)
FN(void, kavsat_finalize, void)
FN(int, kavsat_mk_var, const char *)
FN(int, kavsat_mk_not, int)
FN(int, kavsat_mk_and, unsigned, const int *)
FN(int, kavsat_mk_or, unsigned, const int *)
FN(int, kavsat_sat, int, int)
FN(int, kavsat_get_assignment, int)
#undef FN

static void bind(void) {
/* Stores through a void ** because ISO C has no conversion from the object pointer that dlsym
   returns to a function pointer. The one argument gives both the variable and the exported name,
   so the two cannot differ. */
#define B(name) *(void **)(&name) = sym(#name)
  B(kav_void); B(kav_false); B(kav_true); B(kav_nil);
  B(kav_direct_void); B(kav_direct_true); B(kav_direct_nil);
  B(kav_deregister); B(kav_registered_value_p); B(kav_engine_startup);
  B(register_lisp_error_function); B(set_engine_handlers); B(restore_lisp_handlers);
  B(kav_version); B(kav_init); B(kav_sleep); B(kav_dom_mk_int); B(kav_term_mk_var);
  B(kav_term_mk_uninterp); B(kav_term_mk_proj); B(kav_term_mk_tuple); B(kav_term_to_string);
  B(kav_term_cmp); B(kav_sym_eq); B(kav_sym_mk_add); B(kav_sym_mk_cons); B(kav_cons);
  B(kav_direct_cons); B(kav_direct_head); B(kav_is_nil); B(kav_num_of_int);
  B(kav_string_of_num); B(kav_atom_mk_lt); B(kav_term_mk_num); B(kav_atom_to_string);
  B(kav_prop_of_string); B(kav_prop_is_disj); B(kav_set_proofmode); B(kav_th_of_string);
  B(kav_context_empty); B(kav_atom_mk_equal); B(kav_process); B(kav_is_consistent);
  B(kav_is_inconsistent); B(kav_d_consistent); B(kav_prop_sat); B(kav_prop_mk_false);
  B(kav_is_none); B(kav_is_some); B(kav_gc); B(kav_term_of_string); B(kav_sym_mk_bv_sub);
  B(kav_sym_mk_bv_conc); B(kav_sym_d_bv_conc); B(kav_fst); B(kav_snd); B(kav_pair);
  B(kav_triple); B(kav_term_mk_bvconst); B(kav_term_mk_bvsub); B(kav_term_mk_bvconc);
  B(sat_mk_false); B(sat_is_not); B(kavsat_initialize); B(kavsat_finalize); B(kavsat_mk_var);
  B(kavsat_mk_not); B(kavsat_mk_and); B(kavsat_mk_or); B(kavsat_sat); B(kavsat_get_assignment);
#undef B
}

/* The host's error function, registered under index 5. */
static int errors;
/* Both buffers keep the text of the latest failure; resetting errors does not clear them. */
static char error_function[64];
static char error_message[512];

/* Copies both strings so that the checks can read them after the failing call has returned. Longer
   texts are cut to 63 and 511 characters. */
static void on_error(const char *function_name, char *message) {
  ++errors;
  snprintf(error_function, sizeof error_function, "%s", function_name);
  snprintf(error_message, sizeof error_message, "%s", message ? message : "(null)");
}

/* Needs external linkage, unlike the helpers around it, because the library finds it by name.
   Index 5 must match the one that main passes to register_lisp_error_function. */
void *lisp_call_address(int index) { return index == 5 ? (void *)&on_error : NULL; }

/* Takes ownership of s and frees it whether or not it matches, so the caller must not use it
   again. A null s counts as a mismatch and is printed as (null). */
static int streq_free(char *s, const char *expected) {
  int same = s != NULL && strcmp(s, expected) == 0;
  if (!same) fprintf(stderr, "got \"%s\", expected \"%s\"\n", s ? s : "(null)", expected);
  free(s);
  return same;
}

/* The names, as documented, of every published operation. */
static const char *const names[] = {
#define KAV_OP0(name, r) #name,
#define KAV_OP1(name, r, a) #name,
#define KAV_OP2(name, r, a, b) #name,
#define KAV_OP3(name, r, a, b, c) #name,
#include "shell/published.def"
#undef KAV_OP0
#undef KAV_OP1
#undef KAV_OP2
#undef KAV_OP3
};

static void exports_of_every_name(void) {
  size_t n = sizeof names / sizeof names[0];
  /* The names come from the same list as the stubs, so the loop alone would accept a dropped or
     added operation. The fixed count notices it and has to be changed together with published.def. */
  CHECK(n == 226);
  for (size_t i = 0; i < n; ++i) {
    char buf[128];
    snprintf(buf, sizeof buf, "kav_%s", names[i]);
    CHECK(dlsym(lib, buf) != NULL);
    snprintf(buf, sizeof buf, "kav_direct_%s", names[i]);
    CHECK(dlsym(lib, buf) != NULL);
    /* Both the cell and what it holds must be non-null, which is why main calls this after
       start-up. */
    snprintf(buf, sizeof buf, "kav_%s_rv", names[i]);
    void **cell = dlsym(lib, buf);
    CHECK(cell != NULL && *cell != NULL);
  }
  /* The counterpart of the loop: a name that was not published must not resolve. */
  CHECK(dlsym(lib, "kav_direct_no_such_operation") == NULL);
}

/* The solver's exports, as its C interface and the engine's primitives
 * name them. */
static const char *const solver_exports[] = {
    "sat_initialize", "sat_finalize", "sat_mk_true", "sat_mk_false", "sat_mk_or", "sat_mk_and",
    "sat_mk_iff", "sat_mk_implies", "sat_mk_xor", "sat_mk_not", "sat_mk_ite", "sat_mk_atom",
    "sat_mk_var", "sat_is_true", "sat_is_false", "sat_is_not", "sat_is_or", "sat_is_iff",
    "sat_is_ite", "sat_is_var", "sat_is_atom", "sat_d_not", "sat_d_var", "sat_d_atom",
    "sat_num_arguments", "sat_get_argument", "sat_set_verbose", "sat_set_remove_subsumed_clauses",
    "sat_set_validate_counter_example", "sat_set_polarity_optimization",
    "sat_set_implication_graph_optimization", "sat_set_clause_relevance",
    "sat_set_cleanup_period", "sat_set_assertion_frequency", "sat_get_assertion_frequency",
    "sat_set_num_refinements", "kav_sat", "sat_get_assignment", "sat_print_statistics",
    "sat_formula_manager", "sat_solver", "SAT_verbose", "SAT_remove_subsumed_clauses",
    "SAT_validate_counter_example", "SAT_polarity_optimization",
    "SAT_implication_graph_optimization", "SAT_clause_relevance", "SAT_cleanup_period",
    "SAT_assertion_frequency", "KAV_EXPLAIN_NUM_REFINEMENTS", "SAT_total_solver_time",
    "SAT_associated_formulas_time", "kavsat_initialize", "kavsat_finalize", "kavsat_mk_true",
    "kavsat_mk_false", "kavsat_mk_var", "kavsat_mk_atom", "kavsat_mk_or", "kavsat_mk_and",
    "kavsat_mk_iff", "kavsat_mk_implies", "kavsat_mk_xor", "kavsat_mk_not", "kavsat_mk_ite",
    "kavsat_sat", "kavsat_get_assignment", "kavsat_print_statistics", "kavsat_set_verbose",
    "kavsat_set_assertion_frequency", "kavsat_set_remove_subsumed_clauses",
    "kavsat_set_validate_counter_example", "kavsat_set_polarity_optimization",
    "kavsat_set_clause_relevance", "kavsat_set_cleanup_period", "kavsat_set_num_refinements",
};

static void solver_exports_by_name(void) {
  for (size_t i = 0; i < sizeof solver_exports / sizeof solver_exports[0]; ++i) {
    /* Uses dlsym instead of sym so that one missing name is counted and the remaining names are
       still looked up. */
    int found = dlsym(lib, solver_exports[i]) != NULL;
    if (!found) fprintf(stderr, "missing export %s\n", solver_exports[i]);
    CHECK(found);
  }
}

/* The solver through the engine's primitives: a satisfiable and an
 * unsatisfiable formula, the model, and a bad id reported by name. */
static void solver_primitives(void) {
  /* False is -1 and, as the disjunction below shows, true is 1: negation is a change of sign. The
     constant is asked for before kavsat_initialize on purpose. */
  CHECK(sat_mk_false() == -1);
  kavsat_initialize();
  int p = kavsat_mk_var("p"), q = kavsat_mk_var("q");
  /* 1 and -1 are taken by the constants, so a variable's id must lie above 1. */
  CHECK(p > 1 && q > 1 && p != q);
  CHECK(sat_is_not(-p) == 1 && sat_is_not(p) == 0);
  /* p and not q has exactly one model, so the assignment check below can demand 1 for p and -1 for
     q. */
  int both[2] = {p, kavsat_mk_not(q)};
  int f = kavsat_mk_and(2, both);
  CHECK(kavsat_sat(f, 0) == 1);
  CHECK(kavsat_get_assignment(p) == 1 && kavsat_get_assignment(q) == -1);
  /* A variable and its negation: their disjunction must already come back as the constant 1
     without a search, and their conjunction must be unsatisfiable. */
  int clash[2] = {p, -p};
  CHECK(kavsat_mk_or(2, clash) == 1);
  CHECK(kavsat_sat(kavsat_mk_and(2, clash), 0) == 0);
  errors = 0;
  /* Far beyond the few ids created so far, so it names no formula; the failed call returns 0. */
  CHECK(kavsat_mk_not(1 << 20) == 0);
  CHECK(errors == 1 && strcmp(error_function, "kavsat_mk_not") == 0);
  /* Compares the 21 characters up to the space after the colon and leaves the rest of the message
     open. The message names the inner sat_mk_not, whereas the error function receives the called
     primitive. */
  CHECK(strncmp(error_message, "Failure(\"sat_mk_not: ", 21) == 0);
  kavsat_finalize();
}

/* Every stub called with null pointers in place of its handles and strings,
 * and with a released handle in place of each handle: each is refused
 * through the error function, before its operation runs. */
#define ARG_H word *
#define ARG_S const char *
#define ARG_I int
#define ARG_B int
#define RES_H word *
#define RES_INT int
#define RES_STR char *
#define RES_NONE void
/* Numbers and booleans have no null and get 0, so they are never the reason for a refusal. */
#define NULL_H NULL
#define NULL_S NULL
#define NULL_I 0
#define NULL_B 0
/* Strings and numbers stay acceptable here, which leaves the released handle as the one bad
   argument. */
#define STALE_H stale
#define STALE_S "x"
#define STALE_I 0
#define STALE_B 0
/* Ones and zeros to be summed over the arguments: an operation taking H, S and H counts 2 handles
   and 1 string. */
#define HANDLES_H 1
#define HANDLES_S 0
#define HANDLES_I 0
#define HANDLES_B 0
#define STRINGS_H 0
#define STRINGS_S 1
#define STRINGS_I 0
#define STRINGS_B 0
/* What a failed call returns, by result kind. FAILED_NONE makes the call through the comma
   operator and yields 1, since a void result shows nothing; there the error function is the only
   evidence. */
#define FAILED_H(e) ((e) == NULL)
#define FAILED_INT(e) ((e) == 0)
#define FAILED_STR(e) ((e) == NULL)
#define FAILED_NONE(e) ((e), 1)

/* Without arguments there is nothing to spoil, so these operations get no functions and no table
   row. */
#define KAV_OP0(name, r)
/* Makes two functions per operation. Stub signatures differ, but the wrappers share the type int
   (word *), so one table can hold them all. The cast to void quiets the unused parameter where no
   argument is a handle. */
#define KAV_OP1(name, r, a)                                              \
  static int null_##name(word *stale) {                                  \
    RES_##r (*f)(ARG_##a);                                               \
    (void)stale;                                                         \
    *(void **)(&f) = sym("kav_" #name);                                  \
    return FAILED_##r(f(NULL_##a));                                      \
  }                                                                      \
  static int stale_##name(word *stale) {                                 \
    RES_##r (*f)(ARG_##a);                                               \
    (void)stale;                                                         \
    *(void **)(&f) = sym("kav_" #name);                                  \
    return FAILED_##r(f(STALE_##a));                                     \
  }
/* The null variant spoils both arguments at once, so the message also shows which kind is examined
   first. */
#define KAV_OP2(name, r, a, b)                                           \
  static int null_##name(word *stale) {                                  \
    RES_##r (*f)(ARG_##a, ARG_##b);                                      \
    (void)stale;                                                         \
    *(void **)(&f) = sym("kav_" #name);                                  \
    return FAILED_##r(f(NULL_##a, NULL_##b));                            \
  }                                                                      \
  static int stale_##name(word *stale) {                                 \
    RES_##r (*f)(ARG_##a, ARG_##b);                                      \
    (void)stale;                                                         \
    *(void **)(&f) = sym("kav_" #name);                                  \
    return FAILED_##r(f(STALE_##a, STALE_##b));                          \
  }
#define KAV_OP3(name, r, a, b, c)                                        \
  static int null_##name(word *stale) {                                  \
    RES_##r (*f)(ARG_##a, ARG_##b, ARG_##c);                             \
    (void)stale;                                                         \
    *(void **)(&f) = sym("kav_" #name);                                  \
    return FAILED_##r(f(NULL_##a, NULL_##b, NULL_##c));                  \
  }                                                                      \
  static int stale_##name(word *stale) {                                 \
    RES_##r (*f)(ARG_##a, ARG_##b, ARG_##c);                             \
    (void)stale;                                                         \
    *(void **)(&f) = sym("kav_" #name);                                  \
    return FAILED_##r(f(STALE_##a, STALE_##b, STALE_##c));               \
  }
#include "shell/published.def"
#undef KAV_OP0
#undef KAV_OP1
#undef KAV_OP2
#undef KAV_OP3

struct bad_call {
  const char *name;
  /* The counts choose the expected message and tell whether the stale call makes sense for this
     operation. */
  int handles, strings;
  int (*with_nulls)(word *);
  int (*with_stale)(word *);
};

/* A second pass over published.def with other macros: each row refers to the null_ and stale_
   functions that the first pass defined under the same name. */
static const struct bad_call bad_calls[] = {
#define KAV_OP0(name, r)
#define KAV_OP1(name, r, a) {#name, HANDLES_##a, STRINGS_##a, null_##name, stale_##name},
#define KAV_OP2(name, r, a, b) \
  {#name, HANDLES_##a + HANDLES_##b, STRINGS_##a + STRINGS_##b, null_##name, stale_##name},
#define KAV_OP3(name, r, a, b, c)                                                  \
  {#name, HANDLES_##a + HANDLES_##b + HANDLES_##c, STRINGS_##a + STRINGS_##b + STRINGS_##c, \
   null_##name, stale_##name},
#include "shell/published.def"
#undef KAV_OP0
#undef KAV_OP1
#undef KAV_OP2
#undef KAV_OP3
};

/* One refused call: the error function ran once, under the stub's name,
 * with that message. */
static int refused(const char *name, const char *message) {
  /* Demanding exactly one error also catches a failure reported twice, so callers must set errors
     to 0 before the call. */
  char plain[128];
  snprintf(plain, sizeof plain, "kav_%s", name);
  int ok = errors == 1 && strcmp(error_function, plain) == 0 && strcmp(error_message, message) == 0;
  if (!ok) fprintf(stderr, "%s: %d errors, last %s: %s\n", name, errors, error_function, error_message);
  return ok;
}

static void bad_handles(void) {
  /* A released handle whose slot a later value has taken. */
  word *stale = kav_term_mk_var("released");
  /* Read before the release, since the word is needed later to recognise when the slot is in use
     again. */
  word released = *stale;
  kav_deregister(stale);
  /* Collects now, so that the slot of the released term becomes free for the loop below. */
  kav_gc();
  word *later = NULL;
  /* Creates terms until one receives the same word, giving up after 100000. Without that reuse,
     the check that follows could pass merely because the slot is empty. */
  for (int k = 0; k < 100000 && (later == NULL || *later != released); ++k)
    later = kav_term_mk_var("later");
  CHECK(later != NULL && *later == released);
  errors = 0;
  CHECK(kav_term_to_string(stale) == NULL);
  CHECK(refused("term_to_string", "Invalid_argument(\"Capi.value_of_handle: released handle\")"));
  errors = 0;
  CHECK(kav_term_to_string(NULL) == NULL);
  CHECK(refused("term_to_string", "Invalid_argument(\"Capi.value_of_handle: null handle\")"));

  int with_handles = 0;
  for (size_t i = 0; i < sizeof bad_calls / sizeof bad_calls[0]; ++i) {
    const struct bad_call *c = &bad_calls[i];
    /* With numbers alone, the null variant would be an ordinary call with zeros, which nothing has
       to refuse. */
    if (c->handles + c->strings == 0) continue;
    errors = 0;
    CHECK(c->with_nulls(stale));
    /* An operation with both kinds must complain about the string: null strings are reported ahead
       of null handles. */
    CHECK(refused(c->name, c->strings ? "Invalid_argument(\"Capi.call: null string\")"
                                      : "Invalid_argument(\"Capi.value_of_handle: null handle\")"));
    /* For operations without handles the stale variant passes good arguments only, so the call
       would really run. */
    if (c->handles == 0) continue;
    ++with_handles;
    errors = 0;
    CHECK(c->with_stale(stale));
    CHECK(refused(c->name, "Invalid_argument(\"Capi.value_of_handle: released handle\")"));
  }
  /* Like the count of names, this has to follow published.def. */
  CHECK(with_handles == 149); /* the members with a value argument */
  /* The value that took the slot is untouched. */
  CHECK(streq_free(kav_term_to_string(later), "later"));
}

/* Bit-vector symbols and terms with widths and bounds that describe no
 * vector: refused through the error function. */
static void bad_bitvectors(void) {
  /* Each row is width, first bit, last bit: a reversed range, a negative start, an end equal to
     the width (the last bit of width 4 is 3), a zero width and a negative width. */
  static const int subs[][3] = {{4, 3, 1}, {4, -1, 2}, {4, 0, 4}, {0, 0, 0}, {-1, 0, 0}};
  for (size_t k = 0; k < sizeof subs / sizeof subs[0]; ++k) {
    errors = 0;
    CHECK(kav_sym_mk_bv_sub(subs[k][0], subs[k][1], subs[k][2]) == NULL);
    char message[160];
    /* The message gives the bounds before the width, hence the order 1, 2, 0. */
    snprintf(message, sizeof message,
             "Invalid_argument(\"sym_mk_bv_sub: no bits %d to %d in width %d\")", subs[k][1],
             subs[k][2], subs[k][0]);
    CHECK(refused("sym_mk_bv_sub", message));
  }
  static const int concs[][2] = {{0, 3}, {3, 0}, {-2, 3}, {0, 0}};
  for (size_t k = 0; k < sizeof concs / sizeof concs[0]; ++k) {
    errors = 0;
    CHECK(kav_sym_mk_bv_conc(concs[k][0], concs[k][1]) == NULL);
    char message[160];
    snprintf(message, sizeof message,
             "Invalid_argument(\"sym_mk_bv_conc: widths %d and %d (each must be positive)\")",
             concs[k][0], concs[k][1]);
    CHECK(refused("sym_mk_bv_conc", message));
  }
  errors = 0;
  /* Valid arguments right at the edge, bit 3 of width 4, must pass without a report. */
  CHECK(kav_sym_mk_bv_sub(4, 1, 3) != NULL && kav_sym_mk_bv_conc(4, 3) != NULL && errors == 0);

  /* Engine integers 4, 3 and 1 from the widths of concatenations. */
  word *p43 = kav_sym_d_bv_conc(kav_sym_mk_bv_conc(4, 3));
  word *p15 = kav_sym_d_bv_conc(kav_sym_mk_bv_conc(1, 5));
  word *four = kav_fst(p43), *three = kav_snd(p43), *one = kav_fst(p15), *five = kav_snd(p15);
  word *b1010 = kav_term_mk_bvconst("1010");
  errors = 0;
  /* The triple is width, first bit, last bit, so this asks for bits 3 to 1 of width 4. */
  CHECK(kav_term_mk_bvsub(kav_triple(four, three, one), b1010) == NULL);
  CHECK(refused("term_mk_bvsub", "Invalid_argument(\"term_mk_bvsub: no bits 3 to 1 in width 4\")"));
  errors = 0;
  /* Bits 1 to 3 do fit in width 5; what is refused is the constant, which has four bits. */
  CHECK(kav_term_mk_bvsub(kav_triple(five, one, three), b1010) == NULL);
  CHECK(refused("term_mk_bvsub", "Invalid_argument(\"term_mk_bvsub: 0b1010 is not of width 5\")"));
  errors = 0;
  /* The pair promises widths 4 and 3. The first constant fits, the second is one bit too long. */
  CHECK(kav_term_mk_bvconc(p43, b1010, b1010) == NULL);
  CHECK(refused("term_mk_bvconc", "Invalid_argument(\"term_mk_bvconc: 0b1010 is not of width 3\")"));
  errors = 0;
  /* Bits are counted from the left, starting at 0: bits 1 to 3 of 1010 are 0, 1, 0. Counted from
     the right they would give 101. */
  CHECK(streq_free(kav_term_to_string(kav_term_mk_bvsub(kav_triple(four, one, three), b1010)),
                   "0b010"));
  CHECK(errors == 0);
  (void)kav_pair;
}

/* Numbers larger than the memory that the process may use, in a child under
 * a limit a little above what it holds: an allocation failure inside GMP is
 * reported as running out of memory, and the library goes on working. */
static void out_of_memory(void) {
  /* Empties the stdio buffers before the fork; otherwise parent and child would each write the
     pending output. */
  fflush(NULL);
  pid_t child = fork();
  if (child == 0) {
    long vm_kb = -1;
    char line[256];
    FILE *status = fopen("/proc/self/status", "r");
    while (status != NULL && fgets(line, sizeof line, status) != NULL)
      if (sscanf(line, "VmSize: %ld kB", &vm_kb) == 1) break;
    if (status != NULL) fclose(status);
    if (vm_kb < 0) _exit(3);
    /* VmSize is in units of 1024 bytes, and 400 MiB are added on top. The number 2 ^ 4294967295
       needs 2^32 bits, which is 512 MiB, so it cannot fit, while ordinary work still can. */
    rlim_t limit = (rlim_t)vm_kb * 1024 + ((rlim_t)400 << 20);
    struct rlimit r = {limit, limit};
    if (setrlimit(RLIMIT_AS, &r) != 0) _exit(4);
    int bad = 0;
    errors = 0;
    /* The parse has to evaluate the power, so the allocation fails inside this call. */
    if (kav_term_of_string("2 ^ 4294967295 + 1") != NULL) bad |= 1;
    if (!(errors == 1 && strcmp(error_function, "kav_term_of_string") == 0 &&
          strcmp(error_message, "Out_of_memory") == 0))
      bad |= 2;
    /* A small sum afterwards shows that the failure left the engine usable. */
    char *two = kav_term_to_string(kav_term_of_string("1 + 1"));
    if (two == NULL || strcmp(two, "2") != 0) bad |= 4;
    free(two);
    fflush(NULL);
    /* _exit skips the exit handlers inherited from the parent, and stdio flushing with them, hence
       the explicit fflush above. */
    _exit(bad);
  }
  /* Starts at -1, which WIFEXITED rejects, so a waitpid that fails counts as a failed check. */
  int status = -1;
  waitpid(child, &status, 0);
  if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0))
    fprintf(stderr, "out of memory: child status %d\n", status);
  CHECK(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

/* Captures what f writes on standard output. */
static void capture_stdout(void (*f)(void), char *out, size_t size) {
  /* Sends earlier output to the real destination before descriptor 1 is redirected. */
  fflush(stdout);
  /* A temporary file takes output of any length, whereas a pipe without a reader could fill up and
     block f. */
  FILE *tmp = tmpfile();
  int saved = dup(1);
  /* Redirects the descriptor, not the stream, so that what the library writes is caught as well. */
  dup2(fileno(tmp), 1);
  f();
  /* Must come before descriptor 1 is restored, or text still buffered would end up on the real
     output. */
  fflush(stdout);
  dup2(saved, 1);
  close(saved);
  rewind(tmp);
  /* One byte is kept for the terminator; output beyond size - 1 is dropped. */
  size_t got = fread(out, 1, size - 1, tmp);
  out[got] = 0;
  fclose(tmp);
}

/* Returns the handler now in force; passing a null new action makes sigaction read without
   changing anything. */
static void (*current_sigint(void))(int) {
  struct sigaction a;
  sigaction(SIGINT, NULL, &a);
  return a.sa_handler;
}

/* Written by the handler and read by main, hence volatile sig_atomic_t. */
static volatile sig_atomic_t host_interrupts;
static void host_on_sigint(int sig) {
  (void)sig;
  ++host_interrupts;
}

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: host <path of libkav.so>\n");
    return 2;
  }
  /* RTLD_NOW resolves function references at load time, so an unresolved one fails here and not in
     the middle of a check. Status 2 marks such set-up failures, 1 failed checks. */
  lib = dlopen(argv[1], RTLD_NOW | RTLD_GLOBAL);
  if (lib == NULL) {
    fprintf(stderr, "dlopen: %s\n", dlerror());
    return 2;
  }
  bind();
  /* These are variables of the library, kept as pointers so that each check reads the current
     value. */
  int *engine_started_p = sym("engine_started_p");
  int *protect = sym("protect");
  struct sigaction *engine_sigint = sym("engine_sigint_handler");

  /* Before start-up: the constants, the liveness test, no engine. */
  CHECK(*engine_started_p == 0);
  /* An immediate n is the word 2n + 1: unit and nil are 0 and give 1, true is 1 and gives 3. */
  CHECK(kav_direct_true() == 3 && kav_direct_void() == 1 && kav_direct_nil() == 1);
  CHECK(*kav_true() == 3 && *kav_false() == 1);
  /* The constants may hold equal words, yet each must have a cell of its own. */
  CHECK(kav_void() != kav_false() && kav_false() != kav_nil() && kav_true() != kav_nil());
  CHECK(kav_registered_value_p(kav_true()) == 0 && kav_registered_value_p(NULL) == 0);
  /* Releasing a constant must have no effect: its cell is still readable afterwards. */
  kav_deregister(kav_nil());
  CHECK(*kav_nil() == 1);
  /* Registered before the first failing call, since the failure can reach on_error no other way. */
  register_lisp_error_function(5);
  CHECK(kav_version() == NULL && errors == 1 && strcmp(error_function, "kav_version") == 0);

  /* Start-up restores the host's actions. */
  struct sigaction host = {0};
  /* Installed ahead of start-up so that the later comparison can tell whether start-up put it
     back. */
  host.sa_handler = host_on_sigint;
  sigaction(SIGINT, &host, NULL);
  char out[1024];
  capture_stdout(kav_engine_startup, out, sizeof out);
  CHECK(strncmp(out, "### ", 4) == 0);
  CHECK(strstr(out, "### successful\n") != NULL);
  CHECK(*engine_started_p == 1);
  CHECK(current_sigint() == host_on_sigint);
  void **process_rv = sym("kav_process_rv");
  void *bound = *process_rv;
  /* A second start-up must still print its heading but not report success, and the stub must keep
     its binding. */
  capture_stdout(kav_engine_startup, out, sizeof out);
  CHECK(strncmp(out, "### ", 4) == 0 && strstr(out, "successful") == NULL);
  CHECK(*process_rv == bound);
  exports_of_every_name();

  /* Handles. */
  word *d1 = kav_dom_mk_int(), *d2 = kav_dom_mk_int();
  /* Each result gets a new cell, even when both hold the same immediate: the domain Int is 0, so
     the word is 1. */
  CHECK(d1 != d2 && *d1 == 1 && *d2 == 1);
  kav_deregister(d1);
  /* d1 holds an immediate and stays registered after its release; x, which is boxed, must lose its
     registration further down. */
  CHECK(kav_registered_value_p(d1) == 1);
  word *x = kav_term_mk_var("x"), *y = kav_term_mk_var("y");
  CHECK(kav_registered_value_p(x) == 1);

  /* Terms, atoms, propositions, lists and numbers through the stubs. */
  word *args = kav_cons(x, kav_cons(y, kav_nil()));
  CHECK(streq_free(kav_term_to_string(kav_term_mk_uninterp("f", args)), "f(x, y)"));
  CHECK(streq_free(kav_term_to_string(kav_term_mk_proj(0, kav_term_mk_tuple(args))), "x"));
  int c = kav_term_cmp(x, y);
  CHECK(c != 0 && kav_term_cmp(y, x) == -c);
  CHECK(kav_sym_eq(kav_sym_mk_add(), kav_sym_mk_add()) == 1);
  CHECK(kav_sym_eq(kav_sym_mk_add(), kav_sym_mk_cons()) == 0);
  /* 7 is the immediate 3. The list cell is boxed, so its word is even, which tells it from an
     immediate. */
  word l = kav_direct_cons(7, kav_direct_nil());
  CHECK((l & 1) == 0 && kav_direct_head(l) == 7);
  CHECK(kav_is_nil(kav_nil()) == 1 && kav_is_nil(args) == 0);
  /* One of a word's 32 bits is the tag, which leaves 31 for the integer: the largest is
     1073741823, and one more wraps round to -1073741824. */
  CHECK(streq_free(kav_string_of_num(kav_num_of_int(1073741824)), "-1073741824"));
  CHECK(streq_free(kav_string_of_num(kav_num_of_int(-5)), "-5"));
  word *one = kav_term_mk_num(kav_num_of_int(1)), *two = kav_term_mk_num(kav_num_of_int(2));
  char *lt = kav_atom_to_string(kav_atom_mk_lt(one, two));
  CHECK(lt != NULL && strcmp(lt, "true") != 0);
  free(lt);
  CHECK(kav_prop_is_disj(kav_prop_of_string("a | b")) == 1);
  char *v1 = kav_version(), *v2 = kav_version();
  /* Each call must return a new string, and the host frees both. */
  CHECK(v1 != v2 && strcmp(v1, v2) == 0);
  free(v1);
  free(v2);
  /* Logical contexts and satisfiability. */
  word *empty = kav_context_empty();
  /* s1 asserts x = 1, so x = 2 contradicts it while y = 2 does not. Processing leaves s1 itself
     unchanged, so it can be extended twice. */
  word *s1 = kav_d_consistent(kav_process(empty, kav_atom_mk_equal(x, one)));
  CHECK(kav_is_inconsistent(kav_process(s1, kav_atom_mk_equal(x, two))) == 1);
  CHECK(kav_is_consistent(kav_process(s1, kav_atom_mk_equal(y, two))) == 1);
  CHECK(kav_is_none(kav_prop_sat(s1, kav_prop_mk_false())) == 1);
  CHECK(kav_is_some(kav_prop_sat(empty, kav_prop_of_string("a | x = 2"))) == 1);

  kav_deregister(x);
  CHECK(kav_registered_value_p(x) == 0);

  solver_exports_by_name();
  solver_primitives();
  bad_handles();
  bad_bitvectors();
  out_of_memory();

  /* Failures reach the error function once, under the plain name. */
  errors = 0;
  /* Valid immediates are odd, so a direct call can use the word 0 to signal failure. */
  CHECK(kav_direct_head(kav_direct_nil()) == 0);
  CHECK(errors == 1 && strcmp(error_function, "kav_head") == 0);
  CHECK(strcmp(error_message, "Failure(\"hd\")") == 0);
  CHECK(kav_th_of_string("w") == NULL);
  CHECK(strcmp(error_message, "Invalid_argument(\"w: no such theory\")") == 0);
  kav_set_proofmode("No");
  /* errors was not reset in between: the head, the theory and the proof mode make three. */
  CHECK(errors == 3 && strcmp(error_function, "kav_set_proofmode") == 0);
  CHECK(strcmp(error_message, "Invalid_argument(\"No : no such proof mode\")") == 0);

  /* A real SIGINT: between calls the host's handler takes it; during a call
   * the engine's action, installed by init 0 and switched in by every
   * stub, interrupts the running operation, which fails with Sys.Break. */
  kav_init(0);
  CHECK(current_sigint() == host_on_sigint);
  CHECK(engine_sigint->sa_handler != host_on_sigint && engine_sigint->sa_handler != SIG_DFL);
  /* This single-threaded process signals itself with SIGINT unblocked, so the handler has run by
     the time kill returns and the counter can be checked at once. */
  kill(getpid(), SIGINT);
  CHECK(host_interrupts == 1);
  pid_t parent = getpid();
  pid_t child = fork();
  if (child == 0) {
    /* Keep interrupting until the parent ends this process. */
    for (;;) {
      /* A signal every tenth of a second: one that arrives before kav_sleep has switched handlers
         goes to the host, and a later one still interrupts the call. */
      struct timespec t = {0, 100 * 1000 * 1000};
      nanosleep(&t, NULL);
      kill(parent, SIGINT);
    }
  }
  errors = 0;
  time_t start = time(NULL);
  kav_sleep(60);
  time_t end = time(NULL);
  /* Stops the sender first and then reaps it. Signals taken by the host up to then do no harm, as
     host_interrupts is not examined again. */
  kill(child, SIGKILL);
  waitpid(child, NULL, 0);
  CHECK(errors == 1 && strcmp(error_function, "kav_sleep") == 0);
  CHECK(strcmp(error_message, "Sys.Break") == 0);
  /* Shows that the sleep was cut short and did not simply run its 60 seconds before failing. */
  CHECK(end - start < 60);
  CHECK(current_sigint() == host_on_sigint);

  /* With protect at 0 nothing is switched: the engine's action stays out. */
  *protect = 0;
  set_engine_handlers();
  CHECK(current_sigint() == host_on_sigint);
  *protect = 1;

  printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
