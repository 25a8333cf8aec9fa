/*
 * Checks that equal strings give equal names, that names sort by creation and not by spelling, and
 * that the shared exceptions and the version have their fixed texts.
 */
#include "foundation/name.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/exc.h"
#include "foundation/pretty.h"
#include "foundation/version.h"

namespace kav {
namespace {

// Names are never reset, so the test works with strings no other test uses.
TEST(Name, InterningAndCreationOrder) {
  // b is created before a on purpose, so that creation order and alphabetical order disagree.
  Name b = Name::of_string("name_test_b");
  long before = Name::hash(b);
  Name a = Name::of_string("name_test_a");
  // This text is already interned, so it uses up no number: a has before + 1 and the next new name
  // gets before + 2.
  Name b2 = Name::of_string(std::string("name_test_") + "b");
  EXPECT_TRUE(Name::eq(b, b2));
  EXPECT_EQ(Name::hash(a), before + 1);
  EXPECT_EQ(Name::hash(Name::of_string("name_test_c")), before + 2);
  std::vector<Name> l{a, b};
  std::sort(l.begin(), l.end());
  EXPECT_EQ(Name::to_string(l[0]), "name_test_b");
  EXPECT_EQ(Name::compare(b, a), -1);
  EXPECT_EQ(Name::compare(a, b), 1);
  EXPECT_EQ(Name::compare(a, a), 0);
  EXPECT_FALSE(Name::eq(a, b));
  EXPECT_EQ(Pretty::to_string(Name::pp, a), "name_test_a");
  Name::Hash<int> table;
  table[a] = 1;
  EXPECT_EQ(table.count(Name::of_string("name_test_a")), 1u);
}

TEST(Name, SharedExceptionsAndVersion) {
  EXPECT_EQ(Exc::Inconsistent().render(), "Exc.Inconsistent");
  EXPECT_EQ(Exc::Valid().render(), "Exc.Valid");
  EXPECT_EQ(Exc::Incomplete().render(), "Exc.Incomplete");
  EXPECT_STREQ(Version::version, "KAV 2.0 (Wed Nov 19 10:58:16 PST 2003)");
}

}  // namespace
}  // namespace kav
