// Shared set-up of the tests of the tuple, injection and AC canonizers: the
// foundation is initialised, every test starts after a reset (so generated
// names are the same from run to run), and variables are made by name.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/exc.h"
#include "foundation/init.h"
#include "foundation/name.h"
#include "foundation/term.h"
#include "foundation/tools.h"
#include "foundation/var.h"
#include "tests/unit/theories/z3_batch.h"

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

// Random equations of one theory judged twice over: each solution is in
// solved form (variables on the left, none of them on a right side) and,
// substituted back, makes both sides identical; and z3 agrees on which of
// the count equations have a solution.
//   next() -> optional pair (a, b): an equation, or nullopt to draw again;
//   solve(a, b) -> the solution, or throws Exc::Inconsistent;
//   substitute(s, t) -> s applied to t;
//   check(s): what else a solution of this theory must satisfy;
//   query(a, b) -> the z3 assertions of a = b, appended to decls.
template <class Next, class Solve, class Substitute, class Check, class Query>
void random_equations(int count, const std::string& decls, Next&& next, Solve&& solve,
                      Substitute&& substitute, Check&& check, Query&& query) {
  Z3Batch batch("ALL");
  std::vector<bool> consistent;
  int solved = 0;
  while (static_cast<int>(consistent.size()) < count) {
    const std::optional<std::pair<Term, Term>> e = next();
    if (!e) continue;
    const auto& [a, b] = *e;
    bool ok = true;
    try {
      const Term::Subst::t s = solve(a, b);
      ++solved;
      for (const auto& [v, t] : s) {
        EXPECT_TRUE(v.is_var()) << Term::to_string(v);
        for (const auto& [v2, t2] : s) EXPECT_FALSE(Term::subterm(v, t2)) << Term::to_string(v);
      }
      check(s);
      EXPECT_TRUE(Term::eq(substitute(s, a), substitute(s, b)))
          << Term::to_string(a) << " = " << Term::to_string(b);
    } catch (const Exc::Inconsistent&) {
      ok = false;
    }
    consistent.push_back(ok);
    batch.add(decls + query(a, b));
  }
  // Both verdicts occur often enough to be tested.
  EXPECT_GT(solved, count / 6);
  EXPECT_LT(solved, count);
  const auto answers = batch.run();
  ASSERT_TRUE(answers.has_value());
  for (std::size_t i = 0; i < answers->size(); ++i)
    EXPECT_EQ((*answers)[i], consistent[i] ? "sat" : "unsat") << "equation " << i;
}

}  // namespace kav::testing
