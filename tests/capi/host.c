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
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

typedef int32_t word;

/* Cells of released handles that hold immediates stay registered; a host
 * cannot free them, and the leak checker would count them. */
const char *__asan_default_options(void) { return "detect_leaks=0"; }

static void *lib;
static int passed, failed;

#define CHECK(cond)                                              \
  do {                                                           \
    if (cond) {                                                  \
      ++passed;                                                  \
    } else {                                                     \
      ++failed;                                                  \
      fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
    }                                                            \
  } while (0)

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
#undef FN

static void bind(void) {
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
  B(kav_is_none); B(kav_is_some);
#undef B
}

/* The host's error function, registered under index 5. */
static int errors;
static char error_function[64];
static char error_message[512];

static void on_error(const char *function_name, char *message) {
  ++errors;
  snprintf(error_function, sizeof error_function, "%s", function_name);
  snprintf(error_message, sizeof error_message, "%s", message ? message : "(null)");
}

void *lisp_call_address(int index) { return index == 5 ? (void *)&on_error : NULL; }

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
};

static void exports_of_every_name(void) {
  size_t n = sizeof names / sizeof names[0];
  CHECK(n == 226);
  for (size_t i = 0; i < n; ++i) {
    char buf[128];
    snprintf(buf, sizeof buf, "kav_%s", names[i]);
    CHECK(dlsym(lib, buf) != NULL);
    snprintf(buf, sizeof buf, "kav_direct_%s", names[i]);
    CHECK(dlsym(lib, buf) != NULL);
    snprintf(buf, sizeof buf, "kav_%s_rv", names[i]);
    void **cell = dlsym(lib, buf);
    CHECK(cell != NULL && *cell != NULL);
  }
  CHECK(dlsym(lib, "kav_direct_no_such_operation") == NULL);
}

/* Captures what f writes on standard output. */
static void capture_stdout(void (*f)(void), char *out, size_t size) {
  fflush(stdout);
  FILE *tmp = tmpfile();
  int saved = dup(1);
  dup2(fileno(tmp), 1);
  f();
  fflush(stdout);
  dup2(saved, 1);
  close(saved);
  rewind(tmp);
  size_t got = fread(out, 1, size - 1, tmp);
  out[got] = 0;
  fclose(tmp);
}

static void (*current_sigint(void))(int) {
  struct sigaction a;
  sigaction(SIGINT, NULL, &a);
  return a.sa_handler;
}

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
  lib = dlopen(argv[1], RTLD_NOW | RTLD_GLOBAL);
  if (lib == NULL) {
    fprintf(stderr, "dlopen: %s\n", dlerror());
    return 2;
  }
  bind();
  int *engine_started_p = sym("engine_started_p");
  int *protect = sym("protect");
  struct sigaction *engine_sigint = sym("engine_sigint_handler");

  /* Before start-up: the constants, the liveness test, no engine. */
  CHECK(*engine_started_p == 0);
  CHECK(kav_direct_true() == 3 && kav_direct_void() == 1 && kav_direct_nil() == 1);
  CHECK(*kav_true() == 3 && *kav_false() == 1);
  CHECK(kav_void() != kav_false() && kav_false() != kav_nil() && kav_true() != kav_nil());
  CHECK(kav_registered_value_p(kav_true()) == 0 && kav_registered_value_p(NULL) == 0);
  kav_deregister(kav_nil());
  CHECK(*kav_nil() == 1);
  register_lisp_error_function(5);
  CHECK(kav_version() == NULL && errors == 1 && strcmp(error_function, "kav_version") == 0);

  /* Start-up restores the host's actions. */
  struct sigaction host = {0};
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
  capture_stdout(kav_engine_startup, out, sizeof out);
  CHECK(strncmp(out, "### ", 4) == 0 && strstr(out, "successful") == NULL);
  CHECK(*process_rv == bound);
  exports_of_every_name();

  /* Handles. */
  word *d1 = kav_dom_mk_int(), *d2 = kav_dom_mk_int();
  CHECK(d1 != d2 && *d1 == 1 && *d2 == 1);
  kav_deregister(d1);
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
  word l = kav_direct_cons(7, kav_direct_nil());
  CHECK((l & 1) == 0 && kav_direct_head(l) == 7);
  CHECK(kav_is_nil(kav_nil()) == 1 && kav_is_nil(args) == 0);
  CHECK(streq_free(kav_string_of_num(kav_num_of_int(1073741824)), "-1073741824"));
  CHECK(streq_free(kav_string_of_num(kav_num_of_int(-5)), "-5"));
  word *one = kav_term_mk_num(kav_num_of_int(1)), *two = kav_term_mk_num(kav_num_of_int(2));
  char *lt = kav_atom_to_string(kav_atom_mk_lt(one, two));
  CHECK(lt != NULL && strcmp(lt, "true") != 0);
  free(lt);
  CHECK(kav_prop_is_disj(kav_prop_of_string("a | b")) == 1);
  char *v1 = kav_version(), *v2 = kav_version();
  CHECK(v1 != v2 && strcmp(v1, v2) == 0);
  free(v1);
  free(v2);
  /* Logical contexts and satisfiability. */
  word *empty = kav_context_empty();
  word *s1 = kav_d_consistent(kav_process(empty, kav_atom_mk_equal(x, one)));
  CHECK(kav_is_inconsistent(kav_process(s1, kav_atom_mk_equal(x, two))) == 1);
  CHECK(kav_is_consistent(kav_process(s1, kav_atom_mk_equal(y, two))) == 1);
  CHECK(kav_is_none(kav_prop_sat(s1, kav_prop_mk_false())) == 1);
  CHECK(kav_is_some(kav_prop_sat(empty, kav_prop_of_string("a | x = 2"))) == 1);

  kav_deregister(x);
  CHECK(kav_registered_value_p(x) == 0);

  /* Failures reach the error function once, under the plain name. */
  errors = 0;
  CHECK(kav_direct_head(kav_direct_nil()) == 0);
  CHECK(errors == 1 && strcmp(error_function, "kav_head") == 0);
  CHECK(strcmp(error_message, "Failure(\"hd\")") == 0);
  CHECK(kav_th_of_string("w") == NULL);
  CHECK(strcmp(error_message, "Invalid_argument(\"w: no such theory\")") == 0);
  kav_set_proofmode("No");
  CHECK(errors == 3 && strcmp(error_function, "kav_set_proofmode") == 0);
  CHECK(strcmp(error_message, "Invalid_argument(\"No : no such proof mode\")") == 0);

  /* A real SIGINT: between calls the host's handler takes it; during a call
   * the engine's action, installed by init 0 and switched in by every
   * stub, interrupts the running operation, which fails with Sys.Break. */
  kav_init(0);
  CHECK(current_sigint() == host_on_sigint);
  CHECK(engine_sigint->sa_handler != host_on_sigint && engine_sigint->sa_handler != SIG_DFL);
  kill(getpid(), SIGINT);
  CHECK(host_interrupts == 1);
  pid_t parent = getpid();
  pid_t child = fork();
  if (child == 0) {
    /* Keep interrupting until the parent ends this process. */
    for (;;) {
      struct timespec t = {0, 100 * 1000 * 1000};
      nanosleep(&t, NULL);
      kill(parent, SIGINT);
    }
  }
  errors = 0;
  time_t start = time(NULL);
  kav_sleep(60);
  time_t end = time(NULL);
  kill(child, SIGKILL);
  waitpid(child, NULL, 0);
  CHECK(errors == 1 && strcmp(error_function, "kav_sleep") == 0);
  CHECK(strcmp(error_message, "Sys.Break") == 0);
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
