/*
 * Checks the theory type Th through its static functions, with literal expected strings so that a
 * change in order or spelling shows up. The orders come first, then the round trip between names
 * and values and the split into groups. The quantifiers and the optional wrapper follow. Nothing
 * here keeps state between tests.
 */
#include "foundation/th.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "foundation/pretty.h"

namespace kav {
namespace {

std::string names(const std::vector<Th>& l) {
  std::string s;
  for (Th th : l) s += (s.empty() ? "" : " ") + Th::to_string(th);
  return s;
}

TEST(Th, TheTwoOrders) {
  std::vector<Th> l = Th::fold(
      [](Th th, std::vector<Th> acc) {
        // Inserting at the front reverses the visits, so the expected list starting with u means
        // fold reaches pset first and u last, opposite to iter below.
        acc.insert(acc.begin(), th);
        return acc;
      },
      std::vector<Th>());
  EXPECT_EQ(names(l), "u la p bv cop nl cl arr pset");
  std::vector<Th> it;
  Th::iter([&](Th th) { it.push_back(th); });
  EXPECT_EQ(names(it), "u la p bv cop nl cl arr pset");
  // Sorting by compare gives a third sequence: only the last four change, from nl cl arr pset to
  // pset cl nl arr.
  std::sort(l.begin(), l.end(), [](Th a, Th b) { return Th::compare(a, b) < 0; });
  EXPECT_EQ(names(l), "u la p bv cop pset cl nl arr");
  EXPECT_EQ(Th::compare(Th::arr, Th::arr), 0);
  EXPECT_EQ(Th::compare(Th::arr, Th::u), 1);
}

TEST(Th, NamesAndGroups) {
  for (Th th : Th::all) {
    EXPECT_EQ(Th::of_string(Th::to_string(th)), th);
    // The three bools add up as integers, so a sum of 1 means each theory lies in exactly one
    // group.
    EXPECT_EQ(Th::is_shostak(th) + Th::is_can(th) + Th::is_uninterpreted(th), 1);
  }
  EXPECT_EQ(Th::shostak_to_string(4), "pset");
  EXPECT_EQ(Th::can_to_string(1), "arr");
  EXPECT_THROW(Th::shostak_to_string(6), InvalidArgument);
  EXPECT_TRUE(Th::is_shostak(Th::cl) && Th::is_can(Th::nl) && Th::is_uninterpreted(Th::u));
  try {
    Th::of_string("LA");
    FAIL();
  } catch (const InvalidArgument& e) {
    EXPECT_EQ(e.render(), "Invalid_argument(\"LA: no such theory\")");
  }
  EXPECT_THROW(Th::of_string("w"), InvalidArgument);
}

TEST(Th, Quantifiers) {
  auto is_la = [](Th th) { return th == Th::la; };
  auto not_la = [](Th th) { return th != Th::la; };
  EXPECT_FALSE(Th::exists_but(Th::la, is_la));
  // Leaving out la leaves theories that all fail is_la, so both calls are false; not_la holds
  // below only because la itself is skipped.
  EXPECT_FALSE(Th::for_all_but(Th::la, is_la));
  EXPECT_TRUE(Th::for_all_but(Th::la, not_la));
  EXPECT_TRUE(Th::exists(is_la));
  EXPECT_FALSE(Th::for_all(is_la));
  int visited = 0;
  EXPECT_TRUE(Th::exists([&](Th th) {
    ++visited;
    return th == Th::bv;
  }));
  EXPECT_EQ(visited, 4);  // stops at the deciding theory
  EXPECT_TRUE(Th::mem(Th::p, {Th::u, Th::p}));
  EXPECT_FALSE(Th::mem(Th::p, {}));
}

TEST(Th, OptionalTheories) {
  // Comparing addresses shows that repeated calls hand out one shared object for a theory.
  EXPECT_EQ(&Th::inj(Th::cop), &Th::inj(Th::cop));
  EXPECT_EQ(*Th::inj(Th::arr), Th::arr);
  EXPECT_TRUE(Th::is_none(std::nullopt));
  EXPECT_FALSE(Th::is_none(Th::inj(Th::u)));
  EXPECT_EQ(Th::out(Th::inj(Th::nl)), Th::nl);
  EXPECT_THROW(Th::out(std::nullopt), NotFound);
  EXPECT_EQ(Pretty::to_string(Th::pp, std::optional<Th>()), "v");
  EXPECT_EQ(Pretty::to_string(Th::pp, Th::inj(Th::pset)), "pset");
}

}  // namespace
}  // namespace kav
