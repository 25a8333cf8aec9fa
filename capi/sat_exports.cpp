// The engine's primitives of the satisfiability solver under their C names.
//
// Each is a thin frame around the engine's own primitive of the same name:
// switch to the engine's signal actions, convert the C arguments, call, switch
// back, and report a failure to the host instead of letting it out.
#include <exception>
#include <string>
#include <type_traits>
#include <vector>

#include "capi/exn_message.h"
#include "capi/kav.h"
#include "foundation/error.h"
#include "sat/kavsat.h"

namespace kav::Capi {

namespace {

// Runs body in the engine's signal actions; on an exception reports it under
// name and answers 0 (or nothing).
template <class Body>
auto framed(const char* name, Body body) -> decltype(body()) {
  using R = decltype(body());
  set_engine_handlers();
  std::exception_ptr error;
  std::conditional_t<std::is_void_v<R>, int, R> result{};
  try {
    if constexpr (std::is_void_v<R>)
      body();
    else
      result = body();
  } catch (...) {
    error = std::current_exception();
  }
  restore_lisp_handlers();
  if (error) report(name, error);
  if constexpr (!std::is_void_v<R>) return error ? R{} : result;
}

int id(long x) { return static_cast<int>(x); }

// The ids of a C sequence, as the engine's primitives take them.
std::vector<long> ids_of(unsigned n, const int* ids) {
  if (n != 0 && ids == nullptr) throw InvalidArgument("kavsat: null array");
  return std::vector<long>(ids, ids + n);
}

}  // namespace

}  // namespace kav::Capi

using kav::Capi::framed;
using kav::Capi::id;
using kav::Capi::ids_of;

extern "C" {

void kavsat_initialize(void) {
  framed("kavsat_initialize", [] { kav::kavsat_initialize(); });
}
void kavsat_finalize(void) {
  framed("kavsat_finalize", [] { kav::kavsat_finalize(); });
}

int kavsat_mk_true(void) {
  return framed("kavsat_mk_true", [] { return id(kav::kavsat_mk_true()); });
}
int kavsat_mk_false(void) {
  return framed("kavsat_mk_false", [] { return id(kav::kavsat_mk_false()); });
}
int kavsat_mk_var(const char* name) {
  return framed("kavsat_mk_var", [name] {
    if (name == nullptr) throw kav::InvalidArgument("kavsat_mk_var: null name");
    return id(kav::kavsat_mk_var(name));
  });
}
int kavsat_mk_atom(int atom, int negated_atom) {
  return framed("kavsat_mk_atom", [=] { return id(kav::kavsat_mk_atom(atom, negated_atom)); });
}
int kavsat_mk_or(unsigned n, const int* ids) {
  return framed("kavsat_mk_or", [=] {
    std::vector<long> l = ids_of(n, ids);
    return id(kav::kavsat_mk_or(l));
  });
}
int kavsat_mk_and(unsigned n, const int* ids) {
  return framed("kavsat_mk_and", [=] {
    std::vector<long> l = ids_of(n, ids);
    return id(kav::kavsat_mk_and(l));
  });
}
int kavsat_mk_iff(int a, int b) {
  return framed("kavsat_mk_iff", [=] { return id(kav::kavsat_mk_iff(a, b)); });
}
int kavsat_mk_implies(int a, int b) {
  return framed("kavsat_mk_implies", [=] { return id(kav::kavsat_mk_implies(a, b)); });
}
int kavsat_mk_xor(int a, int b) {
  return framed("kavsat_mk_xor", [=] { return id(kav::kavsat_mk_xor(a, b)); });
}
int kavsat_mk_not(int a) {
  return framed("kavsat_mk_not", [=] { return id(kav::kavsat_mk_not(a)); });
}
int kavsat_mk_ite(int c, int a, int b) {
  return framed("kavsat_mk_ite", [=] { return id(kav::kavsat_mk_ite(c, a, b)); });
}
int kavsat_sat(int root, int explain) {
  return framed("kavsat_sat", [=] { return kav::kavsat_sat(root, explain != 0) ? 1 : 0; });
}
int kavsat_get_assignment(int lit) {
  return framed("kavsat_get_assignment", [=] { return id(kav::kavsat_get_assignment(lit)); });
}
void kavsat_print_statistics(void) {
  framed("kavsat_print_statistics", [] { kav::kavsat_print_statistics(); });
}
void kavsat_set_verbose(int flag) {
  framed("kavsat_set_verbose", [=] { kav::kavsat_set_verbose(flag != 0); });
}
void kavsat_set_assertion_frequency(int n) {
  framed("kavsat_set_assertion_frequency", [=] { kav::kavsat_set_assertion_frequency(n); });
}
void kavsat_set_remove_subsumed_clauses(int flag) {
  framed("kavsat_set_remove_subsumed_clauses",
         [=] { kav::kavsat_set_remove_subsumed_clauses(flag != 0); });
}
void kavsat_set_validate_counter_example(int flag) {
  framed("kavsat_set_validate_counter_example",
         [=] { kav::kavsat_set_validate_counter_example(flag != 0); });
}
void kavsat_set_polarity_optimization(int flag) {
  framed("kavsat_set_polarity_optimization",
         [=] { kav::kavsat_set_polarity_optimization(flag != 0); });
}
void kavsat_set_clause_relevance(int n) {
  framed("kavsat_set_clause_relevance", [=] { kav::kavsat_set_clause_relevance(n); });
}
void kavsat_set_cleanup_period(int n) {
  framed("kavsat_set_cleanup_period", [=] { kav::kavsat_set_cleanup_period(n); });
}
void kavsat_set_num_refinements(int n) {
  framed("kavsat_set_num_refinements", [=] { kav::kavsat_set_num_refinements(n); });
}

}  // extern "C"
