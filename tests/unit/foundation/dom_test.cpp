/*
 * Checks the small algebra of number domains: integers, reals and non-integers. An exhaustive
 * table drives intersection, disjointness and inclusion together, and single cases cover ordering,
 * arithmetic and membership of rationals.
 */
#include "foundation/dom.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/pretty.h"

namespace kav {
namespace {

// The order must match the rows and columns of the table below, which is indexed by position.
const Dom kAll[] = {Dom::Int, Dom::Real, Dom::Nonint};

TEST(Dom, IntersectionTable) {
  // Rows and columns Int, Real, Nonint; "E" is Dom.Empty.
  const char* table[3][3] = {
      {"int", "int", "E"}, {"int", "real", "nonint"}, {"E", "nonint", "nonint"}};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      std::string got;
      try {
        // An empty intersection is signalled by an exception rather than a value, so it is mapped
        // to "E" for comparison with the table.
        got = Dom::to_string(Dom::inter(kAll[i], kAll[j]));
      } catch (const Dom::Empty& e) {
        EXPECT_EQ(e.render(), "Dom.Empty");
        got = "E";
      }
      EXPECT_EQ(got, table[i][j]) << i << "," << j;
      EXPECT_EQ(Dom::disjoint(kAll[i], kAll[j]), got == "E");
      // Inclusion agrees with the intersection: a is in b iff inter(a, b) = a.
      EXPECT_EQ(Dom::sub(kAll[i], kAll[j]), got == Dom::to_string(kAll[i]));
    }
  }
}

TEST(Dom, OrderAndArithmetic) {
  // Disjoint domains are ordered too: the results place Nonint before Int and Int before Real.
  EXPECT_EQ(Dom::cmp(Dom::Nonint, Dom::Int), -1);
  EXPECT_EQ(Dom::cmp(Dom::Int, Dom::Real), -1);
  EXPECT_EQ(Dom::cmp(Dom::Real, Dom::Nonint), 1);
  EXPECT_EQ(Dom::cmp(Dom::Int, Dom::Int), 0);
  // The empty sum is 0 and the empty product 1, both integers.
  EXPECT_EQ(Dom::addl({}), Dom::Int);
  EXPECT_EQ(Dom::multl({}), Dom::Int);
  EXPECT_EQ(Dom::addl({Dom::Int, Dom::Int}), Dom::Int);
  // The product can fall on either side: 2 * 1/2 = 1, but 1 * 1/2 = 1/2. Only Real covers both.
  EXPECT_EQ(Dom::multl({Dom::Int, Dom::Nonint}), Dom::Real);
  EXPECT_EQ(Dom::add(Dom::Nonint, Dom::Nonint), Dom::Real);
  EXPECT_EQ(Dom::multq(Mpa::Q::of_ints(1, 2), Dom::Int), Dom::Real);
  EXPECT_EQ(Dom::multq(Mpa::Q::of_int(-3), Dom::Int), Dom::Int);
  EXPECT_EQ(Dom::union_(Dom::Int, Dom::Nonint), Dom::Real);
  EXPECT_EQ(Dom::union_(Dom::Nonint, Dom::Nonint), Dom::Nonint);
  EXPECT_EQ(Dom::expt(3, Dom::Nonint), Dom::Nonint);
}

TEST(Dom, MembershipAndNames) {
  Mpa::Q half = Mpa::Q::of_ints(1, 2), three = Mpa::Q::of_int(3);
  EXPECT_FALSE(Dom::mem(three, Dom::Nonint));
  EXPECT_TRUE(Dom::mem(half, Dom::Nonint));
  EXPECT_TRUE(Dom::mem(half, Dom::Real) && Dom::mem(three, Dom::Real));
  EXPECT_FALSE(Dom::mem(half, Dom::Int));
  EXPECT_EQ(Dom::of_q(three), Dom::Int);
  EXPECT_EQ(Dom::of_q(half), Dom::Nonint);
  EXPECT_EQ(Pretty::to_string(Dom::pp, Dom::Nonint), "nonint");
  // Addresses are compared on purpose: inj must return the same object for the same domain on each
  // call.
  EXPECT_EQ(&Dom::inj(Dom::Real), &Dom::inj(Dom::Real));
  EXPECT_EQ(*Dom::inj(Dom::Real), Dom::Real);
}

}  // namespace
}  // namespace kav
