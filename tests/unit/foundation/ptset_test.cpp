/*
 * Checks Ptset and Ptmap, persistent tries over long keys that branch on the lowest bit in which
 * keys differ, so that an update returns a new value and leaves the old one usable. Small fixed
 * cases pin tree shape, visiting order and the results of set operations. Further cases use same()
 * to require that an operation which changes nothing hands back the root it was given. Random
 * operation sequences are then run side by side with std::set and std::map, which serve as the
 * reference.
 */
#include "foundation/ptset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "foundation/ptmap.h"

namespace kav {
namespace {

// add returns a new set and leaves its receiver alone, so the result has to be assigned back. The
// order of the arguments doesn't affect the final shape, and a repeated key changes nothing.
Ptset of(std::initializer_list<long> xs) {
  Ptset s;
  for (long x : xs) s = s.add(x);
  return s;
}

// Records the order in which iter visits the keys. It follows the branching bits and not the
// numeric order, and differs from the order of elements().
std::vector<long> iter_order(const Ptset& s) {
  std::vector<long> out;
  s.iter([&out](long x) { out.push_back(x); });
  return out;
}

// Sorts the keys, so contents can be compared without regard to trie order.
std::set<long> to_std(const Ptset& s) {
  std::vector<long> e = s.elements();
  return std::set<long>(e.begin(), e.end());
}

// Checks the four branch invariants below t and returns its keys.
void check_shape(const Ptset::Node* t, std::vector<unsigned long>& keys) {
  // A null pointer is the empty set. It is legal only at the root, since a branch with a null
  // child is rejected below.
  if (!t) return;
  if (t->is_leaf()) {
    // A leaf keeps its whole key in prefix, as an unsigned value.
    keys.push_back(t->prefix);
    return;
  }
  // For a power of two, m - 1 masks the bits below the branching bit: with m = 4 the mask is 3,
  // and prefix may only hold 0 to 3.
  unsigned long m = t->bit;
  // The ASSERT macros need a function returning void, which is why the keys come back through a
  // parameter. A failed one leaves only this call; the callers further up go on.
  ASSERT_EQ(m & (m - 1), 0u) << "branching bit is not a single bit";
  ASSERT_EQ(t->prefix & ~(m - 1), 0u) << "prefix has bits at or above the branching bit";
  ASSERT_TRUE(t->left && t->right) << "empty child";
  // The two sides are gathered apart because they must differ in bit m: with prefix 1 and m = 2,
  // key 1 (binary 01) belongs on the left and 3 (binary 11) on the right.
  std::vector<unsigned long> l, r;
  check_shape(t->left.get(), l);
  check_shape(t->right.get(), r);
  for (unsigned long k : l) EXPECT_TRUE((k & (m - 1)) == t->prefix && (k & m) == 0);
  for (unsigned long k : r) EXPECT_TRUE((k & (m - 1)) == t->prefix && (k & m) != 0);
  // Handing up all keys below this node lets each ancestor test its own prefix and bit against its
  // complete subtree, not just its direct children.
  keys.insert(keys.end(), l.begin(), l.end());
  keys.insert(keys.end(), r.begin(), r.end());
}

void check_shape(const Ptset& s) {
  std::vector<unsigned long> keys;
  check_shape(s.root(), keys);
}

TEST(Ptset, TraversalOrdersOfOneTwoThree) {
  Ptset s = of({1, 2, 3});
  // Branch (0, 1, Leaf 2, Branch (1, 2, Leaf 1, Leaf 3)).
  const Ptset::Node* t = s.root();
  // Bit 0 sets 2 apart from the odd keys, and bit 1 then separates 1 from 3.
  ASSERT_FALSE(t->is_leaf());
  EXPECT_EQ(t->prefix, 0u);
  EXPECT_EQ(t->bit, 1u);
  EXPECT_EQ(t->left->key(), 2);
  EXPECT_EQ(t->right->prefix, 1u);
  EXPECT_EQ(t->right->bit, 2u);
  EXPECT_EQ(t->right->left->key(), 1);
  EXPECT_EQ(t->right->right->key(), 3);

  // iter goes left before right, whereas elements and fold go right before left, hence 2, 1, 3
  // against 3, 1, 2.
  EXPECT_EQ(iter_order(s), (std::vector<long>{2, 1, 3}));
  EXPECT_EQ(s.elements(), (std::vector<long>{3, 1, 2}));
  std::vector<long> folded = s.fold(
      [](long x, std::vector<long> acc) { return acc.push_back(x), acc; }, std::vector<long>{});
  EXPECT_EQ(folded, (std::vector<long>{3, 1, 2}));
  // choose gives the leftmost leaf here, which isn't the smallest key; min_elt has to look on both
  // sides.
  EXPECT_EQ(s.choose(), 2);
  EXPECT_EQ(s.min_elt(), 1);
  EXPECT_EQ(s.max_elt(), 3);
  std::vector<long> seen;
  // The walk stops at the first key that decides the answer, so 3 is never visited here or in the
  // exists call below.
  EXPECT_FALSE(s.for_all([&seen](long x) { return seen.push_back(x), x != 1; }));
  EXPECT_EQ(seen, (std::vector<long>{2, 1}));
  seen.clear();
  EXPECT_TRUE(s.exists([&seen](long x) { return seen.push_back(x), x == 1; }));
  EXPECT_EQ(seen, (std::vector<long>{2, 1}));
}

TEST(Ptset, SetAlgebraCases) {
  EXPECT_EQ(Ptset::diff(of({1, 2, 3}), of({2})), of({1, 3}));
  EXPECT_TRUE(Ptset::inter(of({1, 2}), of({3})).is_empty());
  EXPECT_TRUE(Ptset::intersect(of({4, 8}), of({8})));
  EXPECT_FALSE(Ptset::intersect(of({4, 8}), of({2, 16})));
  EXPECT_TRUE(Ptset::subset(of({1, 3}), of({1, 2, 3})));
  EXPECT_FALSE(Ptset::subset(of({1, 4}), of({1, 2, 3})));
  EXPECT_EQ(Ptset::union_(of({1}), of({2, 3})), of({3, 2, 1}));
  auto [yes, no] = of({1, 2, 3, 4}).partition([](long x) { return x % 2 == 0; });
  EXPECT_EQ(yes, of({2, 4}));
  EXPECT_EQ(no, of({1, 3}));
  EXPECT_EQ(of({5, 6, 7}).filter([](long x) { return x != 6; }), of({5, 7}));
  EXPECT_EQ(of({5, 6, 7}).cardinal(), 3);
  // This order isn't lexicographic: the empty set comes first, a single key precedes a branch even
  // when that key is larger (9 before {1, 2}), and two single keys compare by value.
  EXPECT_EQ(Ptset::compare(Ptset(), Ptset::singleton(0)), -1);
  EXPECT_EQ(Ptset::compare(Ptset::singleton(9), of({1, 2})), -1);
  EXPECT_EQ(Ptset::compare(Ptset::singleton(2), Ptset::singleton(1)), 1);
}

TEST(Ptset, EmptySetHasNoExtremes) {
  Ptset e;
  // Without elements these three have no value to return and throw, while cardinal and elements
  // give 0 and an empty vector.
  EXPECT_THROW(e.choose(), NotFound);
  EXPECT_THROW(e.min_elt(), NotFound);
  EXPECT_THROW(e.max_elt(), NotFound);
  EXPECT_EQ(e.cardinal(), 0);
  EXPECT_TRUE(e.elements().empty());
}

TEST(Ptset, UnchangedIsTheSameRoot) {
  Ptset s = of({1, 2, 3, 10, 40});
  Ptset sub = of({2, 40});
  EXPECT_TRUE(s.add(10).same(s));
  EXPECT_TRUE(s.remove(7).same(s));
  // Bit 20 lies above all the bits used by the keys, the largest being 40, so this lookup misses
  // in another way than 7 does.
  EXPECT_TRUE(s.remove(1 << 20).same(s));
  EXPECT_TRUE(Ptset::union_(s, s).same(s));
  EXPECT_TRUE(Ptset::union_(s, Ptset()).same(s));
  EXPECT_TRUE(Ptset::union_(Ptset(), s).same(s));
  // When one operand contains the other, the larger one's root comes back whichever side it is on.
  EXPECT_TRUE(Ptset::union_(s, sub).same(s));
  EXPECT_TRUE(Ptset::union_(sub, s).same(s));
  EXPECT_TRUE(Ptset::union_(s, Ptset::singleton(3)).same(s));
  // Equal sets built apart: the first argument is kept.
  Ptset twin = of({40, 10, 3, 2, 1});
  // Equal contents aren't enough for same(): it asks for the identical root, and twin was built
  // separately.
  EXPECT_FALSE(twin.same(s));
  EXPECT_TRUE(Ptset::union_(twin, s).same(twin));
  // An intersection that equals one operand returns that operand's root; if it equals both, as
  // with twin below, the first argument wins.
  EXPECT_TRUE(Ptset::inter(sub, s).same(sub));
  EXPECT_TRUE(Ptset::inter(s, sub).same(sub));
  EXPECT_TRUE(Ptset::inter(s, twin).same(s));
  EXPECT_TRUE(Ptset::diff(s, of({5, 7})).same(s));
  EXPECT_TRUE(s.filter([](long) { return true; }).same(s));
  EXPECT_TRUE(s.partition([](long) { return true; }).first.same(s));
}

TEST(Ptset, NegativeAndSignBitKeys) {
  // LONG_MIN and 0 differ in the sign bit alone, as do -1 and LONG_MAX, so the sign bit itself
  // becomes a branching bit. The extremes must still be found by signed comparison, although as an
  // unsigned pattern LONG_MIN is larger than LONG_MAX.
  Ptset s = of({-1, LONG_MIN, LONG_MAX, 0, -7});
  check_shape(s);
  EXPECT_EQ(to_std(s), (std::set<long>{-1, LONG_MIN, LONG_MAX, 0, -7}));
  EXPECT_EQ(s.min_elt(), LONG_MIN);
  EXPECT_EQ(s.max_elt(), LONG_MAX);
  EXPECT_TRUE(s.mem(LONG_MIN));
  EXPECT_EQ(Ptset::union_(of({LONG_MIN, 0}), of({-1, LONG_MAX})), s.remove(-7));
  EXPECT_EQ(Ptset::diff(s, of({LONG_MIN, -1})), of({LONG_MAX, 0, -7}));
}

// Random sequences of operations judged by std::set; every result also has a
// canonical shape, so it is equal to the same set built in another order.
TEST(Ptset, AgreesWithStdSet) {
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    std::mt19937_64 rng(seed);
    // Odd seeds draw from 0 to 64, where keys often coincide, and even ones from a range up to
    // 4096; seed 4 also draws negative keys.
    long range = seed % 2 ? 64 : 4096;
    std::uniform_int_distribution<long> key(seed == 4 ? -range : 0, range);
    // Fills the trie and its reference with the same draws. Repeated keys are possible, so the set
    // may hold fewer than n.
    auto random_set = [&](int n, std::set<long>& ref) {
      Ptset s;
      for (int i = 0; i < n; ++i) {
        long k = key(rng);
        s = s.add(k);
        ref.insert(k);
      }
      return s;
    };
    Ptset s;
    std::set<long> ref;
    for (int step = 0; step < 2000; ++step) {
      int op = static_cast<int>(rng() % 6);
      // Drawn whatever the operation is, because the membership check after the switch uses it.
      long k = key(rng);
      std::set<long> tref;
      Ptset t = random_set(static_cast<int>(rng() % 12), tref);
      std::set<long> expect;
      switch (op) {
        case 0:
          s = s.add(k), ref.insert(k);
          break;
        case 1:
          s = s.remove(k), ref.erase(k);
          break;
        case 2: {
          Ptset u = Ptset::union_(s, t);
          // Containment in s is tested first: if both sets are equal, both conditions hold and the
          // first argument's root is the one required.
          if (std::includes(ref.begin(), ref.end(), tref.begin(), tref.end())) {
            EXPECT_TRUE(u.same(s));
          } else if (std::includes(tref.begin(), tref.end(), ref.begin(), ref.end())) {
            EXPECT_TRUE(u.same(t));
          }
          s = u;
          ref.insert(tref.begin(), tref.end());
          break;
        }
        case 3:
          std::set_intersection(ref.begin(), ref.end(), tref.begin(), tref.end(),
                                std::inserter(expect, expect.end()));
          EXPECT_EQ(to_std(Ptset::inter(s, t)), expect);
          // Read "a || b" here as an implication: if the intersection equals s, it must share s's
          // root. The next line asks the same for t, but leaves out equal sets, where s takes
          // precedence.
          EXPECT_TRUE(expect != ref || Ptset::inter(s, t).same(s));
          EXPECT_TRUE(expect != tref || expect == ref || Ptset::inter(s, t).same(t));
          EXPECT_EQ(Ptset::intersect(s, t), !expect.empty());
          break;
        case 4:
          std::set_difference(ref.begin(), ref.end(), tref.begin(), tref.end(),
                              std::inserter(expect, expect.end()));
          // About one difference in four replaces s, and the reference moves with it in the same
          // statement; the others are compared and dropped.
          if (rng() % 4 == 0) {
            s = Ptset::diff(s, t), ref = expect;
          } else {
            EXPECT_EQ(to_std(Ptset::diff(s, t)), expect);
          }
          break;
        case 5:
          // std::includes takes the containing set first, the reverse of subset's argument order.
          EXPECT_EQ(Ptset::subset(t, s),
                    std::includes(ref.begin(), ref.end(), tref.begin(), tref.end()));
          EXPECT_EQ(Ptset::subset(s, t),
                    std::includes(tref.begin(), tref.end(), ref.begin(), ref.end()));
          break;
      }
      EXPECT_EQ(s.mem(k), ref.count(k) == 1);
      // These checks walk the complete set, so they run only every fiftieth step. Contents are
      // asserted first, as the later ones mean little once the two have diverged.
      if (step % 50 == 0) {
        ASSERT_EQ(to_std(s), ref);
        EXPECT_EQ(s.cardinal(), static_cast<long>(ref.size()));
        check_shape(s);
        Ptset rebuilt;
        // Adding the keys in descending order gives a history unlike that of s, yet compare must
        // return 0.
        for (auto it = ref.rbegin(); it != ref.rend(); ++it) rebuilt = rebuilt.add(*it);
        EXPECT_EQ(Ptset::compare(rebuilt, s), 0);
        if (!ref.empty()) {
          EXPECT_EQ(s.min_elt(), *ref.begin());
          EXPECT_EQ(s.max_elt(), *ref.rbegin());
        }
      }
    }
  }
}

TEST(Ptmap, BindingsAndOrders) {
  Ptmap<std::string> m;
  m = m.add(1, "one").add(2, "two").add(3, "three");
  EXPECT_EQ(m.find(2), "two");
  // Rebinding key 2 creates a second map; m goes on answering "two".
  Ptmap<std::string> m2 = m.add(2, "deux");
  EXPECT_EQ(m2.find(2), "deux");
  EXPECT_EQ(m.find(2), "two");
  // A missing key makes find throw, while lookup reports it with a null pointer.
  EXPECT_THROW(m.find(4), NotFound);
  EXPECT_EQ(m.lookup(4), nullptr);
  EXPECT_FALSE(m.remove(1).mem(1));
  EXPECT_TRUE(m.remove(1).mem(3));

  std::vector<long> order;
  m.iter([&order](long k, const std::string&) { order.push_back(k); });
  EXPECT_EQ(order, (std::vector<long>{2, 1, 3}));
  std::string folded = m.fold(
      [](long, const std::string& v, std::string acc) { return acc + v + ";"; }, std::string());
  EXPECT_EQ(folded, "three;one;two;");

  order.clear();
  // mapi calls the function on the right side first, the reverse of iter, which matters for
  // functions with side effects like this one.
  Ptmap<size_t> lengths = m.mapi([&order](long k, const std::string& v) {
    order.push_back(k);
    return v.size();
  });
  EXPECT_EQ(order, (std::vector<long>{3, 1, 2}));
  EXPECT_EQ(lengths.find(3), 5u);
  EXPECT_EQ(m.map([](const std::string& v) { return v + "!"; }).find(1), "one!");
}

TEST(Ptmap, UnchangedIsTheSameRoot) {
  Ptmap<int> m = Ptmap<int>().add(5, 50).add(6, 60).add(9, 90);
  // Sharing depends on the value as well as the key: 60 is already bound to 6, so nothing changes,
  // while 61 needs a new path.
  EXPECT_TRUE(m.add(6, 60).same(m));
  EXPECT_FALSE(m.add(6, 61).same(m));
  EXPECT_TRUE(m.remove(7).same(m));
  EXPECT_TRUE(m.map([](int v) { return v; }).same(m));
  EXPECT_FALSE(m.map([](int v) { return v == 90 ? 91 : v; }).same(m));
}

TEST(Ptmap, AgreesWithStdMap) {
  std::mt19937_64 rng(7);
  Ptmap<long> m;
  std::map<long, long> ref;
  for (int step = 0; step < 5000; ++step) {
    long k = static_cast<long>(rng() % 300);
    if (rng() % 3) {
      // With only five possible values, adding a binding that is already present happens often.
      long v = static_cast<long>(rng() % 5);
      m = m.add(k, v), ref[k] = v;
    } else {
      m = m.remove(k), ref.erase(k);
    }
    const long* v = m.lookup(k);
    // The count comes before ref[k], because operator[] would insert a missing key into the
    // reference.
    ASSERT_EQ(v != nullptr, ref.count(k) == 1);
    if (v) {
      EXPECT_EQ(*v, ref[k]);
    }
  }
  std::map<long, long> seen;
  m.iter([&seen](long k, long v) { seen[k] = v; });
  EXPECT_EQ(seen, ref);
}

}  // namespace
}  // namespace kav
