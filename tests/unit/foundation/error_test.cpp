/*
 * Checks how errors turn into text: render() and what() must agree, giving the error's name and
 * then its argument quoted and escaped. A failed KAV_ASSERT must throw AssertFailure, which the
 * test can catch, rather than end the process.
 */
#include "foundation/error.h"

#include <gtest/gtest.h>

namespace kav {
namespace {

TEST(Error, RendersNameAndQuotedArgument) {
  struct Case {
    const Error& e;
    const char* text;
  };
  NotFound nf;
  Failure drop("drop");
  InvalidArgument inv("w: no such theory");
  // The quote, the backslash and the newline each come out as a two-character escape.
  Failure esc("a\"b\\c\n");
  for (const Case& c : {Case{nf, "Not_found"}, Case{drop, "Failure(\"drop\")"},
                        Case{inv, "Invalid_argument(\"w: no such theory\")"},
                        Case{esc, "Failure(\"a\\\"b\\\\c\\n\")"}}) {
    EXPECT_EQ(c.e.render(), c.text);
    EXPECT_STREQ(c.e.what(), c.text);
  }
}

TEST(Error, AssertionNamesItsPlace) {
  try {
    KAV_ASSERT(1 + 1 == 3);
    FAIL();
  } catch (const AssertFailure& e) {
    EXPECT_NE(e.render().find("Assertion failed"), std::string::npos);
  }
}

}  // namespace
}  // namespace kav
