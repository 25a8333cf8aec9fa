// Logical contexts: answers of assertions, explanations, persistence of old
// contexts, the cone of influence and the printed forms.
#include "inference/context.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/sys.h"
#include "inference/combine.h"
#include "inference/infsys.h"
#include "tests/support/z3.h"
#include "tests/unit/inference/context_support.h"
#include "theories/funarr.h"
#include "theories/pprod.h"
#include "theories/product.h"

namespace kav {
namespace {

using context_test::app;
using context_test::ContextTest;
using context_test::num;
using context_test::var;
using Kind = Context::Status::Kind;

// The atoms of an explanation, as text.
std::vector<std::string> atoms_of(const Jst& rho) {
  std::vector<std::string> out;
  for (const Atom& a : Jst::axioms_of(rho).elements()) out.push_back(Atom::to_string(a));
  return out;
}

// The explanation {x = y, x <> y}.
std::vector<std::string> pair_of(const Term& x, const Term& y) {
  return atoms_of(Jst::dep2(Jst::axiom(Atom::mk_equal(x, y)), Jst::axiom(Atom::mk_diseq(x, y))));
}

// The text with the spaces of break hints (", " followed by one more space)
// taken out.
std::string no_hints(std::string s) {
  for (size_t i; (i = s.find(",  ")) != std::string::npos;) s.erase(i + 1, 1);
  return s;
}

Context ok(const Context::Status& st) {
  EXPECT_EQ(st.kind(), Kind::Ok);
  return st.context();
}

Context assert_all(const std::vector<Atom>& al) {
  Context::Status st = Context::addl(Context::empty(), al);
  return ok(st);
}

// The explanation is inconsistent for z3.
void expect_unsat(const Jst& rho) {
  if (!testing::z3_available()) return;
  context_test::Smt smt;
  std::string script;
  std::vector<std::string> decls;
  for (const Atom& a : Jst::axioms_of(rho).elements()) script += "(assert " + smt.atom(a) + ")\n";
  const std::string pre =
      "(set-logic QF_UFLRA)(declare-fun |x| () Real)(declare-fun |y| () Real)"
      "(declare-fun |z| () Real)(declare-fun |f| (Real) Real)\n";
  EXPECT_EQ(testing::z3_check(pre + script + "(check-sat)\n"), testing::Verdict::Unsat)
      << Jst::to_string(rho);
}

// {x = 0, f(x) = 1, y = 0}, then f(y) = 2: the explanation needs all four
// atoms, although f(y) = 2 and y = 0 alone share every variable with the
// rest, under every cone setting and both proof modes.
TEST_F(ContextTest, ExplanationThroughSharedFunctionSymbolIsInconsistent) {
  const std::vector<std::tuple<int, int, int>> settings = {{0, 3, -1},  {0, 0, -1}, {0, -1, 0},
                                                           {0, -1, -1}, {1, 3, -1}, {2, 3, -1}};
  for (Jst::Mode mode : {Jst::Mode::Dep, Jst::Mode::No}) {
    for (auto [coi, sem, syn] : settings) {
      Jst::Mode::set(mode);
      Context::coi_enabled = coi;
      Context::semantic_coi_min = sem;
      Context::syntactic_coi_min = syn;
      const Term x = var("x"), y = var("y");
      const Atom fy2 = Atom::mk_equal(app("f", {y}), num(2));
      const Context s =
          assert_all({Atom::mk_equal(x, num(0)), Atom::mk_equal(app("f", {x}), num(1)),
                      Atom::mk_equal(y, num(0))});
      const Context::Status st = Context::add(s, fy2);
      ASSERT_EQ(st.kind(), Kind::Inconsistent) << coi << sem << syn;
      EXPECT_EQ(Jst::axioms_of(st.jst()).cardinal(), 4) << Jst::to_string(st.jst());
      Jst::Mode::set(Jst::Mode::Dep);
      expect_unsat(st.jst());
    }
  }
}

TEST_F(ContextTest, EqualityThenDisequalityIsExplainedByBoth) {
  const Term x = var("x"), y = var("y");
  const Context s = assert_all({Atom::mk_equal(x, y)});
  const Context::Status st = Context::add(s, Atom::mk_diseq(x, y));
  ASSERT_EQ(st.kind(), Kind::Inconsistent);
  EXPECT_EQ(atoms_of(st.jst()), pair_of(x, y));
}

TEST_F(ContextTest, ValidAnswers) {
  const Term x = var("x"), y = var("y"), z = var("z");
  const Context s = assert_all({Atom::mk_equal(x, y), Atom::mk_equal(y, z)});
  // Simplifies to true: the justification of the class membership.
  const Context::Status st = Context::add(s, Atom::mk_equal(x, z));
  ASSERT_EQ(st.kind(), Kind::Valid);
  EXPECT_EQ(Jst::axioms_of(st.jst()).cardinal(), 2);
  // Implied without simplifying to true: x + y >= 0 after x >= 1, y >= 1.
  const Context t = assert_all(
      {Atom::mk_nonneg(Arith::mk_sub(x, num(1))), Atom::mk_nonneg(Arith::mk_sub(y, num(1)))});
  EXPECT_EQ(Context::add(t, Atom::mk_nonneg(Arith::mk_add(x, y))).kind(), Kind::Valid);
  EXPECT_EQ(Context::add(t, Atom::mk_nonneg(Arith::mk_sub(x, y))).kind(), Kind::Ok);
}

// A Valid answer found by processing, not by simplification, cites the
// atoms it follows from; z3 judges that they imply the atom.
TEST_F(ContextTest, ValidAfterProcessingIsJustifiedByTheContext) {
  const Term x = var("x"), w = var("w"), y = context_test::int_var("y");
  const Atom d =
      Atom::mk_diseq(Arith::mk_sub(num(4), Arith::mk_multq(Mpa::Q::of_int(2), y)), num(0));
  const Atom lo = Atom::mk_nonneg(Arith::mk_sub(x, num(1)));
  const std::vector<std::tuple<std::vector<Atom>, Atom, bool>> cases = {
      {{d}, d, true},
      {{d}, Atom::mk_diseq(y, num(2)), true},
      {{Atom::mk_diseq(y, num(2))}, d, true},
      {{lo, Atom::mk_nonneg(Arith::mk_sub(w, num(1)))},
       Atom::mk_nonneg(Arith::mk_add(x, w)),
       false},
  };
  for (const auto& [ctx, a, ints] : cases) {
    const Context::Status st = Context::add(assert_all(ctx), a);
    ASSERT_EQ(st.kind(), Kind::Valid) << Atom::to_string(a);
    ASSERT_FALSE(Jst::axioms_of(st.jst()).is_empty()) << Atom::to_string(a);
    const context_test::Smt smt{ints};
    std::string script = "(declare-const x Real)(declare-const w Real)(declare-const y Int)";
    Jst::axioms_of(st.jst()).iter([&](const Atom& b) { script += "(assert " + smt.atom(b) + ")"; });
    script += "(assert (not " + smt.atom(a) + "))(check-sat)";
    if (testing::z3_available()) {
      EXPECT_EQ(testing::z3_check(script), testing::Verdict::Unsat) << script;
    }
  }
}

TEST_F(ContextTest, AddlStopsAtTheFirstInconsistency) {
  const Term x = var("x"), y = var("y"), z = var("z");
  const Context::Status st =
      Context::addl(Context::empty(), {Atom::mk_equal(x, y), Atom::mk_equal(y, z),
                                       Atom::mk_diseq(x, z), Atom::mk_equal(x, num(1))});
  EXPECT_EQ(st.kind(), Kind::Inconsistent);
  EXPECT_TRUE(
      Context::is_inconsistent(Context::empty(), {Atom::mk_equal(x, y), Atom::mk_diseq(y, x)}));
  EXPECT_FALSE(Context::is_inconsistent(Context::empty(), {Atom::mk_equal(x, y)}));
  // addl of nothing is Ok of the context itself.
  EXPECT_EQ(Context::addl(Context::empty(), {}).kind(), Kind::Ok);
}

TEST_F(ContextTest, IsValidTestsEveryAtomAgainstTheGivenContext) {
  const Term x = var("x"), y = var("y"), z = var("z");
  const Context s = assert_all({Atom::mk_equal(x, y)});
  EXPECT_TRUE(Context::is_valid(s, {}));
  EXPECT_TRUE(Context::is_valid(s, {Atom::mk_equal(y, x)}));
  // y = z follows from x = z only within the growing context.
  EXPECT_FALSE(Context::is_valid(s, {Atom::mk_equal(x, z), Atom::mk_equal(y, z)}));
}

TEST_F(ContextTest, OldContextsAnswerTheSameAfterAnyExtension) {
  const Term x = var("x"), y = var("y"), z = var("z");
  const Term fx = app("f", {x}), fy = app("f", {y});
  const Context s = assert_all({Atom::mk_nonneg(Arith::mk_sub(x, y)), Atom::mk_diseq(fx, z)});
  Pretty::flag = Pretty::Mode::Mixfix;
  const std::string before = Pretty::to_string(Context::pp, s);
  const std::vector<Atom> probes = {Atom::mk_equal(x, y), Atom::mk_diseq(fy, z),
                                    Atom::mk_nonneg(Arith::mk_sub(y, x)),
                                    Atom::mk_pos(Arith::mk_sub(y, x))};
  std::vector<Kind> answers;
  for (const Atom& a : probes) answers.push_back(Context::add(s, a).kind());
  // Extensions that succeed, fail and are valid, many times over.
  for (int round = 0; round < 3; ++round) {
    const Context t = ok(Context::add(s, Atom::mk_equal(x, y)));
    EXPECT_EQ(Context::add(t, Atom::mk_equal(fy, z)).kind(), Kind::Inconsistent);
    EXPECT_EQ(Context::add(s, Atom::mk_pos(Arith::mk_sub(y, x))).kind(), Kind::Inconsistent);
    EXPECT_EQ(Context::add(s, Atom::mk_nonneg(Arith::mk_sub(x, y))).kind(), Kind::Valid);
    ok(Context::add(t, Atom::mk_equal(z, num(3))));
  }
  EXPECT_EQ(Pretty::to_string(Context::pp, s), before);
  for (size_t i = 0; i < probes.size(); ++i)
    EXPECT_EQ(Context::add(s, probes[i]).kind(), answers[i]) << i;
  EXPECT_EQ(s.ctxt_of().length(), 2);
}

TEST_F(ContextTest, SyntacticConeKeepsLinkedAtomsOnly) {
  Context::coi_enabled = 1;
  const Term x = var("x"), y = var("y"), u = var("w"), v = var("w1");
  const Context s = assert_all({Atom::mk_equal(x, y), Atom::mk_equal(u, v)});
  const Context::Status st = Context::add(s, Atom::mk_diseq(y, x));
  ASSERT_EQ(st.kind(), Kind::Inconsistent);
  EXPECT_EQ(atoms_of(st.jst()), pair_of(x, y));
  // In proof mode No the explanation starts as the whole context.
  const std::vector<std::string> expected = pair_of(x, y);
  Jst::Mode::set(Jst::Mode::No);
  const Context::Status sn = Context::add(s, Atom::mk_diseq(y, x));
  ASSERT_EQ(sn.kind(), Kind::Inconsistent);
  EXPECT_EQ(atoms_of(sn.jst()), expected);
}

TEST_F(ContextTest, SemanticConeNeverKeepsMoreThanTheSyntacticOne) {
  // y = z and w = 1 play no part: the syntactic cone drops w = 1, the
  // semantic one also drops y = z when it meets y - 5 >= 0 first.
  const Term x = var("x"), y = var("y"), z = var("z"), u = var("w");
  const Context s = assert_all({Atom::mk_nonneg(Arith::mk_sub(x, y)), Atom::mk_equal(u, num(1)),
                                Atom::mk_nonneg(Arith::mk_sub(y, num(5))), Atom::mk_equal(y, z)});
  const Atom a = Atom::mk_pos(Arith::mk_sub(num(5), x));
  for (Jst::Mode mode : {Jst::Mode::Dep, Jst::Mode::No}) {
    Jst::Mode::set(mode);
    Context::coi_enabled = 1;
    const Context::Status sy = Context::add(s, a);
    Context::coi_enabled = 2;
    const Context::Status se = Context::add(s, a);
    ASSERT_EQ(sy.kind(), Kind::Inconsistent);
    ASSERT_EQ(se.kind(), Kind::Inconsistent);
    const long nsy = Jst::axioms_of(sy.jst()).cardinal();
    const long nse = Jst::axioms_of(se.jst()).cardinal();
    // In mode No the explanation starts as the whole context.
    if (mode == Jst::Mode::No) {
      EXPECT_EQ(nsy, 4);
    }
    EXPECT_GE(nse, 3);
    EXPECT_LE(nse, nsy);
    EXPECT_TRUE(Jst::axioms_of(se.jst()).mem(a));
    Jst::Mode::set(Jst::Mode::Dep);
    expect_unsat(se.jst());
  }
}

TEST_F(ContextTest, AutomaticMinimumRisesOnSmallExplanations) {
  const Term x = var("x"), y = var("y");
  const Context s = assert_all({Atom::mk_equal(x, y)});
  for (int i = 0; i < 160; ++i) Context::add(s, Atom::mk_diseq(x, y));
  EXPECT_EQ(Context::semantic_coi_min, 151);
}

TEST_F(ContextTest, PrintedForms) {
  // Names no other test makes, so that their order is this test's own.
  const Term x = var("px"), y = var("py");
  const Context s =
      assert_all({Atom::mk_equal(x, y), Atom::mk_diseq(app("f", {x}), num(1)), Atom::mk_nonneg(y)});
  auto pp_ctx = [](Formatter& fmt, const Context& c) { Context::pp(fmt, c); };
  auto status = [&](const Context::Status& st) {
    return Pretty::to_string(
        [&](Formatter& fmt, const Context::Status& x1) { Context::Status::pp(pp_ctx, fmt, x1); },
        st);
  };
  const Context::Status valid = Context::add(s, Atom::mk_equal(y, x));
  const Context::Status unsat = Context::add(s, Atom::mk_diseq(y, x));
  const Context::Status ok1 = Context::add(Context::empty(), Atom::mk_equal(x, y));
  // The internals name the slack of y >=0 and the name of f(x).
  struct Case {
    Pretty::Mode mode;
    std::string context, internals, ok;
  };
  const std::vector<Case> cases = {
      {Pretty::Mode::Mixfix, "{py = px,  f(px) <> 1,  py >=0}",
       "\nV: [k!3{real} |-> [py; px]]\nD: [u!1 <> k!2{int}]\n\nu:{u!1 = f(k!3{real})}"
       "\nla(r):{}\nla(t):{k!2{int} = 1}",
       ":ok (\nV: [px |-> [py]])"},
      {Pretty::Mode::Prefix, "{=(py,px),  <>(f(px),1),  py >=0}",
       "\nV: [k!3{real} |-> [py; px]]\nD: [<>(u!1,k!2{int})]\n\nu:{=(u!1,f(k!3{real}))}"
       "\nla(r):{}\nla(t):{=(k!2{int},1)}",
       ":ok (\nV: [px |-> [py]])"},
  };
  for (const Case& c : cases) {
    Pretty::flag = c.mode;
    const std::string ctx = Context::Mode::set(Context::Mode::Value::Context,
                                               [&] { return Pretty::to_string(pp_ctx, s); });
    EXPECT_EQ(Context::Mode::value, Context::Mode::Value::Internals);
    const std::string none = Context::Mode::set(Context::Mode::Value::None,
                                                [&] { return Pretty::to_string(pp_ctx, s); });
    EXPECT_EQ(ctx, c.context);
    EXPECT_EQ(none, "");
    EXPECT_EQ(Pretty::to_string(pp_ctx, s), c.internals);
    // A justification prints in the order of its atom indexes, without
    // break hints inside the argument list.
    EXPECT_EQ(status(valid), ":valid(\n" + no_hints(Jst::to_string(valid.jst())) + ")");
    EXPECT_EQ(status(unsat), ":unsat(\n" + no_hints(Jst::to_string(unsat.jst())) + ")");
    EXPECT_EQ(status(ok1), c.ok);
  }
  // S-expressions name the status first.
  Pretty::flag = Pretty::Mode::Sexpr;
  EXPECT_EQ(status(valid).rfind("(:valid \n(:set (", 0), 0u) << status(valid);
  EXPECT_EQ(status(unsat).rfind("(:unsat \n(:set", 0), 0u) << status(unsat);
  EXPECT_EQ(status(ok1).rfind("(:ok  \nV: (:map (:assign px (:list py)", 0), 0u) << status(ok1);
  const std::string ctx = Context::Mode::set(Context::Mode::Value::Context,
                                             [&] { return Pretty::to_string(pp_ctx, s); });
  EXPECT_EQ(ctx.rfind("(:set (= py px)", 0), 0u) << ctx;
}

TEST_F(ContextTest, CheckSatAndDiff) {
  const Term x = var("x"), y = var("y"), z = var("z");
  const Context s = assert_all({Atom::mk_equal(x, y)});
  const Context t = ok(Context::add(s, Atom::mk_equal(y, z)));
  ASSERT_TRUE(Context::check_sat(t).has_value());
  EXPECT_TRUE(Context::eq(*Context::check_sat(t), t));
  const Context d = Context::diff(t, s);
  EXPECT_EQ(d.ctxt_of().length(), 2);
  EXPECT_TRUE(Context::eq(Context::diff(t, t), Context::empty()));
  EXPECT_FALSE(Context::eq(d, Context::empty()));
}

// Queries on a stored configuration never change it, and the loop on a
// consistent configuration without pending input returns an equal one.
TEST_F(ContextTest, QueriesAndIsSatLeaveTheConfigurationAlone) {
  const Term x = var("x"), y = var("y");
  const Context s = assert_all({Atom::mk_equal(app("f", {x}), y), Atom::mk_nonneg(x)});
  const Combine::Config cfg = s.config_of();
  const std::string before = Pretty::to_string(Context::pp, s);
  for (int i = 0; i < 2; ++i) {
    auto sat = Combine::is_sat(cfg);
    ASSERT_TRUE(sat.has_value());
    EXPECT_TRUE(Combine::E::eq(sat->e, cfg.e));
    EXPECT_TRUE(Partition::eq(sat->p, cfg.p));
  }
  // Input left pending from elsewhere is not consumed, and stays.
  Infsys::g = G();
  Infsys::g.put(Fact(Atom::mk_false(), Jst::dep0()));
  EXPECT_TRUE(Combine::is_sat(cfg).has_value());
  EXPECT_EQ(Infsys::g.facts().length(), 1);
  EXPECT_EQ(Context::add(s, Atom::mk_equal(y, num(2))).kind(), Kind::Ok);
  EXPECT_EQ(Infsys::g.facts().length(), 1);
  Infsys::g = G();
  EXPECT_EQ(Combine::is_nonneg(cfg, x).kind(), Jst::Three::Yes);
  EXPECT_EQ(Combine::is_nonneg(cfg, app("f", {x})).kind(), Jst::Three::X);
  EXPECT_TRUE(Combine::is_equal(cfg, app("f", {x}), y).has_value());
  EXPECT_EQ(Pretty::to_string(Context::pp, s), before);
}

TEST_F(ContextTest, InterruptedAdditionLeavesTheEngineUsable) {
  const Term x = var("x"), y = var("y");
  const Context s = assert_all({Atom::mk_equal(app("f", {x}), y), Atom::mk_nonneg(x)});
  const std::string before = Pretty::to_string(Context::pp, s);
  const Atom a = Atom::mk_equal(x, num(2));
  Sys::catch_break(true);
  std::raise(SIGINT);
  EXPECT_THROW(Context::add(s, a), Sys::Break);
  Sys::catch_break(false);
  EXPECT_FALSE(Sys::break_pending());
  try {
    Sys::check_break();  // should the addition have missed it: not for later tests
  } catch (const Sys::Break&) {
  }
  EXPECT_EQ(Pretty::to_string(Context::pp, s), before);
  EXPECT_TRUE(Infsys::g.facts().is_empty());
  const Context t = ok(Context::add(s, a));
  EXPECT_EQ(Context::add(t, Atom::mk_equal(app("f", {num(2)}), y)).kind(), Kind::Valid);
}

}  // namespace
}  // namespace kav

