/*
 * Exercises the process-wide helpers in Tools: reset and exit actions, the accumulating wrappers,
 * and call profiling and timing. Registered actions and the profiling flag are shared by the whole
 * process, so the tests measure only what they add and switch the flag back off.
 */
#include "foundation/tools.h"

#include <gtest/gtest.h>

#include <list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kav {
namespace {

TEST(Tools, ResetActionsRunInRegistrationOrder) {
  // Registered actions outlive the test (later resets in this process run them too), so they
  // act on state with static lifetime.
  static std::string order;
  // Without this guard each later reset would register one more "c", and the string would keep
  // growing.
  static bool added_late = false;
  Tools::add_at_reset([] { order += "a"; });
  Tools::add_at_reset([] {
    order += "b";
    if (!added_late) {
      added_late = true;
      Tools::add_at_reset([] { order += "c"; });
    }
  });
  std::size_t from = order.size();
  Tools::do_at_reset();
  EXPECT_EQ(order.substr(from), "ab");  // an action added while running waits for the next run
  order.clear();
  Tools::do_at_reset();
  EXPECT_EQ(order, "abc");
}

TEST(Tools, Accumulators) {
  std::vector<int> r{9};
  // The function maps 1 to the pair (2, 10): the first half is returned and the second goes to the
  // front of r, ahead of 9.
  int a = Tools::acc1(
      r, [](int x) { return std::make_pair(x + 1, x * 10); }, 1);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(r, (std::vector<int>{10, 9}));
  EXPECT_EQ(Tools::acc2(
                r, [](int x, int y) { return std::make_pair(x, y); }, 0, 7),
            0);
  EXPECT_EQ(r.front(), 7);
  std::list<std::string> l;
  auto maybe = [](int x) { return x > 0 ? std::optional<std::string>("pos") : std::nullopt; };
  // An empty optional leaves the list alone and gives false; a filled one is stored and gives
  // true.
  EXPECT_FALSE(Tools::accb(l, maybe, -1));
  EXPECT_TRUE(Tools::accb(l, maybe, 1));
  EXPECT_EQ(l, (std::list<std::string>{"pos"}));
}

TEST(Tools, ProfileCountsCallsOnlyWhenOn) {
  Tools::profiling = false;
  auto plain = Tools::profile("plain", [](int x) { return x + 1; });
  EXPECT_EQ(plain(1), 2);
  Tools::profiling = true;
  auto measured = Tools::profile("measured", [](int x) { return x * 3; });
  Tools::profiling = false;
  // The flag was read when the function was wrapped, so these two calls count although profiling
  // is off by now.
  EXPECT_EQ(measured(2), 6);
  EXPECT_EQ(measured(3), 9);
  ::testing::internal::CaptureStdout();
  Tools::do_at_exit();
  std::string out = ::testing::internal::GetCapturedStdout();
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(out.rfind("measured: utime = ", 0), 0u) << out;
  EXPECT_NE(out.find("  calls = 2\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("plain"), std::string::npos);
  auto [value, seconds] = Tools::utime([] { return 5; });
  EXPECT_EQ(value, 5);
  EXPECT_GE(seconds, 0.0);
}

}  // namespace
}  // namespace kav
