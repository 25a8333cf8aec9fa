// Exact numbers: arbitrary-precision integers (Mpa::Z) and rationals (Mpa::Q)
// over GMP.
//
// Both are immutable values: no operation changes its arguments. A rational is
// always canonical: the denominator is at least 1, numerator and denominator
// are coprime and zero is 0/1, so equal values have equal representations and
// the hash depends on the value alone. Powers are computed without recursion
// and refuse results too large to represent instead of exhausting memory.
#pragma once

#include <gmpxx.h>

#include <compare>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

#include "foundation/error.h"
#include "foundation/formatter.h"

namespace kav {
namespace Mpa {

class Z {
 public:
  Z() = default;
  explicit Z(mpz_class v) : v_(std::move(v)) {}

  static const Z& zero();
  static const Z& one();
  static const Z& two();

  static Z add(const Z& a, const Z& b);
  static Z sub(const Z& a, const Z& b);
  static Z succ(const Z& a);
  static Z mult(const Z& a, const Z& b);
  // a / b where b divides a; throws DivisionByZero when b is 0.
  static Z divexact(const Z& a, const Z& b);
  // a to the n (1 when n is 0); throws InvalidArgument for n < 0 and Failure
  // when the result would be too large.
  static Z expt(const Z& a, long n);
  static bool equal(const Z& a, const Z& b);
  // Negative, zero or positive as a < b, a = b, a > b.
  static long compare(const Z& a, const Z& b);
  static bool lt(const Z& a, const Z& b);
  static bool le(const Z& a, const Z& b);
  static bool gt(const Z& a, const Z& b);
  static bool ge(const Z& a, const Z& b);
  static Z of_int(long n);
  // The value as a machine integer; throws Failure when it is out of range.
  static long to_int(const Z& a);
  // The greatest common divisor, never negative; gcd(0, 0) = 0.
  static Z gcd(const Z& a, const Z& b);
  // divexact(a * b, gcd(a, b)), with the sign of a * b; throws DivisionByZero
  // when both are 0.
  static Z lcm(const Z& a, const Z& b);
  // b to the e; throws InvalidArgument when b or e is negative and Failure
  // when the result would be too large.
  static Z pow(long b, long e);
  // Decimal digits with a leading "-" for negative values.
  static std::string to_string(const Z& a);
  static void pp(Formatter& fmt, const Z& a);

  const mpz_class& mpz() const { return v_; }

  friend bool operator==(const Z& a, const Z& b) { return a.v_ == b.v_; }
  friend std::strong_ordering operator<=>(const Z& a, const Z& b) {
    return mpz_cmp(a.v_.get_mpz_t(), b.v_.get_mpz_t()) <=> 0;
  }
  friend Z operator+(const Z& a, const Z& b) { return Z(mpz_class(a.v_ + b.v_)); }
  friend Z operator-(const Z& a, const Z& b) { return Z(mpz_class(a.v_ - b.v_)); }
  friend Z operator*(const Z& a, const Z& b) { return Z(mpz_class(a.v_ * b.v_)); }

 private:
  mpz_class v_;
};

class Q {
 public:
  // The answer of cmp.
  enum class Cmp { Equal, Greater, Less };

  // Raised by of_string for a zero denominator.
  class ZeroDivision : public NamedError {
   public:
    ZeroDivision() : NamedError("Mpa.Q.ZeroDivision") {}
  };

  // Hashes rationals for tables by every digit of numerator and
  // denominator. hash() keeps only a residue modulo 2^26, under which all
  // multiples of 2^26 fall together: the large coefficients of integer
  // solving would then share one bucket.
  struct Hasher {
    std::size_t operator()(const Q& q) const { return table_hash(q); }
  };
  static std::size_t table_hash(const Q& q);
  // A hash table keyed by rationals, by value.
  template <class V>
  using Hash = std::unordered_map<Q, V, Hasher>;

