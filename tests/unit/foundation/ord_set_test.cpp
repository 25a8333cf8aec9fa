/*
 * Tests the persistent balanced trees behind OrdSet and OrdMap. Randomised runs apply the same
 * operations to a tree and to a standard container, then compare contents, balance and sharing;
 * fixed cases cover visiting order, empty inputs and the release of nodes. Many checks use same,
 * which asks whether two values are one and the same tree, because an operation that changes
 * nothing must hand back its argument. The seeds are fixed so that a failure repeats, and adding
 * or dropping a call of rng shifts every later step of its run.
 */
#include "foundation/ord_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "foundation/ord_map.h"

namespace kav {
namespace {

using IntSet = OrdSet<DefaultOrd<long>>;
using IntMap = OrdMap<DefaultOrd<long>, long>;

IntSet of(std::initializer_list<long> xs) { return IntSet::of_list(std::vector<long>(xs)); }

std::set<long> to_std(const IntSet& s) { return std::set<long>(s.begin(), s.end()); }

// Checks order and balance below t and returns its height.
template <class Node>
int check_tree(const Node* t, const long* lo, const long* hi) {
  if (!t) return 0;
  // A null bound means that side is open, as it is for both sides at the root.
  if (lo) {
    EXPECT_LT(*lo, t->key);
  }
  if (hi) {
    EXPECT_LT(t->key, *hi);
  }
  // Each subtree keeps one bound and takes this key as the other, so a key is checked against all
  // its ancestors and not just its parent.
  int hl = check_tree(t->left.get(), lo, &t->key);
  int hr = check_tree(t->right.get(), &t->key, hi);
  // Sibling heights may differ by two, which is looser than the one allowed in an AVL tree. An
  // empty tree has height 0 and a leaf 1.
  EXPECT_LE(std::abs(hl - hr), 2);
  EXPECT_EQ(t->height, std::max(hl, hr) + 1);
  return t->height;
}

template <class C>
void check_tree(const C& c) {
  check_tree(c.root(), nullptr, nullptr);
}

TEST(OrdSet, AgreesWithStdSet) {
  for (unsigned seed : {11u, 12u, 13u}) {
    std::mt19937_64 rng(seed);
    // With 40 possible keys, seed 12 often meets keys that are already present and sets that
    // contain each other; with 2000 such cases are rarer.
    long range = seed == 12 ? 40 : 2000;
    auto key = [&] { return static_cast<long>(rng() % range); };
    IntSet s;
    std::set<long> ref;
    for (int step = 0; step < 3000; ++step) {
      std::set<long> tref;
      IntSet t;
      // t gets up to 199 keys on every seventh step and up to 9 on the others. It may also stay
      // empty, which covers the empty operand.
      for (int n = static_cast<int>(rng() % (step % 7 == 0 ? 200 : 10)); n > 0; --n) {
        long k = key();
        t = t.add(k), tref.insert(k);
      }
      long k = key();
      std::set<long> expect;
      // These two facts, worked out from the reference sets before any change, predict which
      // operand an operation must return unchanged.
      bool t_in_s = std::includes(ref.begin(), ref.end(), tref.begin(), tref.end());
      bool s_in_t = std::includes(tref.begin(), tref.end(), ref.begin(), ref.end());
      switch (rng() % 6) {
        case 0: {
          IntSet u = s.add(k);
          // Adding a key that is already there must return the same tree, and so must removing a
          // missing key below.
          EXPECT_EQ(u.same(s), ref.count(k) == 1);
          s = u, ref.insert(k);
          break;
        }
        case 1: {
          IntSet u = s.remove(k);
          EXPECT_EQ(u.same(s), ref.count(k) == 0);
          s = u, ref.erase(k);
          break;
        }
        case 2: {
          IntSet u = IntSet::union_(s, t);
          EXPECT_EQ(u.same(s), t_in_s);
          // When the two sets are equal both operands would qualify and s is the one returned, so
          // t is expected only if s was not.
          if (!t_in_s) {
            EXPECT_EQ(u.same(t), s_in_t);
          }
          check_tree(u);
          s = u, ref.insert(tref.begin(), tref.end());
          break;
        }
        case 3: {
          std::set_intersection(ref.begin(), ref.end(), tref.begin(), tref.end(),
                                std::inserter(expect, expect.end()));
          IntSet u = IntSet::inter(s, t);
          check_tree(u);
          EXPECT_EQ(to_std(u), expect);
          // The mirror image of union: s comes back when it lies inside t. The result is only
          // checked, not stored, so s does not shrink here.
          EXPECT_EQ(u.same(s), s_in_t);
          if (!s_in_t) {
            EXPECT_EQ(u.same(t), t_in_s);
          }
          break;
        }
        case 4: {
          std::set_difference(ref.begin(), ref.end(), tref.begin(), tref.end(),
                              std::inserter(expect, expect.end()));
          IntSet u = IntSet::diff(s, t);
          check_tree(u);
          EXPECT_EQ(to_std(u), expect);
          // The difference is a subset of ref, so equal sizes mean that nothing was removed.
          EXPECT_EQ(u.same(s), expect.size() == ref.size());
          // Only about a third of the differences are kept, so s shrinks now and then without
          // being cut down at each one.
          if (rng() % 3 == 0) s = u, ref = expect;
          break;
        }
        case 5: {
          EXPECT_EQ(IntSet::subset(t, s), t_in_s);
          EXPECT_EQ(IntSet::subset(s, t), s_in_t);
          int c = IntSet::compare(s, t);
          int rc = std::lexicographical_compare(ref.begin(), ref.end(), tref.begin(), tref.end())
                       ? -1
                       : (ref == tref ? 0 : 1);
          // Only the sign of compare matters, so it is reduced to -1, 0 or 1 before it meets the
          // lexicographic result.
          EXPECT_EQ(c < 0 ? -1 : (c > 0 ? 1 : 0), rc);
          EXPECT_EQ(IntSet::equal(s, t), ref == tref);
          break;
        }
      }
      // A wrong membership ends the test at once, since every later step builds on s.
      ASSERT_EQ(s.mem(k), ref.count(k) == 1);
      // These checks walk the whole tree, so they run on every hundredth step only.
      if (step % 100 == 0) {
        ASSERT_EQ(to_std(s), ref);
        EXPECT_EQ(s.cardinal(), static_cast<long>(ref.size()));
        check_tree(s);
        auto [even, odd] = s.partition([](long x) { return x % 2 == 0; });
        check_tree(even);
        check_tree(odd);
        // The union is a newly built tree, so it is compared with s by content and not with same.
        EXPECT_EQ(IntSet::union_(even, odd), s);
        EXPECT_EQ(s.filter([](long x) { return x % 2 == 0; }), even);
        if (!ref.empty()) {
          EXPECT_EQ(s.min_elt(), *ref.begin());
          EXPECT_EQ(s.max_elt(), *ref.rbegin());
        }
      }
    }
  }
}

TEST(OrdSet, OrdersAndUnchangedResults) {
  IntSet s = of({5, 1, 9, 3, 7});
  EXPECT_EQ(s.elements(), (std::vector<long>{1, 3, 5, 7, 9}));
  std::vector<long> seen;
  s.iter([&seen](long x) { seen.push_back(x); });
  EXPECT_EQ(seen, s.elements());
  EXPECT_EQ(s.fold([](long x, std::string acc) { return acc + std::to_string(x); }, std::string()),
            "13579");
  seen.clear();
  // The search stops at the first hit: 7 and 9 are not visited, and the ones before 5 arrive in
  // ascending order.
  EXPECT_TRUE(s.exists([&seen](long x) { return seen.push_back(x), x == 5; }));
  EXPECT_EQ(seen, (std::vector<long>{1, 3, 5}));
  EXPECT_EQ(s.choose(), 1);
  EXPECT_TRUE(s.filter([](long) { return true; }).same(s));
  EXPECT_TRUE(s.partition([](long) { return false; }).second.same(s));
  EXPECT_TRUE(IntSet::union_(s, IntSet()).same(s));
  EXPECT_TRUE(IntSet::union_(IntSet(), s).same(s));
  EXPECT_TRUE(IntSet::inter(s, s).same(s));
  // Neither 2 nor 4 is in s, so there is nothing to take away and s itself returns.
  EXPECT_TRUE(IntSet::diff(s, of({2, 4})).same(s));
  EXPECT_LT(IntSet::compare(of({1, 2}), of({1, 3})), 0);
  // A set that is a proper prefix of another sorts before it.
  EXPECT_LT(IntSet::compare(of({1}), of({1, 2})), 0);
  EXPECT_THROW(IntSet().min_elt(), NotFound);
  EXPECT_THROW(IntSet().max_elt(), NotFound);
  EXPECT_THROW(IntSet().choose(), NotFound);
}

// Elements equal under the order but distinguishable: the present one stays.
struct FirstOrd {
  using Elt = std::pair<int, std::string>;
  static int compare(const Elt& a, const Elt& b) { return a.first - b.first; }
};

TEST(OrdSet, KeepsThePresentOfEqualElements) {
  using PairSet = OrdSet<FirstOrd>;
  PairSet s = PairSet::singleton({1, "old"}).add({2, "two"});
  PairSet t = s.add({1, "new"});
  EXPECT_TRUE(t.same(s));
  // The string of the probe is left empty because the order looks at the number alone. find
  // returns a pointer to the stored element, or null when there is none.
  EXPECT_EQ(s.find({1, ""})->second, "old");
  EXPECT_EQ(s.find({3, ""}), nullptr);
  // Where both sets hold key 1, the element of the left operand stays.
  PairSet u = PairSet::union_(s, PairSet::singleton({1, "other"}).add({3, "three"}));
  EXPECT_EQ(u.find({1, ""})->second, "old");
  EXPECT_EQ(u.cardinal(), 3);
}

struct Counted {
  // Objects constructed minus objects destroyed. It returns to zero only if every stored element
  // has been released exactly once.
  static int live;
  long v;
  explicit Counted(long x) : v(x) { ++live; }
  // Declaring the copy constructor means there is no implicit move constructor, so moves also come
  // through here and are counted.
  Counted(const Counted& o) : v(o.v) { ++live; }
  ~Counted() { --live; }
};
int Counted::live = 0;
struct CountedOrd {
  using Elt = Counted;
  static int compare(const Counted& a, const Counted& b) {
    return DefaultOrd<long>::compare(a.v, b.v);
  }
};

TEST(OrdSet, SharedNodesAreReleased) {
  {
    OrdSet<CountedOrd> s;
    // Every add makes a new version and drops the previous one, so replaced nodes must be freed
    // along the way while shared ones live on.
    for (long i = 0; i < 20000; ++i) s = s.add(Counted(i));
    OrdSet<CountedOrd> copy = s;
    OrdSet<CountedOrd> evens = s.filter([](const Counted& c) { return c.v % 2 == 0; });
    // copy was taken from the same tree, so it must still hold all 20000 elements after s loses
    // one.
    s = s.remove(Counted(5));
    EXPECT_EQ(copy.cardinal(), 20000);
    EXPECT_EQ(evens.cardinal(), 10000);
    // Shows that the counter does register stored elements, so the zero after the block means
    // something. The block ends the life of all three sets before that check.
    EXPECT_GT(Counted::live, 0);
  }
  EXPECT_EQ(Counted::live, 0);
}

TEST(OrdMap, AgreesWithStdMap) {
  for (unsigned seed : {21u, 22u}) {
    std::mt19937_64 rng(seed);
    IntMap m;
    std::map<long, long> ref;
    for (int step = 0; step < 5000; ++step) {
      long k = static_cast<long>(rng() % 500);
      // With only four values, a key is often bound again to the value it already has.
      long v = static_cast<long>(rng() % 4);
      if (rng() % 3) {
        IntMap u = m.add(k, v);
        // Such an add must return the map itself. The count is tested first because ref[k] would
        // insert a missing key into the reference.
        EXPECT_EQ(u.same(m), ref.count(k) == 1 && ref[k] == v);
        m = u, ref[k] = v;
      } else {
        IntMap u = m.remove(k);
        EXPECT_EQ(u.same(m), ref.count(k) == 0);
        m = u, ref.erase(k);
      }
      const long* found = m.lookup(k);
      ASSERT_EQ(found != nullptr, ref.count(k) == 1);
      if (found) {
        EXPECT_EQ(*found, ref[k]);
      }
    }
    check_tree(m);
    std::vector<std::pair<long, long>> expect(ref.begin(), ref.end());
    EXPECT_EQ(m.bindings(), expect);
    EXPECT_EQ(m.cardinal(), static_cast<long>(ref.size()));
    std::vector<std::pair<long, long>> seen;
    for (auto [k, v] : m) seen.emplace_back(k, v);
    EXPECT_EQ(seen, expect);
    IntMap odd = m.filter([](long k, long) { return k % 2 == 1; });
    check_tree(odd);
    EXPECT_EQ(odd.cardinal(),
              std::count_if(ref.begin(), ref.end(), [](auto& b) { return b.first % 2 == 1; }));
  }
}

TEST(OrdMap, OperationsAndUnchangedResults) {
  IntMap m = IntMap().add(3, 30).add(1, 10).add(2, 20);
  EXPECT_EQ(m.find(2), 20);
  EXPECT_THROW(m.find(4), NotFound);
  EXPECT_EQ(m.min_binding().key, 1);
  EXPECT_EQ(m.max_binding().value, 30);
  EXPECT_EQ(m.choose().key, 1);
  EXPECT_THROW(IntMap().min_binding(), NotFound);
  // Keys come in ascending order: 0 * 100 + 11 = 11, then 1100 + 22 = 1122, then 112200 + 33 =
  // 112233.
  EXPECT_EQ(m.fold([](long k, long v, long acc) { return acc * 100 + k + v; }, 0L), 112233);
  std::vector<long> order;
  auto doubled = m.mapi([&order](long k, long v) {
    order.push_back(k);
    return std::to_string(2 * v);
  });
  EXPECT_EQ(order, (std::vector<long>{1, 2, 3}));
  EXPECT_EQ(doubled.find(3), "60");
  // Sharing is decided by the resulting values, not by the function: the identity gives m back,
  // while v + 1 forces a new tree.
  EXPECT_TRUE(m.map([](long v) { return v; }).same(m));
  EXPECT_FALSE(m.map([](long v) { return v + 1; }).same(m));
  EXPECT_TRUE(m.filter([](long, long) { return true; }).same(m));
  EXPECT_TRUE(m.for_all([](long k, long v) { return v == 10 * k; }));
  EXPECT_FALSE(m.exists([](long k, long) { return k > 3; }));
  // The same bindings added in another order, so the tree may have another shape and equal has to
  // go by content.
  IntMap twin = IntMap().add(1, 10).add(2, 20).add(3, 30);
  EXPECT_TRUE(IntMap::equal(m, twin, [](long a, long b) { return a == b; }));
  EXPECT_FALSE(IntMap::equal(m, twin.add(2, 21), [](long a, long b) { return a == b; }));
  // The first difference is at key 2, where 20 is below 21, so m is the smaller map.
  EXPECT_LT(IntMap::compare(m, twin.add(2, 21),
                            [](long a, long b) { return DefaultOrd<long>::compare(a, b); }),
            0);
}

// Same keys, values and heights at every position of the two trees.
template <class Node>
bool same_shape(const Node* a, const Node* b) {
  // If either side is missing the shapes agree only when both are.
  if (!a || !b) return a == b;
  return a->key == b->key && a->value == b->value && a->height == b->height &&
         same_shape(a->left.get(), b->left.get()) && same_shape(a->right.get(), b->right.get());
}

// One walk that rebinds many keys builds the very tree that rebinding them
// one by one builds; keys that the map lacks stay out, and a walk that
// rebinds nothing gives the map itself.
TEST(OrdMap, RebindSortedIsRebindingOneByOne) {
  for (unsigned seed : {21u, 22u, 23u}) {
    std::mt19937_64 rng(seed);
    IntMap m;
    for (int n = 0; n < 300; ++n) m = m.add(static_cast<long>(rng() % 500), n);
    for (int round = 0; round < 200; ++round) {
      std::set<long> picked;
      // Keys run up to 519 while the map's stay below 500, so some picked keys may be missing from
      // it. The std::set makes the list ascending and free of duplicates, as rebind_sorted is
      // meant to receive it.
      for (int n = static_cast<int>(rng() % 40); n > 0; --n) picked.insert(rng() % 520);
      const std::vector<long> ks(picked.begin(), picked.end());
      // In every fourth round f rebinds nothing, which covers the case where the map itself must
      // come back.
      const long bump = round % 4 == 0 ? 0 : round;
      auto f = [bump](long k, long v) -> std::optional<long> {
        // An empty result leaves the binding alone, so multiples of 3 keep their value in every
        // round.
        if (bump == 0 || k % 3 == 0) return std::nullopt;
        return v + bump;
      };
      IntMap expect = m;
      for (long k : ks)
        if (const long* v = m.lookup(k))
          if (std::optional<long> w = f(k, *v)) expect = expect.add(k, *w);
      IntMap got = m.rebind_sorted(ks, f);
      check_tree(got);
      EXPECT_TRUE(same_shape(got.root(), expect.root()));
      EXPECT_EQ(got.same(m), expect.same(m));
      m = got;
    }
  }
}

// The differences of two versions of a map: every key whose binding differs
// is reported once, in ascending order, with the values the two maps hold
// (null where one has none); keys bound to the same node are not. Versions
// a few edits apart cost a few paths, and a walk cut short says so.
TEST(OrdMap, DiffReportsWhatDiffersAndSkipsWhatIsShared) {
  for (unsigned seed : {31u, 32u, 33u}) {
    std::mt19937_64 rng(seed);
    IntMap base;
    for (int n = 0; n < 2000; ++n) base = base.add(static_cast<long>(rng() % 3000), n % 7);
    for (int round = 0; round < 100; ++round) {
      // Every tenth round starts from an empty map, which shares no node with base; the others
      // start from base and differ by at most 11 edits.
      IntMap m = round % 10 == 0 ? IntMap() : base;
      const int edits = static_cast<int>(rng() % 12);
      for (int e = 0; e < edits; ++e) {
        const long k = static_cast<long>(rng() % 3100);
        // Values lie between 0 and 6, so an add can repeat the present value, and a remove can
        // name a missing key; neither edit makes a difference.
        m = rng() % 3 ? m.add(k, static_cast<long>(rng() % 7)) : m.remove(k);
      }
      std::vector<long> seen;
      // The third argument limits the work. 2^30 is far more than these maps need, so this walk
      // must run to its end and return true.
      const bool done = IntMap::diff(base, m, 1L << 30, [&](long k, const long* x, const long* y) {
        seen.push_back(k);
        // Addresses are compared, not values: the callback must receive the pointers that lookup
        // gives, null included.
        EXPECT_EQ(x, base.lookup(k));
        EXPECT_EQ(y, m.lookup(k));
        EXPECT_TRUE(x || y);
      });
      ASSERT_TRUE(done);
      EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
      EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
      // Every key bound differently is among them, and nothing else is
      // unless its node was replaced.
      for (long k = 0; k < 3100; ++k) {
        const long* x = base.lookup(k);
        const long* y = m.lookup(k);
        // The keys differ if exactly one map has a binding, or if both have one and the values
        // disagree. When x is null in the second part, the first part has shown that y is null
        // too.
        const bool differs = (x == nullptr) != (y == nullptr) || (x && *x != *y);
        const bool reported = std::binary_search(seen.begin(), seen.end(), k);
        if (differs) {
          EXPECT_TRUE(reported) << k;
        }
        // Equal pointers mean one shared node or no binding on either side. An equal value held in
        // two separate nodes may be reported or not, so it is left unchecked.
        if (x == y) {
          EXPECT_FALSE(reported) << k;
        }
      }
      if (round % 10 != 0) {
        // The limit grows with the edits, 128 for none and 640 for four, so the walk has to skip
        // shared subtrees to finish within it.
        EXPECT_TRUE(
            IntMap::diff(base, m, 128L * (edits + 1), [](long, const long*, const long*) {}));
      } else if (!base.is_empty()) {
        // Nothing is shared here and base has far more than 100 keys, so the limit runs out and
        // diff must return false.
        EXPECT_FALSE(IntMap::diff(base, m, 100, [](long, const long*, const long*) {}));
      }
    }
  }
}

}  // namespace
}  // namespace kav
