/*
 * Exercises facts (equalities, disequalities and sign constraints that carry justifications),
 * clauses built from atoms, and the queue of pending facts and clauses that an inference step
 * reads from. Terms and axioms come from the fixture's helpers, and results are checked by
 * identity, by equality of justifications, or by printed text. The order of variables depends on
 * what the process created earlier, so the tests that print oriented pairs of variables use names
 * of their own. The printing switches are global state, which the fixture restores around each
 * test.
 */
#include "inference/fact.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture.h"
#include "inference/clause.h"
#include "inference/g.h"
#include "theories/arith.h"

namespace kav::testing {
namespace {

class FactTest : public InferenceTest {};

Term num(long n) { return Arith::mk_num(Mpa::Q::of_int(n)); }

TEST_F(FactTest, MakePutsTheGreaterSideLeft) {
  Term x = var("x"), fx = app("f", {x}), fx2 = app("f", {x});
  struct Case {
    Term a, b, lhs;
  };
  // A variable is expected left of an application whichever way the pair is given. The two
  // separately built f(x) terms tie, so there the first argument has to stay on the left.
  for (const Case& c : {Case{x, fx, x}, Case{fx, x, x}, Case{fx, fx2, fx}, Case{fx2, fx, fx2}}) {
    EXPECT_TRUE(Fact::Equal::make(c.a, c.b, Jst()).lhs.same(c.lhs));
    EXPECT_TRUE(Fact::Diseq::make(c.a, c.b, Jst()).lhs.same(c.lhs));
  }
}

TEST_F(FactTest, MapsReturnTheirInputWhenNothingChanged) {
  Term x = var("x"), y = var("y"), fx = app("f", {x});
  Jst noise = ax_eq(x, y);
  // Pairs an unchanged term with a non-empty justification. The maps must go by the term alone: if
  // they joined the noise anyway, the result would no longer be the same fact.
  auto same = [&](const Term& t) { return std::make_pair(t, noise); };
  Fact::Equal e{fx, x, ax_eq(fx, x)};
  EXPECT_TRUE(Fact::Equal::map(same, e).same(e));
  EXPECT_TRUE(Fact::Equal::map_lhs(same, e).same(e));
  Fact::Diseq d{x, y, ax_diseq(x, y)};
  EXPECT_TRUE(Fact::Diseq::map(same, d).same(d));
  Fact::Nonneg n{x, Jst()};
  EXPECT_TRUE(Fact::Nonneg::map(same, n).term.same(x));
  Fact f = Fact::of_equal(e);
  EXPECT_TRUE(Fact::map(same, f).same(f));
  // Throws as soon as it is called, which proves that mapping a true or false fact returns it
  // without consulting the function.
  auto never = [](const Term&) -> std::pair<Term, Jst> { throw Failure("called"); };
  for (const Fact& t : {Fact(Atom::mk_true(), noise), Fact(Atom::mk_false(), noise)})
    EXPECT_TRUE(Fact::map(never, t).same(t));
}

TEST_F(FactTest, MapsThatChangeJoinJustificationsAndReorient) {
  Term x = var("x"), y = var("y"), z = var("z"), fz = app("f", {z});
  Jst j = ax_eq(x, y);
  auto x_to_fz = [&](const Term& t) {
    return t.same(x) ? std::make_pair(fz, j) : std::make_pair(t, Jst());
  };
  // Aggregate initialisation bypasses make, so the sides stay as written: y on the left, x on the
  // right.
  Fact::Equal e{y, x, ax_eq(y, x)};
  Fact::Equal m = Fact::Equal::map(x_to_fz, e);
  // Only x is rewritten, giving y = f(z), and the new justification joins that of the equality
  // with that of the rewrite.
  EXPECT_TRUE(m.lhs.same(y) && m.rhs.same(fz));
  EXPECT_TRUE(Jst::equal(m.rho, Jst::dep2(ax_eq(y, x), j)));
  // x_to_fz would change the left side x, but map_rhs offers it only z, so both sides survive.
  Fact::Equal r = Fact::Equal::map_rhs(x_to_fz, Fact::Equal{x, z, Jst()});
  EXPECT_TRUE(r.lhs.same(x) && r.rhs.same(z));
  Fact n = Fact::map(x_to_fz, Fact::of_nonneg({x, ax_eq(x, z)}));
  EXPECT_EQ(Fact::to_string(n), "f(z) >=0");
  EXPECT_TRUE(Jst::equal(n.jst(), Jst::dep2(ax_eq(x, z), j)));
  // x <> y first becomes f(z) <> y, which is then turned round because the variable belongs on the
  // left.
  Fact q = Fact::map(x_to_fz, Fact::of_diseq({x, y, Jst()}));
  EXPECT_EQ(Fact::to_string(q), "y <> f(z)");
}

TEST_F(FactTest, InstantiateReplacesTheRightSideAndRebuilds) {
  Term x = var("x"), y = var("y"), z = var("z");
  // The equality reads y = x and is used from right to left: each x inside a term becomes y, so
  // f(x, g(z, x)) turns into f(y, g(z, y)).
  Fact::Equal e{y, x, ax_eq(y, x)};
  Term a = app("f", {x, app("g", {z, x})});
  auto [b, rho] = Fact::instantiate(e, a);
  EXPECT_EQ(Term::to_string(b), "f(y, g(z, y))");
  EXPECT_TRUE(Jst::equal(rho, e.rho));
  // x does not occur here, so the very same term must come back with an empty justification
  // instead of e.rho.
  Term c = app("f", {z, app("g", {z})});
  auto [c1, tau] = Fact::instantiate(e, c);
  EXPECT_TRUE(c1.same(c));
  EXPECT_TRUE(tau.is_empty());
  // Arithmetic is rebuilt by its canonizer: x + 1 with x := 2 is 3.
  Fact::Equal k{num(2), x, Jst()};
  EXPECT_EQ(Term::to_string(Fact::instantiate(k, Arith::mk_add(x, num(1))).first), "3");
  // Deep terms are safe.
  Term deep = x;
  // The sole x sits beneath 20000 applications, so the replacement has to reach the bottom and
  // rebuild every level. A recursion with one stack frame per level could overflow here.
  for (int i = 0; i < 20000; ++i) deep = app("f", {deep});
  EXPECT_FALSE(Fact::instantiate(e, deep).first.same(deep));
}

TEST_F(FactTest, SigmaOfPowerProductsWithoutTwoArguments) {
  Term x = var("x"), y = var("y"), z = var("z");
  // With one or three factors sigma must keep the product symbol and the argument list as they
  // are; the two-factor case, which is multiplied out, is covered in the next test.
  for (const std::vector<Term>& al : {std::vector<Term>{x}, std::vector<Term>{x, y, z}}) {
    Term t = Fact::sigma(Sym::Pprod::mk_mult(), al);
    EXPECT_TRUE(Sym::eq(t.sym(), Sym::Pprod::mk_mult()));
    EXPECT_TRUE(Term::same_list(t.args(), al));
  }
  Term f = Fact::sigma(fsym("f"), {x});
  EXPECT_EQ(Term::to_string(f), "f(x)");
}

TEST_F(FactTest, SigmaHandsApplicationsToTheirTheory) {
  Term x = var("x"), y = var("y");
  Term pair = Term::App::mk_app(Sym::Product::mk_cons(), {x, y});
  Term inl = Term::App::mk_app(Sym::Coproduct::mk_inl(), {x});
  struct Case {
    Sym f;
    std::vector<Term> al;
    std::string want;
  };
  const Case cases[] = {
      {Sym::Arith::mk_add(), {num(1), num(2)}, "3"},
      {Sym::Product::mk_car(), {pair}, "x"},
      {Sym::Product::mk_cdr(), {pair}, "y"},
      {Sym::Coproduct::mk_outl(), {inl}, "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(Term::to_string(Fact::sigma(c.f, c.al)), c.want);
  // Two factors are multiplied out: 2 * (x + 1) is the polynomial 2x + 2.
  Term p = Fact::sigma(Sym::Pprod::mk_mult(), {num(2), Arith::mk_add(x, num(1))});
  EXPECT_TRUE(Term::eq(p, Arith::mk_add(Arith::mk_multq(Mpa::Q::of_int(2), x), num(2))));
}

TEST_F(FactTest, StatusOfPairs) {
  using K = Term::Status::Kind;
  Term x = var("x"), fx = app("f", {x}), one = num(1), mixed = app("f", {num(2)});
  struct Case {
    Term a, b;
    K kind;
    Th th;
  };
  // Numerals belong to la and applications of f to u. A pair is mixed when its sides come from
  // different theories, as in 1 = f(x), or when one side mixes them itself, as f(2) does. A
  // variable beside a pure term leaves the pair pure.
  const Case cases[] = {
      {x, x, K::Variable, Th::u},  {x, fx, K::Pure, Th::u},      {fx, x, K::Pure, Th::u},
      {x, one, K::Pure, Th::la},   {mixed, x, K::Mixed, Th::la}, {fx, mixed, K::Mixed, Th::la},
      {one, fx, K::Mixed, Th::la}, {one, one, K::Pure, Th::la},
  };
  for (const Case& c : cases) {
    Term::Status s = Fact::Equal::status({c.a, c.b, Jst()});
    EXPECT_EQ(s.kind, c.kind) << Term::to_string(c.a) << " = " << Term::to_string(c.b);
    // The theory is not compared for a pair of variables, so the Th::u in the first row is only a
    // filler.
    if (s.kind != K::Variable) {
      EXPECT_TRUE(s.th == c.th) << Term::to_string(c.a);
    }
    EXPECT_EQ(Fact::Diseq::status({c.a, c.b, Jst()}).kind, c.kind);
  }
  // For a mixed pair the status also names a term; here it is the numeral, the side that matches
  // the reported theory la.
  Term::Status s = Fact::Equal::status({one, fx, Jst()});
  EXPECT_TRUE(s.term.same(one));
}

TEST_F(FactTest, PrintedForms) {
  // Names no other test makes, so that their order is this test's own.
  Term x = var("fp_x"), y = var("fp_y");
  Fact::Equal e = Fact::Equal::make(x, y, ax_eq(x, y));
  // make has swapped the sides given as x, y, whereas the disequality further down is built
  // directly and prints in the order written.
  EXPECT_EQ(print(Fact::Equal::pp, e), "fp_y = fp_x");
  EXPECT_EQ(print(Fact::Pos::pp, Fact::Pos{x, Jst()}), "fp_x >0");
  Fact::print_justification = true;
  EXPECT_EQ(print(Fact::pp, Fact::of_equal(e)), "{fp_y = fp_x} |- fp_y = fp_x");
  EXPECT_EQ(print(Fact::Diseq::pp, Fact::Diseq{x, y, Jst()}), "{} |- fp_x <> fp_y");
  Pretty::flag = Pretty::Mode::Prefix;
  Fact::print_justification = false;
  EXPECT_EQ(print(Fact::Nonneg::pp, Fact::Nonneg{x, Jst()}), "fp_x >=0");
  // Prefix mode changes how the equality prints, while the sign constraint above keeps its
  // trailing >=0.
  EXPECT_EQ(print(Fact::Equal::pp, e), "=(fp_y,fp_x)");
}

class ClauseTest : public InferenceTest {};

// The atoms of a clause joined by " OR ", in the atom set's order (which
// depends on the atoms' indices, and so on what the process made before).
std::string joined(const Clause& c) {
  std::string out;
  for (const Atom& a : Clause::to_list(c)) out += (out.empty() ? "" : " OR ") + Atom::to_string(a);
  return out;
}

TEST_F(ClauseTest, BuildingAndTakingApart) {
  Term x = var("cl_x"), y = var("cl_y"), z = var("cl_z");
  Atom a = Atom::mk_equal(x, y), b = Atom::mk_diseq(x, z);
  // The repeated atom a collapses, leaving two atoms.
  Clause c = Clause::of_list({a, b, a}, ax_eq(x, y));
  EXPECT_EQ(Clause::to_list(c).size(), 2u);
  EXPECT_EQ(print(Clause::pp, c), joined(c));
  EXPECT_TRUE(joined(c) == "cl_z <> cl_x OR cl_y = cl_x" ||
              joined(c) == "cl_y = cl_x OR cl_z <> cl_x");
  // Taking out a single atom fails both for two atoms and for none.
  EXPECT_THROW(Clause::d_singleton(c), NotFound);
  EXPECT_THROW(Clause::d_singleton(Clause::unsat(Jst())), NotFound);
  Fact f = Clause::d_singleton(Clause::singleton(a, ax_eq(x, y)));
  EXPECT_TRUE(Atom::equal(f.atom(), a));
  // A false atom is dropped, which leaves the empty, unsatisfiable clause; a true atom instead
  // absorbs the whole clause.
  EXPECT_TRUE(Clause::is_unsat(Clause::of_list({Atom::mk_false()}, Jst())));
  EXPECT_TRUE(Clause::eq(Clause::of_list({b, Atom::mk_true()}, Jst()),
                         Clause::singleton(Atom::mk_true(), Jst())));
  // Clause equality ignores both the order of the atoms and the justification, since c carries an
  // axiom and this clause carries none.
  EXPECT_TRUE(Clause::eq(Clause::of_list({b, a}, Jst()), c));
}

class PendingInputTest : public InferenceTest {};

TEST_F(PendingInputTest, PutGetAndReplace) {
  Term x = var("g_x"), y = var("g_y"), z = var("g_z");
  G g;
  EXPECT_THROW(g.get(), NotFound);
  EXPECT_THROW(g.get_clause(), NotFound);
  Fact f1 = Fact::of_equal({x, y, ax_eq(x, y)});
  g.put(f1);
  // A snapshot by value; the last expectation checks that later changes to g never reach it.
  G before = g;
  // The same equality with its sides swapped and another justification counts as a duplicate, so
  // the fact put first stays, justification included.
  g.put(Fact::of_equal({y, x, Jst()}));
  EXPECT_TRUE(G::eq(g, before));
  EXPECT_TRUE(g.facts().head().same(f1));
  // A one-atom clause is stored as a fact, so the list of clauses stays empty.
  g.put_clause(Clause::singleton(Atom::mk_diseq(x, z), Jst()));
  EXPECT_EQ(g.facts().length(), 2);
  EXPECT_TRUE(g.clauses().is_empty());
  // The empty clause has no atom to store as a fact, so it stays among the clauses. It prints as
  // nothing, which is why the expected text below ends right after AND.
  g.put_clause(Clause::unsat(Jst()));
  Clause two = Clause::of_list({Atom::mk_equal(x, z), Atom::mk_equal(y, z)}, Jst());
  g.put_clause(two);
  EXPECT_EQ(g.clauses().length(), 2);
  EXPECT_EQ(print(G::pp, g), "{g_z <> g_x, g_y = g_x}\nDisjunctions: \n" + joined(two) + "\n AND ");
  EXPECT_TRUE(G::empty().is_empty());
  G r = g;
  // replace puts the left side in place of the right. g_w occurs nowhere yet, so nothing changes.
  r.replace({z, var("g_w"), Jst()});
  EXPECT_TRUE(G::eq(r, g));
  Term w = var("g_w");
  r.replace({w, y, ax_eq(w, y)});
  // Now g_y becomes g_w. The first 23 characters are exactly the braced list of facts, so the
  // clauses are left out of the comparison.
  EXPECT_EQ(print(G::pp, r.copy()).substr(0, 23), "{g_z <> g_x, g_w = g_x}");
  // The disequality does not mention g_y, so replace must keep that fact itself; the next check
  // shows that g did not change along with its copy r.
  EXPECT_TRUE(r.facts().head().same(g.facts().head()));
  EXPECT_EQ(print(G::pp, g).substr(0, 23), "{g_z <> g_x, g_y = g_x}");
  // The fact put last is handed out first.
  Fact got = g.get();
  EXPECT_EQ(Fact::to_string(got), "g_z <> g_x");
  EXPECT_TRUE(Clause::is_unsat(Clause(g.clauses().tail().head())));
  EXPECT_EQ(print(G::pp, before), "{g_y = g_x}");
}

}  // namespace
}  // namespace kav::testing
