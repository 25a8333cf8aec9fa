/*
 * Checks the canonizer for nonlinear products: multiplication, powers, division by a factor,
 * mapping over factors and domain inference. Edge cases compare against terms written out by hand.
 * For random input, RandomExprs builds an expression step by step as a canonical term and, in
 * parallel, as a Poly, a map from monomials to coefficients computed without the canonizer. The
 * tests then read the term back, evaluate both sides at integer points and compare term equality
 * with polynomial equality.
 */
#include "theories/pprod.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "foundation/mpa.h"
#include "foundation/name.h"
#include "tests/unit/theories/theory_test_util.h"
#include "theories/arith.h"

namespace kav {
namespace {

using Q = Mpa::Q;
using testing::var;

Q q(long n) { return Q::of_int(n); }
Term num(long n) { return Arith::mk_num(q(n)); }
std::string str(const Term& t) { return Term::to_string(t); }
// Builds an uninterpreted application such as f(x), which products must treat as one indivisible
// factor.
Term app(const char* f, std::vector<Term> args) {
  return Term::App::mk_app(Sym::Uninterp::make(Name::of_string(f)), std::move(args));
}
// Unlike the plain variables of the fixture, this one carries a domain constraint for dom and
// dom_of to find.
Term typed(const char* n, Dom d) {
  return Term::Var::mk_var(Name::of_string(n), Var::Cnstrnt::mk_real(d));
}

class PprodTest : public testing::TheoryTest {
 protected:
  // The variables below are member initializers, so they are built after the base fixture but
  // before this call.
  PprodTest() { Arith::init(); }
  Term x = var("x"), y = var("y"), z = var("z");
};

// ---- An independent model: polynomials as maps from monomials ----------

// A monomial: the sorted positions of its leaves in the pool, with
// repetitions.
using Mono = std::vector<std::size_t>;
using Poly = std::map<Mono, Q>;

// Drops a monomial as soon as its coefficient reaches zero. Comparing two maps with == therefore
// compares the polynomials, and the zero polynomial is the empty map, also when c itself is zero.
void add_to(Poly& p, const Mono& m, const Q& c) {
  Q v = p.count(m) ? p[m] + c : c;
  if (Q::is_zero(v))
    p.erase(m);
  else
    p[m] = v;
}
Poly plus(const Poly& a, const Poly& b) {
  Poly r = a;
  for (const auto& [m, c] : b) add_to(r, m, c);
  return r;
}
Poly times(const Poly& a, const Poly& b) {
  Poly r;
  for (const auto& [m1, c1] : a)
    for (const auto& [m2, c2] : b) {
      // Multiplying monomials joins their position lists, and sorting restores the one valid key:
      // {0, 1} times {0} gives {0, 0, 1}. In (x + y)(x - y) the key {0, 1} receives -1 and +1 and
      // disappears.
      Mono m = m1;
      m.insert(m.end(), m2.begin(), m2.end());
      std::sort(m.begin(), m.end());
      add_to(r, m, c1 * c2);
    }
  return r;
}
Poly constant(const Q& c) {
  Poly p;
  add_to(p, {}, c);
  return p;
}

// Reads a term built from numerals, sums, Multq and Mult over the pool's
// leaves back into a polynomial, without the canonizer's help.
Poly read(const Term& t, const std::vector<Term>& pool) {
  // An application with another symbol, such as f(x), falls through to the pool search below,
  // because leaves need not be variables.
  if (t.is_app()) {
    const Sym& f = t.sym();
    const std::vector<Term>& a = t.args();
    if (Sym::Arith::is_num(f)) return constant(Sym::Arith::d_num(f));
    if (Sym::Arith::is_multq(f)) return times(constant(Sym::Arith::d_multq(f)), read(a[0], pool));
    if (Sym::Arith::is_add(f)) {
      Poly p;
      for (const Term& s : a) p = plus(p, read(s, pool));
      return p;
    }
    // Canonical products are binary; one with another number of arguments ends up as a reported
    // failure unless the pool contains it.
    if (Sym::Pprod::is_mult(f) && a.size() == 2) return times(read(a[0], pool), read(a[1], pool));
  }
  for (std::size_t i = 0; i < pool.size(); ++i)
    if (Term::eq(t, pool[i])) {
      Poly p;
      add_to(p, {i}, Q::one());
      return p;
    }
  // The failure is recorded without stopping the test, and the zero polynomial stands in as the
  // result.
  ADD_FAILURE() << "not a leaf of the pool: " << str(t);
  return {};
}

// The value of a term at a point (one integer per leaf of the pool),
// computed on the term itself.
Q eval(const Term& t, const std::vector<Term>& pool, const std::vector<long>& at) {
  if (t.is_app()) {
    const Sym& f = t.sym();
    const std::vector<Term>& a = t.args();
    if (Sym::Arith::is_num(f)) return Sym::Arith::d_num(f);
    if (Sym::Arith::is_multq(f)) return Sym::Arith::d_multq(f) * eval(a[0], pool, at);
    if (Sym::Arith::is_add(f)) {
      Q s = Q::zero();
      for (const Term& u : a) s = s + eval(u, pool, at);
      return s;
    }
    if (Sym::Pprod::is_mult(f)) return eval(a[0], pool, at) * eval(a[1], pool, at);
  }
  for (std::size_t i = 0; i < pool.size(); ++i)
    if (Term::eq(t, pool[i])) return q(at[i]);
  ADD_FAILURE() << "not a leaf of the pool: " << str(t);
  return Q::zero();
}

// The empty monomial contributes its bare coefficient, and the empty polynomial evaluates to zero.
Q eval(const Poly& p, const std::vector<long>& at) {
  Q s = Q::zero();
  for (const auto& [m, c] : p) {
    Q v = c;
    for (std::size_t i : m) v = v * q(at[i]);
    s = s + v;
  }
  return s;
}

// Every power product in t is a right-nested chain of sorted factors that
// are neither arithmetic nor products.
bool well_formed(const Term& t) {
  return Term::for_all(
      [](const Term& u) {
        if (!Pprod::is_interp(u)) return true;
        const Term& a = u.args()[0];
        const Term& b = u.args()[1];
        // The next factor is the head of the tail, or the tail itself at the end of the chain.
        // Comparing neighbours is enough, as the inner products are visited too: x*(x*y) is
        // checked as x against x, then x against y. Equal neighbours are allowed because a power
        // is a repeated factor.
        const Term& next = Pprod::is_interp(b) ? b.args()[0] : b;
        return !Arith::is_interp(a) && !Pprod::is_interp(a) && !Arith::is_interp(next) &&
               Term::cmp(a, next) <= 0;
      },
      t);
}

// A random expression as the canonizer builds it, with its polynomial.
struct Expr {
  Term t;
  Poly p;
};

class RandomExprs {
 public:
  RandomExprs(unsigned seed, std::vector<Term> pool) : rng_(seed), pool_(std::move(pool)) {}

