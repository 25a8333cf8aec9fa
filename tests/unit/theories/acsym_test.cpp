/*
 * Tests the normal form of products under an associative and commutative symbol, here an
 * uninterpreted f. F::make joins two products into one right-nested chain whose factors are sorted
 * by Term::cmp, with equal factors side by side as a run. The expected chains are spelled out with
 * F::mk_app, which the tests call with factors already in order. The other operations read such
 * chains run by run or rebuild them after a substitution.
 */
#include "theories/acsym.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "foundation/name.h"
#include "tests/unit/theories/theory_test_util.h"

namespace kav {
namespace {

using testing::var;

// An AC symbol for the tests: an uninterpreted f.
struct FSig {
  static Th th() { return Th::u; }
  static Sym f() { return Sym::Uninterp::make(Name::of_string("f")); }
};
using F = Acsym::Make<FSig>;

Term app(const char* f, std::vector<Term> args) {
  return Term::App::mk_app(Sym::Uninterp::make(Name::of_string(f)), std::move(args));
}

std::string str(const Term& t) { return Term::to_string(t); }

class AcsymTest : public testing::TheoryTest {
 protected:
  void SetUp() override {
    Term a = var("x"), b = var("y");
    // The order of two variables under Term::cmp is not taken for granted from their names.
    // Expected chains such as F::mk_app(x, y) are normal only because of this swap; z gets no such
    // guarantee, so no test may rely on where it sorts.
    if (Term::cmp(a, b) > 0) std::swap(a, b);
    x = a;  // x < y under Term::cmp
    y = b;
    z = var("z");
  }
  Term x, y, z;
};

TEST_F(AcsymTest, MakeSortsFactorsIntoARightNestedChain) {
  const Term gz = app("g", {z});
  EXPECT_TRUE(Term::eq(F::make(y, x), F::mk_app(x, y)));
  EXPECT_TRUE(Term::eq(F::make(x, x), F::mk_app(x, x)));
  EXPECT_TRUE(Term::eq(F::make(F::mk_app(x, y), x), F::mk_app(x, F::mk_app(x, y))));
  // Applications come before variables.
  EXPECT_TRUE(Term::eq(F::make(x, gz), F::mk_app(gz, x)));
  // The factors y, g(z), x, y come out as g(z), x, y, y: the application first, then the variables
  // in order, with the duplicate y kept.
  EXPECT_EQ(str(F::make(F::make(y, gz), F::make(x, y))),
            "f(g(z), f(" + str(x) + ", f(" + str(y) + ", " + str(y) + ")))");
}

TEST_F(AcsymTest, RunsAndMultiplicities) {
  const Term x3 = F::iterate(x, 3);
  EXPECT_TRUE(Term::eq(x3, F::mk_app(x, F::mk_app(x, x))));
  // One repetition is the term itself, with no f around it. Zero repetitions would need a term for
  // the empty product, so that throws, as does of_list on an empty list below.
  EXPECT_TRUE(F::iterate(y, 1).same(y));
  EXPECT_THROW(F::iterate(x, 0), InvalidArgument);

  auto [run, rest] = F::decompose(x3);
  EXPECT_TRUE(run.first.same(x));
  EXPECT_EQ(run.second, 3);
  EXPECT_FALSE(rest.has_value());

  const Term xxy = F::make(x, F::make(x, y));
  // decompose splits off the leading run: f(x, f(x, y)) gives (x, 2) and the rest y. A term that
  // is not an f-product, such as z below, is a run of one with no rest.
  auto [run2, rest2] = F::decompose(xxy);
  EXPECT_EQ(run2.second, 2);
  ASSERT_TRUE(rest2.has_value());
  EXPECT_TRUE(rest2->same(y));
  auto [run3, rest3] = F::decompose(z);
  EXPECT_TRUE(run3.first.same(z));
  EXPECT_EQ(run3.second, 1);
  EXPECT_FALSE(rest3.has_value());

  EXPECT_EQ(F::multiplicity(x, xxy), 2);
  EXPECT_EQ(F::multiplicity(y, xxy), 1);
  EXPECT_EQ(F::multiplicity(z, xxy), 0);
  EXPECT_EQ(F::multiplicity(z, z), 1);

  const std::string visits =
      F::fold([](const Term& t, long n,
                 std::string acc) { return acc + str(t) + "^" + std::to_string(n) + " "; },
              xxy, std::string());
  EXPECT_EQ(visits, str(x) + "^2 " + str(y) + "^1 ");
  long total = 0;
  F::iter([&total](const Term&, long n) { total += n; }, xxy);
  EXPECT_EQ(total, 3);

  // The runs are given out of order on purpose: y twice and x once must still give f(x, f(y, y)).
  const std::vector<Acsym::Run> runs{{y, 2}, {x, 1}};
  EXPECT_TRUE(Term::eq(F::of_list(runs), F::make(x, F::iterate(y, 2))));
  try {
    F::of_list(std::vector<Acsym::Run>{});
    FAIL();
  } catch (const InvalidArgument& e) {
    EXPECT_EQ(e.message(), "Sig.of_list: empty list");
  }
}

TEST_F(AcsymTest, SigmaMapAndDestructors) {
  const Sym f = FSig::f();
  // sigma normalises f only when it has two arguments. With three, the arguments stay in the given
  // order and the term does not count as an f-product.
  const Term raw = F::sigma(f, {y, x, z});
  EXPECT_EQ(raw.args().size(), 3u);
  EXPECT_TRUE(raw.args()[0].same(y));
  EXPECT_FALSE(F::is_interp(raw));
  EXPECT_TRUE(Term::eq(F::sigma(f, {y, x}), F::mk_app(x, y)));
  EXPECT_EQ(str(F::sigma(Sym::Uninterp::make(Name::of_string("g")), {y, x})),
            "g(" + str(y) + ", " + str(x) + ")");
  EXPECT_THROW(F::d_interp(x), NotFound);
  EXPECT_TRUE(F::d_interp(F::mk_app(x, y)).second.same(y));

  const Term xy = F::make(x, y);
  // When no factor changes, the very same term comes back, not merely an equal one.
  EXPECT_TRUE(F::map([](const Term& t) { return t; }, xy).same(xy));
  // y := x * x gives x^3; the result is renormalised.
  EXPECT_TRUE(Term::eq(F::apply({y, F::make(x, x)}, xy), F::iterate(x, 3)));
  // A NotFound at a factor makes the function apply to the enclosing f-term.
  const Term r = F::map(
      [&](const Term& t) -> Term {
        // The throw at y discards the work on the factors, and the function is then called on f(x,
        // y) as a whole, where is_interp holds and z is returned.
        if (t.same(y)) throw NotFound();
        return F::is_interp(t) ? z : t;
      },
      xy);
  EXPECT_TRUE(r.same(z));
}

// Every reassociation and permutation of the same factors has one normal
// form: the factors sorted by Term::cmp in a right-nested chain.
TEST_F(AcsymTest, NormalFormIsIndependentOfGroupingAndOrder) {
  const std::vector<Term> pool{
      x, y, z, app("g", {x}), app("g", {y}), app("c", {}), app("h", {x, y})};
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
    // Between 2 and 8 factors are drawn with replacement from a pool of 7, so repeated factors are
    // common and certain at 8.
    std::vector<Term> factors(2 + round % 7);
    for (Term& t : factors) t = pool[pick(rng)];
    std::vector<Term> sorted = factors;
    std::sort(sorted.begin(), sorted.end(), Term::CmpLess());
    Term expected = sorted.back();
    // The last factor seeds the chain and the loop wraps the others from right to left: for sorted
    // a, b, c it builds f(b, c) and then f(a, f(b, c)).
    for (std::size_t i = sorted.size() - 1; i-- > 0;) expected = F::mk_app(sorted[i], expected);

    for (int shape = 0; shape < 4; ++shape) {
      std::shuffle(factors.begin(), factors.end(), rng);
      // A random grouping: combine two neighbours until one product is left.
      std::vector<Term> parts = factors;
      while (parts.size() > 1) {
        // The upper bound is size - 2 because the factor at i + 1 must exist.
        std::uniform_int_distribution<std::size_t> at(0, parts.size() - 2);
        const std::size_t i = at(rng);
        parts[i] = F::make(parts[i], parts[i + 1]);
        parts.erase(parts.begin() + static_cast<long>(i) + 1);
      }
      EXPECT_TRUE(Term::eq(parts[0], expected)) << str(parts[0]) << " vs " << str(expected);
    }
  }
}

TEST_F(AcsymTest, LongProductsAreSafe) {
  // The chain nests 100000 levels deep, so an operation that recursed once per factor could
  // exhaust the stack.
  constexpr long n = 100000;
  const Term p = F::iterate(x, n);
  EXPECT_EQ(F::multiplicity(x, p), n);
  EXPECT_EQ(F::decompose(p).first.second, n);
  const Term q = F::make(y, p);
  EXPECT_EQ(F::multiplicity(y, q), 1);
  const Term r = F::apply({y, z}, q);
  EXPECT_EQ(F::multiplicity(z, r), 1);
  EXPECT_EQ(F::multiplicity(x, r), n);
  // Long products of long products merge in one pass.
  const Term yn = F::iterate(y, n);
  const Term xy = F::make(yn, p);
  EXPECT_TRUE(Term::eq(xy, F::make(p, yn)));
  EXPECT_EQ(F::multiplicity(x, xy), n);
  EXPECT_EQ(F::multiplicity(y, xy), n);
}

}  // namespace
}  // namespace kav
