// The engine's satisfiability search over the real logical context, judged
// by z3. (It lives beside the shell's tests because the search's callbacks are
// published once per process: the solver tests' mock context has the other
// binary to itself.)
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "inference/context.h"
#include "sat/prop_sat.h"
#include "tests/support/z3.h"
#include "tests/unit/inference/context_support.h"
#include "tests/unit/sat/prop_support.h"
#include "theories/funarr.h"

namespace kav {
namespace {

using context_test::app;
using context_test::int_var;
using context_test::num;
using context_test::var;

class PropSatEngineTest : public context_test::ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    PropSat::init();
    budget_ = PropSat::split_budget;
  }
  void TearDown() override {
    PropSat::set_num_refinements(0);
    PropSat::split_budget = budget_;
    ContextTest::TearDown();
  }
  long budget_ = 0;
};

// Integer atoms: a >= c, a <= c, and the linear term p*u + q*v.
Atom at_least(const Term& a, long c) {
  return Atom::mk_nonneg(Arith::mk_addq(Mpa::Q::of_int(-c), a));
}
Atom at_most(const Term& a, long c) { return Atom::mk_nonneg(Arith::mk_sub(num(c), a)); }
Term lin(long p, const Term& u, long q, const Term& v) {
  return Arith::mk_add(Arith::mk_multq(Mpa::Q::of_int(p), u),
                       Arith::mk_multq(Mpa::Q::of_int(q), v));
}
Prop conj(const std::vector<Atom>& atoms) {
  std::vector<Prop> l;
  for (const Atom& a : atoms) l.push_back(Prop::mk_poslit(a));
  return Prop::mk_conj(l);
}

// A random atom over x, y, z, f and small constants, ground applications
// included.
Atom random_atom(std::mt19937& rng) {
  const char* names[] = {"x", "y", "z"};
  Term a = var(names[rng() % 3]), b = var(names[rng() % 3]);
  long c = static_cast<long>(rng() % 4) - 1;
  switch (rng() % 7) {
    case 0:
      return Atom::mk_equal(a, b);
    case 1:
      return Atom::mk_equal(a, num(c));
    case 2:
      return Atom::mk_nonneg(Arith::mk_addq(Mpa::Q::of_int(c), a));
    case 3:
      return Atom::mk_pos(Arith::mk_addq(Mpa::Q::of_int(c), Arith::mk_sub(a, b)));
    case 4:
      return Atom::mk_equal(app("f", {a}), b);
    case 5:
      return Atom::mk_diseq(app("f", {a}), app("f", {b}));
    default:
      return Atom::mk_equal(app("f", {num(c)}), num(c + 1));
  }
}

std::string model_text(const PropSat::Assignment& m) {
  return Pretty::to_string(PropSat::Assignment::pp, m);
}

// Random Boolean combinations of arithmetic atoms and (dis)equalities over
// an uninterpreted function, with an empty and a non-empty starting context,
// in both proof modes: the answers agree with z3; a model makes the formula
// true, and its literals together with the context are consistent for z3.
TEST_F(PropSatEngineTest, AgreesWithZ3) {
  if (!testing::z3_available()) GTEST_SKIP() << "z3 not available";
  context_test::Smt smt;
  const std::string decls =
      "(set-logic QF_UFLRA)(declare-fun |x| () Real)(declare-fun |y| () Real)"
      "(declare-fun |z| () Real)(declare-fun |f| (Real) Real)(declare-fun p0 () Bool)"
      "(declare-fun p1 () Bool)(declare-fun q1 () Bool)(declare-fun q2 () Bool)"
      "(declare-fun q3 () Bool)";
  auto text = [&smt](const Atom& a) { return smt.atom(a); };
  struct Setting {
    Jst::Mode mode;
    long refinements;
  } settings[] = {{Jst::Mode::Dep, 0}, {Jst::Mode::No, 0}, {Jst::Mode::No, 2}};
  std::mt19937 rng(7);
  for (const Setting& setting : settings) {
    Jst::Mode::set(setting.mode);
    PropSat::set_num_refinements(setting.refinements);
    std::vector<std::vector<std::string>> checks;
    std::vector<bool> claimed_sat;
    std::vector<std::string> shown;
    for (int round = 0; round < 40; ++round) {
      std::vector<Atom> pool;
      for (int k = 0; k < 5; ++k) pool.push_back(random_atom(rng));
      Context start = Context::empty();
      if (round % 2 == 1) {
        Context::Status st = Context::add(start, random_atom(rng));
        if (st.kind() == Context::Status::Kind::Ok) start = st.context();
      }
      Prop p = prop_test::random_prop(rng, pool, 2, 3);
      std::vector<std::string> given;
      for (const Atom& a : start.ctxt_of()) given.push_back(smt.atom(a));
      std::vector<std::string> problem = given;
      problem.push_back(prop_test::to_smt(p, {}, text));
      checks.push_back(problem);
      auto r = PropSat::sat(start, p);
      claimed_sat.push_back(r.has_value());
      shown.push_back(Pretty::to_string(Prop::pp, p));
      if (!r) continue;
      EXPECT_TRUE(prop_test::true_in_model(r->first, p)) << shown.back() << "\n"
                                                         << model_text(r->first);
      // The model's literals with the starting context: one more check, which
      // must be satisfiable.
      std::vector<std::string> model = given;
      for (const Atom& a : r->first.literals.elements()) model.push_back(smt.atom(a));
      checks.push_back(model);
      claimed_sat.push_back(true);
      shown.push_back("model of " + shown.back() + ": " + model_text(r->first));
    }
    // Both answers occur.
    EXPECT_NE(std::count(claimed_sat.begin(), claimed_sat.end(), false), 0);
    EXPECT_NE(std::count(claimed_sat.begin(), claimed_sat.end(), true), 0);
    std::vector<std::string> answers = context_test::z3_many(decls, checks);
    ASSERT_EQ(answers.size(), checks.size());
    for (std::size_t k = 0; k < checks.size(); ++k)
      EXPECT_EQ(answers[k], claimed_sat[k] ? "sat" : "unsat") << shown[k];
  }
}

