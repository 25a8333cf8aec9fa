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

namespace kav {
namespace {

using context_test::app;
using context_test::num;
using context_test::var;

class PropSatEngineTest : public context_test::ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    PropSat::init();
  }
  void TearDown() override {
    PropSat::set_num_refinements(0);
    ContextTest::TearDown();
  }
};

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