  // Draws k from 0 to 9: below 3 a leaf, 3 and 4 a sum, 5 to 7 a product, 8 a scaling, 9 a power.
  // Depth 0 forces a leaf, and k = 0 makes it a numeral. Term and polynomial must go through the
  // same operation in every branch, or the comparison loses its meaning.
  Expr expr(int depth) {
    const int k = pick(0, 9);
    if (depth == 0 || k < 3) {
      if (k == 0) {
        const long c = pick(-2, 3);
        return {num(c), constant(q(c))};
      }
      const std::size_t i = static_cast<std::size_t>(pick(0, static_cast<int>(pool_.size()) - 1));
      Poly p;
      add_to(p, {i}, Q::one());
      return {pool_[i], p};
    }
    if (k < 5) {
      // Two declarators fix the order of the random draws; as arguments of a single call the order
      // would be unspecified.
      Expr a = expr(depth - 1), b = expr(depth - 1);
      return {Arith::mk_add(a.t, b.t), plus(a.p, b.p)};
    }
    if (k < 8) {
      Expr a = expr(depth - 1), b = expr(depth - 1);
      return {Pprod::mk_mult(a.t, b.t), times(a.p, b.p)};
    }
    if (k < 9) {
      Expr a = expr(depth - 1);
      const long c = pick(-3, 3);
      return {Arith::mk_multq(q(c), a.t), times(constant(q(c)), a.p)};
    }
    Expr a = expr(depth - 1);
    const int n = pick(0, 3);
    Poly p = constant(Q::one());
    // With n = 0 the loop does not run and the result is 1, even for a zero base, so mk_expt must
    // give 1 there as well.
    for (int i = 0; i < n; ++i) p = times(p, a.p);
    return {Pprod::mk_expt(a.t, n), p};
  }

