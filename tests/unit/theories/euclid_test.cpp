/*
 * Checks the extended Euclidean algorithm and the linear equation solver of Euclid::Make on small
 * fractions. FracRing supplies the arithmetic for the template, and Frac keeps its values in
 * lowest terms so that results can be compared directly. Tables of worked cases pin down exact
 * cofactors and solutions, while loops with fixed seeds test the defining equations on random
 * input.
 */
#include "theories/euclid.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <vector>

namespace kav {
namespace {

// Small exact fractions over machine integers: enough to exercise the
// generic code apart from the engine's rationals.
struct Frac {
  long n = 0, d = 1;
  // Equality compares the two fields, so the constructor brings equal values to one form: Frac(2,
  // -4) becomes -2/4, then -1/2, and a zero numerator gives 0/1 because gcd(0, d) is d.
  Frac(long num = 0, long den = 1) : n(num), d(den) {
    if (d < 0) n = -n, d = -d;
    const long g = std::gcd(n, d);
    if (g > 1) n /= g, d /= g;
  }
  friend bool operator==(const Frac&, const Frac&) = default;
};
struct FracRing {
  using T = Frac;
  static bool eq(const Frac& a, const Frac& b) { return a == b; }
  static Frac add(const Frac& a, const Frac& b) { return Frac(a.n * b.d + b.n * a.d, a.d * b.d); }
  static Frac zero() { return Frac(0); }
  static Frac inv(const Frac& a) { return Frac(-a.n, a.d); }
  static Frac mult(const Frac& a, const Frac& b) { return Frac(a.n * b.n, a.d * b.d); }
  static Frac one() { return Frac(1); }
  static Frac div(const Frac& a, const Frac& b) { return Frac(a.n * b.d, a.d * b.n); }
  static Frac floor(const Frac& a) {
    long q = a.n / a.d;
    // Integer division truncates towards zero, so a negative inexact quotient is one too high:
    // -7/2 gives -3 with remainder -1 and is lowered to -4.
    if (a.n % a.d != 0 && a.n < 0) --q;
    return Frac(q);
  }
  static bool is_int(const Frac& a) { return a.d == 1; }
};
using E = Euclid::Make<FracRing>;

TEST(Euclid, GcdAndCofactors) {
  struct Case {
    Frac a, b, d, x, y;
  };
  // The divisor may be negative, as in 1*3 + 2*(-2) = -1, or fractional, as in 2/3 - 1/2 = 1/6.
  for (const Case& c : {Case{4, 2, 2, 0, 1}, Case{0, 5, 5, 0, 1}, Case{5, 0, 5, 1, 0},
                        Case{3, -2, -1, 1, 2}, Case{Frac(1), Frac(1, 2), Frac(1, 2), 0, 1},
                        Case{Frac(2, 3), Frac(1, 2), Frac(1, 6), 1, -1}}) {
    const E::Gcd g = E::euclid(c.a, c.b);
    EXPECT_EQ(g.d, c.d) << c.a.n << "/" << c.a.d << " " << c.b.n << "/" << c.b.d;
    EXPECT_EQ(g.x, c.x) << c.a.n << "/" << c.a.d << " " << c.b.n << "/" << c.b.d;
    EXPECT_EQ(g.y, c.y) << c.a.n << "/" << c.a.d << " " << c.b.n << "/" << c.b.d;
  }
  EXPECT_THROW(E::euclid(0, 0), AssertFailure);
}

TEST(Euclid, RandomGcdsAreBezoutCombinations) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<long> dist(-60, 60), den(1, 6);
  for (int i = 0; i < 2000; ++i) {
    const Frac a(dist(rng), den(rng)), b(dist(rng), den(rng));
    if (a.n == 0 && b.n == 0) continue;
    const E::Gcd g = E::euclid(a, b);
    EXPECT_EQ(g.d, FracRing::add(FracRing::mult(g.x, a), FracRing::mult(g.y, b)));
    EXPECT_TRUE(FracRing::is_int(g.x) && FracRing::is_int(g.y));
    // d divides both, and every common rational divisor of a and b divides d.
    EXPECT_TRUE(FracRing::is_int(FracRing::div(a, g.d)));
    EXPECT_TRUE(FracRing::is_int(FracRing::div(b, g.d)));
    // Over the common denominator l both inputs are integers: 2/3 and 1/2 become 4/6 and 3/6,
    // whose gcd 1 matches d = 1/6. The sign of d is left free.
    const long l = std::lcm(a.d, b.d);
    EXPECT_EQ(std::abs(g.d.n) * (l / g.d.d), std::gcd(a.n * (l / a.d), b.n * (l / b.d)));
  }
}

TEST(Euclid, ParticularSolutions) {
  // No integral solution of 6x = 3; 4x + 2y = 6 has (0, 3).
  EXPECT_FALSE(E::solve({Frac(6)}, Frac(3)).has_value());
  auto s = E::solve({Frac(4), Frac(2)}, Frac(6));
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->d, Frac(2));
  EXPECT_EQ(s->particular, (std::vector<Frac>{0, 3}));
}

TEST(Euclid, RandomParticularSolutionsSatisfyTheEquation) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<long> coeff(-30, 30), len(1, 5), rhs(-50, 50);
  for (int i = 0; i < 2000; ++i) {
    std::vector<Frac> as(len(rng));
    // Starting from 0 works because gcd(0, v) is |v|; the nonzero coefficients drawn below then
    // keep g nonzero for the remainder test.
    long g = 0;
    for (Frac& a : as) {
      long v;
      do v = coeff(rng);
      while (v == 0);
      a = Frac(v);
      g = std::gcd(g, v);
    }
    const long b = rhs(rng);
    auto s = E::solve(as, Frac(b));
    // An integral solution exists exactly when the gcd of the coefficients divides the right-hand
    // side.
    ASSERT_EQ(s.has_value(), b % g == 0);
    if (!s) continue;
    EXPECT_EQ(std::abs(s->d.n), g);
    Frac sum(0);
    for (std::size_t j = 0; j < as.size(); ++j) {
      EXPECT_TRUE(FracRing::is_int(s->particular[j]));
      sum = FracRing::add(sum, FracRing::mult(as[j], s->particular[j]));
    }
    EXPECT_EQ(sum, Frac(b));
  }
}

}  // namespace
}  // namespace kav