// Conjunctions over the integers whose rational relaxations have models: the
// answers rest on the case splits of the final check. z3 judges both: an
// unsatisfiable conjunction is one, and a model's literals are consistent.
TEST_F(PropSatEngineTest, IntegerSplitsAgreeWithZ3) {
  if (!testing::z3_available()) GTEST_SKIP() << "z3 not available";
  Term x = int_var("x"), y = int_var("y"), z = int_var("z");
  auto in = [](const Term& a, long lo, long hi) {
    return std::vector<Atom>{at_least(a, lo), at_most(a, hi)};
  };
  auto distinct_images = [&](long hi) {
    std::vector<Atom> l = {Atom::mk_diseq(app("f", {x}), app("f", {y})),
                           Atom::mk_diseq(app("f", {y}), app("f", {z})),
                           Atom::mk_diseq(app("f", {x}), app("f", {z}))};
    for (const Term& t : {x, y, z})
      for (const Atom& a : in(t, 1, hi)) l.push_back(a);
    return l;
  };
  struct Case {
    const char* name;
    std::vector<Atom> atoms;
    bool sat;
  } cases[] = {
      {"y = 0 leaves 1/3 <= x <= 2/5",
       {at_least(lin(3, x, -2, y), 1), at_most(y, 0), at_least(y, 0),
        at_least(Arith::mk_addq(Mpa::Q::of_int(2), lin(4, y, -5, x)), 0)},
       false},
      {"2x + 4y = 3", {at_least(lin(2, x, 4, y), 3), at_most(lin(2, x, 4, y), 3)}, false},
      {"2x - 3y = 1 with x in [0, 1]",
       {at_least(lin(2, x, -3, y), 1), at_most(lin(2, x, -3, y), 1), at_least(x, 0), at_most(x, 1)},
       false},
      {"x in [0, 1], neither 0 nor 1",
       {at_least(x, 0), at_most(x, 1), Atom::mk_diseq(x, num(0)), Atom::mk_diseq(x, num(1))},
       false},
      {"2x >= 1, x <= 5, x <> 1",
       {at_least(Arith::mk_multq(Mpa::Q::of_int(2), x), 1), at_most(x, 5),
        Atom::mk_diseq(x, num(1))},
       true},
      {"three distinct images of two integers", distinct_images(2), false},
      {"three distinct images of three integers", distinct_images(3), true},
  };
  context_test::Smt smt;
  smt.ints = true;
  const std::string decls =
      "(set-logic QF_UFLIA)(declare-fun |x| () Int)(declare-fun |y| () Int)"
      "(declare-fun |z| () Int)(declare-fun |f| (Int) Int)";
  std::vector<std::vector<std::string>> checks;
  std::vector<std::string> expected, shown;
  for (Jst::Mode::Value mode : {Jst::Mode::Dep, Jst::Mode::No}) {
    Jst::Mode::set(mode);
    for (const Case& c : cases) {
      auto r = PropSat::sat(Context::empty(), conj(c.atoms));
      ASSERT_EQ(r.has_value(), c.sat) << c.name;
      std::vector<std::string> check;
      for (const Atom& a : r ? r->first.literals.elements() : c.atoms) check.push_back(smt.atom(a));
      checks.push_back(check);
      expected.push_back(c.sat ? "sat" : "unsat");
      shown.push_back(c.name);
    }
  }
  std::vector<std::string> answers = context_test::z3_many(decls, checks);
  ASSERT_EQ(answers.size(), checks.size());
  for (std::size_t k = 0; k < checks.size(); ++k) EXPECT_EQ(answers[k], expected[k]) << shown[k];
}

