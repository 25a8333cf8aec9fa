// The extended Euclidean algorithm and particular solutions of linear
// diophantine equations, over any ring that has a floor.
//
// Euclid::Make<R> is instantiated with a ring description R (the concept
// Euclid::Rat): its element type T and the operations eq, add, zero, inv
// (negation), mult, one, div, floor (the greatest integer not above a value,
// as a ring element) and is_int. Over the rationals, the greatest common
// divisor that euclid finds is the greatest rational of which both arguments
// are integral multiples; it is not normalised in sign.
#pragma once

#include <concepts>
#include <optional>
#include <utility>
#include <vector>

#include "foundation/error.h"

namespace kav::Euclid {

template <class R>
concept Rat = requires(const typename R::T& a, const typename R::T& b) {
  { R::eq(a, b) } -> std::convertible_to<bool>;
  { R::add(a, b) } -> std::convertible_to<typename R::T>;
  { R::zero() } -> std::convertible_to<typename R::T>;
  { R::inv(a) } -> std::convertible_to<typename R::T>;
  { R::mult(a, b) } -> std::convertible_to<typename R::T>;
  { R::one() } -> std::convertible_to<typename R::T>;
  { R::div(a, b) } -> std::convertible_to<typename R::T>;
  { R::floor(a) } -> std::convertible_to<typename R::T>;
  { R::is_int(a) } -> std::convertible_to<bool>;
};

template <Rat R>
class Make {
 public:
  using T = typename R::T;

  // d = x·a + y·b with d a greatest common divisor of a and b.
  struct Gcd {
    T d;
    T x;
    T y;
  };

  // A particular solution: a1·p1 + ... + an·pn = b, d a gcd of a1 ... an.
  struct Solution {
    T d;
    std::vector<T> particular;
  };

  // The gcd of a and b with its Bézout cofactors; AssertFailure when both
  // are zero.
  static Gcd euclid(const T& a, const T& b) {
    // Invariant: p2 = p4·a + p6·b and p3 = p5·a + p7·b.
    long n = 0;
    T p2 = a, p3 = b, p4 = R::one(), p5 = R::zero(), p6 = R::zero(), p7 = R::one();
    for (;;) {
      const bool z2 = is_zero(p2);
      const bool z3 = is_zero(p3);
      if (z2 && !z3) return Gcd{p3, p5, p7};
      if (z3 && !z2) return Gcd{p2, p4, p6};
      if (n % 2 == 0 && !z3) {
        const T q = R::floor(R::div(p2, p3));
        p2 = sub(p2, R::mult(q, p3));
        p4 = sub(p4, R::mult(q, p5));
        p6 = sub(p6, R::mult(q, p7));
      } else if (n % 2 == 1 && !z2) {
        const T q = R::floor(R::div(p3, p2));
        p3 = sub(p3, R::mult(q, p2));
        p5 = sub(p5, R::mult(q, p4));
        p7 = sub(p7, R::mult(q, p6));
      } else {
        KAV_ASSERT(false && "Euclid.euclid of two zeros");
      }
      ++n;
    }
  }

  // A particular integral solution of a1·x1 + ... + an·xn = b, or nothing
  // when there is none; AssertFailure for an empty list or zero coefficients
  // only.
  static std::optional<Solution> solve(const std::vector<T>& as, const T& b) {
    KAV_ASSERT(!as.empty());
    // The gcd is folded from the left, g_i = gcd(g_{i-1}, a_i), and the
    // cofactors are multiplied back from the right: the coefficient of a_1
    // is x_2···x_n·b/d and that of a_i (i ≥ 2) is y_i·x_{i+1}···x_n·b/d.
    std::vector<Gcd> steps;
    steps.reserve(as.size());
    T g = as.front();
    for (std::size_t i = 1; i < as.size(); ++i) {
      Gcd s = euclid(g, as[i]);
      g = s.d;
      steps.push_back(std::move(s));
    }
    KAV_ASSERT(!is_zero(g));
    const T quotient = R::div(b, g);
    std::vector<T> ps(as.size(), R::zero());
    T cur = quotient;
    for (std::size_t i = as.size() - 1; i >= 1; --i) {
      const Gcd& s = steps[i - 1];
      ps[i] = R::mult(s.y, cur);
      cur = R::mult(s.x, cur);
    }
    ps[0] = cur;
    if (!R::is_int(quotient)) return std::nullopt;
    return Solution{g, std::move(ps)};
  }

 private:
  static bool is_zero(const T& a) { return R::eq(a, R::zero()); }
  static T sub(const T& a, const T& b) { return R::add(a, R::inv(b)); }
};

}  // namespace kav::Euclid
