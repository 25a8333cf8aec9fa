/*
 * Checks variables of each kind (slack, external, renamed, fresh, constant) together with the
 * constraints they carry. Names and printed forms are compared through a table, the order through
 * a sorted list tested pairwise, and constraints through intersection, inclusion and the accessors
 * that read them back. Looking up something a variable lacks is expected to throw NotFound, while
 * an impossible intersection throws Empty.
 */
#include "foundation/var.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/pretty.h"

namespace kav {
namespace {

using C = Var::Cnstrnt;

// Var::pretty is a global switch that changes how variables print, so it is put back to false on
// both sides of a test, even one that stops early.
class VarTest : public ::testing::Test {
 protected:
  void SetUp() override { Var::pretty = false; }
  void TearDown() override { Var::pretty = false; }
  static std::string text(const Var& x) { return Pretty::to_string(Var::pp, x); }
};

TEST_F(VarTest, NamesAndPrintedForms) {
  Name x = Name::of_string("x");
  struct Case {
    Var v;
    const char* name;
    const char* printed;
  };
  // The printed form is the name plus the constraint in braces; unconstrained variables such as y
  // and bv!0 get no braces.
  const Case cases[] = {
      {Var::mk_slack(5, Var::Slack::mk_zero()), "k0!5", "k0!5{int}"},
      {Var::mk_slack(7, Var::nonneg(Dom::Real)), "k!7", "k!7{real}"},
      {Var::mk_external(x, C::mk_real(Dom::Int)), "x", "x{int}"},
      {Var::mk_external(Name::of_string("y"), C::mk_unconstrained()), "y", "y"},
      {Var::mk_rename(x, 3, C::mk_bitvector(8)), "x!3", "x!3{bitvector[8]}"},
      {Var::mk_fresh(Th::la, 12, C::mk_real(Dom::Nonint)), "la!12", "la!12{nonint}"},
      {Var::mk_const(Th::bv, 0, C::mk_unconstrained()), "bv!0", "bv!0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Name::to_string(Var::name_of(c.v)), c.name);
    // A name built from parts must equal the one made from the whole string, so "x" renamed with 3
    // and the literal "x!3" are the same name.
    EXPECT_TRUE(Name::eq(Var::name_of(c.v), Name::of_string(c.name)));
    EXPECT_EQ(text(c.v), c.printed);
  }
  // With the switch on the constraint is left out, and printed text and name coincide.
  Var::pretty = true;
  for (const Case& c : cases) EXPECT_EQ(text(c.v), c.name);
}

TEST_F(VarTest, OrderOfVariables) {
  Name a = Name::of_string("var_test_a"), b = Name::of_string("var_test_b");
  C i = C::mk_real(Dom::Int), r = C::mk_real(Dom::Real), u = C::mk_unconstrained();
  // Ascending, each strictly below the next.
  const std::vector<Var> sorted = {
      Var::mk_slack(9, Var::Slack::mk_zero()),
      Var::mk_slack(1, Var::nonneg(Dom::Int)),
      Var::mk_slack(0, Var::nonneg(Dom::Real)),
      Var::mk_const(Th::la, 5, C::mk_bitvector(3)),
      Var::mk_const(Th::la, 1, i),
      Var::mk_const(Th::la, 2, i),
      Var::mk_const(Th::p, 2, i),
      Var::mk_fresh(Th::bv, 99, r),
      Var::mk_external(b, C::mk_bitvector(2)),
      Var::mk_external(a, i),
      Var::mk_external(b, i),
      Var::mk_external(a, u),
      Var::mk_rename(b, 1, i),
      Var::mk_rename(a, 2, i),
      Var::mk_rename(b, 2, i),
  };
  // The kind decides first: slack, constant, fresh, external, renamed. Within externals the
  // constraint outranks the name, so b with a bitvector comes before a with Int. Within renamed
  // variables the number outranks the name, giving b!1, a!2, b!2. For slacks, zero comes before
  // nonnegative whatever the index, 9 before 1. Testing each pair both ways, and each entry with
  // itself, also covers symmetry and equality.
  for (std::size_t m = 0; m < sorted.size(); ++m) {
    for (std::size_t n = 0; n < sorted.size(); ++n) {
      int expected = m < n ? -1 : m > n ? 1 : 0;
      EXPECT_EQ(Var::cmp(sorted[m], sorted[n]), expected) << m << " vs " << n;
      EXPECT_EQ(Var::leq(sorted[m], sorted[n]), m <= n);
    }
  }
}

TEST_F(VarTest, ConstraintsAndAccessors) {
  C i = C::mk_real(Dom::Int), r = C::mk_real(Dom::Real), n = C::mk_real(Dom::Nonint);
  C u = C::mk_unconstrained(), b8 = C::mk_bitvector(8);
  EXPECT_EQ(&C::mk_real(Dom::Int), &C::mk_real(Dom::Int));
  // No value can be both Int and Nonint, have two widths, or be a number and a bitvector, so these
  // throw instead of returning an empty constraint.
  EXPECT_THROW(C::inter(i, n), C::Empty);
  EXPECT_THROW(C::inter(b8, C::mk_bitvector(4)), C::Empty);
  EXPECT_THROW(C::inter(r, b8), C::Empty);
  EXPECT_EQ(C::inter(r, n), n);
  // The unconstrained value is neutral in an intersection, on either side, and in the inclusion
  // test below it does not fit inside Real.
  EXPECT_EQ(C::inter(u, b8), b8);
  EXPECT_EQ(C::inter(i, u), i);
  EXPECT_EQ(C::Empty().render(), "Var.Cnstrnt.Empty");
  EXPECT_TRUE(C::sub(u, u));
  EXPECT_FALSE(C::sub(u, r));
  EXPECT_TRUE(C::sub(n, r) && C::sub(b8, b8) && !C::sub(b8, C::mk_bitvector(9)) && !C::sub(i, b8));

  Var k = Var::mk_const(Th::bv, 1, b8);
  // A width is available for the fresh variable but not for the constant, though both carry the
  // same 8-bit constraint.
  EXPECT_THROW(Var::width_of(k), NotFound);
  EXPECT_EQ(Var::width_of(Var::mk_fresh(Th::bv, 1, b8)), 8);
  Var z = Var::mk_slack(1, Var::Slack::mk_zero());
  // A zero slack is made without a domain and still reports Int.
  EXPECT_EQ(Var::dom_of(z), Dom::Int);
  EXPECT_EQ(Var::cnstrnt_of(z), i);
  EXPECT_TRUE(Var::is_int(z) && !Var::is_real(z));
  Var y = Var::mk_external(Name::of_string("y"), u);
  EXPECT_THROW(Var::cnstrnt_of(y), NotFound);
  EXPECT_THROW(Var::dom_of(y), NotFound);
  // For a variable without a constraint these predicates answer false, where dom_of throws.
  EXPECT_FALSE(Var::is_int(y) || Var::is_real(y));
  EXPECT_EQ(Name::to_string(Var::d_external(y).first), "y");
  EXPECT_THROW(Var::d_external(z), NotFound);
  EXPECT_TRUE(Var::is_slack(Var::Slack::mk_zero(), z));
  EXPECT_TRUE(Var::is_slack(Var::nonneg(Dom::Int), Var::mk_slack(2, Var::nonneg(Dom::Int))));
  // The domain is part of the slack being compared, so nonnegative Real does not match nonnegative
  // Int.
  EXPECT_FALSE(Var::is_slack(Var::nonneg(Dom::Real), Var::mk_slack(2, Var::nonneg(Dom::Int))));
  EXPECT_TRUE(Var::is_internal(z) && Var::is_internal(Var::mk_rename(Name::of_string("v"), 1, u)));
  EXPECT_TRUE(Var::is_fresh(Th::la, Var::mk_fresh(Th::la, 0, u)));
  // The theory has to match too: a fresh variable of la is not one of p.
  EXPECT_FALSE(Var::is_fresh(Th::p, Var::mk_fresh(Th::la, 0, u)));
}

}  // namespace
}  // namespace kav
