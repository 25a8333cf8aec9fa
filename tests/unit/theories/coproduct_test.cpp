/*
 * Tests the terms built from the injections inl and inr and the projections outl and outr, and the
 * solver for equations between them. The constructors cancel matching pairs, and both the maps and
 * the solver rebuild terms through them, so most expectations are on the shape left after
 * cancelling. Checks use printed text, object identity where sharing matters, and substitution of
 * a solution back into its equation. Random equations are also put to z3 as an algebraic datatype,
 * and a last test uses chains long enough to rule out deep recursion.
 */
#include "theories/coproduct.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "foundation/exc.h"
#include "foundation/name.h"
#include "tests/unit/theories/theory_test_util.h"
#include "tests/unit/theories/z3_batch.h"
#include "theories/term_map.h"

namespace kav {
namespace {

using Coproduct::Equation;
using Coproduct::Solution;
using testing::var;

class CoproductTest : public testing::TheoryTest {
 protected:
  // GoogleTest makes a new fixture object for each test, so these are built anew each time, after
  // the base class constructor and before SetUp.
  Term x = var("x"), y = var("y"), z = var("z");
};

std::string str(const Term& t) { return Term::to_string(t); }

// Prints a solution as a bracketed list of bindings, such as [x |-> inl(y); z |-> inl(y)]; the
// tests compare against this text, including the order of the bindings.
std::string str(const Solution& s) {
  return Pretty::to_string([&s](Formatter& f) { Term::Subst::pp(f, s); });
}

// Replaces the variables bound by s in one pass and rebuilds t with cancellation. The right-hand
// sides are not substituted again, so both sides of an equation become equal only if s is fully
// solved.
Term substitute(const Solution& s, const Term& t) {
  return Coproduct::map(
      [&s](const Term& v) {
        for (const auto& [a, b] : s)
          if (Term::eq(a, v)) return b;
        return v;
      },
      t);
}

TEST_F(CoproductTest, ConstructorsApplyTheCancellationLaws) {
  using namespace Coproduct;
  // An injection and a projection cancel in either nesting when they are of the same side. Of
  // opposite sides, as in outl(inr(x)), they stay as written.
  EXPECT_TRUE(mk_inl(mk_outl(x)).same(x));
  EXPECT_TRUE(mk_inr(mk_outr(x)).same(x));
  EXPECT_TRUE(mk_outl(mk_inl(x)).same(x));
  EXPECT_TRUE(mk_outr(mk_inr(x)).same(x));
  EXPECT_EQ(str(mk_outl(mk_inr(x))), "outl(inr(x))");
  EXPECT_EQ(str(mk_inl(mk_outr(x))), "inl(outr(x))");
  // A positive index i gives i nested inr and no inl inside; zero or a negative index gives a
  // single inl.
  EXPECT_EQ(str(mk_inj(0, x)), "inl(x)");
  EXPECT_EQ(str(mk_inj(1, x)), "inr(x)");
  EXPECT_EQ(str(mk_inj(3, x)), "inr(inr(inr(x)))");
  EXPECT_EQ(str(mk_inj(-2, x)), "inl(x)");
  EXPECT_EQ(str(mk_out(2, x)), "outr(outr(x))");
  // mk_out undoes mk_inj for the same index, also for the indices that fall back to the left side.
  for (long i : {-1L, 0L, 1L, 2L, 5L}) EXPECT_TRUE(mk_out(i, mk_inj(i, x)).same(x)) << i;
  EXPECT_TRUE(mk_inX(Direction::Right)(mk_outr(y)).same(y));
  EXPECT_EQ(str(mk_outX(Direction::Left)(y)), "outl(y)");
  EXPECT_TRUE(sigma(Sym::Coproduct::mk_outr(), {mk_inr(z)}).same(z));
  // The symbols are unary, so a second argument trips an assertion instead of being dropped.
  EXPECT_THROW(sigma(Sym::Coproduct::mk_inl(), {x, y}), AssertFailure);
}

TEST_F(CoproductTest, Destructors) {
  using namespace Coproduct;
  const Term t = mk_outr(x);
  EXPECT_TRUE(is_interp(t));
  EXPECT_FALSE(is_interp(x));
  EXPECT_TRUE(d_outr(t).same(x));
  // A destructor for another symbol throws NotFound, while destruct reports a term without a
  // coproduct symbol as an empty optional.
  EXPECT_THROW(d_outl(t), NotFound);
  EXPECT_THROW(d_inr(t), NotFound);
  EXPECT_THROW(d_interp(x), NotFound);
  EXPECT_FALSE(destruct(x).has_value());
  EXPECT_TRUE(destruct(t)->second.same(x));
  EXPECT_EQ(d_out(t).first, Direction::Right);
  EXPECT_EQ(d_in(mk_inl(y)).first, Direction::Left);
  // d_in accepts the two injections and d_out the two projections; t is outr(x), so d_in refuses
  // it.
  EXPECT_THROW(d_in(t), NotFound);
  EXPECT_TRUE(is_pure(mk_inl(t)));
}

TEST_F(CoproductTest, MapRebuildsAndKeepsIdentity) {
  using namespace Coproduct;
  const Term t = mk_inl(mk_inr(x));
  // When nothing changes, map returns the very same object, which callers can test cheaply.
  EXPECT_TRUE(map([](const Term& a) { return a; }, t).same(t));
  // inr(outr y) cancels.
  EXPECT_EQ(str(apply({x, mk_outr(y)}, t)), "inl(y)");
  // The callback has no answer for x and throws NotFound. map then asks it about the enclosing
  // inr(x), gets z, and rebuilds the outer inl over that, giving inl(z).
  const Term r = map(
      [&](const Term& a) -> Term {
        if (a.same(x)) throw NotFound();
        return is_interp(a) ? z : a;
      },
      t);
  EXPECT_EQ(str(r), "inl(z)");
}

// Many terms mapped with one memo: each result is eq to map's, and the
// rewritten form of the node they share is one object, made once.
TEST_F(CoproductTest, MemoMapRewritesSharedNodesOnce) {
  using namespace Coproduct;
  // With x replaced by inr(z), outr(inr(z)) cancels to z, so this node becomes outl(z) wherever it
  // occurs.
  const Term shared = mk_outl(mk_outr(x));
  const Term rows[] = {mk_outl(shared), mk_inl(mk_outr(shared)), shared, mk_outl(y)};
  auto replace = [&](const Term& a) { return a.same(x) ? mk_inr(z) : a; };
  // The memo lives in the returned function, so it has to be the same function object for all rows
  // if they are to share results.
  auto memo = memo_map(replace);
  std::vector<Term> out;
  for (const Term& r : rows) {
    out.push_back(memo(r));
    EXPECT_TRUE(Term::eq(out.back(), map(replace, r))) << str(r);
  }
  EXPECT_EQ(str(out[0]), "outl(outl(z))");
  // A row without x comes back as the same object.
  EXPECT_TRUE(out[3].same(rows[3]));
  // Both paths lead to the rewritten shared node: below one outl in the first row, below inl and
  // outr in the second. Identity, not just equality, shows that it was made once.
  EXPECT_TRUE(out[0].args()[0].same(out[1].args()[0].args()[0]));
}

// A chain of injections rewritten row by row from its innermost variable:
// the results share as the rows did, whatever the order of the rows, and
// var_delta tells exactly the variables that came and went, as a walk of
// both sides finds them; a row with a foreign leaf is not told.
TEST_F(CoproductTest, MemoMapOverAChainSharesAndTellsTheMovedVariables) {
  std::vector<Term> rows{Coproduct::mk_inl(x)};
  // The outl steps fall on k = 3 and k = 6, each time on top of an inr, so nothing cancels and row
  // k is exactly one symbol over row k - 1.
  for (int k = 1; k < 8; ++k)
    rows.push_back(k % 3 ? Coproduct::mk_inr(rows.back()) : Coproduct::mk_outl(rows.back()));
  auto vars = [](const Term& t) {
    std::set<long> out;
    Term::iter_once([&out](const Term& v) { out.insert(v.index()); }, t);
    return out;
  };
  // The replacements cover a new variable under an injection, a bare new variable, and a term that
  // still contains x. In the last case no variable comes or goes.
  for (const Term& b : {Coproduct::mk_inr(y), z, Coproduct::mk_inl(x)}) {
    auto replace = [&](const Term& a) { return Term::eq(a, x) ? b : a; };
    auto memo = Coproduct::memo_map(replace);
    auto delta = Coproduct::var_delta(x, b);
    std::vector<Term> out(rows.size());
    // The order is mixed on purpose: row 5 is rewritten before the shorter rows it contains, and
    // row 7 later extends it.
    for (size_t k : {5, 2, 7, 0, 3, 1, 6, 4}) {
      out[k] = memo(rows[k]);
      ASSERT_TRUE(Term::eq(out[k], Coproduct::map(replace, rows[k]))) << str(rows[k]);
      std::optional<TermMap::VarDelta> d = delta(rows[k], out[k]);
      ASSERT_TRUE(d) << str(rows[k]);
      const std::set<long> v0 = vars(rows[k]), v1 = vars(out[k]);
      std::set<long> came, went, want_came, want_went;
      // The inserted flag is checked so that a variable reported twice fails, which comparing the
      // sets alone would hide.
      for (const Term& v : d->came) EXPECT_TRUE(came.insert(v.index()).second);
      for (const Term& v : d->went) EXPECT_TRUE(went.insert(v.index()).second);
      for (long v : v1)
        if (!v0.count(v)) want_came.insert(v);
      for (long v : v0)
        if (!v1.count(v)) want_went.insert(v);
      EXPECT_EQ(came, want_came) << str(rows[k]) << " -> " << str(out[k]);
      EXPECT_EQ(went, want_went) << str(rows[k]) << " -> " << str(out[k]);
    }
    // Holds because no replacement cancels with the innermost inl, so the rewritten rows keep the
    // one-symbol steps of the originals.
    for (size_t k = 1; k < rows.size(); ++k)
      EXPECT_TRUE(out[k].args()[0].same(out[k - 1])) << k << " under " << str(b);
  }
  const Term fx = Term::App::mk_app(Sym::Uninterp::make(Name::of_string("f")), {x});
  // f(x) is a foreign leaf that hides a variable. var_delta answers nothing when such a leaf is in
  // the row, and likewise below when the replacement brings it in.
  EXPECT_FALSE(Coproduct::var_delta(x, z)(Coproduct::mk_inl(fx), Coproduct::mk_inl(fx)));
  EXPECT_FALSE(Coproduct::var_delta(x, fx)(Coproduct::mk_inl(x), Coproduct::mk_inl(fx)));
}

TEST_F(CoproductTest, SolverCases) {
  using namespace Coproduct;
  // Which of two variables gets bound is decided by Term::orient, so the expected text is built
  // from its answer and not from a fixed choice.
  const auto [hi, lo] = Term::orient(x, y);
  EXPECT_EQ(str(solve({mk_inl(x), mk_inl(y)})), "[" + str(hi) + " |-> " + str(lo) + "]");
  EXPECT_TRUE(solve({mk_inl(x), mk_inl(x)}).empty());
  EXPECT_THROW(solve({mk_inl(x), mk_inr(y)}), Exc::Inconsistent);
  EXPECT_TRUE(is_diseq(mk_inl(x), mk_inr(y)));
  EXPECT_FALSE(is_diseq(x, y));
  EXPECT_EQ(str(solve({mk_inl(x), z})), "[z |-> inl(x)]");
  // No finite term equals an injection of itself, so an equation that leads back to its own
  // variable is inconsistent.
  EXPECT_THROW(solve({x, mk_inl(x)}), Exc::Inconsistent);
  EXPECT_THROW(solve({mk_outr(mk_inl(x)), x}), Exc::Inconsistent);
  const Term fx = Term::App::mk_app(Sym::Uninterp::make(Name::of_string("f")), {x});
  // x inside f(x) does not count as an occurrence, because f(x) is an opaque leaf here; the
  // binding is therefore allowed.
  EXPECT_EQ(str(solve({x, mk_inl(fx)})), "[x |-> inl(f(x))]");
  EXPECT_EQ(str(solve({mk_outl(x), mk_outl(y)})), "[" + str(hi) + " |-> " + str(lo) + "]");
  // The projection moves across as an injection of its own side: outl(x) = t becomes x = inl(t).
  // An injection moves across as a projection, as in the next case.
  EXPECT_EQ(str(solve({mk_outl(x), mk_outr(y)})), "[x |-> inl(outr(y))]");
  EXPECT_EQ(str(solve({mk_inl(x), mk_outr(y)})), "[x |-> outl(outr(y))]");
  // A projection against an injection is solved for the projected side, so
  // every step peels the left side and the solver terminates.
  EXPECT_EQ(str(solve({mk_outr(y), mk_inl(x)})), "[y |-> inr(inl(x))]");
  EXPECT_EQ(str(solve({mk_outl(x), mk_inr(y)})), "[x |-> inl(inr(y))]");
  EXPECT_EQ(occurs(x, mk_inl(mk_outr(x))), true);
  EXPECT_EQ(occurs(x, mk_inl(fx)), false);

  // Installing x = inl(y) rewrites both arguments: outl(x) = z becomes y = z, since outl(inl(y))
  // cancels, and the old binding of z to x now goes to inl(y). The new binding of x is added as
  // well.
  auto [rest, s] =
      install({x, mk_inl(y)}, std::vector<Equation>{{mk_outl(x), z}}, Solution{{z, x}});
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_TRUE(rest[0].first.same(y));
  EXPECT_EQ(str(s), "[x |-> inl(y); z |-> inl(y)]");
  // Qualified because this file has a substitute of its own. This one rewrites equations, here
  // outr(inr(z)) to z.
  const auto sub = Coproduct::substitute({x, mk_inr(z)}, std::vector<Equation>{{mk_outr(x), y}});
  EXPECT_TRUE(sub[0].first.same(z));
}

// Moving a projection of one side onto the other as an injection and then
// back goes round in circles when both sides keep their chains; the solver
// must settle these equations all the same.
TEST_F(CoproductTest, ChainsOnBothSidesTerminate) {
  using namespace Coproduct;
  const Term lhs = mk_outl(mk_outr(x));
  const Term rhs_x = mk_inr(mk_inl(mk_outr(mk_outl(x))));
  const Term rhs_y = mk_inr(mk_inl(mk_outr(mk_outl(y))));
  EXPECT_THROW(solve({lhs, rhs_x}), Exc::Inconsistent);
  EXPECT_THROW(solve({rhs_x, lhs}), Exc::Inconsistent);
  // Both orders are tried, and the result is judged by substitution, not by text, so either
  // variable may be bound. One solution is x = inr(inl(rhs_y)): outr and then outl strip the two
  // injections and leave rhs_y.
  for (const auto& [a, b] : std::vector<Equation>{{lhs, rhs_y}, {rhs_y, lhs}}) {
    const Solution s = solve({a, b});
    ASSERT_EQ(s.size(), 1u) << str(s);
    EXPECT_TRUE(Term::eq(substitute(s, a), substitute(s, b))) << str(s);
  }
}

// Random pure injection equations without the projections of injections of
// the other side, whose value the laws leave open: a solution substituted
// back makes both sides identical, and z3 agrees on which have one (a
// projection applies to an injection of its own side).
class RandomInjections {
 public:
  explicit RandomInjections(unsigned seed) : rng_(seed) { vars_ = {var("x"), var("y"), var("z")}; }

