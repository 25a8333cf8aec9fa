// Shared set-up of the tests of the tuple, injection and AC canonizers: the
// foundation is initialised, every test starts after a reset (so generated
// names are the same from run to run), and variables are made by name.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "foundation/init.h"
#include "foundation/name.h"
#include "foundation/term.h"
#include "foundation/tools.h"
#include "foundation/var.h"

namespace kav::testing {

// The unconstrained external variable of that name.
inline Term var(const char* name) {
  return Term::Var::mk_var(Name::of_string(name), kav::Var::Cnstrnt::mk_unconstrained());
}

// Resets the tables in the constructor, before the fixtures' own members
// are built from them.
class TheoryTest : public ::testing::Test {
 protected:
  TheoryTest() {
    init_foundation();
    Tools::do_at_reset();
  }
};

}  // namespace kav::testing