namespace kav {
namespace {

using context_test::ContextTest;

// Tuples, arrays and products take part in the combination: their contradictions are
// found and explained.
TEST_F(ContextTest, TuplesArraysAndProductsTakePart) {
  const Term x = context_test::var("x"), y = context_test::var("y");
  const Term z = context_test::var("z"), w = context_test::var("w");
  const Term a = context_test::var("a"), i = context_test::var("i");
  struct Case {
    std::vector<Atom> atoms;
    Atom last;
  };
  const std::vector<Case> cases = {
      {{Atom::mk_equal(Product::mk_cons(x, y), Product::mk_cons(z, w))}, Atom::mk_diseq(x, z)},
      {{Atom::mk_equal(Funarr::Flat::mk_select(Funarr::Flat::mk_update(a, i, x), i), y)},
       Atom::mk_diseq(y, x)},
      {{Atom::mk_equal(x, Pprod::mk_mult(y, z)), Atom::mk_equal(y, context_test::num(2)),
        Atom::mk_equal(z, context_test::num(3))},
       Atom::mk_diseq(x, context_test::num(6))},
  };
  for (const Case& c : cases) {
    const Context::Status st = Context::addl(Context::empty(), c.atoms);
    ASSERT_EQ(st.kind(), Context::Status::Kind::Ok);
    const Context::Status last = Context::add(st.context(), c.last);
    ASSERT_EQ(last.kind(), Context::Status::Kind::Inconsistent) << Atom::to_string(c.last);
    EXPECT_TRUE(Jst::axioms_of(last.jst()).mem(c.last));
  }
}

// Products defined through each other (r3 = p2·p2 with p2 = r2·r3) have
// endless re-associated consequences: every assertion still returns, and as
// each set has a solution, none is inconsistent.
TEST_F(ContextTest, ProductsDefinedThroughEachOtherTerminate) {
  const Term p2 = context_test::var("p2"), r2 = context_test::var("r2");
  const Term r3 = context_test::var("r3"), x = context_test::var("x");
  const Term one = context_test::num(1);
  const std::vector<std::vector<Atom>> cases = {
      {Atom::mk_equal(p2, Pprod::mk_mult(r2, r3)), Atom::mk_equal(r3, Pprod::mk_mult(p2, p2)),
       Atom::mk_nonneg(Arith::mk_sub(Arith::mk_add(r2, r3), one))},
      {Atom::mk_equal(r3, Pprod::mk_mult(p2, p2)), Atom::mk_equal(p2, Pprod::mk_mult(r2, r3)),
       Atom::mk_equal(r2, Arith::mk_add(x, r3)), Atom::mk_pos(r3)},
      {Atom::mk_equal(p2, Pprod::mk_mult(r2, r3)), Atom::mk_equal(r2, Pprod::mk_mult(p2, x)),
       Atom::mk_equal(r3, Pprod::mk_mult(p2, r2)), Atom::mk_diseq(x, r3)},
  };
  for (const std::vector<Atom>& atoms : cases) {
    Context s = Context::empty();
    for (const Atom& a : atoms) {
      const Context::Status st = Context::add(s, a);
      ASSERT_NE(st.kind(), Kind::Inconsistent) << Atom::to_string(a);
      if (st.kind() == Kind::Ok) s = st.context();
    }
  }
}

}  // namespace
}  // namespace kav

namespace kav {
namespace {

// The statistics printed at exit: the method, the count and the savings.
TEST_F(ContextTest, StatisticsAtExit) {
  Context::statistics = true;
  Context::semantic_coi_min = -1;
  Context::syntactic_coi_min = -1;
  const Term x = context_test::var("x"), y = context_test::var("y");
  const Context s = Context::addl(Context::empty(), {Atom::mk_equal(x, y)}).context();
  for (int i = 0; i < 2; ++i) Context::add(s, Atom::mk_diseq(x, y));
  ::testing::internal::CaptureStderr();
  Tools::do_at_exit();
  const std::string out = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("\nNo cone of influence\nNumber of inconsistencies: 2\n"
                     "Cone of influence savings: 0 / 100\n"),
            std::string::npos)
      << out;
  Context::statistics = false;
  Tools::do_at_reset();
  EXPECT_EQ(Context::num_of_inconsistencies, 0);
  EXPECT_EQ(Context::total_savings, 0.0);
}

}  // namespace
}  // namespace kav