  Q() = default;
  // The rational of v, brought to canonical form; throws DivisionByZero when
  // its denominator is 0.
  explicit Q(mpq_class v);

  static const Q& negone();
  static const Q& zero();
  static const Q& one();
  static const Q& two();

  static bool is_zero(const Q& q);
  static bool is_one(const Q& q);
  static bool is_negone(const Q& q);
  static bool is_pos(const Q& q);
  static bool is_neg(const Q& q);
  static bool is_nonneg(const Q& q);
  static bool is_nonpos(const Q& q);
  static Q of_int(long n);
  // n/d in canonical form (a negative d moves its sign to n); throws
  // DivisionByZero when d is 0.
  static Q of_ints(long n, long d);
  // a when a <= b, else b.
  static Q min(const Q& a, const Q& b);
  // a when a > b, else b.
  static Q max(const Q& a, const Q& b);
  static Q add(const Q& a, const Q& b);
  static Q sub(const Q& a, const Q& b);
  static Q minus(const Q& q);
  static Q mult(const Q& a, const Q& b);
  // a / b; throws DivisionByZero when b is 0.
  static Q div(const Q& a, const Q& b);
  // 1 / q; throws DivisionByZero when q is 0.
  static Q inv(const Q& q);
  // q to the n, also for negative n; 0 for q = 0 whatever n. Throws Failure
  // when the result would be too large.
  static Q expt(const Q& q, long n);
  static Q abs(const Q& q);
  static Z floor(const Q& q);
  static Z ceil(const Q& q);
  // q - floor(q), in [0, 1).
  static Q frac(const Q& q);
  // ceil(q) - q, in [0, 1).
  static Q def(const Q& q);
  // Negative, zero or positive as a < b, a = b, a > b.
  static long compare(const Q& a, const Q& b);
  static bool equal(const Q& a, const Q& b);
  static bool lt(const Q& a, const Q& b);
  static bool le(const Q& a, const Q& b);
  static bool gt(const Q& a, const Q& b);
  static bool ge(const Q& a, const Q& b);
  static Cmp cmp(const Q& a, const Q& b);
  // The canonical denominator (at least 1).
  static Z denominator(const Q& q);
  // The canonical numerator, which carries the sign.
  static Z numerator(const Q& q);
  static bool is_integer(const Q& q);
  // The numerator (meant for integral q).
  static Z to_z(const Q& q);
  static Q of_z(const Z& z);
  // The low 26 bits of numerator + denominator (the residue modulo 2^26, so
  // never negative).
  static long hash(const Q& q);
  // "n" for integers, otherwise "n/d".
  static std::string to_string(const Q& q);
  // Reads "n" or "n/d", each an optional "-" followed by decimal digits.
  // Throws ZeroDivision when d is 0 and InvalidArgument for other text.
  static Q of_string(std::string_view s);
  static void pp(Formatter& fmt, const Q& q);

  const mpq_class& mpq() const { return v_; }

  friend bool operator==(const Q& a, const Q& b) { return a.v_ == b.v_; }
  friend std::strong_ordering operator<=>(const Q& a, const Q& b) {
    return mpq_cmp(a.v_.get_mpq_t(), b.v_.get_mpq_t()) <=> 0;
  }
  friend Q operator+(const Q& a, const Q& b) { return add(a, b); }
  friend Q operator-(const Q& a, const Q& b) { return sub(a, b); }
  friend Q operator*(const Q& a, const Q& b) { return mult(a, b); }
  friend Q operator/(const Q& a, const Q& b) { return div(a, b); }
  friend Q operator-(const Q& q) { return minus(q); }

 private:
  // v already in canonical form.
  struct Canonical {};
  Q(Canonical, mpq_class v) : v_(std::move(v)) {}
  mpq_class v_;
};

// Makes GMP throw std::bad_alloc when it cannot allocate (instead of aborting)
// and creates the constants; called once at start-up.
void init();

}  // namespace Mpa
}  // namespace kav
