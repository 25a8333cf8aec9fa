/*
 * Runs the tracing wrappers with levels on and off and compares the exact text they write to
 * standard error. A call goes through Trace::func, func2 or proc, which prints a line before and
 * after the operation if its level is active. The set of active levels and the depth counter
 * Trace::indent are global, so the fixture clears both around each test. The later tests check
 * that the depth returns to its starting value however the call ends.
 */
#include "foundation/trace.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "foundation/error.h"
#include "foundation/init.h"
#include "foundation/pretty.h"
#include "foundation/tools.h"

namespace kav {
namespace {

class TraceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    init_foundation();
    Trace::reset();
    Trace::indent = 0;
  }
  void TearDown() override {
    Trace::reset();
    Trace::indent = 0;
  }
  // Runs f with standard error captured and returns what it printed.
  template <class F>
  std::string stderr_of(F&& f) {
    ::testing::internal::CaptureStderr();
    // The capture has to end before the exception leaves, since GoogleTest allows one capture of a
    // stream at a time and the next one would abort.
    try {
      f();
    } catch (...) {
      ::testing::internal::GetCapturedStderr();
      throw;
    }
    return ::testing::internal::GetCapturedStderr();
  }
};

long twice(long x) { return 2 * x; }

TEST_F(TraceTest, RegisteredLevelsInOrder) {
  std::string names;
  // Each name is followed by a space, hence the trailing space in the expected string.
  for (const auto& [level, description] : Trace::registered) names += level + " ";
  EXPECT_EQ(names, "pset arr cl nl cop bv p la u all rule v d ");
  EXPECT_TRUE(Trace::is_registered("bv"));
  EXPECT_FALSE(Trace::is_registered("bv'"));
  std::string text = Pretty::to_string([](Formatter& f) { Trace::pp(f); });
  EXPECT_EQ(
      text.rfind(
          "\nTrace levels: \npset : Tracing modifications in solution set pset\narr : Tracing "
          "modifications",
          0),
      0u);
  EXPECT_NE(text.find("\nd : Tracing modifications of variable diesequalities"), std::string::npos);
}

TEST_F(TraceTest, ActiveLevels) {
  EXPECT_FALSE(Trace::is_active("all"));
  Trace::add("v");
  Trace::add("la");
  // The levels come back as la, v although v was added first.
  EXPECT_EQ(Trace::get(), (std::vector<std::string>{"la", "v"}));
  EXPECT_TRUE(Trace::is_active("v"));
  EXPECT_FALSE(Trace::is_active("p"));
  Trace::add("all");
  // While "all" is active even a name that was never registered counts as active; removing it ends
  // that at once, though la and v stay on.
  EXPECT_TRUE(Trace::is_active("anything"));
  Trace::remove("all");
  EXPECT_FALSE(Trace::is_active("anything"));
  Tools::do_at_reset();  // the reset action registered at start-up empties the levels
  EXPECT_TRUE(Trace::get().empty());
}

TEST_F(TraceTest, CallAndReturnLinesAreIndented) {
  Trace::add("la");
  // The starting depth shows up as a countdown before each line, "2 1 " for depth 2; at depth 0
  // there is no prefix.
  Trace::indent = 2;
  std::string err = stderr_of([] {
    EXPECT_EQ(Trace::func("la", "twice", Pretty::number, Pretty::number, twice, 21L), 42);
  });
  EXPECT_EQ(err, "2 1 la: twice <-- 21\n2 1 la: twice --> 42\n");
  EXPECT_EQ(Trace::indent, 2);
  // A message carries no depth prefix even at depth 2, and a tab separates its title from the
  // value.
  err = stderr_of([] { Trace::msg("la", "note", Pretty::string, "x = y"); });
  EXPECT_EQ(err, "la: note\tx = y\n");
  err = stderr_of([] {
    Trace::func2(
        "la", "add", Pretty::number, Pretty::number, Pretty::number,
        [](long a, long b) { return a + b; }, 1L, 2L);
  });
  EXPECT_EQ(err, "2 1 la: add <-- (1,2)\n2 1 la: add --> 3\n");
  // An operation without a result still gets a return line, with () in place of a value.
  err = stderr_of([] {
    Trace::proc(
        "la", "noop", Pretty::number, [](long) {}, 5L);
  });
  EXPECT_EQ(err, "2 1 la: noop <-- 5\n2 1 la: noop --> ()\n");
}

TEST_F(TraceTest, InactiveLevelPrintsNothing) {
  Trace::add("v");
  std::string err = stderr_of([] {
    // Being silent must not change behaviour: the result 2 still comes back and the exception
    // below still passes through.
    EXPECT_EQ(Trace::func("la", "twice", Pretty::number, Pretty::number, twice, 1L), 2);
    EXPECT_THROW(Trace::func(
                     "la", "boom", Pretty::number, Pretty::number,
                     [](long) -> long { throw NotFound(); }, 1L),
                 NotFound);
  });
  EXPECT_EQ(err, "");
  EXPECT_EQ(Trace::indent, 0);
}

TEST_F(TraceTest, FailureReraisesAndLowersTheDepthOnce) {
  Trace::add("la");
  std::string err = stderr_of([] {
    EXPECT_THROW(Trace::func(
                     "la", "drop", Pretty::number, Pretty::number,
                     [](long) -> long { throw Failure("drop"); }, 1L),
                 Failure);
  });
  // A failing call prints an Exit line instead of a return line. A depth of 0 afterwards, not -1
  // or 1, shows that one raise was matched by one lowering.
  EXPECT_EQ(err, "la: drop <-- 1\nExit drop: Failure(\"drop\")\n");
  EXPECT_EQ(Trace::indent, 0);

  // The result printer throws after the return line has lowered the depth.
  Trace::indent = 3;
  auto bad_printer = [](Formatter&, long) { throw std::runtime_error("printer"); };
  stderr_of([&] {
    EXPECT_THROW(Trace::func("la", "twice", Pretty::number, bad_printer, twice, 1L),
                 std::runtime_error);
  });
  EXPECT_EQ(Trace::indent, 3);

  // So does an argument printer, before the operation runs.
  bool ran = false;
  // The captured text is dropped here; only the exception, the flag and the depth matter.
  stderr_of([&] {
    EXPECT_THROW(Trace::func(
                     "la", "twice", bad_printer, Pretty::number,
                     [&](long x) {
                       ran = true;
                       return x;
                     },
                     1L),
                 std::runtime_error);
  });
  EXPECT_FALSE(ran);
  EXPECT_EQ(Trace::indent, 3);

  // And an operation that switches its own level off.
  stderr_of([] {
    // The level is active on entry and inactive on return, so a wrapper that asked again before
    // lowering the depth would leave it at 4.
    Trace::func(
        "la", "off", Pretty::number, Pretty::number,
        [](long x) {
          Trace::remove("la");
          return x;
        },
        1L);
  });
  EXPECT_EQ(Trace::indent, 3);
}

}  // namespace
}  // namespace kav
