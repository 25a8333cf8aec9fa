/*
 * Checks that linear arithmetic terms are kept in one canonical form, by building each random term
 * alongside an independent record of what it denotes. A Lin holds a constant and a map from
 * positions in the fixture's leaves to coefficients; generated terms are read back into a Lin and
 * also compared with the term rebuilt from the expected Lin. The generator refers to the fixture's
 * own leaf vector, so a test that wants other leaves changes that vector before drawing. Node
 * identity, tested with same, is checked apart from equality, since substitution must hand back
 * untouched nodes. The later tests pin down single operations on small hand-made terms, including
 * the exceptions for input they reject.
 */
#include "theories/arith.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>

#include "tests/unit/theories/arith_support.h"

namespace kav {
namespace {

using arith_test::ArithFixture;
using arith_test::Lin;
using arith_test::q;
using arith_test::read_canonical;
using Q = Mpa::Q;

// Positions in leaves are the keys of every Lin, so the order set up here carries meaning:
// position 5 is f(x), which one test relies on. Tests may append leaves, but reordering them would
// change what an existing Lin denotes.
class ArithCanon : public ArithFixture {
 protected:
  void SetUp() override {
    ArithFixture::SetUp();
    x = int_var("x");
    y = int_var("y");
    z = int_var("z");
    r = real_var("r");
    // The slack is declared nonnegative, which is the fact that the sign tests draw on.
    k = Term::Var::mk_slack(std::nullopt, Var::nonneg(Dom::Real));
    fx = app("f", {x});
    c = app("c", {});
    leaves = {x, y, z, r, k, fx, c};
  }

  // The canonical term of a Lin, built from its sorted monomials.
  Term of_lin(const Lin& l) const {
    std::vector<std::size_t> idx;
    for (const auto& [i, f] : l.coef) idx.push_back(i);
    // The map runs in order of position, which says nothing about term order. Sorting by Term::cmp
    // with the greatest first gives the order in which the monomials of a sum stand.
    std::sort(idx.begin(), idx.end(),
              [this](std::size_t a, std::size_t b) { return Term::cmp(leaves[a], leaves[b]) > 0; });
    std::vector<Term> ms;
    for (std::size_t i : idx) ms.push_back(Arith::mk_monomial(l.coef.at(i), leaves[i]));
    return Arith::mk_polynomial(l.c, ms);
  }

  // An unreadable term is recorded as a failure with its reason, and a zero Lin is returned so
  // that the test can go on to its other checks.
  Lin read(const Term& t) const {
    std::string why;
    auto l = read_canonical(t, leaves, &why);
    EXPECT_TRUE(l.has_value()) << why << " in " << Term::to_string(t);
    return l.value_or(Lin{Q::zero(), {}});
  }

  Term x, y, z, r, k, fx, c;
  std::vector<Term> leaves;
};

// Random expressions built through every constructor, each with the Lin it
// must denote.
struct Gen {
  // Both members are references: the random engine and the leaf vector must outlive the generator,
  // and leaves added later are drawn from as well.
  std::mt19937& rng;
  const std::vector<Term>& leaves;

  // Numerators run from -4 to 4 and denominators from 1 to 3, so zero turns up in about one draw
  // of nine, and unreduced pairs such as 2/2 occur too.
  Q small_q() {
    std::uniform_int_distribution<long> n(-4, 4), d(1, 3);
    return Q::of_ints(n(rng), d(rng));
  }
  // Yields 0 to n - 1, so n must be at least 1; callers that pick from a list have to rule out the
  // empty one first.
  long pick(long n) { return std::uniform_int_distribution<long>(0, n - 1)(rng); }

  // Entries go in through add rather than straight into the map, so that scaling by zero is
  // treated like any other sum that comes to nothing.
  static Lin scale(const Lin& a, const Q& f) {
    Lin out{a.c * f, {}};
    for (const auto& [i, v] : a.coef) out.add(i, v * f);
    return out;
  }
  // The left operand is taken by value and serves as the accumulator, so the caller's Lin is
  // unchanged.
  static Lin plus(Lin a, const Lin& b) {
    a.c = a.c + b.c;
    for (const auto& [i, v] : b.coef) a.add(i, v);
    return a;
  }

