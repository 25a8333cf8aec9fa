#include "foundation/three.h"

#include <gtest/gtest.h>

namespace kav {
namespace {

TEST(Three, SetOperationsOverAllPairs) {
  // Each answer as the set of truth values it stands for: bit 0 true, bit 1 false.
  auto bits = [](Three t) { return t == Three::Yes ? 1 : t == Three::No ? 2 : 3; };
  const Three all[] = {Three::Yes, Three::No, Three::X};
  for (Three a : all) {
    for (Three b : all) {
      int i = bits(a) & bits(b);
      int u = bits(a) | bits(b);
      EXPECT_EQ(Three::is_sub(a, b), (bits(a) & ~bits(b)) == 0);
      EXPECT_EQ(bits(Three::union_(a, b)), u);
      EXPECT_EQ(Three::is_disjoint(a, b), i == 0);
      std::optional<Three> inter = Three::inter(a, b);
      EXPECT_EQ(inter.has_value(), i != 0);
      if (inter) {
        EXPECT_EQ(bits(*inter), i);
      }
    }
  }
}

TEST(Three, Prints) {
  Formatter f;
  Three::pp(f, Three::Yes);
  Three::pp(f, Three::No);
  Three::pp(f, Three::X);
  EXPECT_EQ(f.take(), "YesNoX");
}

}  // namespace
}  // namespace kav
