/*
 * Exercises justifications, the sets of atoms that record why a result holds, and the combinators
 * that carry them through term rewriting, predicates and relations. The fixtures pin the global
 * proof mode, because in mode No an axiom comes out empty and the tests would have nothing to
 * compare. EqtransTest adds a partial rewrite from x to y justified by the atom x = y. Its tests
 * check that this justification joins a result when the rewrite changed an argument, and that
 * unchanged input comes back as it was.
 */
#include "foundation/jst.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "term_fixture.h"

namespace kav {
namespace {

using testing::app;
using testing::cnst;
using testing::fsym;
using testing::var;

// Every test starts, and leaves, in proof mode Dep.
class JstTest : public testing::TermTest {
 protected:
  void SetUp() override {
    TermTest::SetUp();
    Jst::Mode::set(Jst::Mode::Dep);
  }
  void TearDown() override {
    // TearDown also runs after a failed assertion has ended a test early, so a test that stopped
    // in mode No does not pass that mode on.
    Jst::Mode::set(Jst::Mode::Dep);
    TermTest::TearDown();
  }
};

// The iteration order of a little-endian Patricia set: by the bits of the
// key read from the lowest upwards (bit clear before bit set).
long bit_reversed(long k) {
  // Bit 0 moves to bit 63, and the last shift brings it to bit 62. So 1 gives 2^62 and 2 gives
  // 2^61, and index 2 sorts before index 1. The shift keeps the result non-negative as a signed
  // long; it drops bit 63 of the key, which is set only for negative keys.
  unsigned long r = 0, u = static_cast<unsigned long>(k);
  for (int i = 0; i < 64; ++i) r |= ((u >> i) & 1UL) << (63 - i);
  return static_cast<long>(r >> 1);
}

TEST_F(JstTest, ProofModes) {
  EXPECT_EQ(Jst::Mode::of_string("dep"), Jst::Mode::Dep);
  EXPECT_EQ(Jst::Mode::of_string("no"), Jst::Mode::No);
  EXPECT_EQ(Jst::Mode::to_string(Jst::Mode::No), "no");
  for (const char* bad : {"Dep", "none", ""}) {
    try {
      Jst::Mode::of_string(bad);
      // Reached only when of_string did not throw. It records a failure without leaving the loop,
      // so the remaining strings are still tried.
      ADD_FAILURE() << bad;
    } catch (const InvalidArgument& e) {
      EXPECT_EQ(e.message(), std::string(bad) + " : no such proof mode");
    }
  }
  Atom a = Atom::mk_nonneg(var("z"));
  Jst::Mode::set(Jst::Mode::No);
  EXPECT_TRUE(Jst::Mode::is_none());
  EXPECT_TRUE(Jst::axiom(a).is_empty());
  EXPECT_EQ(Jst::to_string(Jst::axiom(a)), "Unjustified");
  Jst::Mode::set(Jst::Mode::Dep);
  Jst rho = Jst::axiom(a);
  EXPECT_EQ(Jst::to_string(rho), "{z >=0}");
  // In mode No even recorded justifications are not joined.
  Jst::Mode::set(Jst::Mode::No);
  EXPECT_TRUE(Jst::dep2(rho, rho).is_empty());
  EXPECT_TRUE(Jst::dep1(rho).is_empty());
  Jst::Mode::set(Jst::Mode::Dep);
  EXPECT_TRUE(Jst::dep({}).is_empty());
  // Joining a justification with itself adds no atom, so the union equals rho.
  EXPECT_TRUE(Jst::equal(Jst::dep2(rho, rho), rho));
}

TEST_F(JstTest, PrintsAtomsInPatriciaOrder) {
  std::vector<Atom> atoms;
  std::vector<Jst> parts;
  for (int i = 0; i < 9; ++i) {
    atoms.push_back(Atom::mk_nonneg(var("p" + std::to_string(i))));
    parts.push_back(Jst::axiom(atoms.back()));
  }
  atoms.push_back(Atom::mk_false());
  parts.push_back(Jst::axiom(Atom::mk_false()));
  Jst rho = Jst::dep(parts);
  // The expected order is computed from the indices the atoms really received, so the test does
  // not depend on particular index values.
  std::sort(atoms.begin(), atoms.end(), [](const Atom& a, const Atom& b) {
    return bit_reversed(a.index()) < bit_reversed(b.index());
  });
  std::string expected = "{";
  for (size_t i = 0; i < atoms.size(); ++i) {
    if (i > 0) expected += ", ";
    expected += Atom::to_string(atoms[i]);
  }
  expected += "}";
  {
    Pretty::NoBreaks plain;  // exact separators, no line breaks
    EXPECT_EQ(Jst::to_string(rho), expected);
  }
  // In mode Dep an empty justification prints as an empty set, while the empty result of axiom in
  // mode No printed as a word.
  EXPECT_EQ(Jst::to_string(Jst()), "{}");
  Pretty::flag = Pretty::Mode::Prefix;
  EXPECT_EQ(Jst::to_string(Jst()), "{}");
  Pretty::flag = Pretty::Mode::Sexpr;
  EXPECT_EQ(Jst::to_string(Jst::axiom(Atom::mk_false())), "(:set ff)\n");
}

TEST_F(JstTest, JustifiedAnswers) {
  Atom e = Atom::of_equal(var("x"), var("y"));
  Jst::Three yes = Jst::Three::yes(Jst::axiom(e));
  auto pp = [](Formatter& f, const Jst::Three& t) { Jst::Three::pp(f, t); };
  EXPECT_EQ(testing::print(pp, yes), ":yes({x = y})");
  EXPECT_EQ(testing::print(pp, Jst::Three::no(Jst())), ":no({})");
  EXPECT_EQ(testing::print(pp, Jst::Three::x()), ":x");

  std::vector<Jst> justs;
  auto rel = [&](const Term&, const Term&) { return yes; };
  // to_three splits a justified answer: the plain Yes is returned and its justification is
  // appended to justs. The relation ignores its arguments, so the answer is known beforehand.
  EXPECT_EQ(Jst::Three::to_three(justs, rel, var("x"), var("y")), Three::Yes);
  ASSERT_EQ(justs.size(), 1u);
  EXPECT_TRUE(justs[0].same(yes.jst()));
  // The opposite direction: a plain answer becomes a justified one whose justification is empty.
  Jst::Three from = Jst::Three::of_three([](const Term&) { return Three(Three::No); }, var("x"));
  EXPECT_EQ(from.kind(), Jst::Three::No);
  EXPECT_TRUE(from.jst().is_empty());
}

class EqtransTest : public JstTest {
 protected:
  void SetUp() override {
    // This must come first: it sets mode Dep, without which the axiom stored in rho below would be
    // empty.
    JstTest::SetUp();
    x = var("x");
    y = var("y");
    f = fsym("f");
    rho = Jst::axiom(Atom::of_equal(x, y));
    // x |-> y justified by rho; everything else unknown.
    x_to_y = [this](const Term& t) -> std::pair<Term, Jst> {
      if (Term::eq(t, x)) return {y, rho};
      throw NotFound();
    };
  }
  Term x, y;
  Sym f;
  Jst rho;
  Jst::Eqtrans::t x_to_y;
};

TEST_F(EqtransTest, TotalizeAndCompose) {
  auto total = Jst::Eqtrans::totalize(x_to_y);
  // x_to_y throws on y; totalize turns that into y itself with an empty justification.
  auto [t, tau] = total(y);
  EXPECT_TRUE(t.same(y));
  EXPECT_TRUE(tau.is_empty());
  EXPECT_TRUE(Jst::equal(total(x).second, rho));
  auto both = Jst::Eqtrans::compose(total, total);
  EXPECT_TRUE(both(x).first.same(y));
  // One side may throw here. On y the partial rewrite finds nothing, yet the composition still
  // yields y.
  auto partial = Jst::Eqtrans::compose_partial1(x_to_y, Jst::Eqtrans::id);
  EXPECT_TRUE(partial(y).first.same(y));
  EXPECT_TRUE(partial(x).first.same(y));
}

TEST_F(EqtransTest, MapargsRebuildsOnlyChangedApplications) {
  // Counts the calls of mk_app. Its own justification is empty, so whatever a result carries came
  // from the rewritten arguments.
  int built = 0;
  auto mk_app = [&](const Sym& g, const std::vector<Term>& args) {
    ++built;
    return std::pair<Term, Jst>{Term::App::mk_app(g, args), Jst()};
  };
  auto per_sym = [&](const Sym&) { return Jst::Eqtrans::totalize(x_to_y); };
  Term c = cnst(f);
  auto [c2, j0] = Jst::Eqtrans::mapargs(mk_app, per_sym, c);
  EXPECT_TRUE(c2.same(c));
  EXPECT_TRUE(j0.is_empty());
  // A variable is not an application, and mapargs says so with NotFound instead of returning it.
  EXPECT_THROW(Jst::Eqtrans::mapargs(mk_app, per_sym, x), NotFound);

  Term fy = app(f, {y, y});
  auto [same, j1] = Jst::Eqtrans::mapargs(mk_app, per_sym, fy);
  EXPECT_TRUE(same.same(fy));
  EXPECT_TRUE(j1.is_empty());
  // Neither the constant nor f(y, y) had an argument that changed, so nothing was built up to
  // here.
  EXPECT_EQ(built, 0);

  auto [changed, j2] = Jst::Eqtrans::mapargs(mk_app, per_sym, app(f, {y, x}));
  EXPECT_TRUE(Term::eq(changed, fy));
  EXPECT_TRUE(Jst::equal(j2, rho));
  auto [one, j3] = Jst::Eqtrans::mapargs(mk_app, per_sym, app(f, {x}));
  EXPECT_TRUE(Term::eq(one, app(f, {y})));
  EXPECT_TRUE(Jst::equal(j3, rho));
  // Just f(y, x) and f(x) needed rebuilding, one call each.
  EXPECT_EQ(built, 2);

  auto walk = [](const std::function<Term(const Term&)>& lookup, const Term& t) {
    return Term::App::mk_app(t.sym(), Term::mapl(lookup, t.args()));
  };
  // The walk looks up both arguments: x becomes y and adds rho, while y has no image and stays as
  // it is with nothing added. So hyps ends up equal to rho.
  auto [r, hyps] = Jst::Eqtrans::replace(walk, x_to_y)(app(f, {x, y}));
  EXPECT_TRUE(Term::eq(r, fy));
  EXPECT_TRUE(Jst::equal(hyps, rho));
}

TEST_F(EqtransTest, PredicatesAndRelationsJoinOnlyWhenChanged) {
  auto total = Jst::Eqtrans::totalize(x_to_y);
  Jst sigma = Jst::axiom(Atom::mk_nonneg(y));
  Jst::Rel2::t differ = [&](const Term& a, const Term& b) {
    return Term::eq(a, b) ? Jst::Three::x() : Jst::Three::no(sigma);
  };
  // x is rewritten to y and z stays, so differ sees (y, z) and answers no with sigma. The rewrite
  // was used, so rho joins sigma.
  Jst::Three kept = Jst::Rel2::apply(total, differ)(x, var("z"));
  EXPECT_EQ(kept.kind(), Jst::Three::No);
  EXPECT_TRUE(Jst::equal(kept.jst(), Jst::dep2(sigma, rho)));
  Jst::Three unchanged = Jst::Rel2::apply(total, differ)(y, var("z"));
  EXPECT_TRUE(unchanged.jst().same(sigma));
  // Both arguments are y after the rewrite, and differ gives no verdict on equal terms.
  EXPECT_EQ(Jst::Rel2::apply(total, differ)(x, y).kind(), Jst::Three::X);

  Jst::Pred::t is_y = [&](const Term& t) -> std::optional<Jst> {
    if (Term::eq(t, y)) return sigma;
    return std::nullopt;
  };
  // is_y fails on x itself and holds once x has become y, so the result rests on both sigma and
  // rho.
  EXPECT_TRUE(Jst::equal(*Jst::Pred::apply(total, is_y)(x), Jst::dep2(sigma, rho)));
  EXPECT_TRUE(Jst::Pred::apply(total, is_y)(y)->same(sigma));
  // The second predicate holds for no term, so r1 can answer only Yes or X.
  Jst::Rel1::t r1 = Jst::Rel1::yes_or_no(is_y, [](const Term&) { return std::optional<Jst>(); });
  EXPECT_EQ(r1(y).kind(), Jst::Three::Yes);
  EXPECT_EQ(r1(x).kind(), Jst::Three::X);
  Jst::Pred2::t same_args =
      Jst::Pred2::inj([](const Term& a, const Term& b) { return Term::eq(a, b); });
  EXPECT_TRUE(Jst::Pred2::apply(total, same_args)(x, y).has_value());
  EXPECT_FALSE(same_args(x, y).has_value());
}

}  // namespace
}  // namespace kav
