/*
 * Tests Rbset, a persistent ordered set kept as a red-black tree, mainly by comparing it with
 * std::set. A recursive checker walks the nodes and verifies ordering, colours and black heights,
 * and most comparisons run through a helper that calls it first. The remaining tests pin what
 * contents alone don't show: shared roots after an update without effect, the colours of trees
 * made by union_, and the order in which elements are visited.
 */
#include "foundation/rbset.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "foundation/ord_tree.h"

namespace kav {
namespace {

using IntSet = Rbset<DefaultOrd<long>>;
using Ints = std::vector<long>;

// Builds by repeated add, whereas the next helper reaches the same contents through union_ with
// singletons. The trees may differ in shape, which the equality test on sets relies on.
IntSet of(std::initializer_list<long> xs) {
  IntSet s;
  for (long x : xs) s = s.add(x);
  return s;
}

IntSet of_union(std::initializer_list<long> xs) {
  IntSet s;
  for (long x : xs) s = IntSet::union_(s, IntSet::singleton(x));
  return s;
}

// Checks the search order and invariants 2 and 3 below t; returns its black
// height.
int check(const RbNode* t, const long* lo, const long* hi) {
  // An empty subtree has black height 0.
  if (!t) return 0;
  long x = IntSet::elt_of(t);
  // Both bounds are exclusive and null means unbounded, so a duplicate element fails as well as a
  // misplaced one.
  if (lo) {
    EXPECT_LT(*lo, x);
  }
  if (hi) {
    EXPECT_LT(x, *hi);
  }
  // Only a red node with a red child is an error. A red root is accepted, and union_ can produce
  // one, as the shape test below shows.
  if (t->color == RbColor::Red) {
    EXPECT_FALSE(t->left && t->left->color == RbColor::Red) << "red child of " << x;
    EXPECT_FALSE(t->right && t->right->color == RbColor::Red) << "red child of " << x;
  }
  // The node's own element becomes the upper bound on the left and the lower bound on the right;
  // the other bound is inherited, so deep nodes are held against all their ancestors.
  int bl = check(t->left.get(), lo, &x);
  int br = check(t->right.get(), &x, hi);
  EXPECT_EQ(bl, br) << "black heights below " << x;
  // A black node over one red leaf gets 0 from both sides and returns 1. After a mismatch the left
  // height is passed up.
  return bl + (t->color == RbColor::Black ? 1 : 0);
}

void expect_valid(const IntSet& s) { check(s.root(), nullptr, nullptr); }

void expect_same_as(const IntSet& s, const std::set<long>& ref) {
  expect_valid(s);
  // elements() must be ascending, since it is compared position by position with the sorted
  // reference.
  EXPECT_EQ(s.elements(), Ints(ref.begin(), ref.end()));
  EXPECT_EQ(s.cardinal(), static_cast<long>(ref.size()));
}

TEST(Rbset, AscendingInsertionsThenRemovingEveryOther) {
  IntSet s;
  std::set<long> ref;
  // Ascending input would turn an unbalanced search tree into a chain, so rebalancing is needed
  // throughout. The tree is checked after each step and not just at the end, and the same goes for
  // the removals.
  for (long i = 1; i <= 1000; ++i) {
    s = s.add(i);
    ref.insert(i);
    expect_valid(s);
  }
  expect_same_as(s, ref);
  for (long i = 1; i <= 1000; i += 2) {
    s = s.remove(i);
    ref.erase(i);
    expect_valid(s);
  }
  expect_same_as(s, ref);
}

TEST(Rbset, AgreesWithStdSetOnRandomOperations) {
  std::mt19937 rng(124);
  for (int round = 0; round < 20; ++round) {
    IntSet s, t;
    std::set<long> rs, rt;
    // With 20 possible values, additions of present elements and hits on removal are common; 400
    // values give larger trees.
    long range = round < 10 ? 20 : 400;
    for (int step = 0; step < 600; ++step) {
      long x = static_cast<long>(rng() % range);
      bool on_s = rng() % 2;
      // The set and its reference are picked by the same flag, so they stay in step.
      IntSet& u = on_s ? s : t;
      std::set<long>& ru = on_s ? rs : rt;
      if (rng() % 3 == 0) {
        u = u.remove(x);
        ru.erase(x);
      } else {
        u = u.add(x);
        ru.insert(x);
      }
      expect_valid(u);
      ASSERT_EQ(u.mem(x), ru.count(x) == 1);
    }
    expect_same_as(s, rs);
    std::set<long> ru, ri, rd;
    std::set_union(rs.begin(), rs.end(), rt.begin(), rt.end(), std::inserter(ru, ru.end()));
    std::set_intersection(rs.begin(), rs.end(), rt.begin(), rt.end(), std::inserter(ri, ri.end()));
    std::set_difference(rs.begin(), rs.end(), rt.begin(), rt.end(), std::inserter(rd, rd.end()));
    expect_same_as(IntSet::union_(s, t), ru);
    expect_same_as(IntSet::inter(s, t), ri);
    expect_same_as(IntSet::diff(s, t), rd);
    EXPECT_EQ(IntSet::subset(s, t), std::includes(rt.begin(), rt.end(), rs.begin(), rs.end()));
    EXPECT_TRUE(IntSet::subset(IntSet::inter(s, t), t));
    EXPECT_TRUE(IntSet::subset(s, IntSet::union_(s, t)));
    int c = IntSet::compare(s, t);
    int rc = rs < rt ? -1 : (rt < rs ? 1 : 0);
    // Only the sign of compare is relied on, so it is reduced to -1, 0 or 1. The expected sign
    // comes from the lexicographic order of std::set.
    EXPECT_EQ((c > 0) - (c < 0), rc);
    EXPECT_EQ(IntSet::equal(s, t), rs == rt);
    if (!rs.empty()) {
      EXPECT_EQ(s.min_elt(), *rs.begin());
      EXPECT_EQ(s.max_elt(), *rs.rbegin());
      EXPECT_EQ(s.choose(), *rs.begin());
    }
    auto even = [](long x) { return x % 2 == 0; };
    std::set<long> re, ro;
    for (long x : rs) (even(x) ? re : ro).insert(x);
    expect_same_as(s.filter(even), re);
    auto [pe, po] = s.partition(even);
    expect_same_as(pe, re);
    expect_same_as(po, ro);
    // On an empty set exists is false and for_all is true, which both expectations cover, as re
    // and ro are then empty.
    EXPECT_EQ(s.exists(even), !re.empty());
    EXPECT_EQ(s.for_all(even), ro.empty());
  }
}

TEST(Rbset, UnchangedIsTheSameTree) {
  IntSet s = of({5, 3, 8, 1});
  // same() looks at tree identity, so a no-op add or remove must not copy the path it searched.
  // Two empty sets also count as the same.
  EXPECT_TRUE(IntSet::same(s.add(3), s));
  EXPECT_TRUE(IntSet::same(s.remove(4), s));
  EXPECT_TRUE(IntSet::equal(s.add(3), s));
  EXPECT_TRUE(IntSet::equal(s.remove(4), s));
  EXPECT_TRUE(IntSet::same(IntSet().remove(1), IntSet()));
}

TEST(Rbset, SetOperationsOnSmallSets) {
  IntSet a = of({1, 3}), b = of({2, 3});
  EXPECT_EQ(IntSet::union_(a, b).elements(), (Ints{1, 2, 3}));
  EXPECT_EQ(IntSet::inter(a, b).elements(), (Ints{3}));
  EXPECT_EQ(IntSet::diff(a, b).elements(), (Ints{1}));
  EXPECT_EQ(IntSet::diff(b, a).elements(), (Ints{2}));
  EXPECT_TRUE(IntSet::inter(a, IntSet()).is_empty());
}

TEST(Rbset, ShapesOfRebuiltAndSingletonTrees) {
  // Joining {1} and {2} gives a black root 2 with a red left child 1. With a single element left,
  // as in the next case, the root is red, whereas singleton makes a black one.
  IntSet two = IntSet::union_(IntSet::singleton(1), IntSet::singleton(2));
  ASSERT_NE(two.root(), nullptr);
  EXPECT_EQ(two.root()->color, RbColor::Black);
  EXPECT_EQ(IntSet::elt_of(two.root()), 2);
  ASSERT_NE(two.root()->left, nullptr);
  EXPECT_EQ(two.root()->left->color, RbColor::Red);
  EXPECT_EQ(IntSet::elt_of(two.root()->left.get()), 1);
  EXPECT_EQ(two.root()->right, nullptr);

  IntSet one = IntSet::union_(IntSet::singleton(1), IntSet::singleton(1));
  ASSERT_NE(one.root(), nullptr);
  EXPECT_EQ(one.root()->color, RbColor::Red);
  EXPECT_EQ(one.root()->left, nullptr);
  EXPECT_EQ(one.root()->right, nullptr);

  IntSet single = IntSet::singleton(7);
  EXPECT_EQ(single.root()->color, RbColor::Black);
  EXPECT_EQ(single.root()->left, nullptr);
  EXPECT_EQ(single.root()->right, nullptr);

  // Sizes 0 to 70 pass 1, 3, 7, 15, 31 and 63, the sizes of full trees, just beyond which another
  // level is needed.
  for (long n = 0; n <= 70; ++n) {
    IntSet big, small;
    for (long i = 0; i < n; ++i) big = big.add(i);
    IntSet rebuilt = IntSet::union_(big, small);
    expect_valid(rebuilt);
    EXPECT_EQ(rebuilt.elements(), big.elements());
  }
}

TEST(Rbset, OrderOfSets) {
  struct Case {
    IntSet s, t;
    int sign;
  };
  const Case cases[] = {
      {of({1, 2}), of({1, 3}), -1}, {of({1}), of({1, 2}), -1}, {of({1, 3}), of({1, 2}), 1},
      {of({}), of({}), 0},          {of({}), of({0}), -1},     {of({1, 2, 3}), of({3, 2, 1}), 0},
  };
  // Sets compare like their ascending element lists: a proper prefix comes first, so {1} precedes
  // {1, 2}, and otherwise the first difference decides.
  for (const Case& c : cases) {
    int r = IntSet::compare(c.s, c.t);
    EXPECT_EQ((r > 0) - (r < 0), c.sign);
    EXPECT_EQ(IntSet::equal(c.s, c.t), c.sign == 0);
  }
  EXPECT_TRUE(IntSet::equal(of({4, 1, 9, 2}), of_union({2, 9, 1, 4})));
}

TEST(Rbset, TraversalOrders) {
  IntSet s = of({4, 2, 6, 1, 3, 5, 7});
  Ints seen;
  s.iter([&](long x) { seen.push_back(x); });
  EXPECT_EQ(seen, (Ints{1, 2, 3, 4, 5, 6, 7}));
  // Inserting at the front reverses the visiting order, so the ascending result means that fold
  // runs from the largest element down.
  Ints folded = s.fold(
      [](long x, Ints acc) {
        acc.insert(acc.begin(), x);
        return acc;
      },
      Ints{});
  EXPECT_EQ(folded, (Ints{1, 2, 3, 4, 5, 6, 7}));

  // for_all, exists, filter and partition visit a node before its subtrees.
  Ints pre;
  s.for_all([&](long x) {
    pre.push_back(x);
    return true;
  });
  Ints expected;
  // A lambda can't name itself, so it receives itself as an argument, and the recursion needs the
  // explicit return type.
  auto preorder = [&](auto& self, const RbNode* t) -> void {
    if (!t) return;
    expected.push_back(IntSet::elt_of(t));
    self(self, t->left.get());
    self(self, t->right.get());
  };
  // The expected order is read from the actual tree, so this check doesn't depend on how the
  // insertions were balanced.
  preorder(preorder, s.root());
  EXPECT_EQ(pre, expected);

  Ints until;
  // The search is for the second element in visiting order, so exactly two calls are expected
  // before it stops.
  EXPECT_TRUE(s.exists([&](long x) {
    until.push_back(x);
    return x == expected[1];
  }));
  EXPECT_EQ(until, Ints(expected.begin(), expected.begin() + 2));
}

TEST(Rbset, EmptySetHasNoExtremes) {
  IntSet e;
  EXPECT_TRUE(e.is_empty());
  EXPECT_EQ(e.cardinal(), 0);
  EXPECT_THROW(e.min_elt(), NotFound);
  EXPECT_THROW(e.max_elt(), NotFound);
  EXPECT_THROW(e.choose(), NotFound);
  EXPECT_TRUE(IntSet::subset(e, of({1})));
  EXPECT_FALSE(IntSet::subset(of({1}), e));
}

TEST(Rbset, ElementsOfOtherTypesAndTheBadException) {
  using Strings = Rbset<DefaultOrd<std::string>>;
  Strings s = Strings().add("pear").add("apple").add("fig");
  EXPECT_EQ(s.elements(), (std::vector<std::string>{"apple", "fig", "pear"}));
  // The exception type belongs to this instantiation, yet its text doesn't mention the element
  // type.
  EXPECT_EQ(Strings::Bad().render(), "Rbset.Make(Ord).Bad");
}

}  // namespace
}  // namespace kav