// A search that needs more rounds of splits than its budget allows cannot
// settle the question: Exc::Incomplete, with the solver released.
TEST_F(PropSatEngineTest, SpentSplitBudgetIsIncomplete) {
  Term x = int_var("x");
  Prop p = conj({at_least(Arith::mk_multq(Mpa::Q::of_int(2), x), 1), at_most(x, 5),
                 Atom::mk_diseq(x, num(1))});
  PropSat::split_budget = 0;
  EXPECT_THROW(PropSat::sat(Context::empty(), p), Exc::Incomplete);
  EXPECT_FALSE(PropSat::in_use());
  PropSat::split_budget = budget_;
  EXPECT_TRUE(PropSat::sat(Context::empty(), p).has_value());
}

// A read of a chain of writes goes past one write a round. Those rounds of
// array splits alone do not spend the budget, which stops branching on
// integers: with none at all, the reads of a chain of six writes are still
// decided, and z3 agrees with each answer and with each model.
TEST_F(PropSatEngineTest, ArraySplitsDoNotSpendTheBudget) {
  if (!testing::z3_available()) GTEST_SKIP() << "z3 not available";
  const int n = 6;
  auto name = [](const char* x, int k) { return var(x + std::to_string(k)); };
  std::string decls = "(declare-fun |w| () Real)";
  Context start = Context::empty();
  for (int k = 0; k <= n; ++k) {
    decls += "(declare-fun |a" + std::to_string(k) + "| () (Array Real Real))";
    if (k == n) break;
    decls += "(declare-fun |j" + std::to_string(k) + "| () Real)(declare-fun |v" +
             std::to_string(k) + "| () Real)";
    Context::Status st = Context::add(
        start, Atom::mk_equal(name("a", k + 1),
                              Funarr::Flat::mk_update(name("a", k), name("j", k), name("v", k))));
    ASSERT_EQ(st.kind(), Context::Status::Kind::Ok);
    start = st.context();
  }
  const Term read = Funarr::Flat::mk_select(name("a", n), name("j", 0));
  std::vector<Atom> apart;
  for (int k = 1; k < n; ++k) apart.push_back(Atom::mk_diseq(name("j", 0), name("j", k)));
  std::vector<Atom> unsat = apart;
  unsat.push_back(Atom::mk_equal(read, var("w")));
  unsat.push_back(Atom::mk_diseq(var("w"), name("v", 0)));
  const std::vector<std::vector<Atom>> problems = {
      {Atom::mk_equal(read, name("v", 0)), apart.front()},
      {Atom::mk_equal(read, var("w")), Atom::mk_diseq(var("w"), name("v", 0)), apart.front()},
      unsat};
  context_test::Smt smt;
  std::vector<std::string> given;
  for (const Atom& a : start.ctxt_of()) given.push_back(smt.atom(a));
  std::vector<std::vector<std::string>> checks;
  std::vector<std::string> expected;
  PropSat::split_budget = 0;
  for (const std::vector<Atom>& atoms : problems) {
    std::vector<std::string> problem = given;
    for (const Atom& a : atoms) problem.push_back(smt.atom(a));
    auto r = PropSat::sat(start, conj(atoms));
    checks.push_back(problem);
    expected.push_back(r ? "sat" : "unsat");
    if (!r) continue;
    std::vector<std::string> model = given;
    for (const Atom& a : r->first.literals.elements()) model.push_back(smt.atom(a));
    checks.push_back(model);
    expected.push_back("sat");
  }
  EXPECT_EQ(expected.front(), "sat");
  EXPECT_EQ(expected.back(), "unsat");
  std::vector<std::string> answers = context_test::z3_many(decls, checks);
  EXPECT_EQ(answers, expected);
}

// Without justifications, atoms linked only through a ground application or
// through the starting context still make one explanation.
TEST_F(PropSatEngineTest, ExplanationsBeyondSharedVariables) {
  Atom fa = Atom::mk_equal(app("f", {num(0)}), num(2));
  Atom fb = Atom::mk_equal(app("f", {num(0)}), num(3));
  Atom xa = Atom::mk_equal(var("x"), num(0)), yb = Atom::mk_equal(var("y"), num(1));
  Context linked = Context::add(Context::empty(), Atom::mk_equal(var("x"), var("y"))).context();
  struct Case {
    Atom a, b;
    Context start;
  } cases[] = {
      {fa, fb, Context::empty()}, {fb, fa, Context::empty()}, {xa, yb, linked}, {yb, xa, linked}};
  Jst::Mode::set(Jst::Mode::No);
  Prop p0 = Prop::mk_var(Name::of_string("p0"));
  for (const Case& c : cases) {
    Prop a = Prop::mk_poslit(c.a), b = Prop::mk_poslit(c.b);
    // b must hold, so a must not: (a | p0) & (b | a) & (b | ~a).
    Prop p = Prop::mk_conj(
        {Prop::mk_disj({a, p0}), Prop::mk_disj({b, a}), Prop::mk_disj({b, Prop::mk_neg(a)})});
    auto r = PropSat::sat(c.start, p);
    ASSERT_TRUE(r.has_value()) << Pretty::to_string(Prop::pp, p);
    EXPECT_TRUE(r->first.literals.mem(c.b));
  }
}

}  // namespace
}  // namespace kav
