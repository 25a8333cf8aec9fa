/*
 * Checks the generic operations on function applications: building them unsimplified, taking them
 * apart and mapping over their direct arguments. It also checks that the truth values are one-bit
 * bitvector constants. The tests use same() where the very term passed in must come back, and
 * Term::eq where an equal term is enough.
 */
#include "theories/app.h"

#include <gtest/gtest.h>

#include "canon_support.h"
#include "theories/bitvector.h"
#include "theories/boolean.h"

namespace kav {
namespace {

using bv_test::bits;
using bv_test::fsym;
using bv_test::var;

class AppTest : public bv_test::CanonTest {};

TEST_F(AppTest, SigmaBuildsWithoutSimplification) {
  Term x = var("x"), y = var("y");
  Term t = App::sigma(fsym("f"), {x, y});
  EXPECT_TRUE(Sym::eq(t.sym(), fsym("f")));
  ASSERT_EQ(t.args().size(), 2u);
  EXPECT_TRUE(t.args()[0].same(x));
  EXPECT_TRUE(t.args()[1].same(y));
}

TEST_F(AppTest, LazySigmaKeepsTheTermWhenTheArgumentsAgree) {
  Term x = var("x"), y = var("y");
  Term fxy = App::sigma(fsym("f"), {x, y});
  // A variable has no arguments to compare with, so lazy_sigma throws instead of building f(x).
  EXPECT_THROW(App::lazy_sigma(x, fsym("f"), {x}), NotFound);
  // The symbol passed is not compared with that of the term.
  EXPECT_TRUE(App::lazy_sigma(fxy, fsym("g"), {x, y}).same(fxy));
  // A shorter argument list counts as a change even though x agrees, so a new term is built; so
  // does the same pair in another order below.
  Term fx = App::lazy_sigma(fxy, fsym("f"), {x});
  EXPECT_FALSE(fx.same(fxy));
  EXPECT_TRUE(Term::eq(fx, App::sigma(fsym("f"), {x})));
  Term fyx = App::lazy_sigma(fxy, fsym("f"), {y, x});
  EXPECT_TRUE(Term::eq(fyx, App::sigma(fsym("f"), {y, x})));
}

TEST_F(AppTest, RecognisesUninterpretedApplications) {
  Term x = var("x");
  EXPECT_TRUE(App::is_uninterp(App::sigma(fsym("f"), {x})));
  EXPECT_TRUE(App::is_uninterp(App::sigma(fsym("c"), {})));
  EXPECT_FALSE(App::is_uninterp(x));
  EXPECT_FALSE(App::is_uninterp(bits("01")));
  // The destructor does not test the theory.
  auto [f, l] = App::d_uninterp(bits("01"));
  // A bitvector constant is an application with no arguments, so the destructor takes it apart
  // too. Callers that need an uninterpreted symbol must ask is_uninterp first.
  EXPECT_TRUE(Sym::Bv::is_const(f));
  EXPECT_TRUE(l.empty());
  EXPECT_THROW(App::d_uninterp(x), NotFound);
}

TEST_F(AppTest, MapIsOneLevelDeep) {
  Term x = var("x"), y = var("y"), z = var("z");
  Term fx = App::sigma(fsym("f"), {x});
  Term g = App::sigma(fsym("g"), {fx, y});
  int calls = 0;
  auto swap = [&](const Term& t) {
    ++calls;
    return Term::eq(t, y) ? z : t;
  };
  Term r = App::map(swap, g);
  EXPECT_EQ(calls, 2);  // fx and y, not x inside fx
  EXPECT_TRUE(Term::eq(r, App::sigma(fsym("g"), {fx, z})));
  EXPECT_TRUE(r.args()[0].same(fx));
  calls = 0;
  EXPECT_TRUE(App::map(swap, fx).same(fx));
  // A variable has no arguments to descend into, so the function is applied to the variable
  // itself.
  EXPECT_TRUE(App::map(swap, y).same(z));
  Term c = App::sigma(fsym("c"), {});
  calls = 0;
  EXPECT_TRUE(App::map(swap, c).same(c));
  EXPECT_EQ(calls, 0);
}

TEST_F(AppTest, BooleansAreOneBitConstants) {
  EXPECT_TRUE(Term::eq(Boolean::mk_true(), bits("1")));
  EXPECT_TRUE(Term::eq(Boolean::mk_false(), bits("0")));
  EXPECT_TRUE(Boolean::is_true(bits("1")));
  // Width matters as well as value: 11 is all ones, but two bits wide.
  EXPECT_FALSE(Boolean::is_true(bits("11")));
  EXPECT_FALSE(Boolean::is_true(bits("0")));
  EXPECT_TRUE(Boolean::is_false(Bitvector::mk_zero(1)));
  EXPECT_FALSE(Boolean::is_false(bits("00")));
  EXPECT_FALSE(Boolean::is_false(var("x")));
  EXPECT_EQ(Term::to_string(Boolean::mk_true()), "0b1");
}

}  // namespace
}  // namespace kav
