/*
 * Checks congruence reasoning over applications of f and g, from the naming of a single term up to
 * random runs judged by z3. Some tests call the static operations of U directly and then look at
 * the shared state behind them, while others pass state values through D, whose calls give either
 * a new state in ok or a justification in inconsistent. Since those states are values, a test can
 * keep an earlier one and compare it with its successor.
 */
#include "inference/u.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/unit/inference/infsys_support.h"

namespace kav::infsys_test {
namespace {

using D = Driver<U>;

class UTest : public InfsysTest {
 protected:
  // The base fixture is set up first, then U is started with an empty store; the tests that expect
  // an exact entry count, such as 1 after naming f(x) twice, need that start.
  void SetUp() override {
    InfsysTest::SetUp();
    U::initialize(U::S());
  }
  Sym f = fsym("f"), g = fsym("g");
  Term a = var("a"), b = var("b"), c = var("c"), x = var("x"), y = var("y");
  D::State empty{U::S(), Partition()};
};

TEST_F(UTest, NamingVariablesAndRepeatedApplications) {
  Infsys::p.merge(Fact::Equal::make(a, b, Jst::axiom(Atom::mk_equal(a, b))));
  auto [v, rho] = U::name(a);
  EXPECT_TRUE(v.same(a));
  EXPECT_TRUE(rho.is_empty());

  auto [n1, r1] = U::name(app(f, {x}));
  auto [n2, r2] = U::name(app(f, {x}));
  EXPECT_TRUE(n1.same(n2));
  EXPECT_EQ(U::s.to_list().size(), 1u);
  EXPECT_TRUE(U::is_canonical(U::s, Infsys::p));
}

TEST_F(UTest, NestedApplicationsAreNamedInnermostFirst) {
  Term fa = app(f, {a});
  // The term g(f(a), f(a)) holds three applications but gives two entries, as both arguments share
  // one name. That name is made first, hence its smaller index.
  auto [outer, rho] = U::name(app(g, {fa, fa}));
  ASSERT_EQ(U::s.to_list().size(), 2u);
  auto inner = U::s.inv(fa);
  EXPECT_LT(inner.first.index(), outer.index());
  EXPECT_EQ(show(U::s.equality(outer).rhs),
            "g(" + show(inner.first) + ", " + show(inner.first) + ")");
  EXPECT_TRUE(U::is_flat(U::s.equality(outer).rhs));
}

TEST_F(UTest, MergingArgumentsMergesTheApplications) {
  auto st = D::assert_equal(empty, x, app(f, {a}));
  st = D::assert_equal(*st.ok, y, app(f, {b}));
  ASSERT_TRUE(st.ok);
  EXPECT_FALSE(st.ok->p.is_equal(x, y));
  auto st2 = D::assert_equal(*st.ok, a, b);
  ASSERT_TRUE(st2.ok);
  auto j = st2.ok->p.is_equal(x, y);
  ASSERT_TRUE(j);
  // The justification holds the three equalities.
  EXPECT_EQ(Jst::axioms_of(*j).cardinal(), 3);
  // The earlier state is unchanged.
  EXPECT_FALSE(st.ok->p.is_equal(x, y));
}

TEST_F(UTest, CongruenceClashIsInconsistent) {
  auto st = D::assert_diseq(empty, app(f, {x}), app(f, {y}));
  ASSERT_TRUE(st.ok);
  auto st2 = D::assert_equal(*st.ok, x, y);
  ASSERT_TRUE(st2.inconsistent);
  EXPECT_EQ(Jst::axioms_of(*st2.inconsistent).cardinal(), 2);
}

TEST_F(UTest, MergedNamesAreFusedInCanonicalForm) {
  // f(a) = d fuses the name of f(a) into g's argument; d is no longer
  // canonical (d = c came first), so the argument must become c, or g(c)
  // would not be recognised as x.
  Term d = var("d");
  auto st = D::assert_equal(empty, d, c);
  st = D::assert_equal(*st.ok, x, app(g, {app(f, {a})}));
  st = D::assert_equal(*st.ok, app(f, {a}), d);
  ASSERT_TRUE(st.ok);
  EXPECT_TRUE(U::is_canonical(st.ok->e, st.ok->p));
  // f(a) = d and d = c turn x = g(f(a)) into x = g(c), so denying g(c) = x must fail.
  EXPECT_TRUE(D::assert_diseq(*st.ok, app(g, {c}), x).inconsistent);
}

TEST_F(UTest, QuietOperations) {
  // An empty store ignores propagation; abstracting a variable changes no
  // pending fact; there is no case split.
  Fact::Equal e = Fact::Equal::make(x, y, Jst());
  U::propagate(e);
  EXPECT_TRUE(U::s.is_empty());
  Infsys::g.put(Fact::of_equal(Fact::Equal::make(x, app(f, {y}), Jst())));
  G before = Infsys::g;
  U::abstract(x);
  EXPECT_TRUE(G::eq(before, Infsys::g));
  EXPECT_THROW(U::branch(), NotFound);
}

TEST_F(UTest, AbstractReplacesTheTermInPendingFacts) {
  Term fy = app(f, {y});
  Infsys::g.put(Fact::of_equal(Fact::Equal::make(x, app(g, {fy, a}), Jst())));
  // After f(y) is abstracted, the pending fact x = g(f(y), a) mentions its name in place of f(y),
  // while the other argument a stays as it was.
  U::abstract(fy);
  auto n = U::s.inv(fy).first;
  EXPECT_EQ(Fact::to_string(Infsys::g.facts().head()), "x = g(" + show(n) + ", a)");
}

TEST_F(UTest, DeepTermsAreNamedWithoutRecursion) {
  Term t = a;
  for (int i = 0; i < 20000; ++i) t = app(f, {t});
  auto [n, rho] = U::name(t);
  EXPECT_TRUE(n.is_var());
  EXPECT_EQ(U::s.to_list().size(), 20000u);
}

// Random equalities and disequalities over f/1 and g/2: every inconsistency
// and every variable equality is confirmed by z3 from its justification
// alone, every equality that z3 finds entailed is known (congruence closure
// is complete), and earlier states stay as they were.
TEST_F(UTest, RandomFixturesJudgedByZ3) {
  if (!testing::z3_available()) GTEST_SKIP() << "no z3";
  const std::vector<std::string> names = {"a", "b", "c", "d"};
  std::string preamble = "(declare-sort U 0)\n(declare-fun |f| (U) U)\n(declare-fun |g| (U U) U)\n";
  for (const auto& n : names) preamble += "(declare-fun |" + n + "| () U)\n";
  Smt smt;
  std::mt19937 rng(7);
  for (int round = 0; round < 24; ++round) {
    std::vector<Term> vs;
    for (const auto& n : names) vs.push_back(var(n));
    auto pick = [&](int n) { return static_cast<int>(rng() % n); };
    // Depth 0 forces a variable, which ends the recursion; with a starting depth of at most 2, a
    // term has at most four variable occurrences.
    std::function<Term(int)> gen = [&](int depth) -> Term {
      int k = depth == 0 ? 0 : pick(3);
      if (k == 0) return vs[pick(vs.size())];
      if (k == 1) return app(f, {gen(depth - 1)});
      return app(g, {gen(depth - 1), gen(depth - 1)});
    };
    D::State st = empty;
    std::vector<D::State> kept;
    std::vector<std::string> printed;
    auto print_state = [](const D::State& s) {
      return Pretty::to_string(U::S::pp, s.e) + Pretty::to_string(Partition::pp, s.p);
    };
    std::string asserted;
    for (int i = 0; i < 12; ++i) {
      Term l = gen(pick(3)), r = gen(pick(3));
      bool eq = pick(4) != 0;
      std::string at = smt.atom(eq ? Atom::mk_equal(l, r) : Atom::mk_diseq(l, r));
      auto out = eq ? D::assert_equal(st, l, r) : D::assert_diseq(st, l, r);
      // An inconsistency ends the round, and st stays at the last accepted state, which the checks
      // after the loop go on to use.
      if (out.inconsistent) {
        EXPECT_EQ(testing::z3_check(smt.script(preamble, *out.inconsistent)),
                  testing::Verdict::Unsat)
            << "round " << round << " step " << i;
        break;
      }
      asserted += "(assert " + at + ")\n";
      st = *out.ok;
      kept.push_back(st);
      printed.push_back(print_state(st));
    }
    // Consequences among the variables.
    for (size_t i = 0; i < vs.size(); ++i) {
      for (size_t j = i + 1; j < vs.size(); ++j) {
        auto known = st.p.is_equal(vs[i], vs[j]);
        // The goal denies the equality, so Unsat means that the equality is entailed. A known
        // equality must follow from its own justification, while for an unknown one everything
        // asserted in the round must fail to prove it.
        std::string goal = "(not (= " + smt.term(vs[i]) + " " + smt.term(vs[j]) + "))";
        if (known) {
          EXPECT_EQ(testing::z3_check(smt.script(preamble, *known, goal)), testing::Verdict::Unsat);
        } else {
          EXPECT_NE(testing::z3_check(preamble + asserted + "(assert " + goal + ")\n(check-sat)\n"),
                    testing::Verdict::Unsat)
              << "missed " << show(vs[i]) << " = " << show(vs[j]) << " in round " << round;
        }
      }
    }
    // Printing the kept states again at the end catches a later assertion that changed storage
    // shared with an earlier state.
    for (size_t k = 0; k < kept.size(); ++k) EXPECT_EQ(print_state(kept[k]), printed[k]);
    EXPECT_TRUE(U::is_canonical(st.e, st.p));
  }
}

}  // namespace
}  // namespace kav::infsys_test
