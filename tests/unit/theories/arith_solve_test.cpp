#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "foundation/exc.h"
#include "tests/support/z3.h"
#include "tests/unit/theories/arith_support.h"
#include "theories/arith.h"

namespace kav {
namespace {

using arith_test::ArithFixture;
using arith_test::q;
using Q = Mpa::Q;

class ArithSolve : public ArithFixture {
 protected:
  void SetUp() override {
    ArithFixture::SetUp();
    // hi is greater than lo under Term::cmp, whatever the names' order.
    hi = int_var("x");
    lo = int_var("y");
    if (Term::cmp(hi, lo) < 0) std::swap(hi, lo);
  }

  static Term mono(long n, const Term& x, long d = 1) { return Arith::mk_monomial(q(n, d), x); }
  static Term num(long n, long d = 1) { return Arith::mk_num(q(n, d)); }

  // The printed solution, "x = t" pairs joined by "; ".
  static std::string show(const Arith::Solution& s) {
    std::string out;
    for (const auto& [x, t] : s) {
      if (!out.empty()) out += "; ";
      out += Term::to_string(x) + " = " + Term::to_string(t);
    }
    return out;
  }

  Term hi, lo;
};

// Applies a solved form to a term, pair by pair.
Term substitute(const Arith::Solution& s, Term t) {
  for (const auto& e : s) t = Arith::apply(e, t);
  return t;
}

// The solved form's left sides occur in no right side, and substituting it
// into both sides of the equation makes them identical.
void expect_solves(const Arith::Solution& s, const Arith::Equation& e) {
  for (const auto& [x, t] : s)
    for (const auto& [y, u] : s) EXPECT_FALSE(Term::subterm(x, u)) << Term::to_string(x);
  EXPECT_TRUE(Term::eq(substitute(s, e.first), substitute(s, e.second)))
      << Term::to_string(e.first) << " = " << Term::to_string(e.second);
}

TEST_F(ArithSolve, RationalExamples) {
  const Term gz = app("g", {int_var("z")});
  struct Case {
    Arith::Equation e;
    Term x, t;
  };
  const Case cases[] = {
      {{Arith::mk_add(hi, lo), num(3)}, hi, Arith::mk_sub(num(3), lo)},
      {{mono(2, lo), hi}, hi, mono(2, lo)},
      {{mono(3, hi), num(6)}, hi, num(2)},
      {{gz, hi}, hi, gz},
  };
  for (const Case& c : cases) {
    auto [x, t] = Arith::qsolve(c.e);
    EXPECT_TRUE(x.same(c.x)) << Term::to_string(x);
    EXPECT_TRUE(Term::eq(t, c.t)) << Term::to_string(t);
  }
  EXPECT_THROW(Arith::qsolve({hi, hi}), Exc::Valid);
  EXPECT_THROW(Arith::qsolve({num(1), num(2)}), Exc::Inconsistent);
  EXPECT_TRUE(Arith::solve({hi, hi}).empty());
}

TEST_F(ArithSolve, IntegerExamplesAndTheirPrintedForms) {
  EXPECT_THROW(Arith::solve({mono(2, hi), num(3)}), Exc::Inconsistent);
  EXPECT_EQ(show(Arith::solve({mono(2, hi), num(4)})), Term::to_string(hi) + " = 2");
  EXPECT_THROW(Arith::solve({Arith::mk_add(mono(2, hi), mono(4, lo)), num(5)}), Exc::Inconsistent);

  const Arith::Solution s = Arith::solve({Arith::mk_add(mono(2, hi), mono(4, lo)), num(6)});
  ASSERT_EQ(s.size(), 2u);
  ASSERT_EQ(Arith::fresh.size(), 1u);
  const Term k = Arith::fresh.front();
  EXPECT_EQ(Term::to_string(k), "la!0{int}");
  EXPECT_TRUE(Arith::is_fresh(k));
  EXPECT_FALSE(Arith::is_fresh(hi));
  EXPECT_TRUE(s[0].first.same(lo));
  EXPECT_TRUE(s[0].second.same(k));
  EXPECT_TRUE(s[1].first.same(hi));
  EXPECT_TRUE(Term::eq(s[1].second, Arith::mk_addq(q(3), mono(-2, k))));
  EXPECT_EQ(Term::to_string(s[1].second), "3 + -2 * la!0{int}");

  // x/2 + y = 1: the parameters start afresh in each solve.
  const Arith::Solution h = Arith::solve({Arith::mk_add(mono(1, hi, 2), lo), num(1)});
  ASSERT_EQ(h.size(), 2u);
  ASSERT_EQ(Arith::fresh.size(), 1u);
  const Term k2 = Arith::fresh.front();
  EXPECT_FALSE(Arith::is_fresh(k));
  EXPECT_TRUE(h[0].first.same(lo));
  EXPECT_TRUE(h[0].second.same(k2));
  EXPECT_TRUE(Term::eq(h[1].second, Arith::mk_addq(q(2), mono(-2, k2))));

  Arith::integer_solve = false;
  EXPECT_EQ(show(Arith::solve({mono(2, hi), num(3)})), Term::to_string(hi) + " = 3/2");
  Arith::integer_solve = true;

  const Arith::Solution v = Arith::zsolve({hi, lo});
  ASSERT_EQ(v.size(), 1u);
  EXPECT_TRUE(v[0].first.same(hi));
  EXPECT_TRUE(v[0].second.same(lo));
  EXPECT_TRUE(Arith::zsolve({lo, hi})[0].first.same(hi));
  EXPECT_TRUE(Arith::fresh.empty());
}

TEST_F(ArithSolve, Isolate) {
  auto [y1, t1] = Arith::isolate(lo, {hi, Arith::mk_incr(mono(2, lo))});
  EXPECT_TRUE(y1.same(lo));
  EXPECT_TRUE(Term::eq(t1, Arith::mk_multq(q(1, 2), Arith::mk_decr(hi))));
  const Arith::Equation solved{hi, mono(2, lo)};
  auto [y2, t2] = Arith::isolate(hi, solved);
  EXPECT_TRUE(y2.same(hi));
  EXPECT_TRUE(t2.same(solved.second));
  EXPECT_THROW(Arith::isolate(int_var("z"), solved), NotFound);
  auto [y3, t3] = Arith::isolate_in_solved(lo, {hi, Arith::mk_incr(mono(2, lo))});
  EXPECT_TRUE(y3.same(lo));
  EXPECT_TRUE(Term::eq(t3, t1));
  EXPECT_THROW(Arith::isolate_in_solved(hi, {hi, mono(2, lo)}), NotFound);
  EXPECT_THROW(Arith::destructure(hi, mono(2, lo)), NotFound);
}

// ---- Randomised checks against independent judges ------------------------

// An equation sum a_i x_i + c = 0 over a few integer variables, written with
// its monomials spread over both sides.
struct RandomEquation {
  std::vector<Q> coef;  // by variable
  Q c;
  Arith::Equation e;
};

RandomEquation random_equation(std::mt19937& rng, const std::vector<Term>& vars, bool rational) {
  std::uniform_int_distribution<long> n(-8, 8), d(1, rational ? 3 : 1), cst(-12, 12), side(0, 1);
  RandomEquation r;
  Term left = Arith::mk_zero(), right = Arith::mk_zero();
  for (const Term& x : vars) {
    r.coef.push_back(Q::of_ints(n(rng), d(rng)));
    const Term m = Arith::mk_monomial(r.coef.back(), x);
    if (side(rng))
      left = Arith::mk_add(left, m);
    else
      right = Arith::mk_sub(right, m);
  }
  r.c = Q::of_ints(cst(rng), d(rng));
  right = Arith::mk_addq(Q::minus(r.c), right);
  r.e = {left, right};
  return r;
}

// SMT-LIB text of an integer linear equation sum a_i x_i + c = 0, scaled to
// integer coefficients.
std::string smt_script(const RandomEquation& r) {
  Mpa::Z l = Q::denominator(r.c);
  for (const Q& a : r.coef) l = Mpa::Z::lcm(l, Q::denominator(a));
  auto lit = [&l](const Q& v) {
    const Q s = v * Q::of_z(l);
    const std::string t = Mpa::Z::to_string(Q::to_z(s));
    return Q::is_neg(s) ? "(- " + t.substr(1) + ")" : t;
  };
  std::ostringstream out;
  out << "(set-logic QF_LIA)\n";
  for (std::size_t i = 0; i < r.coef.size(); ++i) out << "(declare-const v" << i << " Int)\n";
  out << "(assert (= (+ " << lit(r.c);
  for (std::size_t i = 0; i < r.coef.size(); ++i)
    out << " (* " << lit(r.coef[i]) << " v" << i << ")";
  out << ") 0))\n(check-sat)\n";
  return out.str();
}

// Whether the point (a value by variable) is an instance of the
// parametrisation s: some integer values of the fresh parameters give it.
// Each right side is read as p + M·k + (unsolved variables at their values),
// and M·k = x - p is solved by Gaussian elimination over the rationals; M must
// have full column rank, so the solution is unique.
bool is_instance(const Arith::Solution& s, const std::vector<Term>& vars,
                 const std::vector<Q>& point, const std::vector<Term>& ks) {
  const std::size_t m = ks.size();
  std::vector<std::vector<Q>> rows;  // [M | x - p]
  for (std::size_t i = 0; i < vars.size(); ++i) {
    const Term* rhs = nullptr;
    for (const auto& [x, t] : s)
      if (Term::eq(x, vars[i])) rhs = &t;
    if (!rhs) continue;  // an unsolved variable is free
    std::vector<Q> row(m + 1, Q::zero());
    Q at_zero = Arith::constant_of(*rhs);
    for (const Term& mono : Arith::nonconstant_monomials_of(*rhs)) {
      const Q c = Arith::coefficient_of_mono(mono);
      const Term leaf = Arith::variable_of_mono(mono);
      bool found = false;
      for (std::size_t j = 0; j < m; ++j)
        if (Term::eq(leaf, ks[j])) row[j] = c, found = true;
      for (std::size_t j = 0; j < vars.size(); ++j)
        if (Term::eq(leaf, vars[j])) at_zero = at_zero + c * point[j], found = true;
      EXPECT_TRUE(found) << "unexpected leaf " << Term::to_string(leaf);
    }
    row[m] = point[i] - at_zero;
    rows.push_back(std::move(row));
  }
  std::size_t rank = 0;
  for (std::size_t col = 0; col < m; ++col) {
    std::size_t piv = rank;
    while (piv < rows.size() && Q::is_zero(rows[piv][col])) ++piv;
    EXPECT_LT(piv, rows.size()) << "parameters are not independent";
    if (piv == rows.size()) return false;
    std::swap(rows[piv], rows[rank]);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (i == rank || Q::is_zero(rows[i][col])) continue;
      const Q f = rows[i][col] / rows[rank][col];
      for (std::size_t j = col; j <= m; ++j) rows[i][j] = rows[i][j] - f * rows[rank][j];
    }
    ++rank;
  }
  for (std::size_t i = rank; i < rows.size(); ++i)
    if (!Q::is_zero(rows[i][m])) return false;
  for (std::size_t i = 0; i < rank; ++i)
    if (!Q::is_integer(rows[i][m] / rows[i][i])) return false;
  return true;
}

// Every integer point of the box [-b, b]^n that satisfies the equation.
std::vector<std::vector<Q>> brute_force(const std::vector<Q>& coef, const Q& c, long b) {
  std::vector<std::vector<Q>> out;
  const std::size_t n = coef.size();
  std::vector<long> v(n, -b);
  for (;;) {
    Q sum = c;
    for (std::size_t i = 0; i < n; ++i) sum = sum + coef[i] * Q::of_int(v[i]);
    if (Q::is_zero(sum)) {
      std::vector<Q> p;
      for (long x : v) p.push_back(Q::of_int(x));
      out.push_back(std::move(p));
    }
    std::size_t i = 0;
    while (i < n && v[i] == b) v[i++] = -b;
    if (i == n) break;
    ++v[i];
  }
  return out;
}

// Right sides with integer constants and coefficients over the parameters
// and unsolved variables only: every integer value of those gives an integer
// solution.
void expect_integral(const Arith::Solution& s) {
  for (const auto& [x, t] : s) {
    EXPECT_TRUE(Q::is_integer(Arith::constant_of(t))) << Term::to_string(t);
    for (const Term& m : Arith::nonconstant_monomials_of(t)) {
      const Term leaf = Arith::variable_of_mono(m);
      EXPECT_TRUE(Q::is_integer(Arith::coefficient_of_mono(m))) << Term::to_string(t);
      bool solved = false;
      for (const auto& e : s) solved = solved || Term::eq(e.first, leaf);
      EXPECT_TRUE(Arith::is_fresh(leaf) || (leaf.is_var() && Term::Var::is_int(leaf) && !solved))
          << Term::to_string(t);
    }
  }
}

TEST_F(ArithSolve, TheParametrisationCoversEverySolutionOf6x10y15z) {
  const std::vector<Term> vars{int_var("x"), int_var("y"), int_var("z")};
  const std::vector<Q> coef{q(6), q(10), q(15)};
  const Term lhs = Arith::mk_addl(std::vector<Term>{Arith::mk_monomial(coef[0], vars[0]),
                                                    Arith::mk_monomial(coef[1], vars[1]),
                                                    Arith::mk_monomial(coef[2], vars[2])});
  const Arith::Solution s = Arith::solve({lhs, Arith::mk_zero()});
  ASSERT_EQ(s.size(), 3u);
  ASSERT_EQ(Arith::fresh.size(), 2u);
  const std::vector<Term> ks(Arith::fresh.rbegin(), Arith::fresh.rend());
  EXPECT_EQ(Term::to_string(ks[0]), "la!0{int}");
  EXPECT_EQ(Term::to_string(ks[1]), "la!1{int}");
  expect_solves(s, {lhs, Arith::mk_zero()});
  expect_integral(s);
  EXPECT_TRUE(is_instance(s, vars, {q(-5), q(0), q(2)}, ks));
  for (const auto& p : brute_force(coef, Q::zero(), 6)) EXPECT_TRUE(is_instance(s, vars, p, ks));
  // A point off the equation is no instance.
  EXPECT_FALSE(is_instance(s, vars, {q(1), q(0), q(0)}, ks));

  // As the engine would meet it: asserting x = -5, y = 0, z = 2 after the
  // equation solves each coordinate against the solved form so far, and
  // none of them is inconsistent.
  Arith::Solution acc = s;
  const std::vector<Q> point{q(-5), q(0), q(2)};
  for (std::size_t i = 0; i < vars.size(); ++i) {
    const Arith::Equation e{substitute(acc, vars[i]), Arith::mk_num(point[i])};
    Arith::Solution more;
    ASSERT_NO_THROW(more = Arith::zsolve(e)) << Term::to_string(e.first) << " = " << show(more);
    for (const auto& p : more) {
      for (auto& [x, t] : acc) t = Arith::apply(p, t);
      acc.insert(acc.begin(), p);
    }
  }
  for (std::size_t i = 0; i < vars.size(); ++i)
    EXPECT_TRUE(Arith::is_q(point[i], substitute(acc, vars[i]))) << show(acc);
}

TEST_F(ArithSolve, RandomIntegerEquations) {
  const std::vector<Term> vars{int_var("x"), int_var("y"), int_var("z")};
  std::mt19937 rng(99);
  int solved = 0, inconsistent = 0;
  for (int round = 0; round < 160; ++round) {
    const std::size_t n = 1 + round % 3;
    const std::vector<Term> vs(vars.begin(), vars.begin() + static_cast<std::ptrdiff_t>(n));
    const RandomEquation r = random_equation(rng, vs, round % 4 == 3);
    Arith::Solution s;
    try {
      s = Arith::solve(r.e);
    } catch (const Exc::Inconsistent&) {
      ++inconsistent;
      EXPECT_EQ(testing::z3_check(smt_script(r)), testing::Verdict::Unsat) << smt_script(r);
      continue;
    }
    ++solved;
    expect_solves(s, r.e);
    expect_integral(s);
    const std::vector<Term> ks(Arith::fresh.rbegin(), Arith::fresh.rend());
    for (const auto& p : brute_force(r.coef, r.c, 5))
      EXPECT_TRUE(is_instance(s, vs, p, ks)) << smt_script(r);
  }
  // The seed gives both outcomes plenty of cases.
  EXPECT_GT(solved, 40);
  EXPECT_GT(inconsistent, 20);
}

TEST_F(ArithSolve, RandomRationalEquations) {
  const std::vector<Term> vars{real_var("a"), real_var("b"), int_var("c"), app("h", {hi})};
  std::mt19937 rng(17);
  for (int round = 0; round < 200; ++round) {
    const RandomEquation r = random_equation(rng, vars, true);
    try {
      const Arith::Solution s = Arith::solve(r.e);
      ASSERT_LE(s.size(), 1u);
      expect_solves(s, r.e);
    } catch (const Exc::Inconsistent&) {
      // Only a nonzero constant remains.
      const Term p = Arith::mk_sub(r.e.first, r.e.second);
      EXPECT_TRUE(Arith::is_num(p) && !Arith::is_zero(p)) << Term::to_string(p);
    }
  }
}

// Isolating y whose coefficient in a - b is -1 takes one merge of the two
// sides; like every other isolation it must give what building a - b,
// cutting y out and scaling the rest gives, node for node: callers
// tell by node identity what changed. A monomial of the result is the very
// node of the reference where that is a leaf or a monomial of the left side,
// and otherwise a node new to both inputs.
TEST_F(ArithSolve, IsolatingByOneMergeGivesTheNodesOfTheThreeSteps) {
  const std::vector<Term> vars{int_var("p"), int_var("q"), real_var("r"), real_var("s"),
                               int_var("t")};
  std::mt19937 rng(5);
  std::uniform_int_distribution<long> coef(-3, 3), cst(-2, 2), pick(0, 4);
  auto random_side = [&] {
    Term a = Arith::mk_num(Q::of_int(cst(rng)));
    for (const Term& x : vars)
      if (pick(rng) < 2) a = Arith::mk_add(a, Arith::mk_monomial(Q::of_int(coef(rng)), x));
    return a;
  };
  auto contains = [](std::span<const Term> ms, const Term& m) {
    return std::any_of(ms.begin(), ms.end(), [&m](const Term& n) { return n.same(m); });
  };
  int isolated = 0;
  for (int round = 0; round < 400; ++round) {
    const Arith::Equation e{random_side(), random_side()};
    const Term& y = vars[static_cast<std::size_t>(pick(rng))];
    Arith::Destructured d;
    try {
      d = Arith::destructure(y, Arith::mk_sub(e.first, e.second));
    } catch (const NotFound&) {
      EXPECT_THROW(Arith::isolate_in_unsolved(y, e), NotFound);
      continue;
    }
    ++isolated;
    std::vector<Term> rest(d.before.rbegin(), d.before.rend());
    rest.insert(rest.end(), d.after.begin(), d.after.end());
    const Term ref =
        Arith::mk_multq(Q::minus(Q::inv(d.coefficient)), Arith::mk_polynomial(d.constant, rest));
    const auto [y1, t] = Arith::isolate_in_unsolved(y, e);
    const std::string what = Term::to_string(e.first) + " = " + Term::to_string(e.second);
    EXPECT_TRUE(y1.same(y));
    ASSERT_TRUE(Term::eq(t, ref)) << what << ": " << Term::to_string(t);
    std::span<const Term> got = Arith::monomials(t), want = Arith::monomials(ref);
    std::span<const Term> left = Arith::monomials(e.first), right = Arith::monomials(e.second);
    for (std::size_t k = 0; k < want.size(); ++k) {
      if (want[k].is_var() || contains(left, want[k]))
        EXPECT_TRUE(got[k].same(want[k])) << what << " at " << k;
      else
        EXPECT_FALSE(contains(left, got[k]) || contains(right, got[k])) << what << " at " << k;
    }
  }
  EXPECT_GT(isolated, 150);
}

}  // namespace
}  // namespace kav
