// The combined configuration: the canonizer, simplification, the solver
// dispatch, the record of solution sets and one run of the loop.
#include "inference/combine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/exc.h"
#include "inference/context.h"
#include "tests/unit/inference/context_support.h"
#include "theories/product.h"

namespace kav {
namespace {

using context_test::app;
using context_test::ContextTest;
using context_test::num;
using context_test::var;

Combine::Config config_of(const std::vector<Atom>& al) {
  const Context::Status st = Context::addl(Context::empty(), al);
  EXPECT_EQ(st.kind(), Context::Status::Kind::Ok);
  return st.context().config_of();
}

Fact axiom(const Atom& a) { return Fact(a, Jst::axiom(a)); }

TEST_F(ContextTest, CanonizerFindsRepresentativesAndSolvedForms) {
  const Term x = var("x"), y = var("y"), z = var("z");
  const Combine::Config cfg =
      config_of({Atom::mk_equal(x, y), Atom::mk_equal(z, Arith::mk_add(y, num(1)))});
  // A merged variable: its representative, with the merge's justification.
  const Term merged = cfg.p.is_canonical(x) ? y : x;
  const Term rep = cfg.p.find(merged).first;
  EXPECT_FALSE(Term::eq(rep, merged));
  auto [cx, rho] = Combine::can(cfg, merged);
  EXPECT_TRUE(Term::eq(cx, rep));
  EXPECT_EQ(Jst::axioms_of(rho).cardinal(), 1);
  // A constant application: itself, with the empty justification.
  const Term c = app("c", {});
  auto [cc, rc] = Combine::can(cfg, c);
  EXPECT_TRUE(cc.same(c));
  EXPECT_TRUE(rc.is_empty());
  // z - y - 1 canonizes to 0 through the solved form of z.
  auto [d, rd] = Combine::can(cfg, Arith::mk_sub(Arith::mk_sub(z, y), num(1)));
  EXPECT_TRUE(Term::eq(d, Arith::mk_zero())) << Term::to_string(d);
  EXPECT_FALSE(rd.is_empty());
  // Congruence: f(x) and f(y) have one canonical form.
  EXPECT_TRUE(Combine::is_equal(config_of({Atom::mk_equal(x, y), Atom::mk_equal(app("f", {x}), z)}),
                                app("f", {y}), z)
                  .has_value());
}

TEST_F(ContextTest, SimplifyDecidesWhatTheConfigurationKnows) {
  const Term x = var("x"), y = var("y"), u = var("w");
  const Combine::Config cfg = config_of({Atom::mk_equal(x, y), Atom::mk_diseq(x, u)});
  auto [t, rt] = Combine::simplify(cfg, Atom::mk_equal(y, x));
  EXPECT_TRUE(Atom::is_true(t));
  EXPECT_EQ(Jst::axioms_of(rt).cardinal(), 1);
  auto [d, rd] = Combine::simplify(cfg, Atom::mk_diseq(y, u));
  EXPECT_TRUE(Atom::is_true(d));
  auto [f, rf] = Combine::simplify(cfg, Atom::mk_equal(u, y));
  EXPECT_TRUE(Atom::is_false(f));
  EXPECT_EQ(Jst::axioms_of(rf).cardinal(), 2);
  // Unchanged sides: the atom itself, with the empty justification.
  const Atom open = Atom::mk_equal(app("g", {u}), num(3));
  auto [o, ro] = Combine::simplify(Context::empty().config_of(), open);
  EXPECT_TRUE(Atom::equal(o, open));
  EXPECT_TRUE(ro.is_empty());
  EXPECT_EQ(Combine::is_nonneg(cfg, app("g", {u})).kind(), Jst::Three::X);
}

TEST_F(ContextTest, SolverDispatch) {
  const Term x = var("x"), y = var("y");
  const Fact::Equal e = Fact::Equal::make(x, Arith::mk_add(y, num(1)), Jst::dep0());
  EXPECT_EQ(Combine::solve(Th::la, e).size(), 1u);
  const Fact::Equal p =
      Fact::Equal::make(Product::mk_cons(x, y), Product::mk_cons(y, num(2)), Jst::dep0());
  EXPECT_EQ(Combine::solve(Th::p, p).size(), 2u);
  for (Th i : {Th::u, Th::nl, Th::arr}) EXPECT_THROW(Combine::solve(i, e), Exc::Incomplete);
}

TEST_F(ContextTest, SolutionSetRecord) {
  const Term x = var("x"), y = var("y");
  EXPECT_TRUE(Combine::E::empty().is_empty());
  EXPECT_EQ(Pretty::to_string(Combine::E::pp, Combine::E::empty()), "");
  const Combine::Config cfg = config_of({Atom::mk_equal(app("f", {x}), Arith::mk_add(y, num(1)))});
  EXPECT_FALSE(cfg.e.is_empty());
  EXPECT_TRUE(Combine::E::eq(cfg.e, cfg.e.copy()));
  EXPECT_TRUE(Combine::E::diff(cfg.e, cfg.e).is_empty());
  EXPECT_FALSE(Combine::E::diff(cfg.e, Combine::E::empty()).is_empty());
  const std::string text = Pretty::to_string(Combine::E::pp, cfg.e);
  EXPECT_EQ(text.rfind("\nu:", 0), 0u) << text;
  EXPECT_NE(text.find("\nla(r):"), std::string::npos) << text;
  EXPECT_NE(text.find("\nla(t):"), std::string::npos) << text;
}

TEST_F(ContextTest, OneRunOfTheLoop) {
  const Term x = var("x"), y = var("y");
  const Combine::Config empty = Context::empty().config_of();
  // x = y: the greater of the two under the term order is merged away.
  const Combine::Config c = Combine::process(axiom(Atom::mk_equal(x, y)), empty);
  const Term greater = Term::cmp(x, y) > 0 ? x : y;
  EXPECT_FALSE(c.p.is_canonical(greater));
  EXPECT_TRUE(Partition::eq(empty.p, Partition::empty()));
  // The true atom changes nothing.
  const Combine::Config t = Combine::process(Fact(Atom::mk_true(), Jst::dep0()), c);
  EXPECT_TRUE(Combine::E::eq(t.e, c.e));
  EXPECT_TRUE(Partition::eq(t.p, c.p));
  // x <> y after x = y: both facts explain the contradiction.
  try {
    Combine::process(axiom(Atom::mk_diseq(x, y)), c);
    FAIL();
  } catch (const Jst::Inconsistent& ex) {
    EXPECT_EQ(Jst::axioms_of(ex.jst()).cardinal(), 2);
  }
  // A mixed equality is abstracted and comes back as a variable equality.
  const Combine::Config m = Combine::process(axiom(Atom::mk_equal(app("f", {x}), y)), empty);
  EXPECT_FALSE(m.e.u.is_empty());
  EXPECT_FALSE(m.p.v_of().is_empty());
}

}  // namespace
}  // namespace kav
