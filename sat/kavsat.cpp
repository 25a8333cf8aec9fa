/*
 * Connects engine and solver in both directions. Going in, ids are narrowed from long to int,
 * lists are copied into one shared scratch array, and the formula constructors run under
 * reporting, which turns a solver report into an exception. Coming back, each callback wrapper
 * finds its registered operation through handle and converts the result to the plain int the
 * callback table expects. The two directions meet in read_ids, which uses the list wrappers to
 * read its argument. The scratch array and the kept report are process-wide, so calls must not
 * overlap.
 */
#include "sat/kavsat.h"

#include <climits>
#include <cstddef>
#include <memory>
#include <optional>

#include "foundation/error.h"
#include "sat/lp_solver.h"
#include "sat/registry.h"
#include "sat/sat_api.h"

namespace kav {

namespace {

// While a primitive runs, the solver's error reports are kept here instead of
// printed, and turned into a Failure once the solver function has returned.
std::optional<std::string> reported;

void keep_report(const char* function, const char* message) {
  // The first report of a call wins; later ones are dropped.
  if (!reported) reported = std::string(function) + ": " + message;
}

// Calls the solver function body with the error handler that keeps reports,
// and throws Failure with the first report.
template <class Body>
auto reporting(Body body) {
  // Clears any leftover report, so that an earlier call cannot make this one fail. A nested use of
  // reporting would likewise erase the outer call's report.
  reported.reset();
  sat_error_handler previous = sat_set_error_handler(keep_report);
  // The destructor puts the previous handler back on every way out, including an exception from
  // body or the Failure thrown below.
  struct Restore {
    sat_error_handler h;
    ~Restore() { sat_set_error_handler(h); }
  } restore{previous};
  auto result = body();
  if (reported) {
    std::string message = std::move(*reported);
    reported.reset();
    throw Failure(message);
  }
  return result;
}

int to_int(long x) {
  // INT_MIN is refused although it fits an int, because literals are negated by sign and its
  // negation does not fit: with 32-bit ints, -2147483647 passes and -2147483648 throws.
  if (x < INT_MIN + 1 || x > INT_MAX) throw InvalidArgument("kavsat: id out of range");
  return static_cast<int>(x);
}

// As the solver's C interface converts it: modulo 2^32.
unsigned to_unsigned(long n) { return static_cast<unsigned>(n); }

// The scratch array of the n-ary constructors: only ever grows.
std::unique_ptr<int[]> tmp_array;
std::size_t array_size = 0;

// Old contents are not carried over when the array grows, so the size has to be set before the
// first element is written.
void set_array_size(std::size_t n) {
  if (n <= array_size) return;
  tmp_array.reset();
  tmp_array = std::make_unique<int[]>(n);
  array_size = n;
}

// Reads l into tmp_array through the published list operations; its length.
unsigned read_ids(FormulaIds l) {
  // The length is asked for once and fixes the number of head and tail steps. An empty list
  // returns 0 and may leave tmp_array null, so the pointer means nothing without the count.
  int n = kavsat_length(l);
  if (n < 0) throw Failure("kavsat: negative length");
  set_array_size(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    tmp_array[static_cast<std::size_t>(i)] = kavsat_head(l);
    l = kavsat_tail(l);
  }
  return static_cast<unsigned>(n);
}

// The operation of type F published under name, looked up once.
template <class F>
const F& handle(const F*& closure, const char* name) {
  // closure is the calling wrapper's own static pointer. A failed lookup leaves it null, so the
  // next call tries again and succeeds once the operation is registered; after a success the
  // registry is not consulted again, and the registered object must stay where it is.
  if (closure == nullptr) {
    closure = Registry::lookup_as<F>(name);
    if (closure == nullptr) throw Failure(std::string("kavsat: no operation ") + name);
  }
  return *closure;
}

}  // namespace

void kavsat_initialize() {
  // A report raised during initialisation throws from reporting first; the null test covers a
  // failure that came without a report.
  if (reporting([] { return sat_initialize(); }) == nullptr)
    throw Failure("sat_initialize: no formula store");
}

void kavsat_finalize() { sat_finalize(); }

long kavsat_mk_true() { return sat_mk_true(); }
long kavsat_mk_false() { return sat_mk_false(); }

long kavsat_mk_var(const std::string& name) {
  return reporting([&] { return sat_mk_var(name.c_str()); });
}

long kavsat_mk_atom(long atom, long negated_atom) {
  int a = to_int(atom), n = to_int(negated_atom);
  return reporting([&] { return sat_mk_atom(a, n); });
}

long kavsat_mk_or(FormulaIds l) {
  // The list is read before reporting starts, so exceptions from the list operations leave while
  // the caller's error handler is still installed.
  unsigned n = read_ids(l);
  return reporting([&] { return sat_mk_or(n, tmp_array.get()); });
}

long kavsat_mk_and(FormulaIds l) {
  unsigned n = read_ids(l);
  // The solver gets the scratch copy, so negating literals in place, as
  // LPFormulaManager::create_and does, cannot touch the caller's ids.
  return reporting([&] { return sat_mk_and(n, tmp_array.get()); });
}

long kavsat_mk_iff(long a, long b) {
  int x = to_int(a), y = to_int(b);
  return reporting([&] { return sat_mk_iff(x, y); });
}

long kavsat_mk_implies(long a, long b) {
  int x = to_int(a), y = to_int(b);
  return reporting([&] { return sat_mk_implies(x, y); });
}

long kavsat_mk_xor(long a, long b) {
  int x = to_int(a), y = to_int(b);
  return reporting([&] { return sat_mk_xor(x, y); });
}

long kavsat_mk_not(long a) {
  int x = to_int(a);
  return reporting([&] { return sat_mk_not(x); });
}

long kavsat_mk_ite(long c, long a, long b) {
  int x = to_int(c), y = to_int(a), z = to_int(b);
  return reporting([&] { return sat_mk_ite(x, y, z); });
}

bool kavsat_sat(long root, bool explain) {
  int f = to_int(root);
  // This call does not go through reporting, so the store and the root are checked here before the
  // search starts. A root outside the int range has already thrown in to_int.
  if (sat_formula_manager == nullptr) throw Failure("kavsat_sat: no formula store");
  if (!sat_formula_manager->is_valid(f))
    throw InvalidArgument("kavsat_sat: no such formula " + std::to_string(root));
  return sat_solve(f, explain);
}

// Before any solver exists the answer is false.
bool kavsat_incomplete() { return sat_solver != nullptr && sat_solver->incomplete; }

long kavsat_get_assignment(long id) { return sat_get_assignment(to_int(id)); }
void kavsat_print_statistics() { sat_print_statistics(); }

void kavsat_set_verbose(bool flag) { sat_set_verbose(flag); }
void kavsat_set_assertion_frequency(long n) { sat_set_assertion_frequency(to_int(n)); }
void kavsat_set_remove_subsumed_clauses(bool flag) { sat_set_remove_subsumed_clauses(flag); }
void kavsat_set_validate_counter_example(bool flag) { sat_set_validate_counter_example(flag); }
void kavsat_set_polarity_optimization(bool flag) { sat_set_polarity_optimization(flag); }
// Negative values wrap instead of throwing: -1 arrives as 4294967295. The assertion frequency
// above goes through to_int and is range-checked.
void kavsat_set_clause_relevance(long n) { sat_set_clause_relevance(to_unsigned(n)); }
void kavsat_set_cleanup_period(long n) { sat_set_cleanup_period(to_unsigned(n)); }
void kavsat_set_num_refinements(long n) { sat_set_num_refinements(to_unsigned(n)); }
void kavsat_set_phase_timing(bool flag) { SAT_phase_timing = flag; }
bool kavsat_phase_timing() { return SAT_phase_timing; }

void kavsat_reset() {
  // The cache sits in each wrapper because handle is instantiated per signature: kavsat_reset,
  // kavsat_push and kavsat_pop share the type Unit and would otherwise share one pointer.
  static const KavsatOps::Unit* closure = nullptr;
  handle(closure, "prop_reset")();
}

void kavsat_push() {
  static const KavsatOps::Unit* closure = nullptr;
  handle(closure, "prop_dup")();
}

void kavsat_pop() {
  static const KavsatOps::Unit* closure = nullptr;
  handle(closure, "prop_pop")();
}

int kavsat_assert(int atom) {
  static const KavsatOps::OfAtom* closure = nullptr;
  return handle(closure, "prop_add")(atom) ? 1 : 0;
}

int kavsat_is_explained() {
  static const KavsatOps::Test* closure = nullptr;
  return handle(closure, "prop_is_explained")() ? 1 : 0;
}

int kavsat_explain_size() {
  static const KavsatOps::Count* closure = nullptr;
  return to_int(handle(closure, "prop_explain_size")());
}

int kavsat_explain_is_empty() {
  static const KavsatOps::Test* closure = nullptr;
  return handle(closure, "prop_explain_is_empty")() ? 1 : 0;
}

int kavsat_explain_pop() {
  static const KavsatOps::Count* closure = nullptr;
  // An id that does not fit an int throws here, and the exception leaves through
  // KAVInterface::explain with the engine's explanation only partly drained.
  return to_int(handle(closure, "prop_explain_pop")());
}

void kavsat_reset_scratch_context() {
  static const KavsatOps::Unit* closure = nullptr;
  handle(closure, "reset_scratch_context")();
}

int kavsat_add_scratch_context(int atom) {
  static const KavsatOps::OfAtom* closure = nullptr;
  return handle(closure, "add_scratch_context")(atom) ? 1 : 0;
}

int kavsat_is_connected(int atom1, int atom2) {
  static const KavsatOps::Connected* closure = nullptr;
  return handle(closure, "atom_is_connected")(atom1, atom2) ? 1 : 0;
}

void kavsat_atom_pp(int atom) {
  static const KavsatOps::AtomPp* closure = nullptr;
  handle(closure, "prop_atom_pp")(atom);
}

void kavsat_stackpp() {
  static const KavsatOps::Unit* closure = nullptr;
  handle(closure, "prop_stackpp")();
}

int kavsat_is_nil(FormulaIds l) {
  static const KavsatOps::IsNil* closure = nullptr;
  return handle(closure, "prop_is_nil")(l) ? 1 : 0;
}

int kavsat_length(FormulaIds l) {
  static const KavsatOps::Length* closure = nullptr;
  return to_int(handle(closure, "prop_length")(l));
}

int kavsat_head(FormulaIds l) {
  static const KavsatOps::Head* closure = nullptr;
  return to_int(handle(closure, "prop_head")(l));
}

FormulaIds kavsat_tail(FormulaIds l) {
  static const KavsatOps::Tail* closure = nullptr;
  // The result is a view that owns no elements, so the underlying sequence must outlive the walk
  // in read_ids.
  return handle(closure, "prop_tail")(l);
}

int kavsat_final_check() {
  static const KavsatOps::Count* closure = nullptr;
  // The count may be -1, which to_int lets through. A positive count announces how many times
  // kavsat_split_pop is to be called, the 0 separators included.
  return to_int(handle(closure, "prop_final_check")());
}

int kavsat_split_pop() {
  static const KavsatOps::Count* closure = nullptr;
  return to_int(handle(closure, "prop_split_pop")());
}

SatTheoryCallbacks kavsat_theory() {
  // Most fields have no default initialiser and are indeterminate until assigned, so a callback
  // added to the struct needs a line here too. Building the table looks nothing up; a missing
  // operation shows only when its wrapper is first called.
  SatTheoryCallbacks t;
  t.reset = kavsat_reset;
  t.push = kavsat_push;
  t.pop = kavsat_pop;
  t.assert_atom = kavsat_assert;
  t.add_scratch_context = kavsat_add_scratch_context;
  t.reset_scratch_context = kavsat_reset_scratch_context;
  t.is_explained = kavsat_is_explained;
  t.explain_size = kavsat_explain_size;
  t.explain_pop = kavsat_explain_pop;
  t.explain_is_empty = kavsat_explain_is_empty;
  t.is_connected = kavsat_is_connected;
  t.final_check = kavsat_final_check;
  t.split_pop = kavsat_split_pop;
  return t;
}

}  // namespace kav