  // The standard leaves the distribution's algorithm open, so the same seed may yield other
  // expressions with another standard library. The tests must not rely on particular draws.
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

 private:
  std::mt19937 rng_;
  std::vector<Term> pool_;
};

// ---- Edge cases ----------------------------------------------------------

TEST_F(PprodTest, ProductsOfNumeralsMonomialsAndSums) {
  const Term xy = Pprod::mk_mult(x, y);
  ASSERT_TRUE(Pprod::is_interp(xy));
  EXPECT_EQ(str(Pprod::mk_mult(num(2), num(3))), "6");
  EXPECT_TRUE(Term::eq(Pprod::mk_mult(num(2), x), Arith::mk_multq(q(2), x)));
  EXPECT_TRUE(Term::eq(Pprod::mk_mult(Arith::mk_multq(q(3), x), y), Arith::mk_multq(q(3), xy)));
  EXPECT_TRUE(Arith::is_zero(Pprod::mk_mult(num(0), x)));
  // The product distributes over the sum: (x + 1)y becomes xy + y.
  EXPECT_TRUE(Term::eq(Pprod::mk_mult(Arith::mk_incr(x), y), Arith::mk_add(xy, y)));
  // (x + y)(x - y): the mixed products cancel.
  EXPECT_TRUE(Term::eq(Pprod::mk_mult(Arith::mk_add(x, y), Arith::mk_sub(x, y)),
                       Arith::mk_sub(Pprod::mk_mult(x, x), Pprod::mk_mult(y, y))));
  EXPECT_TRUE(Arith::is_one(Pprod::mk_multl({})));
  const std::vector<Term> one{x};
  EXPECT_TRUE(Pprod::mk_multl(one).same(x));
  // The numeral in the middle is pulled out as a coefficient and the remaining factors are sorted,
  // giving 2*(x*z).
  const std::vector<Term> three{z, num(2), x};
  EXPECT_TRUE(Term::eq(Pprod::mk_multl(three), Arith::mk_multq(q(2), Pprod::mk_mult(x, z))));
}

TEST_F(PprodTest, Powers) {
  EXPECT_TRUE(Arith::is_one(Pprod::mk_expt(x, 0)));
  EXPECT_TRUE(Pprod::mk_expt(x, 1).same(x));
  // The expected term is put together with the raw constructor, which fixes the nesting to the
  // right: x*(x*x).
  EXPECT_TRUE(Term::eq(Pprod::mk_expt(x, 3), Pprod::Mult::mk_app(x, Pprod::Mult::mk_app(x, x))));
  EXPECT_EQ(str(Pprod::mk_expt(num(2), 10)), "1024");
  const Term x1 = Arith::mk_incr(x);
  EXPECT_TRUE(Term::eq(
      Pprod::mk_expt(x1, 2),
      Arith::mk_addl(std::vector<Term>{Pprod::mk_mult(x, x), Arith::mk_multq(q(2), x), num(1)})));
  EXPECT_TRUE(Term::eq(Pprod::mk_expt(Arith::mk_multq(q(-1), x), 2), Pprod::mk_mult(x, x)));
  EXPECT_TRUE(Term::eq(Pprod::mk_expt(Pprod::mk_mult(x, y), 2),
                       Pprod::mk_mult(Pprod::mk_mult(x, x), Pprod::mk_mult(y, y))));
  try {
    Pprod::mk_expt(x, -1);
    // Reached if nothing was thrown; the try block is used because the message is compared as well
    // as the type.
    FAIL();
  } catch (const InvalidArgument& e) {
    EXPECT_EQ(e.message(), "Pprod.mk_expt: negative exponent");
  }
}

// Exponents and repetitions drive loops, not recursion.
TEST_F(PprodTest, LargeExponentsAreSafe) {
  // The power is a chain with this many factors, so a function that recursed along it would need
  // about one stack frame per factor.
  constexpr long n = 100000;
  const Term xn = Pprod::mk_expt(x, n);
  EXPECT_EQ(Pprod::multiplicity(x, xn), n);
  const Term xyn = Pprod::mk_expt(Pprod::mk_mult(x, y), n);
  EXPECT_EQ(Pprod::multiplicity(y, xyn), n);
  const Term p = Pprod::mk_mult(xn, Pprod::mk_expt(y, n));
  EXPECT_TRUE(Term::eq(p, xyn));
  // Removing n - 1 copies of one variable must leave all n copies of the other, wherever the
  // removed ones sit in the chain.
  EXPECT_EQ(Pprod::multiplicity(y, Pprod::divide(p, {x, n - 1})), n);
  EXPECT_EQ(Pprod::multiplicity(x, Pprod::divide(p, {y, n - 1})), n);
  EXPECT_EQ(Pprod::dom_of(Pprod::mk_expt(typed("i", Dom::Int), n)), Dom::Int);
  EXPECT_TRUE(Term::eq(Pprod::map([](const Term& t) { return t; }, p), p));
  const Term q2 = Pprod::map([&](const Term& t) { return t.same(y) ? z : t; }, p);
  EXPECT_EQ(Pprod::multiplicity(z, q2), n);
  // The exponent 100001 is odd, so the sign survives.
  EXPECT_EQ(str(Pprod::mk_expt(num(-1), n + 1)), "-1");
}

TEST_F(PprodTest, SigmaAndMap) {
  const Sym mult = Sym::Pprod::mk_mult();
  // With three arguments sigma builds a plain application and leaves the order y, x, z alone; with
  // two, as below, it multiplies and simplifies.
  const Term raw = Pprod::sigma(mult, {y, x, z});
  ASSERT_EQ(raw.args().size(), 3u);
  EXPECT_TRUE(raw.args()[0].same(y));
  EXPECT_TRUE(Term::eq(Pprod::sigma(mult, {y, num(2)}), Arith::mk_multq(q(2), y)));
  const Term xy = Pprod::mk_mult(x, y);
  // When no factor changes, map returns the original term instead of an equal copy.
  EXPECT_TRUE(Pprod::map([](const Term& t) { return t; }, xy).same(xy));
  // x := 3 turns the product into a monomial.
  EXPECT_TRUE(Term::eq(Pprod::map([&](const Term& t) { return t.same(x) ? num(3) : t; }, xy),
                       Arith::mk_multq(q(3), y)));
  // A NotFound at a factor makes the function apply to the whole product.
  const Term r = Pprod::map(
      [&](const Term& t) -> Term {
        if (t.same(y)) throw NotFound();
        return Pprod::is_interp(t) ? z : t;
      },
      xy);
  EXPECT_TRUE(r.same(z));
}

TEST_F(PprodTest, Divide) {
  const Term xxy = Pprod::mk_mult(Pprod::mk_mult(x, x), y);
  EXPECT_TRUE(Term::eq(Pprod::divide(xxy, {x, 1}), Pprod::mk_mult(x, y)));
  EXPECT_TRUE(Term::eq(Pprod::divide(xxy, {x, 2}), y));
  EXPECT_TRUE(Term::eq(Pprod::divide(xxy, {y, 1}), Pprod::mk_mult(x, x)));
  EXPECT_TRUE(Arith::is_one(Pprod::divide(Pprod::mk_mult(x, x), {x, 2})));
  // Neither term is a factor of x*y; g(x) merely contains one, which must not count.
  const Term zs[] = {z, app("g", {x})};
  for (const Term& t : zs) {
    try {
      Pprod::divide(Pprod::mk_mult(x, y), {t, 1});
      ADD_FAILURE() << str(t);
    } catch (const InvalidArgument& e) {
      EXPECT_EQ(e.message(), "Pprod.divide: denumerator not found");
    }
  }
}

TEST_F(PprodTest, Domains) {
  const Term i = typed("i", Dom::Int), j = typed("j", Dom::Int), r = typed("r", Dom::Real);
  EXPECT_EQ(Pprod::dom_of(Pprod::mk_mult(i, j)), Dom::Int);
  EXPECT_EQ(Pprod::dom_of(Pprod::mk_mult(r, j)), Dom::Real);
  EXPECT_EQ(Pprod::dom_of(i), Dom::Int);
  // dom_of has no fallback: a factor without a known domain makes it throw, whereas dom below
  // answers Real for such a product.
  EXPECT_THROW(Pprod::dom_of(Pprod::mk_mult(x, j)), NotFound);
  EXPECT_THROW(Pprod::dom_of(Pprod::mk_mult(app("g", {i}), j)), NotFound);

  const Sym mult = Sym::Pprod::mk_mult();
  // The three lookups stand for a context that knows nothing, one that reports integers and one
  // that reports non-integers.
  auto none = [](const Term&) -> Dom { throw NotFound(); };
  auto ints = [](const Term&) -> Dom { return Dom::Int; };
  auto nonint = [](const Term&) -> Dom { return Dom::Nonint; };
  EXPECT_EQ(Pprod::dom(none, mult, {i, j}), Dom::Int);
  EXPECT_EQ(Pprod::dom(none, mult, {i, x}), Dom::Real);
  // The lookup can narrow a variable's own constraint: r is declared Real, but the answer Int
  // makes the product Int.
  EXPECT_EQ(Pprod::dom(ints, mult, {r, x}), Dom::Int);
  EXPECT_EQ(Pprod::dom(none, mult, {}), Dom::Int);
  // The variable is declared Int and the lookup says Nonint; no value satisfies both, which is
  // signalled by an exception.
  EXPECT_THROW(Pprod::dom(nonint, mult, {i}), Dom::Empty);
}

// ---- Random products against the independent model ---------------------

// Canonical products read back as the polynomial they stand for, agree
// with it at random integer points, and are Term::eq exactly when their
// polynomials are equal.
TEST_F(PprodTest, RandomProductsAgreeWithPolynomials) {
  // Positions in this vector are the monomial indices and also the coordinates of a point. f(x)
  // gets a value of its own, independent of the one for x.
  const std::vector<Term> pool{x, y, app("f", {x})};
  RandomExprs gen(20261231, pool);
  // Points come from a separate engine, so changing how many are drawn does not alter the
  // generated expressions.
  std::mt19937 rng(99);
  std::uniform_int_distribution<long> coord(-5, 5);
  std::vector<Expr> all;
  for (int i = 0; i < 400; ++i) {
    Expr e = gen.expr(i % 4);
    EXPECT_TRUE(well_formed(e.t)) << str(e.t);
    EXPECT_EQ(read(e.t, pool), e.p) << str(e.t);
    for (int k = 0; k < 3; ++k) {
      const std::vector<long> at{coord(rng), coord(rng), coord(rng)};
      EXPECT_TRUE(Q::equal(eval(e.t, pool, at), eval(e.p, at))) << str(e.t);
    }
    all.push_back(std::move(e));
  }
  int equal_pairs = 0;
  for (std::size_t i = 0; i < all.size(); ++i)
    for (std::size_t j = i + 1; j < all.size(); ++j) {
      const bool same_poly = all[i].p == all[j].p;
      equal_pairs += same_poly;
      // Both directions are tested: equal polynomials must share one canonical term, and different
      // ones must not.
      EXPECT_EQ(Term::eq(all[i].t, all[j].t), same_poly)
          << str(all[i].t) << " vs " << str(all[j].t);
    }
  // Guards against a run in which no two polynomials agree. Depth 0 occurs 100 times with 9
  // possible outcomes, the numerals from -2 to 3 and three leaves, so repeats are certain.
  EXPECT_GT(equal_pairs, 0);
}

// The ring laws hold up to Term::eq on random canonical arguments.
TEST_F(PprodTest, RingLawsHoldSyntactically) {
  const std::vector<Term> pool{x, y, z, app("f", {x})};
  RandomExprs gen(7, pool);
  for (int i = 0; i < 150; ++i) {
    // The polynomials are dropped here, since both sides of a law are compared as terms and need
    // no model.
    const Term a = gen.expr(2).t, b = gen.expr(2).t, c = gen.expr(2).t;
    EXPECT_TRUE(Term::eq(Pprod::mk_mult(a, b), Pprod::mk_mult(b, a)));
    EXPECT_TRUE(
        Term::eq(Pprod::mk_mult(Pprod::mk_mult(a, b), c), Pprod::mk_mult(a, Pprod::mk_mult(b, c))));
    EXPECT_TRUE(Term::eq(Pprod::mk_mult(a, Arith::mk_add(b, c)),
                         Arith::mk_add(Pprod::mk_mult(a, b), Pprod::mk_mult(a, c))));
    EXPECT_TRUE(Term::eq(Pprod::mk_expt(a, 3), Pprod::mk_mult(a, Pprod::mk_mult(a, a))));
  }
}

}  // namespace
}  // namespace kav
