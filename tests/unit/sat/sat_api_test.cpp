/*
 * Tests the C interface of the formula manager, where formulas are int literals and a minus sign
 * negates. The fixture installs record_error and initializes the manager before each test, so
 * failed calls end up as text in the global errors list, which the tests then inspect.
 */
#include "sat/sat_api.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kav {
namespace {

std::vector<std::string> errors;

void record_error(const char* function, const char* message) {
  errors.push_back(std::string(function) + ": " + message);
}

class SatApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The list is shared by the tests, so each starts by emptying it.
    errors.clear();
    previous_ = sat_set_error_handler(record_error);
    sat_initialize();
  }
  void TearDown() override {
    sat_finalize();
    sat_set_error_handler(previous_);
  }
  sat_error_handler previous_ = nullptr;
};

TEST_F(SatApiTest, BuildersAndQueries) {
  int a = sat_mk_var("a");
  int b = sat_mk_var("b");
  int ab[2] = {-a, b};
  EXPECT_EQ(sat_mk_implies(a, b), sat_mk_or(2, ab));
  EXPECT_EQ(sat_mk_xor(a, a), -1);
  EXPECT_EQ(sat_mk_xor(a, b), -sat_mk_iff(-a, -b));
  EXPECT_EQ(sat_mk_not(a), -a);
  EXPECT_EQ(sat_mk_true(), 1);
  EXPECT_EQ(sat_mk_false(), -1);
  int t = sat_mk_atom(10, 11);
  EXPECT_EQ(sat_mk_atom(11, 10), -t);
  // The sign of the literal is ignored, so the negation still yields the first number.
  EXPECT_EQ(sat_d_atom(-t), 10);
  EXPECT_TRUE(sat_is_atom(t));
  EXPECT_TRUE(sat_is_atom(a));
  EXPECT_FALSE(sat_is_atom(-a));
  EXPECT_TRUE(sat_is_var(a));
  EXPECT_FALSE(sat_is_var(t));
  EXPECT_TRUE(sat_is_var(1));
  EXPECT_STREQ(sat_d_var(1), "true");
  EXPECT_STREQ(sat_d_var(-a), "a");
  int o = sat_mk_ite(a, b, t);
  EXPECT_TRUE(sat_is_ite(o));
  EXPECT_FALSE(sat_is_ite(-o));
  EXPECT_TRUE(sat_is_not(-o));
  EXPECT_EQ(sat_num_arguments(-o), 1);
  // A negated literal has a single argument, and the index 5 is not rejected.
  EXPECT_EQ(sat_get_argument(-o, 5), o);
  EXPECT_EQ(sat_num_arguments(o), 3);
  EXPECT_EQ(sat_get_argument(o, 2), t);
  EXPECT_TRUE(sat_is_iff(sat_mk_iff(a, b)));
  EXPECT_TRUE(sat_is_or(sat_mk_or(2, ab)));
  EXPECT_TRUE(sat_is_true(1));
  EXPECT_TRUE(sat_is_false(-1));
  EXPECT_EQ(sat_d_not(o), -o);
  int conj[2] = {a, b};
  int c = sat_mk_and(2, conj);
  // sat_mk_and negates the caller's array in place, so it must be writable and holds other
  // literals afterwards.
  EXPECT_EQ(conj[0], -a);
  EXPECT_TRUE(sat_is_not(c));
  EXPECT_TRUE(errors.empty());
}

TEST_F(SatApiTest, BadCallsAreReportedNotCrashes) {
  int a = sat_mk_var("a");
  int bad[2] = {a, 99999};
  EXPECT_EQ(sat_mk_or(2, bad), 0);
  EXPECT_EQ(sat_mk_iff(a, 0), 0);
  EXPECT_EQ(sat_get_argument(a, 0), 0);
  EXPECT_EQ(sat_d_var(sat_mk_atom(1, 2)), nullptr);
  int o = sat_mk_or(2, std::vector<int>{a, sat_mk_var("b")}.data());
  EXPECT_EQ(sat_get_argument(o, 2), 0);
  // The smallest int has no positive counterpart, so it cannot be negated to find its formula.
  EXPECT_EQ(sat_is_or(-2147483647 - 1), 0);
  // One error for each of the six calls, in call order.
  ASSERT_EQ(errors.size(), 6u);
  EXPECT_EQ(errors[0], "sat_mk_or: no such literal 99999");
  EXPECT_EQ(errors[2], "sat_get_argument: no arguments");
  // TearDown finalizes again after this, so a second call must be harmless.
  sat_finalize();
  EXPECT_EQ(sat_mk_var("x"), 0);
  EXPECT_EQ(errors.back(), "sat_mk_var: no formula manager (sat_initialize)");
}

}  // namespace
}  // namespace kav
