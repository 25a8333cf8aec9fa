/*
 * Checks V and D as values that are updated by merges, with the justifications followed along the
 * way. Small cases fix the exact member order, justification or printed text after a few steps,
 * and two randomised tests compare long merge sequences with a plain model or a later value with
 * an earlier one. Several cases keep a copy from before an update and check that it is unaffected.
 * Justification mode, tracing and garbage collection are global switches that some cases set for
 * the steps that follow.
 */
#include "inference/v.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "fixture.h"
#include "inference/d.h"

namespace kav::testing {
namespace {

class VTest : public InferenceTest {};

std::vector<std::string> names(const std::vector<Term>& ts) {
  std::vector<std::string> out;
  for (const Term& t : ts) out.push_back(Term::to_string(t));
  return out;
}

TEST_F(VTest, MemberSetsKeepTheirShapeAndIdentity) {
  Term a = var("a"), b = var("b"), c = var("c"), d = var("d");
  // Elements are listed in the order in which they were added, here c, b, a. Removing the absent d
  // must hand back the same set, not just an equal one.
  V::Pre s = V::Pre::add(a, V::Pre::union_(V::Pre::add(b, V::Pre::singleton(c)), V::Pre()));
  EXPECT_EQ(names(s.elements()), (std::vector<std::string>{"c", "b", "a"}));
  EXPECT_TRUE(V::Pre::remove(d, s).same(s));
  V::Pre t = V::Pre::remove(b, s);
  EXPECT_EQ(names(t.elements()), (std::vector<std::string>{"c", "a"}));
  EXPECT_EQ(names(s.elements()), (std::vector<std::string>{"c", "b", "a"}));
  EXPECT_TRUE(V::Pre::remove(a, V::Pre::remove(c, t)).is_empty());
  // A long chain of members is visited and dropped without recursion.
  V::Pre big;
  for (int i = 0; i < 100000; ++i) big = V::Pre::add(a, big);
  long n = big.fold([](const Term&, long k) { return k + 1; }, 0L);
  EXPECT_EQ(n, 100000);
}

TEST_F(VTest, MergeFlattensTheClassInOneStep) {
  Term x = var("x"), y = var("y"), z1 = var("z1"), z2 = var("z2");
  V s;
  s.merge({z1, x, ax_eq(z1, x)});
  s.merge({z2, x, ax_eq(z2, x)});
  const V before = s;
  // z1 and z2 already belong to x when x joins y. Looking up z1 must then give y, justified by z1
  // = x together with x = y, and x loses its own member set, so pre(x) throws.
  s.merge({x, y, ax_eq(x, y)});
  auto [r, rho] = s.find(z1);
  EXPECT_TRUE(r.same(y));
  EXPECT_TRUE(Jst::equal(rho, Jst::dep2(ax_eq(z1, x), ax_eq(x, y))));
  EXPECT_THROW(s.pre(x), NotFound);
  EXPECT_EQ(names(s.inv(y).elements()), (std::vector<std::string>{"z1", "z2", "x"}));
  // The old value is untouched; a merge of one class with itself changes
  // nothing.
  EXPECT_TRUE(before.find(z1).first.same(x));
  V again = s;
  again.merge({y, y, Jst()});
  EXPECT_TRUE(V::eq(again, s));
  Term a = cnst("a");
  EXPECT_TRUE(s.find(a).first.same(a) && s.is_canonical(a));
  EXPECT_TRUE(s.find(y).second.is_empty());
}

TEST_F(VTest, ConstraintsMoveToTheSurvivingRepresentative) {
  Term i = int_var("i"), r = var("r", Var::Cnstrnt::mk_real(Dom::Real)), u = var("u"), w = var("w"),
       n = var("n", Var::Cnstrnt::mk_real(Dom::Nonint));
  {
    V s;  // only y constrained: nothing recorded
    s.merge({u, i, ax_eq(u, i)});
    EXPECT_TRUE(s.cnstrnts().empty());
    EXPECT_TRUE(s.cnstrnt(u).first == Var::Cnstrnt::mk_real(Dom::Int));
  }
  {
    V s;  // only x constrained: the constraint moves, with the equality
    s.merge({i, u, ax_eq(i, u)});
    auto [c, j] = s.cnstrnt(u);
    EXPECT_TRUE(c == Var::Cnstrnt::mk_real(Dom::Int));
    EXPECT_TRUE(Jst::equal(j, ax_eq(i, u)));
  }
  {
    V s;  // integers into reals: the intersection survives under y
    s.merge({i, r, ax_eq(i, r)});
    EXPECT_TRUE(s.cnstrnt(r).first == Var::Cnstrnt::mk_real(Dom::Int));
    s.merge({r, w, ax_eq(r, w)});
    EXPECT_TRUE(s.cnstrnt(i).first == Var::Cnstrnt::mk_real(Dom::Int));
    const V before = s;
    // Int was carried from i through r to w, and it has no value in common with Nonint. The
    // exception cites the three equalities on that path, and s must come out of the failed merge
    // equal to its copy and printing the same.
    try {
      s.merge({w, n, ax_eq(w, n)});
      FAIL();
    } catch (const Jst::Inconsistent& x) {
      EXPECT_TRUE(Jst::equal(x.jst(), Jst::dep3(ax_eq(i, r), ax_eq(r, w), ax_eq(w, n))));
    }
    EXPECT_TRUE(V::eq(s, before));
    EXPECT_EQ(print(V::pp, s), print(V::pp, before));
  }
}

TEST_F(VTest, GarbageCollection) {
  Term k1 =
      Term::Var::mk_rename(Name::of_string("v"), std::nullopt, Var::Cnstrnt::mk_unconstrained());
  Term k2 =
      Term::Var::mk_rename(Name::of_string("v"), std::nullopt, Var::Cnstrnt::mk_unconstrained());
  Term x = var("x");
  V s;
  // k1 is counted as soon as it joins x. When k2 later absorbs x, the count stays 1, because k2 is
  // still a representative; it becomes 2 once k2 joins y.
  s.merge({k1, x, ax_eq(k1, x)});
  s.merge({x, k2, ax_eq(x, k2)});
  EXPECT_EQ(s.removable().cardinal(), 1);  // k1; x is external
  s.merge({k2, var("y"), Jst()});
  EXPECT_EQ(s.removable().cardinal(), 2);
  V kept = s;
  // The filter accepts both candidates, so k1 and k2 drop out of the class of y and become their
  // own representatives again, while the copy taken before still counts 2.
  s.gc([](const Term&) { return true; });
  EXPECT_TRUE(s.is_canonical(k1) && s.is_canonical(k2));
  EXPECT_TRUE(s.removable().is_empty());
  EXPECT_EQ(names(s.inv(var("y")).elements()), (std::vector<std::string>{"x"}));
  EXPECT_EQ(kept.removable().cardinal(), 2);
  V::garbage_collection_enabled = false;
  V t;
  t.merge({k1, x, Jst()});
  EXPECT_TRUE(t.removable().is_empty());
}

TEST_F(VTest, PrintingAndDiff) {
  Term x = var("x"), y = var("y"), i = int_var("i");
  V s;
  EXPECT_EQ(print(V::pp, s), "");
  s.merge({i, x, ax_eq(i, x)});
  s.merge({y, x, ax_eq(y, x)});
  V t;
  t.merge({i, x, Jst()});
  EXPECT_EQ(print(V::pp, s), "[x |-> [i{int}; y]]\nwith:[x |-> int]");
  V d = V::diff(s, t);
  EXPECT_TRUE(d.is_equal(y, x));
  EXPECT_FALSE(d.is_equal(i, x));
  EXPECT_TRUE(V::diff(s, s).is_empty());
}

TEST_F(VTest, TraceLines) {
  Term x = var("x"), y = var("y");
  Trace::add("v");
  V s;
  std::string out = stderr_of([&] { s.merge({x, y, Jst()}); });
  EXPECT_EQ(out, "v: Union\tx = y\n");
}

// A flat model of the classes: every merge rewrites every member of the
// joining class, as the definition of find says.
struct FlatModel {
  std::map<long, std::pair<long, Atom::Set>> link;  // member -> (rep, atoms)
  std::map<long, std::vector<long>> members;        // rep -> visiting order
  long rep(long x) const { return link.count(x) ? link.at(x).first : x; }
  void merge(long x, long y, const Jst& rho) {
    // Without proof mode r is empty, and the loop below also clears the atoms that members of x
    // had collected; otherwise r is added to them. A member holding {z = x} gets {z = x, x = y}
    // when rho is x = y.
    const Atom::Set r = Jst::Mode::is_none() ? Atom::Set() : Jst::axioms_of(rho);
    std::vector<long> xs = members[x], ys = members[y];
    for (long z : xs)
      link[z] = {y, Jst::Mode::is_none() ? Atom::Set() : Atom::Set::union_(link[z].second, r)};
    link[x] = {y, Jst::axioms_of(rho)};
    // The visiting order puts x first, then the members of y, then those of x. With member c of y
    // and member z of x the new list is x, c, z, and V must list its elements in the reverse
    // order, z, c, x.
    std::vector<long> all{x};
    all.insert(all.end(), ys.begin(), ys.end());
    all.insert(all.end(), xs.begin(), xs.end());
    members.erase(x);
    members[y] = all;
  }
};

TEST_F(VTest, MergesInAnyOrderAgreeWithTheFlatModel) {
  // Chains merged from either end, and random merges, in both proof modes
  // and with proof mode switched half way: representatives, justifications,
  // member order and printed form agree with the flat model.
  constexpr long n = 40;
  std::vector<Term> xs;
  for (long i = 0; i < n; ++i) xs.push_back(var("v" + std::to_string(i)));
  for (int round = 0; round < 24; ++round) {
    std::mt19937 rng(round);
    const int shape = round % 3;  // upwards chain, downwards chain, random
    // Rounds 1, 5, 9 and so on start without proof mode and turn it on at step 20; rounds 2, 6, 10
    // and so on do the reverse; the rest keep it on throughout.
    const bool none_first = round % 4 == 1, none_later = round % 4 == 2;
    Jst::Mode::set(none_first ? Jst::Mode::No : Jst::Mode::Dep);
    V s;
    FlatModel m;
    for (long step = 0; step < n - 1; ++step) {
      if (step == n / 2) Jst::Mode::set(none_later ? Jst::Mode::No : Jst::Mode::Dep);
      long a, b;
      if (shape == 0) {
        a = step, b = step + 1;
      } else if (shape == 1) {
        a = n - 2 - step, b = n - 1 - step;
      } else {
        a = static_cast<long>(rng() % n), b = static_cast<long>(rng() % n);
      }
      // Merging needs representatives, so a and b are first mapped through the model; the random
      // swap then decides which side survives.
      long x = m.rep(a), y = m.rep(b);
      // Random picks may already share a class, whereas in the chain shapes one of the two is new
      // at that step. The skip comes after the mode switch, so the switch at step 20 takes effect
      // even when that pair is skipped.
      if (x == y) continue;
      if (rng() % 2) std::swap(x, y);
      const Jst rho = step % 5 == 0 ? Jst() : ax_eq(xs[a], xs[b]);
      s.merge({xs[x], xs[y], rho});
      m.merge(x, y, rho);
      for (long z = 0; z < n; ++z) {
        auto [r, j] = s.find(xs[z]);
        ASSERT_TRUE(r.same(xs[m.rep(z)])) << "round " << round << " step " << step << " v" << z;
        const Atom::Set want = m.link.count(z) ? m.link[z].second : Atom::Set();
        ASSERT_TRUE(Atom::Set::equal(Jst::axioms_of(j), want)) << "round " << round << " v" << z;
        ASSERT_EQ(s.is_canonical(xs[z]), !m.link.count(z));
      }
      std::vector<Term> got = s.inv(xs[y]).elements(), want;
      const std::vector<long>& order = m.members[y];
      for (auto it = order.rbegin(); it != order.rend(); ++it) want.push_back(xs[*it]);
      ASSERT_EQ(names(got), names(want));
    }
    Jst::Mode::set(Jst::Mode::Dep);
    // Every class with members, once, in decreasing order of the
    // representative; diff against the empty value has the same classes.
    auto classes = s.to_list();
    ASSERT_EQ(classes.size(), m.members.size());
    for (size_t k = 0; k + 1 < classes.size(); ++k)
      EXPECT_GT(Term::Var::compare(classes[k].first, classes[k + 1].first), 0);
    const V d = V::diff(s, V());
    for (long z = 0; z < n; ++z) EXPECT_TRUE(d.find(xs[z]).first.same(s.find(xs[z]).first));
    EXPECT_TRUE(V::diff(s, s).is_empty());
  }
}

// What differs between a value and a later one, as the memory of array
// walks reads it: every variable whose representative, justification or
// class members differ is reported itself, or was in the class (before)
// that a reported variable belongs to (after), or in a reported variable's
// class before.
TEST_F(VTest, ChangedMembersCoverEveryChangedClass) {
  constexpr long n = 30;
  std::vector<Term> xs;
  for (long i = 0; i < n; ++i) xs.push_back(var("w" + std::to_string(i)));
  for (unsigned seed = 0; seed < 20; ++seed) {
    std::mt19937 rng(seed);
    V before;
    for (int k = 0; k < 15; ++k) {
      auto [x, r1] = before.find(xs[rng() % n]);
      auto [y, r2] = before.find(xs[rng() % n]);
      if (!x.same(y)) before.merge({x, y, ax_eq(x, y)});
    }
    V after = before;
    const int merges = static_cast<int>(1 + rng() % 3);
    for (int k = 0; k < merges; ++k) {
      auto [x, r1] = after.find(xs[rng() % n]);
      auto [y, r2] = after.find(xs[rng() % n]);
      if (!x.same(y)) after.merge({x, y, ax_eq(x, y)});
    }
    std::vector<Term> reported, old_reps;
    // For a reported z the representative from before is kept, plus the one rep_in returns when it
    // finds one; a changed variable that is not reported itself must have had one of these as its
    // representative.
    ASSERT_TRUE(V::diff_members(before, after, 1L << 20, [&](const Term& z) {
      reported.push_back(z);
      old_reps.push_back(before.find(z).first);
      if (auto r = V::rep_in(before, after, z)) old_reps.push_back(*r);
    }));
    auto members = [](const V& v, const Term& x) {
      std::vector<std::string> out;
      v.iter([&](const Term& z) { out.push_back(Term::to_string(z)); }, x);
      std::sort(out.begin(), out.end());
      return out;
    };
    for (const Term& x : xs) {
      auto [r1, j1] = before.find(x);
      auto [r2, j2] = after.find(x);
      const bool changed =
          !r1.same(r2) || !Jst::equal(j1, j2) || members(before, x) != members(after, x);
      if (!changed) continue;
      // If a belonged to x before and x then joined y, a has a new representative. A report of x
      // alone covers a, because the old representative of x is x, which was also that of a.
      const bool covered =
          std::any_of(reported.begin(), reported.end(), [&](const Term& z) { return z.same(x); }) ||
          std::any_of(old_reps.begin(), old_reps.end(), [&](const Term& r) { return r.same(r1); });
      EXPECT_TRUE(covered) << "seed " << seed << " " << Term::to_string(x);
    }
    if (V::eq(before, after)) {
      EXPECT_TRUE(reported.empty());
    }
  }
}

class DTest : public InferenceTest {};

TEST_F(DTest, AddIsIdempotentAndMergeMovesBothDirections) {
  Term x = var("x"), y = var("y"), z = var("z");
  auto [d1, f1] = D().add({x, z, ax_diseq(x, z)});
  EXPECT_EQ(f1.cardinal(), 1);
  auto [d2, f2] = d1.add({z, x, ax_diseq(z, x)});
  EXPECT_TRUE(D::eq(d1, d2));
  EXPECT_TRUE(f2.is_empty());
  // y takes over the disequality with z, readable from both sides, and x leaves the map. The one
  // new fact combines x <> z with x = y.
  auto [d3, f3] = d1.merge({x, y, ax_eq(x, y)});
  EXPECT_FALSE(d3.map().mem(x));
  EXPECT_TRUE(d3.is_diseq(y, z) && d3.is_diseq(z, y));
  EXPECT_FALSE(d3.is_diseq(z, x));
  ASSERT_EQ(f3.cardinal(), 1);
  EXPECT_TRUE(Jst::equal(f3.min_elt().rho, Jst::dep2(ax_diseq(x, z), ax_eq(x, y))));
  EXPECT_TRUE(d1.is_diseq(x, z));  // the old value is unchanged
  auto [d4, f4] = d1.merge({y, var("w"), Jst()});
  EXPECT_TRUE(D::eq(d4, d1));
  EXPECT_TRUE(f4.is_empty());
  try {
    d1.merge({z, x, ax_eq(z, x)});
    FAIL();
  } catch (const Jst::Inconsistent& e) {
    EXPECT_TRUE(Jst::equal(e.jst(), Jst::dep2(ax_eq(z, x), ax_diseq(x, z))));
  }
  EXPECT_TRUE(D::diff(d3, d3).is_empty());
  EXPECT_TRUE(D::diff(d3, d1).is_diseq(y, z));
}

TEST_F(DTest, TraceLines) {
  Term x = var("x"), y = var("y");
  Trace::add("d");
  // The repeated addition prints no line, whereas the merge of x with itself does, so three calls
  // give two lines.
  std::string out = stderr_of([&] {
    D d = D().add({x, y, Jst()}).first;
    d.add({x, y, Jst()});
    d.merge({x, x, Jst()});
  });
  EXPECT_EQ(out, "d: Add(d)\tx <> y\nd: Merge(d)\tx = x\n");
}

}  // namespace
}  // namespace kav::testing
