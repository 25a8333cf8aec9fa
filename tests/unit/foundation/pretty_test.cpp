/*
 * Pins the exact text of the Pretty printers by running them through Pretty::to_string, which
 * collects what they write to a Formatter, and comparing whole strings. Layout depends on two
 * shared globals, Pretty::flag for the output mode and Pretty::breaks for the break hints, both
 * read while printing. A test therefore sets them before it prints, and the fixture calls
 * Pretty::init() around every test. The closing tests follow the break switch through nested
 * argument lists, through an exception and over the line margin.
 */
#include "foundation/pretty.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/error.h"

namespace kav {
namespace {

// Pretty::init() runs on both sides of a test: before it, so that settings left by other tests in
// the binary don't count, and after it, because the tests here change the flag and the break
// switch without putting them back.
class PrettyTest : public ::testing::Test {
 protected:
  void SetUp() override { Pretty::init(); }
  void TearDown() override { Pretty::init(); }
};

using Ints = std::vector<long>;

// Every combinator's printed form in the three modes.
TEST_F(PrettyTest, CombinatorsInAllModes) {
  using Pretty::Mode;
  // The print field is a plain function pointer, so only lambdas without captures convert to it.
  // That is why the rows build their data inside the lambda.
  struct Case {
    std::string name;
    std::string (*print)();
    const char* mixfix;
    const char* prefix;
    const char* sexpr;
  };
  const Case cases[] = {
      {"list3",
       [] {
         // With three elements two blanks follow the separator, while the two-element list below
         // has one. The second blank comes with the break hints: the same list inside args, where
         // hints are off, prints as "[1; 2; 3]".
         return Pretty::to_string([](Formatter& f) {
           Pretty::list(f, Pretty::number, Ints{1, 2, 3});
         });
       },
       "[1;  2;  3]", "[1;  2;  3]", "(:list 1 2 3)\n"},
      {"list2",
       [] {
         return Pretty::to_string([](Formatter& f) {
           Pretty::list(f, Pretty::number, Ints{1, 2});
         });
       },
       "[1; 2]", "[1; 2]", "(:list 1 2)\n"},
      {"list0",
       [] {
         return Pretty::to_string([](Formatter& f) { Pretty::list(f, Pretty::number, Ints{}); });
       },
       "[]", "[]", "(:list)\n"},
      {"set3",
       [] {
         return Pretty::to_string([](Formatter& f) {
           Pretty::set(f, Pretty::number, Ints{1, 2, 3});
         });
       },
       "{1,  2,  3}", "{1,  2,  3}", "(:set 1 2 3)\n"},
      {"set0",
       [] {
         return Pretty::to_string([](Formatter& f) { Pretty::set(f, Pretty::number, Ints{}); });
       },
       "{}", "{}", "(:set)\n"},
      {"pair",
       [] {
         return Pretty::to_string(
             [](Formatter& f) { Pretty::pair(f, Pretty::number, Pretty::number, 1, 2); });
       },
       "(1,2)", "(1,2)", "(:pair 1 2)\n"},
      {"triple",
       [] {
         return Pretty::to_string([](Formatter& f) {
           Pretty::triple(f, Pretty::number, Pretty::number, Pretty::number, 1, 2, 3);
         });
       },
       "(1,2,3)", "(1,2,3)", "(:triple 1 2 3)\n"},
      {"assign",
       [] {
         return Pretty::to_string(
             [](Formatter& f) { Pretty::assign(f, Pretty::string, Pretty::number, "x", 1); });
       },
       "x |-> 1", "x |-> 1", "(:assign x 1)\n"},
      {"map",
       [] {
         return Pretty::to_string([](Formatter& f) {
           // The s-expression of an :assign ends in its own newline, so the closing parenthesis of
           // :map lands on a line by itself.
           std::vector<std::pair<std::string, long>> m{{"x", 1}, {"y", 2}};
           Pretty::map(f, Pretty::string, Pretty::number, m);
         });
       },
       "[x |-> 1; y |-> 2]", "[x |-> 1; y |-> 2]", "(:map (:assign x 1)\n (:assign y 2)\n)\n"},
      {"args",
       [] {
         return Pretty::to_string([](Formatter& f) {
           // In Sexpr mode args is indistinguishable from list: both print under the :list head.
           Pretty::args(f, Pretty::number, Ints{1, 2, 3});
         });
       },
       "(1, 2, 3)", "(1, 2, 3)", "(:list 1 2 3)\n"},
      {"apply",
       [] {
         return Pretty::to_string([](Formatter& f) {
           Pretty::apply(f, Pretty::number, "f", Ints{1, 2, 3});
         });
       },
       "f(1, 2, 3)", "f(1, 2, 3)", "(f 1 2 3)\n"},
      {"apply0",
       [] {
         return Pretty::to_string(
             [](Formatter& f) { Pretty::apply(f, Pretty::number, "c", Ints{}); });
       },
       "c()", "c()", "(c)\n"},
      {"infix",
       [] {
         return Pretty::to_string(
             [](Formatter& f) { Pretty::infix(f, Pretty::string, "=", Pretty::string, "x", "y"); });
       },
       "x = y", "=(x,y)", "(= x y)\n"},
      {"infixl",
       [] {
         return Pretty::to_string([](Formatter& f) {
           // The operator string carries its own blanks and is printed unchanged as the
           // s-expression head, so "(" + " + " + " a" gives the double blank in "( +  a b c)".
           Pretty::infixl(f, Pretty::string, " + ", std::vector<std::string>{"a", "b", "c"});
         });
       },
       "a + b + c", "a + b + c", "( +  a b c)\n"},
      {"infixl1",
       [] {
         return Pretty::to_string([](Formatter& f) {
           Pretty::infixl(f, Pretty::string, " + ", std::vector<std::string>{"a"});
         });
       },
       "a", "a", "( +  a)\n"},
      {"infixl0",
       [] {
         return Pretty::to_string([](Formatter& f) {
           // With no operands the infix forms print nothing at all, not even the operator; only
           // the s-expression still shows its head.
           Pretty::infixl(f, Pretty::string, " + ", std::vector<std::string>{});
         });
       },
       "", "", "( + )\n"},
      {"post",
       [] {
         return Pretty::to_string(
             [](Formatter& f) { Pretty::post(f, Pretty::string, "x", ">= 0"); });
       },
       "x >= 0", "x >= 0", "(>= 0 x)\n"},
      {"mixfix",
       [] {
         return Pretty::to_string([](Formatter& f) {
           // The s-expression head is made of the fixed pieces with "__" in the place of each
           // operand, and the operands follow it in order.
           Pretty::mixfix(f, "if ", Pretty::string, " then ", Pretty::string, " else ",
                          Pretty::string, " end", "a", "b", "c");
         });
       },
       "if a then b else c end", "if a then b else c end", "(if __ then __ else __ end a b c)\n"},
      {"none",
       [] {
         return Pretty::to_string(
             [](Formatter& f) { Pretty::option(f, Pretty::number, std::optional<long>()); });
       },
       ":none", ":none", ":none"},
      {"some",
       [] {
         return Pretty::to_string(
             [](Formatter& f) { Pretty::option(f, Pretty::number, std::optional<long>(4)); });
       },
       ":some(4)", ":some(4)", "(:some 4)\n"},
  };
  for (const Case& c : cases) {
    // The flag has to be set before print() runs, since the callback formats afresh on each call
    // under the mode then in force.
    Pretty::flag = Mode::Mixfix;
    EXPECT_EQ(c.print(), c.mixfix) << c.name;
    Pretty::flag = Mode::Prefix;
    EXPECT_EQ(c.print(), c.prefix) << c.name;
    Pretty::flag = Mode::Sexpr;
    EXPECT_EQ(c.print(), c.sexpr) << c.name;
  }
}

TEST_F(PrettyTest, SimplePrinters) {
  EXPECT_EQ(Pretty::to_string(Pretty::unit), "()");
  EXPECT_EQ(Pretty::to_string(Pretty::string, "a b"), "a b");
  EXPECT_EQ(Pretty::to_string(Pretty::number, -12), "-12");
  EXPECT_EQ(Pretty::to_string(Pretty::bool_, true), ":true");
  EXPECT_EQ(Pretty::to_string(Pretty::bool_, false), ":false");
  EXPECT_EQ(Pretty::to_string(Pretty::three, Three::Yes), ":yes");
  EXPECT_EQ(Pretty::to_string(Pretty::three, Three::No), ":no");
  EXPECT_EQ(Pretty::to_string(Pretty::three, Three::X), ":x");
}

TEST_F(PrettyTest, ModeNames) {
  using Pretty::Mode;
  // of_string must undo to_string for every mode. The lookup is case-sensitive: "sexpr" is a name,
  // "Sexpr" is refused below.
  for (Mode m : {Mode::Mixfix, Mode::Prefix, Mode::Sexpr}) {
    EXPECT_EQ(Mode::of_string(Mode::to_string(m)), m);
  }
  EXPECT_EQ(Mode::to_string(Mode::Sexpr), "sexpr");
  try {
    Mode::of_string("Sexpr");
    // Reached only when of_string accepts the name; it records a failure and leaves the test.
    FAIL();
  } catch (const InvalidArgument& e) {
    EXPECT_EQ(e.render(), "Invalid_argument(\"Sexpr: no such pretty-printing mode\")");
  }
}

// Lists inside args get no break hints, also after a nested args, and the
// switch comes back when a printer throws.
TEST_F(PrettyTest, BreakSwitchInsideArgs) {
  // Element 0 prints a nested application and any other element a list. In Ints{0, 1} the nested
  // one comes first, so the list shows whether leaving the inner argument list wrongly turned the
  // hints on again; it would then read "[1;  2;  3]".
  auto inner = [](Formatter& f, long n) {
    if (n == 0) {
      Pretty::apply(f, Pretty::number, "g", Ints{1});
    } else {
      Pretty::list(f, Pretty::number, Ints{1, 2, 3});
    }
  };
  EXPECT_EQ(Pretty::to_string([&](Formatter& f) {
              Pretty::args(f, inner, Ints{0, 1});
            }),
            "(g(1), [1; 2; 3])");
  // Once the outermost args returns, the switch has its earlier value again.
  EXPECT_TRUE(Pretty::breaks);
  auto thrower = [](Formatter&, long) { throw NotFound(); };
  // This formatter only gives the throwing printer somewhere to write; its text is never looked
  // at.
  Formatter f;
  EXPECT_THROW(Pretty::args(f, thrower, Ints{1}), NotFound);
  EXPECT_TRUE(Pretty::breaks);
}

TEST_F(PrettyTest, LongListsBreakWithinTheMargin) {
  Ints l;
  // Forty numbers of four digits with three-character separators need 160 + 117 + 2 = 279 columns
  // on one line, so the printer has to break.
  for (long i = 0; i < 40; ++i) l.push_back(1000 + i);
  std::string text = Pretty::to_string([&](Formatter& f) { Pretty::list(f, Pretty::number, l); });
  std::size_t start = 0;
  std::string joined;
  while (start <= text.size()) {
    std::size_t nl = text.find('\n', start);
    // The last line has no newline after it, so its substring runs to the end of the text and the
    // loop stops there.
    std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    EXPECT_LE(line.size(), 78u) << line;
    // Joining the lines drops just the newlines; blanks at line ends and any indentation would
    // stay in and show up in the final comparison.
    joined += line;
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  EXPECT_NE(text.find('\n'), std::string::npos);
  // Breaking removes nothing but the break hints themselves.
  Pretty::breaks = false;
  // With the hints off the list comes out on one line with a single blank after the separator.
  // Adding one blank per ';' turns "1000; 1001" into "1000;  1001", which must equal the joined
  // lines.
  std::string flat = Pretty::to_string([&](Formatter& f) { Pretty::list(f, Pretty::number, l); });
  std::string expected;
  for (char c : flat) {
    expected += c;
    if (c == ';') expected += " ";
  }
  EXPECT_EQ(joined, expected);
}

}  // namespace
}  // namespace kav
