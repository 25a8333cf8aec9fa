// Shared set-up of the tests of the bit-vector, array and propositional-set
// canonizers: the foundation and these modules are initialised, every test
// starts after a reset in mixfix mode with variables printed by name, and small helpers build
// variables.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "foundation/init.h"
#include "foundation/pretty.h"
#include "foundation/term.h"
#include "foundation/tools.h"
#include "theories/bitvector.h"
#include "theories/propset.h"

namespace kav::bv_test {

// The external variable named n with constraint c.
inline Term var(const std::string& n, const Var::Cnstrnt& c = Var::Cnstrnt::mk_unconstrained()) {
  return Term::Var::mk_var(Name::of_string(n), c);
}
// The external bit-vector variable named n of width w.
inline Term bvar(const std::string& n, long w) { return var(n, Var::Cnstrnt::mk_bitvector(w)); }
// The bit-vector constant with text form s (character i is bit i).
inline Term bits(const std::string& s) { return Bitvector::mk_const(Bitv::from_string(s)); }
inline Sym fsym(const std::string& n) { return Sym::Uninterp::make(Name::of_string(n)); }
inline std::string show(const Term& t) { return Term::to_string(t); }

class CanonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool once = [] {
      init_foundation();
      Bitvector::init();
      Propset::init();
      return true;
    }();
    (void)once;
    Tools::do_at_reset();
    Pretty::flag = Pretty::Mode::Mixfix;
    Var::pretty = true;
  }
  void TearDown() override {
    Pretty::flag = Pretty::Mode::Mixfix;
    Var::pretty = false;
  }
};

}  // namespace kav::bv_test