  Term term(int depth) {
    std::uniform_int_distribution<int> pick(0, 9);
    const int k = pick(rng_);
    // Above depth 0 a draw of 0 or 1 stops early with x or y, so z turns up only at full depth.
    // The draws 2 to 9 fall evenly on the four constructors, which may cancel and make the term
    // shorter than depth.
    if (depth == 0 || k < 2) return vars_[k % vars_.size()];
    const Term a = term(depth - 1);
    switch (k % 4) {
      case 0:
        return Coproduct::mk_inl(a);
      case 1:
        return Coproduct::mk_inr(a);
      case 2:
        return Coproduct::mk_outl(a);
      default:
        return Coproduct::mk_outr(a);
    }
  }

 private:
  std::mt19937 rng_;
  std::vector<Term> vars_;
};

// True when some subterm is outl(inr(..)) or outr(inl(..)). The argument is tested with is_interp
// before its symbol is read, because it may be a variable.
bool has_mixed_projection(const Term& t) {
  return !Term::for_all(
      [](const Term& u) {
        if (!Coproduct::is_interp(u)) return true;
        const Term& a = u.args()[0];
        return !((Sym::Coproduct::is_outl(u.sym()) && Coproduct::is_interp(a) &&
                  Sym::Coproduct::is_inr(a.sym())) ||
                 (Sym::Coproduct::is_outr(u.sym()) && Coproduct::is_interp(a) &&
                  Sym::Coproduct::is_inl(a.sym())));
      },
      t);
}

// Writes t in SMT-LIB and collects one condition per distinct projection: for outl(x) the guard
// says that x is an inl. Without it z3 could give the projection an arbitrary value, since a
// selector on the wrong constructor is unspecified.
std::string smt(const Term& t, std::set<std::string>& guards) {
  if (t.is_var()) return str(t);
  const std::string arg = smt(t.args()[0], guards);
  const Sym& f = t.sym();
  if (Sym::Coproduct::is_outl(f)) guards.insert("((_ is inl) " + arg + ")");
  if (Sym::Coproduct::is_outr(f)) guards.insert("((_ is inr) " + arg + ")");
  return "(" + Sym::to_string(f) + " " + arg + ")";
}

TEST_F(CoproductTest, RandomEquationsAgainstSubstitutionAndZ3) {
  RandomInjections gen(4242);
  // The constructor base gives the recursive datatype a starting point and lets a variable be
  // neither an inl nor an inr. The other names must match what Sym::to_string prints.
  const std::string decls =
      "(declare-datatypes ((C 0)) (((inl (outl C)) (inr (outr C)) (base (id Int)))))\n"
      "(declare-const x C) (declare-const y C) (declare-const z C)\n";
  testing::random_equations(
      300, decls,
      [&gen]() -> std::optional<std::pair<Term, Term>> {
        const Term a = gen.term(4), b = gen.term(4);
        if (has_mixed_projection(a) || has_mixed_projection(b)) return std::nullopt;
        return std::make_pair(a, b);
      },
      [](const Term& a, const Term& b) {
        return Coproduct::solve({a, b});
      },
      substitute, [](const Solution&) {},
      [](const Term& a, const Term& b) {
        std::set<std::string> guards;
        const std::string eq = "(= " + smt(a, guards) + " " + smt(b, guards) + ")";
        std::string query;
        // Read only after eq is built, because smt fills the set while it writes the two sides.
        for (const std::string& g : guards) query += "(assert " + g + ")\n";
        return query + "(assert " + eq + ")";
      });
}

TEST_F(CoproductTest, LongChainsAreSafe) {
  // One stack frame per symbol could exhaust the stack at this depth, so constructing, cancelling,
  // the occurrence check, solving and mapping are all run over the full chain.
  constexpr long n = 200000;
  const Term t = Coproduct::mk_inj(n, x);
  EXPECT_TRUE(Coproduct::mk_out(n, t).same(x));
  EXPECT_TRUE(Coproduct::occurs(x, t));
  EXPECT_THROW(Coproduct::solve({x, t}), Exc::Inconsistent);
  // Peeling the equal injections from both sides leaves x = y, hence a single binding.
  const Solution s = Coproduct::solve({t, Coproduct::mk_inj(n, y)});
  ASSERT_EQ(s.size(), 1u);
  const Term u = Coproduct::apply({x, z}, t);
  EXPECT_TRUE(Coproduct::mk_out(n, u).same(z));
}

}  // namespace
}  // namespace kav
