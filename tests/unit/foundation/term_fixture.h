// Shared set-up of the symbol and term tests (and of those built on them):
// the foundation is initialised, every test starts after a reset (so
// generated names and symbol hashes are deterministic) in mixfix mode, and
// small helpers build variables, constants and applications.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/init.h"
#include "foundation/pretty.h"
#include "foundation/sym.h"
#include "foundation/term.h"
#include "foundation/tools.h"

namespace kav::testing {

inline Var::Cnstrnt unconstrained() { return Var::Cnstrnt::mk_unconstrained(); }

// The external, unconstrained variable named n.
inline Term var(const std::string& n) {
  return Term::Var::mk_var(Name::of_string(n), unconstrained());
}
inline Sym fsym(const std::string& n) { return Sym::Uninterp::make(Name::of_string(n)); }
inline Term app(const Sym& f, std::vector<Term> args) {
  return Term::App::mk_app(f, std::move(args));
}
inline Term cnst(const Sym& f) { return Term::App::mk_const(f); }
inline Term num(long n) { return cnst(Sym::Arith::mk_num(Mpa::Q::of_int(n))); }

template <class T, class P>
std::string print(P pp, const T& x) {
  return Pretty::to_string(pp, x);
}
inline std::string show(const Term& t) { return Term::to_string(t); }

class TermTest : public ::testing::Test {
 protected:
  void SetUp() override {
    init_foundation();
    Tools::do_at_reset();
    Pretty::flag = Pretty::Mode::Mixfix;
  }
  void TearDown() override { Pretty::flag = Pretty::Mode::Mixfix; }
};

}  // namespace kav::testing
