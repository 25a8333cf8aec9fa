#include "sat/sat_api.h"

#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "foundation/error.h"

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

sat_error_handler error_handler = default_error_handler;

// Runs body, turning every exception into a report; fallback is the result then.
template <class R, class Body>
R guarded(const char* function, R fallback, Body body) {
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

LPFormulaManager& manager() {
  if (sat_formula_manager == nullptr) throw kav::Failure("no formula manager (sat_initialize)");
  return *sat_formula_manager;
}

int checked(int lit) {
  if (!manager().is_valid(lit))
    throw kav::InvalidArgument("no such literal " + std::to_string(lit));
  return lit;
}

const LPFormula& record(int lit) {
  checked(lit);
  return manager().formula(static_cast<unsigned>(lit < 0 ? -lit : lit));
}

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

sat_error_handler sat_set_error_handler(sat_error_handler handler) {
  sat_error_handler previous = error_handler;
  error_handler = handler == nullptr ? default_error_handler : handler;
  return previous;
}

LPFormulaManager* sat_initialize(void) {
  return guarded<LPFormulaManager*>("sat_initialize", nullptr, [] {
    auto* fresh = new LPFormulaManager(131072, 131072, 131072);
    delete sat_formula_manager;
    sat_formula_manager = fresh;
    return fresh;
  });
}

void sat_finalize(void) {
  delete sat_formula_manager;
  sat_formula_manager = nullptr;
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
    for (unsigned i = 0; i < n; ++i) checked(lits[i]);
    return manager().create_and(n, lits);
  });
}

int sat_mk_iff(int a, int b) {
  return guarded("sat_mk_iff", 0, [&] { return manager().create_iff(checked(a), checked(b)); });
}

int sat_mk_implies(int a, int b) {
  return guarded("sat_mk_implies", 0, [&] { return manager().create_or(-checked(a), checked(b)); });
}

int sat_mk_xor(int a, int b) {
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
  return guarded("sat_mk_atom", 0, [&] { return manager().create_atom(atom, negated_atom); });
}

int sat_mk_var(const char* name) {
  return guarded("sat_mk_var", 0, [&] {
    if (name == nullptr) throw kav::InvalidArgument("null name");
    return manager().create_proposition(name);
  });
}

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

int sat_is_atom(int lit) {
  return guarded("sat_is_atom", 0, [&] {
    return is_positive_kind(lit, LP_PROPOSITION) || is_positive_kind(lit, LP_ATOM) ? 1 : 0;
  });
}

int sat_d_not(int lit) {
  return guarded("sat_d_not", 0, [&] { return -checked(lit); });
}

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
    if (lit < 0) return 1;
    if (!has_args(f)) throw kav::InvalidArgument("no arguments");
    return static_cast<int>(f.num_args);
  });
}

int sat_get_argument(int lit, int i) {
  return guarded("sat_get_argument", 0, [&] {
    const LPFormula& f = record(lit);
    if (lit < 0) return -lit;
    if (!has_args(f)) throw kav::InvalidArgument("no arguments");
    if (i < 0 || static_cast<unsigned>(i) >= f.num_args)
      throw kav::InvalidArgument("no argument " + std::to_string(i));
    return manager().arg(static_cast<unsigned>(lit), static_cast<unsigned>(i));
  });
}
}