  // Returns a term and, computed without looking at that term, the Lin it must equal. Depth 0
  // forces a numeral, leaf or monomial, and one call in four stops there early, so the expressions
  // vary in size. Recursive calls pass depth - 1, which bounds the recursion.
  std::pair<Term, Lin> expr(int depth) {
    if (depth == 0 || pick(4) == 0) {
      switch (pick(3)) {
        case 0: {
          Q v = small_q();
          return {Arith::mk_num(v), Lin{v, {}}};
        }
        case 1: {
          std::size_t i = pick(static_cast<long>(leaves.size()));
          Lin l{Q::zero(), {}};
          l.add(i, Q::one());
          return {leaves[i], l};
        }
        default: {
          std::size_t i = pick(static_cast<long>(leaves.size()));
          Q v = small_q();
          Lin l{Q::zero(), {}};
          // The coefficient may be zero, in which case the term is the numeral zero and the Lin
          // must come out without an entry for the leaf.
          l.add(i, v);
          return {Arith::mk_monomial(v, leaves[i]), l};
        }
      }
    }
    switch (pick(10)) {
      case 0: {
        auto [a, la] = expr(depth - 1);
        auto [b, lb] = expr(depth - 1);
        return {Arith::mk_add(a, b), plus(la, lb)};
      }
      case 1: {
        auto [a, la] = expr(depth - 1);
        auto [b, lb] = expr(depth - 1);
        return {Arith::mk_sub(a, b), plus(la, scale(lb, Q::negone()))};
      }
      case 2: {
        auto [a, la] = expr(depth - 1);
        // A quarter of the factors are forced to 0 or 1, the two values with special outcomes: the
        // product vanishes, or the argument comes back unchanged.
        Q f = pick(4) == 0 ? (pick(2) ? Q::zero() : Q::one()) : small_q();
        return {Arith::mk_multq(f, a), scale(la, f)};
      }
      case 3: {
        auto [a, la] = expr(depth - 1);
        return {Arith::mk_neg(a), scale(la, Q::negone())};
      }
      case 4: {
        auto [a, la] = expr(depth - 1);
        Q f = small_q();
        la.c = la.c + f;
        return {Arith::mk_addq(f, a), la};
      }
      case 5: {
        auto [a, la] = expr(depth - 1);
        bool up = pick(2);
        la.c = la.c + (up ? Q::one() : Q::negone());
        return {up ? Arith::mk_incr(a) : Arith::mk_decr(a), la};
      }
      case 6: {
        std::vector<Term> ts;
        Lin sum{Q::zero(), {}};
        // Between zero and four summands are drawn; with none, the empty sum must equal the zero
        // Lin.
        for (long n = pick(5); n > 0; --n) {
          auto [a, la] = expr(depth - 1);
          ts.push_back(a);
          sum = plus(sum, la);
        }
        return {Arith::mk_addl(ts), sum};
      }
      case 7: {
        // Substituting a polynomial for one leaf.
        auto [a, la] = expr(depth - 1);
        auto [b, lb] = expr(depth - 1);
        std::size_t i = pick(static_cast<long>(leaves.size()));
        Lin out = la;
        // The old entry is erased before the replacement is added, because b may itself contain
        // the replaced leaf. With a = 2x + 3 and b = x + 1, the result is 2x + 5; erasing
        // afterwards would lose the 2x that b brought in. Replacing x leaves the leaf f(x) alone,
        // so its entry stays.
        if (la.coef.count(i)) {
          Q f = la.coef.at(i);
          out.coef.erase(i);
          out = plus(out, scale(lb, f));
        }
        return {Arith::apply({leaves[i], b}, a), out};
      }
      case 8: {
        auto [a, la] = expr(depth - 1);
        Lin out{la.c, {}};
        // The constant is copied as it is, since mapq works on the coefficients of leaves alone:
        // 2x + 3 becomes 4x + 3.
        for (const auto& [i, v] : la.coef) out.add(i, v * Q::two());
        return {Arith::Monomials::mapq([](const Q& v) { return v * Q::two(); }, a), out};
      }
      default: {
        auto [a, la] = expr(depth - 1);
        auto [b, lb] = expr(depth - 1);
        return {Arith::sigma(Sym::Arith::mk_add(), {a, b}), plus(la, lb)};
      }
    }
  }
};

// Each of the first 600 terms is checked on its own; the pairwise pass then requires Term::eq to
// agree with equality of the Lins in both directions, so equal terms with different meanings fail
// as surely as different terms with the same meaning.
TEST_F(ArithCanon, RandomExpressionsAreCanonicalAndEqualExactlyWhenTheirMapsAre) {
  std::mt19937 rng(2024);
  Gen gen{rng, leaves};
  std::vector<std::pair<Term, Lin>> made;
  for (int i = 0; i < 600; ++i) {
    auto [t, l] = gen.expr(4);
    EXPECT_EQ(read(t), l) << Term::to_string(t);
    EXPECT_TRUE(Term::eq(t, of_lin(l))) << Term::to_string(t);
    made.emplace_back(t, l);
  }
  // Small expressions collide often enough to test both directions.
  for (int i = 0; i < 400; ++i) {
    auto [t, l] = gen.expr(1);
    made.emplace_back(t, l);
  }
  // The strides sample 334 times 200 pairs out of the 1000 terms, which keeps the quadratic
  // comparison small while still mixing large and small expressions.
  for (std::size_t i = 0; i < made.size(); i += 3) {
    for (std::size_t j = 0; j < made.size(); j += 5) {
      EXPECT_EQ(Term::eq(made[i].first, made[j].first), made[i].second == made[j].second)
          << Term::to_string(made[i].first) << " vs " << Term::to_string(made[j].first);
    }
  }
}

TEST_F(ArithCanon, MapReturnsItsArgumentWhenNothingChanges) {
  std::mt19937 rng(5);
  Gen gen{rng, leaves};
  for (int i = 0; i < 200; ++i) {
    Term t = gen.expr(3).first;
    EXPECT_TRUE(Arith::map([](const Term& a) { return a; }, t).same(t));
    // The application "nowhere" is not among the leaves, so the substitution finds nothing to
    // replace and must return the same node, not an equal copy.
    EXPECT_TRUE(Arith::apply({app("nowhere", {}), x}, t).same(t));
  }
}

TEST_F(ArithCanon, LongSumsUnderSubstitutionAndIsolation) {
  // Long rows have a few leaves replaced at a time, or one leaf isolated:
  // the results are the canonical terms of what they denote.
  for (int i = 0; i < 30; ++i) leaves.push_back(real_var(("w" + std::to_string(i)).c_str()));
  std::mt19937 rng(11);
  Gen gen{rng, leaves};
  const Term lhs = real_var("lhs");
  for (int round = 0; round < 200; ++round) {
    Lin la{gen.small_q(), {}};
    for (std::size_t i = 0; i < leaves.size(); ++i)
      if (gen.pick(4) != 0) la.add(i, gen.small_q());
    const Term a = of_lin(la);
    // Some leaves replaced by small expressions.
    std::map<std::size_t, std::pair<Term, Lin>> sub;
    // One to three draws are made, but emplace keeps the first entry for a position, so a repeated
    // position leaves fewer replacements rather than a changed one.
    for (long n = 1 + gen.pick(3); n > 0; --n)
      sub.emplace(static_cast<std::size_t>(gen.pick(static_cast<long>(leaves.size()))),
                  gen.expr(2));
    // Replacement is simultaneous: the loop reads the original coefficients and does not look
    // inside the replacements again. Swapping x and y in 2x + 3y therefore gives 3x + 2y.
    Lin expected{la.c, {}};
    for (const auto& [i, f] : la.coef) {
      auto it = sub.find(i);
      if (it == sub.end())
        expected.add(i, f);
      else
        expected = Gen::plus(expected, Gen::scale(it->second.second, f));
    }
    const Term b = Arith::map(
        [&](const Term& t) {
          for (const auto& [i, e] : sub)
            if (Term::eq(t, leaves[i])) return e.first;
          return t;
        },
        a);
    EXPECT_EQ(read(b), expected) << Term::to_string(a) << " gave " << Term::to_string(b);
    EXPECT_TRUE(Term::eq(b, of_lin(expected))) << Term::to_string(b);
    // lhs = a solved for a leaf of a: putting the solution back into a gives lhs.
    auto ms = Arith::monomials(a);
    // A row may have lost all its leaves, and picking from an empty list would give the
    // distribution an invalid range.
    if (ms.empty()) continue;
    const Term v = Arith::variable_of_mono(
        ms[static_cast<std::size_t>(gen.pick(static_cast<long>(ms.size())))]);
    if (Term::eq(v, x)) continue;  // x occurs in the leaf f(x) as well
    // For lhs = 2y + 3 the solution for y is lhs/2 - 3/2. Putting it back gives 2(lhs/2 - 3/2) +
    // 3, which must collapse to lhs itself with both constants gone.
    const auto [y1, t] = Arith::isolate(v, {lhs, a});
    EXPECT_TRUE(Term::eq(y1, v));
    EXPECT_FALSE(Term::subterm(v, t)) << Term::to_string(t);
    EXPECT_TRUE(Term::eq(Arith::apply({v, t}, a), lhs)) << Term::to_string(t);
  }
}

TEST_F(ArithCanon, MapKeepsTheNodesOfUntouchedMonomials) {
  // Explanations tell by node identity what a substitution changed, so a
  // monomial whose leaf f leaves alone must come out as the very node it
  // was, whatever the length of the row and however few leaves change; the
  // value is judged by the Lin of the row. Leaves that f maps to a copy of
  // themselves (equal, not identical) are in the table too.
  for (int i = 0; i < 40; ++i) leaves.push_back(real_var(("u" + std::to_string(i)).c_str()));
  const std::size_t ifx = 5;  // leaves[5] is f(x), which f may copy
  std::mt19937 rng(23);
  Gen gen{rng, leaves};
  for (int round = 0; round < 300; ++round) {
    Lin la{gen.pick(2) == 0 ? Q::zero() : gen.small_q(), {}};
    // A leaf is drawn into the row with chance density/(density + 1), from one half up to four
    // fifths, so sparse and dense rows both occur.
    const long density = 1 + gen.pick(4);
    for (std::size_t i = 0; i < leaves.size(); ++i)
      if (gen.pick(density + 1) != 0) la.add(i, gen.small_q());
    const Term a = of_lin(la);
    // None, one, a few or many leaves replaced by other leaves or numerals.
    const long changes = std::vector<long>{0, 1, 3, 30}[static_cast<std::size_t>(gen.pick(4))];
    std::map<std::size_t, std::size_t> to;  // leaf -> leaf, or leaves.size() for 1
    // Assignment lets a later draw for the same leaf replace the earlier one, so the number of
    // leaves changed can be lower than the number drawn.
    for (long n = changes; n > 0; --n)
      to[static_cast<std::size_t>(gen.pick(static_cast<long>(leaves.size())))] =
          static_cast<std::size_t>(gen.pick(static_cast<long>(leaves.size()) + 1));
    // The copy is made just when f(x) is not already being replaced, so the two kinds of change do
    // not overlap.
    const bool copy_fx = gen.pick(2) == 0 && !to.count(ifx);
    std::set<std::size_t> touched;
    Lin expected{la.c, {}};
    for (const auto& [i, f] : la.coef) {
      auto it = to.find(i);
      // A leaf mapped to itself comes back as its own node, so it counts as unchanged and its
      // monomial must keep its identity.
      if (it == to.end() || it->second == i) {
        expected.add(i, f);
        continue;
      }
      touched.insert(i);
      if (it->second == leaves.size()) {
        expected.c = expected.c + f;
      } else {
        expected.add(it->second, f);
        // The target leaf is marked as well, because its monomial may merge with the moved one:
        // replacing x by y in 2x + 3y gives 5y, a node that the old row did not have. A leaf
        // replaced by 1 affects the constant instead, so no second mark is needed there.
        touched.insert(it->second);
      }
    }
    const Term b = Arith::map(
        [&](const Term& t) -> Term {
          for (std::size_t i = 0; i < leaves.size(); ++i) {
            if (!Term::eq(t, leaves[i])) continue;
            auto it = to.find(i);
            if (it != to.end())
              return it->second == leaves.size() ? Arith::mk_one() : leaves[it->second];
            // This builds a new application equal to f(x) but not identical to it, so the value of
            // the row is unchanged while the node of that monomial may differ.
            if (i == ifx && copy_fx) return app("f", {x});
            return t;
          }
          return t;
        },
        a);
    EXPECT_EQ(read(b), expected) << Term::to_string(a) << " gave " << Term::to_string(b);
    EXPECT_TRUE(Term::eq(b, of_lin(expected))) << Term::to_string(b);
    // Identity of the whole row is demanded when no leaf in it was changed. Equality would not be
    // enough, since a rebuilt but equal row would pass.
    if (touched.empty() && !copy_fx) {
      EXPECT_TRUE(b.same(a)) << Term::to_string(a);
    }
    // Every monomial of b over a leaf that no change reached is a node of a.
    for (const Term& m : Arith::monomials(b)) {
      const Term v = Arith::variable_of_mono(m);
      std::size_t i = 0;
      while (i < leaves.size() && !Term::eq(v, leaves[i])) ++i;
      // Stops the test if the result contains a leaf outside the table; the index is needed below
      // to tell whether the leaf was touched.
      ASSERT_LT(i, leaves.size());
      if (touched.count(i) || (i == ifx && copy_fx)) continue;
      const auto ms = Arith::monomials(a);
      EXPECT_TRUE(std::any_of(ms.begin(), ms.end(), [&m](const Term& n) { return n.same(m); }))
          << Term::to_string(m) << " in " << Term::to_string(b);
    }
  }
}

TEST_F(ArithCanon, ApplyInSumsOverVariablesAgreesWithTheGeneralMap) {
  // Rows over variables alone take a search for the replaced leaf: judged
  // by the Lin of the result and by the map that visits every monomial
  // (numeral, leaf or sum replacements, sharing leaves with the row so
  // that coefficients add up or cancel), and the untouched monomials stay
  // the very nodes they were.
  std::vector<Term> vs;
  for (int i = 0; i < 24; ++i) vs.push_back(real_var(("v" + std::to_string(i)).c_str()));
  // The mixed leaves of the fixture are dropped altogether, so that neither rows nor replacements
  // contain an application or a slack.
  leaves = vs;
  std::mt19937 rng(31);
  Gen gen{rng, leaves};
  int cancelled = 0;
  for (int round = 0; round < 400; ++round) {
    Lin la{gen.pick(2) == 0 ? Q::zero() : gen.small_q(), {}};
    const long density = 1 + gen.pick(4);
    for (std::size_t i = 0; i < leaves.size(); ++i)
      if (gen.pick(density + 1) != 0) la.add(i, gen.small_q());
    const Term a = of_lin(la);
    const std::size_t i = static_cast<std::size_t>(gen.pick(static_cast<long>(leaves.size())));
    Lin lb{gen.pick(2) == 0 ? Q::zero() : gen.small_q(), {}};
    for (long n = gen.pick(5); n > 0; --n) {
      const std::size_t j = static_cast<std::size_t>(gen.pick(static_cast<long>(leaves.size())));
      // Skipping the replaced leaf keeps it out of b, so it must be gone from the result.
      if (j == i) continue;
      // Now and then exactly the negated coefficient, so that the leaf goes.
      const Q f = la.coef.count(i) && la.coef.count(j) && gen.pick(3) == 0
                      ? Q::minus(Q::div(la.coef.at(j), la.coef.at(i)))
                      : gen.small_q();
      // With coefficient 2 at i and 3 at j, the negated choice is -3/2, and 3 + 2(-3/2) = 0
      // removes leaf j. If j is drawn twice, the coefficients add up in lb and the cancellation
      // may not happen.
      lb.add(j, f);
    }
    const Term b = of_lin(lb);
    Lin expected = la;
    if (la.coef.count(i)) {
      expected.coef.erase(i);
      expected = Gen::plus(expected, Gen::scale(lb, la.coef.at(i)));
    }
    const Term got = Arith::apply({leaves[i], b}, a);
    const Term general =
        Arith::map([&](const Term& t) { return Term::eq(t, leaves[i]) ? b : t; }, a);
    EXPECT_EQ(read(got), expected) << Term::to_string(a) << " with " << Term::to_string(b);
    EXPECT_TRUE(Term::eq(got, general))
        << Term::to_string(got) << " vs " << Term::to_string(general);
    // Without the leaf in the row there is nothing to replace, and the row itself must be
    // returned.
    if (!la.coef.count(i)) {
      EXPECT_TRUE(got.same(a));
      continue;
    }
    for (const auto& [j, f] : lb.coef)
      if (la.coef.count(j) && !expected.coef.count(j)) ++cancelled;
    const auto ms = Arith::monomials(a);
    for (const Term& m : Arith::monomials(got)) {
      const Term v = Arith::variable_of_mono(m);
      // Monomials over leaves of b may have had their coefficients merged, so they are exempt from
      // the identity check; the rest must be nodes of a.
      if (Term::eq(v, leaves[i]) ||
          std::any_of(lb.coef.begin(), lb.coef.end(),
                      [&](const auto& kv) { return Term::eq(leaves[kv.first], v); }))
        continue;
      EXPECT_TRUE(std::any_of(ms.begin(), ms.end(), [&m](const Term& n) { return n.same(m); }))
          << Term::to_string(m) << " in " << Term::to_string(got);
    }
  }
  // Guards the test data: if the random rows hardly ever cancelled, the checks above would pass
  // without trying that case.
  EXPECT_GT(cancelled, 10);
}

TEST_F(ArithCanon, ConstructorEdgeCases) {
  const Term two_three_x = Arith::mk_addq(q(2), Arith::mk_monomial(q(3), x));
  EXPECT_TRUE(Arith::is_zero(Arith::mk_add(x, Arith::mk_neg(x))));
  EXPECT_TRUE(Arith::is_zero(Arith::mk_add(two_three_x, Arith::mk_neg(two_three_x))));
  EXPECT_TRUE(Arith::is_zero(Arith::mk_addl({})));
  EXPECT_TRUE(Arith::mk_addl(std::vector<Term>{two_three_x}).same(two_three_x));
  EXPECT_TRUE(Arith::is_zero(Arith::mk_multq(q(0), two_three_x)));
  EXPECT_TRUE(Arith::mk_multq(q(1), two_three_x).same(two_three_x));
  // A monomial over a numeral folds into a numeral, here 3 times 2.
  EXPECT_TRUE(Arith::is_q(q(6), Arith::mk_monomial(q(3), Arith::mk_num(q(2)))));
  EXPECT_TRUE(Arith::mk_monomial(q(1), x).same(x));

  // Dropping the constant leaves the monomial itself, never a sum of one.
  const Term three_x = Arith::mk_monomial(q(3), x);
  EXPECT_TRUE(Term::eq(Arith::mk_addq(q(-2), two_three_x), three_x));
  EXPECT_TRUE(Arith::is_multq(Arith::mk_addq(q(-2), two_three_x)));
  EXPECT_TRUE(Term::eq(Arith::nonconstant_of(two_three_x), three_x));
  EXPECT_TRUE(Arith::is_multq(Arith::nonconstant_of(two_three_x)));
  // A numeral has no nonconstant part: the term form of the answer is zero, while the list form is
  // empty and holds no zero monomial.
  EXPECT_TRUE(Arith::is_zero(Arith::nonconstant_of(Arith::mk_num(q(5)))));
  EXPECT_TRUE(Arith::nonconstant_monomials_of(Arith::mk_num(q(5))).empty());
  ASSERT_EQ(Arith::nonconstant_monomials_of(x).size(), 1u);
  EXPECT_TRUE(Arith::nonconstant_monomials_of(x)[0].same(x));

  // Variables lead a sum, before applications of other theories.
  const Term gy = app("g", {y});
  // The arguments are given with g(y) first on purpose, so that the order found below comes from
  // the sum and not from the call.
  const Term s = Arith::mk_add(gy, x);
  ASSERT_TRUE(s.is_app());
  ASSERT_EQ(s.args().size(), 2u);
  EXPECT_TRUE(s.args()[0].same(x));
  EXPECT_TRUE(s.args()[1].same(gy));
  const Term xy = Arith::mk_add(y, x);
  EXPECT_GT(Term::cmp(xy.args()[0], xy.args()[1]), 0);

  // A missing leaf raises NotFound instead of giving coefficient zero, so callers must be ready
  // for the exception.
  EXPECT_THROW(Arith::coefficient_of(x, Arith::mk_monomial(q(3), y)), NotFound);
  EXPECT_EQ(Arith::coefficient_of(x, Arith::mk_add(three_x, y)), q(3));
}

TEST_F(ArithCanon, NumeralsAreInternedUntilAReset) {
  const Term half = Arith::mk_num(q(1, 2));
  EXPECT_TRUE(Arith::mk_num(q(2, 4)).same(half));
  // A numeral applied directly, without the arithmetic constructor, is still equal to the interned
  // one; identity is promised for numerals made by mk_num.
  EXPECT_TRUE(Term::eq(half, Term::App::mk_app(Sym::Arith::mk_num(q(1, 2)), {})));
  Tools::do_at_reset();
  // Identity of numerals holds between resets. One kept across a reset is no longer the node that
  // mk_num hands out.
  EXPECT_FALSE(Arith::mk_num(q(1, 2)).same(half));
}

TEST_F(ArithCanon, DestructorsAndRecognisers) {
  // p is 1 + x + 2y, whose constant counts as an argument of the sum; this is why three parts are
  // expected below.
  const Term p = Arith::mk_addq(q(1), Arith::mk_add(x, Arith::mk_monomial(q(2), y)));
  EXPECT_TRUE(Arith::is_interp(p));
  EXPECT_FALSE(Arith::is_interp(x));
  EXPECT_FALSE(Arith::is_interp(fx));
  EXPECT_TRUE(Arith::is_pure(p));
  EXPECT_FALSE(Arith::is_pure(Arith::mk_add(x, fx)));
  EXPECT_THROW(Arith::d_interp(fx), NotFound);
  EXPECT_EQ(Arith::d_interp(p).second.size(), 3u);
  EXPECT_EQ(Arith::d_num(Arith::mk_num(q(-7, 2))), q(-7, 2));
  EXPECT_THROW(Arith::d_num(x), NotFound);
  EXPECT_EQ(Arith::d_add(p).size(), 3u);
  EXPECT_THROW(Arith::d_add(x), NotFound);
  EXPECT_TRUE(Arith::is_one(Arith::mk_one()));
  EXPECT_TRUE(Arith::is_q(q(2), Arith::mk_two()));
  struct Case {
    Q v;
    bool nonneg, pos, nonpos;
  };
  for (const Case& cs : {Case{q(0), true, false, true}, Case{q(1, 3), true, true, false},
                         Case{q(-2), false, false, true}}) {
    const Term n = Arith::mk_num(cs.v);
    EXPECT_EQ(Arith::is_nonneg_num(n), cs.nonneg);
    EXPECT_EQ(Arith::is_pos_num(n), cs.pos);
    EXPECT_EQ(Arith::is_nonpos_num(n), cs.nonpos);
  }
  EXPECT_FALSE(Arith::is_nonneg_num(x));
  EXPECT_EQ(Arith::constant_of(p), q(1));
  EXPECT_EQ(Arith::constant_of(Arith::mk_add(x, y)), q(0));
  EXPECT_EQ(Arith::constant_of(x), q(0));
  EXPECT_EQ(Arith::coefficient_of_mono(Arith::mk_monomial(q(-3), x)), q(-3));
  // A bare variable counts as a monomial with the implied coefficient 1.
  EXPECT_EQ(Arith::coefficient_of_mono(x), q(1));
  EXPECT_TRUE(Arith::variable_of_mono(Arith::mk_monomial(q(-3), x)).same(x));
}

TEST_F(ArithCanon, SignTests) {
  const Term slack = k;
  const Term zero_slack = Term::Var::mk_slack(std::nullopt, Var::Slack::mk_zero());
  // The three answers are Yes, No and X, where X leaves the question open. For a slack k >= 0, 1 +
  // k is positive, k alone may be zero, 1 - k may have either sign, and -1 - 2k is at most -1. The
  // integer x has no sign constraint, so x + 1 stays open. For zero, is_pos is expected to give X.
  struct Case {
    Term a;
    Three nonneg, pos;
  };
  const Case cases[] = {
      {Arith::mk_zero(), Three::Yes, Three::X},
      {Arith::mk_num(q(-1)), Three::No, Three::No},
      {Arith::mk_incr(slack), Three::Yes, Three::Yes},
      {slack, Three::Yes, Three::X},
      {Arith::mk_sub(Arith::mk_one(), slack), Three::X, Three::X},
      {Arith::mk_sub(Arith::mk_num(q(-1)), Arith::mk_monomial(q(2), slack)), Three::No, Three::No},
      {Arith::mk_neg(slack), Three::X, Three::X},
      {Arith::mk_incr(x), Three::X, Three::X},
      {Arith::mk_add(slack, zero_slack), Three::Yes, Three::X},
  };
  for (const Case& cs : cases) {
    EXPECT_EQ(Arith::is_nonneg(cs.a), cs.nonneg) << Term::to_string(cs.a);
    EXPECT_EQ(Arith::is_pos(cs.a), cs.pos) << Term::to_string(cs.a);
  }
}

TEST_F(ArithCanon, Domains) {
  const Term u = Term::Var::mk_var(Name::of_string("u"), Var::Cnstrnt::mk_unconstrained());
  // An empty domain means that dom_of must throw NotFound, while is_int answers false without
  // throwing. Half of an integer variable is Real, not Nonint, since x = 2 gives 1 and x = 1 gives
  // 1/2. The unconstrained u has no domain of its own, yet u + 1 is Real, because a sum falls back
  // to that.
  struct Case {
    Term a;
    std::optional<Dom> d;
  };
  const Case cases[] = {
      {Arith::mk_num(q(1, 2)), Dom::Nonint},
      {Arith::mk_num(q(3)), Dom::Int},
      {Arith::mk_monomial(q(2), x), Dom::Int},
      {Arith::mk_monomial(q(1, 2), x), Dom::Real},
      {Arith::mk_addq(q(1, 2), x), Dom::Real},
      {Arith::mk_add(x, Arith::mk_monomial(q(-3), y)), Dom::Int},
      {Arith::mk_addq(q(2), Arith::mk_add(x, y)), Dom::Int},
      {Arith::mk_incr(u), Dom::Real},
      {Arith::mk_add(x, fx), Dom::Real},
      {r, Dom::Real},
      {u, std::nullopt},
      {fx, std::nullopt},
  };
  for (const Case& cs : cases) {
    if (cs.d) {
      EXPECT_EQ(Arith::dom_of(cs.a), *cs.d) << Term::to_string(cs.a);
      EXPECT_EQ(Arith::is_int(cs.a), *cs.d == Dom::Int) << Term::to_string(cs.a);
    } else {
      EXPECT_THROW(Arith::dom_of(cs.a), NotFound) << Term::to_string(cs.a);
      EXPECT_FALSE(Arith::is_int(cs.a));
    }
  }
  // Fractional coefficients are allowed; what counts is that the leaves are integer variables. A
  // numeral has no leaves and passes.
  EXPECT_TRUE(Arith::is_diophantine(Arith::mk_add(Arith::mk_monomial(q(1, 2), x), y)));
  EXPECT_FALSE(Arith::is_diophantine(Arith::mk_add(x, r)));
  EXPECT_FALSE(Arith::is_diophantine(Arith::mk_add(x, fx)));
  EXPECT_TRUE(Arith::is_diophantine(Arith::mk_num(q(1, 2))));
}

TEST_F(ArithCanon, LcmOfDenominators) {
  // The constant takes part as well: the coefficients alone would give lcm(2, 3) = 6, and the 1/4
  // raises it to 12.
  const Term p = Arith::mk_addl(std::vector<Term>{
      Arith::mk_monomial(q(1, 2), x), Arith::mk_monomial(q(1, 3), y), Arith::mk_num(q(1, 4))});
  EXPECT_EQ(Arith::lcm_of_denominators(p), Mpa::Z::of_int(12));
  EXPECT_EQ(Arith::lcm_of_denominators(Arith::mk_add(x, Arith::mk_monomial(q(-4), y))),
            Mpa::Z::one());
}

TEST_F(ArithCanon, TraversalsVisitLeavesInOrder) {
  const Term p =
      Arith::mk_addq(q(3), Arith::mk_addl(std::vector<Term>{x, Arith::mk_monomial(q(2), y), fx}));
  std::vector<Term> seen;
  // The constant 3 is not visited, so three leaves are seen: x, y and f(x) without their
  // coefficients.
  Arith::iter([&seen](const Term& a) { seen.push_back(a); }, p);
  ASSERT_EQ(seen.size(), 3u);
  const std::vector<Term> ms = Arith::nonconstant_monomials_of(p);
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_TRUE(Term::eq(seen[i], Arith::variable_of_mono(ms[i])));
  auto consed = Arith::fold(
      [](const Term& a, std::vector<Term> acc) {
        acc.push_back(a);
        return acc;
      },
      p, std::vector<Term>{});
  ASSERT_EQ(consed.size(), 3u);
  EXPECT_TRUE(consed[0].same(seen[2]));  // the rightmost leaf is folded first
  int calls = 0;
  // Variables stand first in the sum, so the predicate fails on its first call and the traversal
  // must stop there.
  EXPECT_FALSE(Arith::for_all(
      [&calls](const Term& a) {
        ++calls;
        return !a.is_var();
      },
      p));
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(Arith::for_all([](const Term&) { return true; }, Arith::mk_num(q(2))));
}

TEST_F(ArithCanon, SigmaAndIllFormedApplications) {
  EXPECT_TRUE(Term::eq(Arith::sigma(Sym::Arith::mk_multq(q(2)), {Arith::mk_add(x, y)}),
                       Arith::mk_add(Arith::mk_monomial(q(2), x), Arith::mk_monomial(q(2), y))));
  EXPECT_TRUE(Arith::is_q(q(5), Arith::sigma(Sym::Arith::mk_num(q(5)), {})));
  EXPECT_TRUE(Term::eq(Arith::sigma(Sym::Arith::mk_add(), {x, x, y}),
                       Arith::mk_add(Arith::mk_monomial(q(2), x), y)));
  // These two are built directly as applications, so they skip the checks of the arithmetic
  // constructors. Operations that compute with them must raise AssertFailure, while is_diophantine
  // and dom_of still answer.
  const Term bad_add = Term::App::mk_app(Sym::Arith::mk_add(), {x});
  const Term bad_multq = Term::App::mk_app(Sym::Arith::mk_multq(q(2)), {x, y});
  EXPECT_THROW(Arith::sigma(Sym::Arith::mk_add(), {x}), AssertFailure);
  EXPECT_THROW(Arith::sigma(Sym::Arith::mk_num(q(1)), {x}), AssertFailure);
  EXPECT_THROW(Arith::map([](const Term& a) { return a; }, bad_add), AssertFailure);
  EXPECT_THROW(Arith::mk_addq(q(1), bad_multq), AssertFailure);
  EXPECT_FALSE(Arith::is_diophantine(bad_add));
  EXPECT_EQ(Arith::dom_of(bad_multq), Dom::Real);
}

TEST_F(ArithCanon, MonomialSelection) {
  // x is the greater of the two variables here, whatever their names.
  Term hi = x, lo = y;
  if (Term::cmp(hi, lo) < 0) std::swap(hi, lo);
  namespace M = Arith::Monomials;
  // The leaf returned is the first one in sum order whose coefficient has the wanted sign, which
  // makes it the greater by Term::cmp when both qualify.
  EXPECT_TRUE(M::Pos::variable_least_of(Arith::mk_add(hi, lo)).same(hi));
  EXPECT_TRUE(M::Neg::variable_least_of(Arith::mk_sub(hi, lo)).same(lo));
  EXPECT_TRUE(M::Neg::variable_least_of(Arith::mk_neg(Arith::mk_add(hi, lo))).same(hi));
  EXPECT_THROW(M::Pos::variable_least_of(Arith::mk_neg(hi)), NotFound);

  const Term p = Arith::mk_addq(
      q(7), Arith::mk_add(Arith::mk_monomial(q(2), hi), Arith::mk_monomial(q(-3), lo)));
  // With all coefficients mapped to zero the monomials vanish and the constant 7 remains.
  EXPECT_TRUE(Arith::is_q(q(7), M::mapq([](const Q&) { return Q::zero(); }, p)));
  EXPECT_EQ(M::Pos::coefficient_of(hi, p), q(2));
  // The leaf lo does occur in p, but with coefficient -3, and the positive view treats it as
  // absent.
  EXPECT_THROW(M::Pos::coefficient_of(lo, p), NotFound);
  EXPECT_EQ(M::Neg::coefficient_of(lo, p), q(-3));
  EXPECT_TRUE(M::Pos::mem(hi, p));
  EXPECT_FALSE(M::Pos::mem(lo, p));
  // The negative view contains -3 lo alone, so the predicate holds there, while over the whole sum
  // hi refutes it.
  EXPECT_TRUE(M::Neg::for_all(M::is_var(lo), p));
  EXPECT_FALSE(M::for_all(M::is_var(lo), p));
  EXPECT_TRUE(M::exists(M::and_(M::is_neg(), M::is_var(lo)), p));
  EXPECT_FALSE(M::exists(M::and_(M::is_pos(), M::is_var(lo)), p));
  EXPECT_TRUE(M::exists(M::or_(M::is_slack(), M::is_var(lo)), p));
  EXPECT_TRUE(M::is_empty(M::is_slack(), p));
  EXPECT_FALSE(M::Neg::is_empty(p));
  auto [cq, cx] = M::choose(M::is_true(), p);
  EXPECT_EQ(cq, q(2));
  EXPECT_TRUE(cx.same(hi));
  EXPECT_TRUE(M::variable_choose(M::is_neg(), p).same(lo));
  EXPECT_EQ(M::coefficient_choose(M::is_neg(), p), q(-3));
  EXPECT_THROW(M::choose(M::is_slack(), p), NotFound);
  // The fold leaves out the constant 7: the coefficients add up to 2 + (-3) = -1.
  const Q sum = M::fold(
      M::is_true(), [](const Q& v, const Term&, Q acc) { return acc + v; }, p, Q::zero());
  EXPECT_EQ(sum, q(-1));
  EXPECT_EQ(M::Pos::fold([](const Q& v, const Term&, Q acc) { return acc + v; }, p, Q::zero()),
            q(2));
  int n = 0;
  M::Neg::iter([&n](const Q&, const Term&) { ++n; }, p);
  EXPECT_EQ(n, 1);
}

}  // namespace
}  // namespace kav
