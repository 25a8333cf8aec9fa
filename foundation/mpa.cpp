#include "foundation/mpa.h"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace kav {
namespace Mpa {

namespace {

// Powers whose result would need more bits than this are refused: a result
// this large is a fault, and GMP's own size limit aborts the process.
constexpr unsigned long kMaxPowerBits = 1UL << 32;

// |a| to the e for e >= 0, without recursion; |a| >= 2 must not exceed the
// size limit. Used for integers and for both halves of a rational.
mpz_class power(const mpz_class& a, unsigned long e, const char* where) {
  mpz_class r;
  if (e == 0) return mpz_class(1);
  if (a == 0) return r;
  std::size_t bits = mpz_sizeinbase(a.get_mpz_t(), 2);
  if (bits > 1 && e > kMaxPowerBits / (bits - 1)) {
    throw Failure(std::string(where) + ": result too large");
  }
  mpz_pow_ui(r.get_mpz_t(), a.get_mpz_t(), e);
  return r;
}

// GMP's allocation functions. Its default ones abort the process when memory
// runs out; these throw std::bad_alloc instead, which unwinds through GMP's
// frames (its library carries unwind tables) to the command that asked for
// the number, as any other failed allocation does. GMP updates a number's
// limb pointer only after an allocation has succeeded, and every operation
// here writes into a fresh result, so nothing is left half-changed. Blocks
// come from malloc, as with GMP's defaults, so blocks allocated before the
// switch are freed correctly.
void* gmp_allocate(std::size_t n) {
  void* p = std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void* gmp_reallocate(void* p, std::size_t, std::size_t n) {
  void* q = std::realloc(p, n == 0 ? 1 : n);
  if (q == nullptr) throw std::bad_alloc();
  return q;
}

void gmp_free(void* p, std::size_t) { std::free(p); }

// The magnitude of n as an unsigned exponent, also for LONG_MIN.
unsigned long magnitude(long n) {
  return n < 0 ? 0UL - static_cast<unsigned long>(n) : static_cast<unsigned long>(n);
}

// An optional "-" followed by one or more decimal digits.
bool is_decimal(std::string_view s) {
  if (!s.empty() && s[0] == '-') s.remove_prefix(1);
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

mpz_class read_decimal(std::string_view s, std::string_view whole) {
  if (!is_decimal(s)) throw InvalidArgument("Mpa.Q.of_string: " + std::string(whole));
  return mpz_class(std::string(s), 10);
}

}  // namespace

// Integers.

const Z& Z::zero() {
  static const Z z(mpz_class(0));
  return z;
}
const Z& Z::one() {
  static const Z z(mpz_class(1));
  return z;
}
const Z& Z::two() {
  static const Z z(mpz_class(2));
  return z;
}

Z Z::add(const Z& a, const Z& b) { return a + b; }
Z Z::sub(const Z& a, const Z& b) { return a - b; }
Z Z::succ(const Z& a) { return Z(mpz_class(a.v_ + 1)); }
Z Z::mult(const Z& a, const Z& b) { return a * b; }

Z Z::divexact(const Z& a, const Z& b) {
  if (b.v_ == 0) throw DivisionByZero();
  mpz_class r;
  // Truncating division equals exact division when b divides a, and stays
  // well defined when a caller breaks that promise.
  mpz_tdiv_q(r.get_mpz_t(), a.v_.get_mpz_t(), b.v_.get_mpz_t());
  return Z(std::move(r));
}

Z Z::expt(const Z& a, long n) {
  if (n < 0) throw InvalidArgument("Mpa.Z.expt: negative exponent");
  return Z(power(a.v_, static_cast<unsigned long>(n), "Mpa.Z.expt"));
}

bool Z::equal(const Z& a, const Z& b) { return a.v_ == b.v_; }
long Z::compare(const Z& a, const Z& b) { return mpz_cmp(a.v_.get_mpz_t(), b.v_.get_mpz_t()); }
bool Z::lt(const Z& a, const Z& b) { return compare(a, b) < 0; }
bool Z::le(const Z& a, const Z& b) { return compare(a, b) <= 0; }
bool Z::gt(const Z& a, const Z& b) { return compare(a, b) > 0; }
bool Z::ge(const Z& a, const Z& b) { return compare(a, b) >= 0; }

Z Z::of_int(long n) { return Z(mpz_class(n)); }

long Z::to_int(const Z& a) {
  if (!mpz_fits_slong_p(a.v_.get_mpz_t())) throw Failure("Mpa.Z.to_int: out of range");
  return mpz_get_si(a.v_.get_mpz_t());
}

Z Z::gcd(const Z& a, const Z& b) {
  mpz_class r;
  mpz_gcd(r.get_mpz_t(), a.v_.get_mpz_t(), b.v_.get_mpz_t());
  return Z(std::move(r));
}

Z Z::lcm(const Z& a, const Z& b) { return divexact(a * b, gcd(a, b)); }

Z Z::pow(long b, long e) {
  if (b < 0 || e < 0) throw InvalidArgument("Mpa.Z.pow: negative argument");
  return Z(power(mpz_class(b), static_cast<unsigned long>(e), "Mpa.Z.pow"));
}

std::string Z::to_string(const Z& a) { return a.v_.get_str(10); }

void Z::pp(Formatter& fmt, const Z& a) { fmt.printf("%s", to_string(a)); }

// Rationals.

Q::Q(mpq_class v) : v_(std::move(v)) {
  if (v_.get_den() == 0) throw DivisionByZero();
  v_.canonicalize();
}

const Q& Q::negone() {
  static const Q q(mpq_class(-1));
  return q;
}
const Q& Q::zero() {
  static const Q q(mpq_class(0));
  return q;
}
const Q& Q::one() {
  static const Q q(mpq_class(1));
  return q;
}
const Q& Q::two() {
  static const Q q(mpq_class(2));
  return q;
}

bool Q::is_zero(const Q& q) { return sgn(q.v_) == 0; }
bool Q::is_one(const Q& q) { return q.v_ == 1; }
bool Q::is_negone(const Q& q) { return q.v_ == -1; }
bool Q::is_pos(const Q& q) { return sgn(q.v_) > 0; }
bool Q::is_neg(const Q& q) { return sgn(q.v_) < 0; }
bool Q::is_nonneg(const Q& q) { return sgn(q.v_) >= 0; }
bool Q::is_nonpos(const Q& q) { return sgn(q.v_) <= 0; }

Q Q::of_int(long n) { return Q(mpq_class(n)); }

Q Q::of_ints(long n, long d) {
  if (d == 0) throw DivisionByZero();
  return Q(mpq_class(mpz_class(n), mpz_class(d)));
}

Q Q::min(const Q& a, const Q& b) { return le(a, b) ? a : b; }
Q Q::max(const Q& a, const Q& b) { return gt(a, b) ? a : b; }

// GMP's rational operations take canonical operands to a canonical result,
// so these skip the canonicalisation (two gcds) of the general constructor.
Q Q::add(const Q& a, const Q& b) { return Q(Canonical{}, mpq_class(a.v_ + b.v_)); }
Q Q::sub(const Q& a, const Q& b) { return Q(Canonical{}, mpq_class(a.v_ - b.v_)); }
Q Q::minus(const Q& q) { return Q(Canonical{}, mpq_class(-q.v_)); }
Q Q::mult(const Q& a, const Q& b) {
  // Coefficients are mostly 1 and -1: a copy or a negation instead of two
  // products and a gcd.
  if (is_one(a)) return b;
  if (is_one(b)) return a;
  if (is_negone(a)) return minus(b);
  if (is_negone(b)) return minus(a);
  return Q(Canonical{}, mpq_class(a.v_ * b.v_));
}

Q Q::div(const Q& a, const Q& b) {
  if (is_zero(b)) throw DivisionByZero();
  return Q(mpq_class(a.v_ / b.v_));
}

Q Q::inv(const Q& q) { return div(one(), q); }

Q Q::expt(const Q& q, long n) {
  if (is_zero(q)) return zero();
  unsigned long e = magnitude(n);
  mpq_class r(power(q.v_.get_num(), e, "Mpa.Q.expt"), power(q.v_.get_den(), e, "Mpa.Q.expt"));
  // Powers of coprime integers stay coprime; only the inverse needs a fix of
  // the sign, which canonicalising does.
  if (n < 0) r = mpq_class(r.get_den(), r.get_num());
  return Q(std::move(r));
}

Q Q::abs(const Q& q) { return is_neg(q) ? mult(negone(), q) : q; }

Z Q::floor(const Q& q) {
  mpz_class r;
  mpz_fdiv_q(r.get_mpz_t(), q.v_.get_num_mpz_t(), q.v_.get_den_mpz_t());
  return Z(std::move(r));
}

Z Q::ceil(const Q& q) {
  mpz_class r;
  mpz_cdiv_q(r.get_mpz_t(), q.v_.get_num_mpz_t(), q.v_.get_den_mpz_t());
  return Z(std::move(r));
}

Q Q::frac(const Q& q) { return sub(q, of_z(floor(q))); }
Q Q::def(const Q& q) { return sub(of_z(ceil(q)), q); }

long Q::compare(const Q& a, const Q& b) { return mpq_cmp(a.v_.get_mpq_t(), b.v_.get_mpq_t()); }
bool Q::equal(const Q& a, const Q& b) { return a.v_ == b.v_; }
bool Q::lt(const Q& a, const Q& b) { return compare(a, b) < 0; }
bool Q::le(const Q& a, const Q& b) { return compare(a, b) <= 0; }
bool Q::gt(const Q& a, const Q& b) { return compare(a, b) > 0; }
bool Q::ge(const Q& a, const Q& b) { return compare(a, b) >= 0; }

Q::Cmp Q::cmp(const Q& a, const Q& b) {
  long c = compare(a, b);
  return c == 0 ? Cmp::Equal : c > 0 ? Cmp::Greater : Cmp::Less;
}

Z Q::denominator(const Q& q) { return Z(q.v_.get_den()); }
Z Q::numerator(const Q& q) { return Z(q.v_.get_num()); }
bool Q::is_integer(const Q& q) { return q.v_.get_den() == 1; }
Z Q::to_z(const Q& q) { return numerator(q); }
Q Q::of_z(const Z& z) { return Q(mpq_class(z.mpz())); }

long Q::hash(const Q& q) {
  mpz_class sum = q.v_.get_num() + q.v_.get_den();
  return static_cast<long>(mpz_fdiv_ui(sum.get_mpz_t(), 1UL << 26));
}

namespace {

std::uint64_t mix(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

std::uint64_t fold_limbs(std::uint64_t h, const mpz_class& z) {
  const mpz_srcptr p = z.get_mpz_t();
  h = mix(h ^ static_cast<std::uint64_t>(mpz_sgn(p) + 1));
  for (std::size_t i = 0; i < mpz_size(p); ++i)
    h = mix(h ^ static_cast<std::uint64_t>(mpz_getlimbn(p, static_cast<mp_size_t>(i))));
  return h;
}

}  // namespace

std::size_t Q::table_hash(const Q& q) {
  return static_cast<std::size_t>(fold_limbs(fold_limbs(0, q.v_.get_num()), q.v_.get_den()));
}

std::string Q::to_string(const Q& q) {
  if (is_integer(q)) return q.v_.get_num().get_str(10);
  return q.v_.get_num().get_str(10) + "/" + q.v_.get_den().get_str(10);
}

Q Q::of_string(std::string_view s) {
  std::size_t k = s.find('/');
  if (k == std::string_view::npos) return Q(mpq_class(read_decimal(s, s)));
  mpz_class n = read_decimal(s.substr(0, k), s);
  mpz_class d = read_decimal(s.substr(k + 1), s);
  if (d == 0) throw ZeroDivision();
  return Q(mpq_class(n, d));
}

void Q::pp(Formatter& fmt, const Q& q) { fmt.printf("%s", to_string(q)); }

void init() {
  mp_set_memory_functions(gmp_allocate, gmp_reallocate, gmp_free);
  Z::zero();
  Z::one();
  Z::two();
  Q::negone();
  Q::zero();
  Q::one();
  Q::two();
}

}  // namespace Mpa
}  // namespace kav
