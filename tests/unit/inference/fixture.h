// Shared set-up of the inference tests: the foundation is initialised, every
// test starts after a reset in mixfix mode with proof mode Dep and no trace
// level, and small helpers build variables, applications and justifications.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/atom.h"
#include "foundation/init.h"
#include "foundation/jst.h"
#include "foundation/pretty.h"
#include "foundation/sym.h"
#include "foundation/term.h"
#include "foundation/tools.h"
#include "foundation/trace.h"
#include "inference/fact.h"
#include "inference/v.h"
#include "theories/arith.h"

namespace kav::testing {

inline Term var(const std::string& n, Var::Cnstrnt c = Var::Cnstrnt::mk_unconstrained()) {
  return Term::Var::mk_var(Name::of_string(n), c);
}
inline Term int_var(const std::string& n) { return var(n, Var::Cnstrnt::mk_real(Dom::Int)); }
inline Sym fsym(const std::string& n) { return Sym::Uninterp::make(Name::of_string(n)); }
inline Term app(const std::string& f, std::vector<Term> args) {
  return Term::App::mk_app(fsym(f), std::move(args));
}
inline Term cnst(const std::string& f) { return app(f, {}); }

// The justification {a = b} and {a <> b}.
inline Jst ax_eq(const Term& a, const Term& b) { return Jst::axiom(Atom::mk_equal(a, b)); }
inline Jst ax_diseq(const Term& a, const Term& b) { return Jst::axiom(Atom::mk_diseq(a, b)); }

template <class P, class T>
std::string print(P pp, const T& x) {
  return Pretty::to_string(pp, x);
}

// Runs f with standard error captured and returns what it printed.
template <class F>
std::string stderr_of(F&& f) {
  ::testing::internal::CaptureStderr();
  try {
    f();
  } catch (...) {
    ::testing::internal::GetCapturedStderr();
    throw;
  }
  return ::testing::internal::GetCapturedStderr();
}

class InferenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    init_foundation();
    Arith::init();
    Tools::do_at_reset();
    restore();
  }
  void TearDown() override { restore(); }

 private:
  static void restore() {
    Pretty::flag = Pretty::Mode::Mixfix;
    Jst::Mode::set(Jst::Mode::Dep);
    Trace::reset();
    Trace::indent = 0;
    Fact::print_justification = false;
    V::garbage_collection_enabled = true;
  }
};

}  // namespace kav::testing
