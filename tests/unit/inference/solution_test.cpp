/*
 * Exercises solution sets, which hold equations from a left variable to a right-hand side together
 * with an index from variables to the equations that use them. The tests pass a Partition to
 * update, because an equation between variables, or a right side that is already solved, can end
 * as a merge there instead of a stored equation. Hand-written cases pin single rules. Random runs
 * then compare the set with slow models: an index recomputed from the equations, a linear scan for
 * look-ups, and a second set updated another way. Copies taken along the way are checked again
 * later, so a change to one version must not show in another.
 */
#include "inference/solution.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "fixture.h"

namespace kav::testing {
namespace {

// An extension that counts the equations: it sees every update and restrict.
struct CountExt {
  using T = long;
  static void pp(Formatter& fmt, const T& n) { fmt.print_int(n); }
  static T empty() { return 0; }
  // The count matches the number of equations only if replacing one reports both events: x = f(z)
  // turned into x = g(z) has to add 1 and take 1 away.
  static T update(const T& n, const Fact::Equal&) { return n + 1; }
  static T restrict(const T& n, const Fact::Equal&) { return n - 1; }
};
using Counted = Solution::Make<CountExt>;

class SolutionTest : public InferenceTest {
 protected:
  // The printing flag is global and one test turns it on. Resetting it here, not at the end of
  // that test, also covers a test that stops early at a failed assertion.
  void TearDown() override {
    Solution::pp_index = false;
    InferenceTest::TearDown();
  }
  // Makes a variable that update treats unlike those from var(): as a right side it is stored
  // instead of being merged away.
  Term fresh() {
    return Term::Var::mk_fresh(Th::u, std::nullopt, Var::Cnstrnt::mk_unconstrained());
  }
};

std::string show(const Solution::Set& s) { return print(Solution::Set::pp, s); }

// The index recomputed from the equations alone.
template <class S>
std::map<long, std::set<long>> index_of(const S& s) {
  std::map<long, std::set<long>> idx;
  s.iter([&](const Fact::Equal& e) {
    // Inserting into a set absorbs repeated visits, so g(z, z) on the right of y gives the single
    // entry z -> {y}.
    Term::iter([&](const Term& y) { idx[y.index()].insert(e.lhs.index()); }, e.rhs);
  });
  return idx;
}

template <class S>
std::map<long, std::set<long>> stored_index(const S& s) {
  std::map<long, std::set<long>> idx;
  // A key is made only when there is a left side to insert, as in index_of, so the two maps can be
  // compared directly.
  for (const auto& [y, xs] : s.use().to_list())
    for (const Term& x : xs) idx[y.index()].insert(x.index());
  return idx;
}

TEST_F(SolutionTest, UpdateCases) {
  Term x = var("x"), y = var("y"), z = var("z"), w = var("w");
  Term b = app("f", {z});
  {
    // x = y with y an ordinary variable: nothing stored, the partition
    // merges, x's old equation goes.
    Partition p;
    Solution::Set s;
    // This equation comes first so that the next update finds something to remove for x.
    s.update(p, {x, b, Jst()});
    s.update(p, {x, y, ax_eq(x, y)});
    EXPECT_TRUE(s.is_empty());
    EXPECT_TRUE(p.is_equal(x, y));
  }
  {
    // x = v with v fresh is stored like an application.
    Partition p;
    Solution::Set s;
    Term v = fresh();
    s.update(p, {x, v, Jst()});
    EXPECT_TRUE(s.apply(x).first.same(v));
    // The equality lives in the set alone; the partition must still equal an empty one.
    EXPECT_TRUE(Partition::eq(p, Partition()));
  }
  for (bool older_first : {true, false}) {
    // a = b when x' = b is there: the smaller variable keeps b, the greater
    // is merged into it.
    Partition p;
    Solution::Set s;
    // Both orders must end alike. With x first, w = f(z) finds x in place and is not kept; with w
    // first, x takes f(z) over and the equation of w goes.
    Term a1 = older_first ? x : w, a2 = older_first ? w : x;  // x < w
    s.update(p, {a1, b, ax_eq(a1, b)});
    s.update(p, {a2, b, ax_eq(a2, b)});
    EXPECT_EQ(show(s), "{x = f(z)}");
    EXPECT_TRUE(p.find(w).first.same(x));
    auto j = p.is_equal(x, w);
    ASSERT_TRUE(j);
    // x = w follows from two equations with one right side, so its justification has to combine
    // both of theirs.
    EXPECT_TRUE(Jst::equal(*j, Jst::dep2(ax_eq(a1, b), ax_eq(a2, b))));
    // The same equation again changes nothing.
    Solution::Set before = s;
    // f(z) is built anew here, so the match must be on the term and not on the object made at the
    // top.
    s.update(p, {x, app("f", {z}), Jst()});
    EXPECT_TRUE(Solution::Set::eq(s, before));
  }
  {
    // Two fresh variables with one right side: no partition merge.
    Partition p;
    Solution::Set s;
    Term v1 = fresh(), v2 = fresh();
    s.update(p, {v2, b, Jst()});
    s.update(p, {v1, b, Jst()});
    EXPECT_EQ(s.to_list().size(), 1u);
    // The inequality of the two flags says that exactly one of the fresh variables keeps the
    // equation, without fixing which.
    EXPECT_TRUE(s.is_dependent(v1) != s.is_dependent(v2));
    EXPECT_TRUE(p.is_empty());
  }
}

TEST_F(SolutionTest, IndexFollowsReplacedEquations) {
  Term x = var("x"), y = var("y"), z = var("z"), w = var("w");
  Partition p;
  Solution::Set s;
  s.update(p, {x, app("f", {y, z}), Jst()});
  // Replacing f(y, z) by f(y, w) has to drop z from the index, add w, and leave y as it was.
  s.update(p, {x, app("f", {y, w}), Jst()});
  EXPECT_TRUE(s.dep(z).is_empty());
  EXPECT_TRUE(s.dep(y).mem(x) && s.dep(w).mem(x));
  // Here is_independent means that the variable occurs in some right-hand side, not merely that it
  // has no equation: z has neither now, and the answer is false.
  EXPECT_FALSE(s.is_independent(z));
  EXPECT_TRUE(s.is_independent(w));
  Solution::Set r = s;
  // y occurs only on the right, so there is no equation of y to remove and the set must not
  // change.
  r.restrict(y);
  EXPECT_TRUE(Solution::Set::eq(r, s));
  r.restrict(x);
  EXPECT_TRUE(r.is_empty() && r.use().is_empty());
  // r was copied from s, and emptying r must leave the equation of x in s.
  EXPECT_TRUE(s.is_dependent(x));
}

TEST_F(SolutionTest, InverseLookUp) {
  Term x = var("x"), y = var("y"), z = var("z");
  Term a = cnst("a"), gz = app("g", {z}), ga = app("g", {a});
  Partition p;
  Solution::Set s;
  s.update(p, {y, cnst("a"), ax_eq(y, a)});
  s.update(p, {x, gz, Jst()});
  // inv goes from a right-hand side back to the variable that holds it, and hands over the
  // justification of that equation.
  EXPECT_TRUE(s.inv(a).first.same(y));
  EXPECT_TRUE(Jst::equal(s.inv(a).second, ax_eq(y, a)));
  EXPECT_TRUE(s.inv(app("g", {z})).first.same(x));
  EXPECT_THROW(s.inv(ga), NotFound);
  EXPECT_THROW(s.inv(cnst("b")), NotFound);
  // equality expects a left variable. g(z) is stored, but as a right side, so it is not found.
  EXPECT_THROW(s.equality(app("g", {z})), NotFound);
  // For a variable without an equation, find answers the variable itself while apply throws.
  EXPECT_TRUE(s.find(z).first.same(z));
  EXPECT_THROW(s.apply(z), NotFound);
}

TEST_F(SolutionTest, DependentEquations) {
  Term x = var("x"), y = var("y"), z = var("z");
  Partition p;
  Solution::Set s;
  s.update(p, {x, app("f", {z}), Jst()});
  s.update(p, {y, app("g", {z, z}), Jst()});
  std::vector<std::string> seen;
  // A NotFound thrown by the callback for x must not escape from iter nor keep y from being seen.
  Solution::Set::Dep::iter(
      s,
      [&](const Fact::Equal& e) {
        if (e.lhs.same(x)) throw NotFound();
        seen.push_back(Fact::Equal::to_string(e));
      },
      z);
  EXPECT_EQ(seen, (std::vector<std::string>{"y = g(z, z)"}));
  // The result is 2, one for x and one for y: the two occurrences of z in g(z, z) count as one
  // equation.
  long n = Solution::Set::Dep::fold(
      s, [](const Fact::Equal&, long k) { return k + 1; }, z, 0L);
  EXPECT_EQ(n, 2);
  EXPECT_TRUE(Solution::Set::Dep::exists(
      s, [&](const Fact::Equal& e) { return e.lhs.same(y); }, z));
  EXPECT_FALSE(Solution::Set::Dep::for_all(
      s, [&](const Fact::Equal& e) { return e.lhs.same(y); }, z));
  Fact::Equal c = Solution::Set::Dep::choose(
      s, [&](const Fact::Equal& e) { return e.lhs.same(y); }, z);
  EXPECT_TRUE(c.lhs.same(y));
  // When the predicate throws NotFound for the candidates, the search ends in NotFound, as with no
  // match.
  EXPECT_THROW(Solution::Set::Dep::choose(
                   s, [](const Fact::Equal&) -> bool { throw NotFound(); }, z),
               NotFound);
}

TEST_F(SolutionTest, DiffAndPrinting) {
  Term x = var("x"), y = var("y"), z = var("z");
  Partition p;
  Solution::Set s1, s2;
  EXPECT_EQ(show(s1), "");
  s1.update(p, {x, app("f", {z}), Jst()});
  s1.update(p, {y, app("g", {z}), Jst()});
  s2.update(p, {x, app("f", {z}), Jst()});
  s2.update(p, {y, app("h", {z}), Jst()});
  // diff keeps the equations of the first set that the second does not hold: x = f(z) is in both
  // and drops out, while y has g(z) against h(z).
  EXPECT_EQ(show(Solution::Set::diff(s1, s2)), "{y = g(z)}");
  EXPECT_TRUE(Solution::Set::diff(s1, s1).is_empty());
  EXPECT_EQ(show(s1), "{y = g(z), x = f(z)}");
  Solution::pp_index = true;
  EXPECT_EQ(show(s1), "{y = g(z), x = f(z)}\ndep: [z |-> {x, y}]");
  Solution::Proj<Solution::Set> proj(s1);
  EXPECT_TRUE(proj.is_dependent(x));
}

// The changes between a set and a later version: every left variable whose
// equation was added, removed or replaced is reported once, ascending, with
// the equations each version holds; one left alone is not.
TEST_F(SolutionTest, ChangesReportEveryReplacedEquation) {
  std::vector<Term> xs, zs;
  for (int i = 0; i < 40; ++i) xs.push_back(var("x" + std::to_string(i)));
  for (int i = 0; i < 3; ++i) zs.push_back(var("z" + std::to_string(i)));
  std::mt19937 rng(5);
  // Only six right sides exist for forty variables, so updates often meet one already solved. If
  // x3 is smaller than x7 and takes over f(z0), one update changes two variables, and both must be
  // reported.
  auto rhs = [&] { return app(rng() % 2 ? "f" : "g", {zs[rng() % 3]}); };
  for (int round = 0; round < 30; ++round) {
    Partition p;
    Solution::Set before;
    for (int k = 0; k < 30; ++k) before.update(p, {xs[rng() % 40], rhs(), Jst()});
    Solution::Set after = before.copy();
    // Between zero and four changes are made; with zero, nothing may be reported.
    for (int k = static_cast<int>(rng() % 5); k > 0; --k) {
      if (rng() % 3) {
        after.update(p, {xs[rng() % 40], rhs(), Jst()});
      } else {
        after.restrict(xs[rng() % 40]);
      }
    }
    std::vector<Term> seen;
    ASSERT_TRUE(Solution::Set::changes(
        before, after, 1L << 20, [&](const Term& x, const Fact::Equal* e, const Fact::Equal* g) {
          seen.push_back(x);
          // These compare pointers: the callback must receive the very equations that the two
          // versions hold, or null where a version has none.
          EXPECT_EQ(e, before.lookup(x));
          EXPECT_EQ(g, after.lookup(x));
        }));
    // Strict order also rules out a variable reported twice.
    for (size_t k = 1; k < seen.size(); ++k) EXPECT_LT(Term::Var::compare(seen[k - 1], seen[k]), 0);
    for (const Term& x : xs) {
      const Fact::Equal* e = before.lookup(x);
      const Fact::Equal* g = after.lookup(x);
      // Equal pointers include both being null. If just one is null, the equation was added or
      // removed and counts as changed.
      const bool same = e == g || (e && g && e->same(*g));
      const bool reported =
          std::any_of(seen.begin(), seen.end(), [&](const Term& y) { return y.same(x); });
      EXPECT_EQ(reported, !same) << Term::to_string(x);
    }
  }
}

// The fresh variables of pairs stay out of the stored index; the look-ups
// by a variable must still answer exactly the left sides whose right side
// holds it, and the printed index must be the whole one.
TEST_F(SolutionTest, FreshPairVariablesAreFoundWithoutAnIndexEntry) {
  std::vector<Term> xs, ks;
  for (int i = 0; i < 5; ++i) xs.push_back(var("x" + std::to_string(i)));
  for (int i = 0; i < 5; ++i)
    ks.push_back(Term::Var::mk_fresh(Th::p, std::nullopt, Var::Cnstrnt::mk_unconstrained()));
  std::vector<Term> ys = xs;
  ys.insert(ys.end(), ks.begin(), ks.end());
  auto cons = [](const Term& a, const Term& b) {
    return Term::App::mk_app(Sym::Product::mk_cons(), {a, b});
  };
  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::mt19937 rng(seed);
    auto pick = [&](const std::vector<Term>& from) { return from[rng() % from.size()]; };
    Partition p;
    Solution::Set s;
    std::vector<Solution::Set> kept;
    for (int step = 0; step < 40; ++step) {
      // Snapshots are taken before steps 0, 7, 14 and so on, and are checked again after each
      // later update to show that versions do not disturb one another.
      if (step % 7 == 0) kept.push_back(s);
      Term x = pick(rng() % 3 == 0 ? ks : xs);
      if (rng() % 6 == 0) {
        s.restrict(x);
      } else {
        Term b = cons(pick(ys), pick(ys));
        if (rng() % 2) b = cons(b, pick(ys));
        // An equation whose right side contains its own left variable is not in solved form, so
        // such picks are skipped.
        if (Term::subterm(x, b)) continue;
        s.update(p, {x, b, ax_eq(x, b)});
      }
      // index_of lists the fresh variables too, so use() has to supply the entries that are left
      // out of the stored index.
      ASSERT_EQ(index_of(s), stored_index(s)) << "seed " << seed << " step " << step;
      std::vector<Solution::Set> all = kept;
      all.push_back(s);
      for (const Solution::Set& t : all)
        for (const Term& y : ys) {
          std::set<long> want;
          t.iter([&](const Fact::Equal& e) {
            if (Term::subterm(y, e.rhs)) want.insert(e.lhs.index());
          });
          std::set<long> got;
          for (const Term& z : t.dep(y)) got.insert(z.index());
          ASSERT_EQ(got, want) << "seed " << seed << " step " << step;
          ASSERT_EQ(t.is_independent(y), !want.empty());
          // dep gives the full answer for such a variable, while indexed_dep shows only what is
          // stored, which must be nothing.
          if (Term::Var::is_fresh(Th::p, y)) {
            EXPECT_TRUE(t.indexed_dep(y).is_empty());
          }
        }
    }
  }
}

// An update told what came and went leaves the set as one that walks both
// right-hand sides: the same equations, index (implicit pairs of fresh
// variables of pairs included) and dependents of every variable, in every
// version kept.
TEST_F(SolutionTest, UpdatesByDeltaAgreeWithTheWalk) {
  std::vector<Term> xs, ks;
  for (int i = 0; i < 5; ++i) xs.push_back(var("x" + std::to_string(i)));
  for (int i = 0; i < 4; ++i)
    ks.push_back(Term::Var::mk_fresh(Th::p, std::nullopt, Var::Cnstrnt::mk_unconstrained()));
  std::vector<Term> ys = xs;
  ys.insert(ys.end(), ks.begin(), ks.end());
  auto cons = [](const Term& a, const Term& b) {
    return Term::App::mk_app(Sym::Product::mk_cons(), {a, b});
  };
  auto vars = [](const Term& t) {
    std::vector<Term> out;
    Term::iter_once([&out](const Term& y) { out.push_back(y); }, t);
    return out;
  };
  auto has = [](const std::vector<Term>& l, const Term& y) {
    return std::any_of(l.begin(), l.end(), [&y](const Term& v) { return Term::eq(v, y); });
  };
  int moved = 0;
  for (unsigned seed = 1; seed <= 12; ++seed) {
    std::mt19937 rng(seed);
    auto pick = [&](const std::vector<Term>& from) { return from[rng() % from.size()]; };
    // Each set gets its own partition, so that merges made for one cannot influence the other.
    Partition p1, p2;
    Solution::Set walked, told;
    std::vector<std::pair<Solution::Set, Solution::Set>> kept;
    for (int step = 0; step < 50; ++step) {
      if (step % 6 == 0) kept.emplace_back(walked, told);
      Term x = pick(rng() % 3 == 0 ? ks : xs);
      if (rng() % 8 == 0) {
        walked.restrict(x);
        told.restrict(x);
        continue;
      }
      // A right side may stay a bare fresh variable here, which is stored like a pair, or become a
      // component of one below.
      Term b = rng() % 5 == 0 ? pick(ks) : cons(pick(ys), pick(ys));
      if (rng() % 2) b = cons(b, rng() % 4 == 0 ? cnst("a") : pick(ys));
      if (Term::subterm(x, b)) continue;
      const Fact::Equal e{x, b, ax_eq(x, b)};
      walked.update(p1, e);
      // The old right side is read before the update, which may replace the equation this pointer
      // refers to. Going from cons(y, z) to cons(y, w) gives came = {w} and went = {z}; y is in
      // neither list.
      if (const Fact::Equal* old = told.lookup(x)) {
        const std::vector<Term> v0 = vars(old->rhs), v1 = vars(b);
        Solution::Set::Delta d;
        for (const Term& y : v1)
          if (!has(v0, y)) d.came.push_back(y);
        for (const Term& y : v0)
          if (!has(v1, y)) d.went.push_back(y);
        told.update(p2, e, &d);
        ++moved;
      } else {
        // Without an earlier equation for x there is no old side to compare with, so no delta is
        // passed.
        told.update(p2, e, nullptr);
      }
      ASSERT_EQ(show(told), show(walked)) << "seed " << seed << " step " << step;
      ASSERT_EQ(stored_index(told), index_of(told)) << "seed " << seed << " step " << step;
      std::vector<std::pair<Solution::Set, Solution::Set>> all = kept;
      all.emplace_back(walked, told);
      for (const auto& [w, t] : all)
        for (const Term& y : ys) {
          ASSERT_TRUE(Term::Var::Set::equal(t.dep(y), w.dep(y)))
              << "seed " << seed << " step " << step;
          ASSERT_EQ(t.is_independent(y), w.is_independent(y));
        }
    }
  }
  // Guards against an empty test: out of 600 steps, more than 60 must have gone through the delta.
  EXPECT_GT(moved, 60);
}

TEST_F(SolutionTest, RandomUpdatesKeepAnExactIndex) {
  std::vector<Term> xs;
  for (int i = 0; i < 6; ++i) xs.push_back(var("x" + std::to_string(i)));
  std::vector<Term> vs = {fresh(), fresh()};
  // Every right side the updates can make.
  std::vector<Term> probes = {cnst("a"), cnst("b"), app("g", {cnst("a")})};
  for (const Term& v : vs) probes.push_back(v);
  for (const Term& x : xs) {
    probes.push_back(x);
    probes.push_back(app("g", {x}));
    for (const Term& y : xs) probes.push_back(app("f", {x, y}));
    for (const Term& v : vs) probes.push_back(app("f", {x, v}));
  }
  int shared_rhs = 0;  // updates that met a right side already solved
  for (unsigned seed = 1; seed <= 30; ++seed) {
    std::mt19937 rng(seed);
    auto pick = [&](const std::vector<Term>& from) { return from[rng() % from.size()]; };
    Partition p;
    Counted s;
    std::vector<std::pair<Counted, std::string>> history;
    for (int step = 0; step < 60; ++step) {
      // The text is kept beside the copy, so a later change to shared structure would show when
      // the copy is printed again at the end.
      if (step % 9 == 0) history.emplace_back(s, print(Counted::pp, s));
      int op = static_cast<int>(rng() % 8);
      Term x = rng() % 4 == 0 ? pick(vs) : pick(xs);
      if (op == 0) {
        s.restrict(x);
      } else {
        Term b;
        switch (op) {
          case 1:
            b = pick(xs);
            break;
          case 2:
            b = pick(vs);
            break;
          case 3:
            b = cnst(rng() % 2 ? "a" : "b");
            break;
          case 4:
            b = app("g", {pick(xs)});
            break;
          default:
            b = app("f", {pick(xs), rng() % 2 ? pick(vs) : pick(xs)});
        }
        if (Term::eq(x, b)) continue;
        const Counted before = s;
        const Partition p0 = p;
        // Looked up before the update, since the update may move b to another variable.
        auto known = s.inv_opt(b);
        s.update(p, {x, b, ax_eq(x, b)});
        // A fresh variable on the right is stored, so only ordinary variables count as the merging
        // case.
        bool var_rhs = b.is_var() && !Var::is_some_fresh(b.var());
        if (var_rhs) {
          EXPECT_TRUE(p.is_equal(x, b));
          EXPECT_FALSE(s.is_dependent(x));
        } else if (known && Term::eq(known->first, x)) {
          EXPECT_TRUE(Counted::eq(s, before));
          EXPECT_TRUE(Partition::eq(p, p0));
        } else {
          // b is solved by exactly one variable, the smaller of x and x'.
          auto now = s.inv_opt(b);
          ASSERT_TRUE(now);
          // If w already holds f(x, y) and the smaller x is given it, x is expected to hold it
          // afterwards; if x held it first, it stays with x.
          Term want = known && Term::cmp(known->first, x) < 0 ? known->first : x;
          if (known) ++shared_rhs;
          EXPECT_TRUE(now->first.same(want));
          // Two fresh variables sharing a right side are not merged, but one fresh and one
          // ordinary variable are.
          bool both_fresh =
              known && Var::is_some_fresh(x.var()) && Var::is_some_fresh(known->first.var());
          if (known && !both_fresh) {
            EXPECT_TRUE(p.is_equal(x, known->first));
          }
        }
      }
      ASSERT_EQ(index_of(s), stored_index(s)) << "seed " << seed << " step " << step;
      // The inverse look-up answers what a scan in increasing order of the
      // left variables meets first, and nothing for an application over
      // no variable (checked every third step, to keep the test short).
      for (const Term& probe : step % 3 == 0 ? probes : std::vector<Term>{}) {
        std::optional<Term> scan;
        s.iter([&](const Fact::Equal& e) {
          if (!scan && Term::eq(e.rhs, probe)) scan = e.lhs;
        });
        if (probe.is_app() && !probe.is_const() && !Term::has_var(probe)) scan.reset();
        auto found = s.inv_opt(probe);
        ASSERT_EQ(found.has_value(), scan.has_value()) << Term::to_string(probe);
        if (scan) {
          ASSERT_TRUE(found->first.same(*scan)) << Term::to_string(probe);
          ASSERT_TRUE(Jst::equal(found->second, s.equality(*scan).rho));
        }
      }
      // Checks the extension's running count against the real number of equations, which also
      // covers equations dropped when a right side changes hands.
      ASSERT_EQ(s.ext(), static_cast<long>(s.to_list().size()));
      // No two equations share a right-hand side.
      std::vector<Fact::Equal> l = s.to_list();
      // This uniqueness is what lets the inverse look-up have a single answer.
      for (size_t i = 0; i < l.size(); ++i)
        for (size_t j = i + 1; j < l.size(); ++j) ASSERT_FALSE(Term::eq(l[i].rhs, l[j].rhs));
    }
    for (const auto& [old, printed] : history) ASSERT_EQ(print(Counted::pp, old), printed);
  }
  // Makes sure that the case of an already solved right side was reached at all.
  EXPECT_GT(shared_rhs, 0);
}

}  // namespace
}  // namespace kav::testing
