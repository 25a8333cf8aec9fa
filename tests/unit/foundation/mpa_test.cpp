/*
 * Pins down exact integers Z and rationals Q against literal results: rounding, text forms,
 * errors, powers, comparisons and hashing. Many values enter and leave as text, so the cases also
 * show that rationals are kept in lowest terms with the sign on the numerator. Failures differ by
 * kind: a zero denominator in text throws ZeroDivision, arithmetic with one throws DivisionByZero,
 * malformed text throws InvalidArgument, and a result too large to represent throws Failure.
 */
#include "foundation/mpa.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "foundation/error.h"
#include "foundation/pretty.h"

namespace kav {
namespace {

using Mpa::Q;
using Mpa::Z;

Q q(const char* s) { return Q::of_string(s); }
Z z(long n) { return Z::of_int(n); }

// frac is the distance up from the floor and def the distance up to the ceiling. For -1/3 the
// floor is -1 and the ceiling 0, so frac is 2/3 and def is 1/3; for an integer both are 0.
TEST(Mpa, FloorCeilFracDef) {
  struct Case {
    const char* q;
    long floor, ceil;
    const char* frac;
    const char* def;
  };
  for (const Case& c : {Case{"-7/2", -4, -3, "1/2", "1/2"}, Case{"7/2", 3, 4, "1/2", "1/2"},
                        Case{"-1/3", -1, 0, "2/3", "1/3"}, Case{"-3", -3, -3, "0", "0"}}) {
    EXPECT_EQ(Z::to_int(Q::floor(q(c.q))), c.floor) << c.q;
    EXPECT_EQ(Z::to_int(Q::ceil(q(c.q))), c.ceil) << c.q;
    EXPECT_EQ(Q::to_string(Q::frac(q(c.q))), c.frac) << c.q;
    EXPECT_EQ(Q::to_string(Q::def(q(c.q))), c.def) << c.q;
  }
}

TEST(Mpa, TextForms) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Leading zeros do not mean octal: 007/014 is 7/14, hence 1/2, where octal would give 7/12.
  for (const Case& c :
       {Case{"6/-4", "-3/2"}, Case{"12", "12"}, Case{"-0/5", "0"}, Case{"6/4", "3/2"},
        Case{"-5", "-5"}, Case{"007/014", "1/2"},
        Case{"123456789012345678901234567890/2", "61728394506172839450617283945"}}) {
    EXPECT_EQ(Q::to_string(q(c.in)), c.out) << c.in;
  }
  EXPECT_EQ(Q::to_string(Q::of_ints(6, 4)), "3/2");
  EXPECT_EQ(Q::to_string(Q::of_ints(3, -6)), "-1/2");
  // The quotient is 2^63, one more than a 64-bit long holds, so the sign has to be moved after
  // widening to big integers.
  EXPECT_EQ(Q::to_string(Q::of_ints(LONG_MIN, -1)), "9223372036854775808");
  EXPECT_EQ(Q::to_string(Q::zero()), "0");
  EXPECT_EQ(Z::to_string(z(-42)), "-42");
  EXPECT_EQ(Pretty::to_string(Q::pp, Q::of_ints(-7, 2)), "-7/2");
  EXPECT_EQ(Pretty::to_string(Z::pp, z(0)), "0");
}

TEST(Mpa, MalformedTextAndZeroDenominators) {
  EXPECT_THROW(q("3/0"), Q::ZeroDivision);
  EXPECT_THROW(q("-3/-0"), Q::ZeroDivision);
  try {
    q("3/0");
  } catch (const Error& e) {
    EXPECT_EQ(e.render(), "Mpa.Q.ZeroDivision");
  }
  // Signs are allowed only as a single minus directly before digits, and blanks, points, exponents
  // and prefixes are refused.
  for (const char* bad : {"", "-", "/", "1/", "/2", "1.5", "+1", " 1", "1 ", "1/2/3", "0x10", "1e3",
                          "--1", "1/-", "abc"}) {
    EXPECT_THROW(q(bad), InvalidArgument) << '"' << bad << '"';
  }
  EXPECT_THROW(Q::of_ints(1, 0), DivisionByZero);
  EXPECT_THROW(Q::div(Q::one(), Q::zero()), DivisionByZero);
  EXPECT_THROW(Q::inv(Q::zero()), DivisionByZero);
  // mpq_class accepts this pair without a check, so Q's constructor has to test the denominator
  // itself.
  EXPECT_THROW(Q(mpq_class(mpz_class(1), mpz_class(0))), DivisionByZero);
  EXPECT_THROW(Z::divexact(z(4), z(0)), DivisionByZero);
  EXPECT_THROW(Z::lcm(z(0), z(0)), DivisionByZero);
}

TEST(Mpa, Powers) {
  // For Q a zero base gives 0 whatever the exponent here, even 0 or a negative one, whereas
  // Z::expt gives 1 for exponent 0.
  EXPECT_EQ(Q::to_string(Q::expt(Q::zero(), 0)), "0");
  EXPECT_EQ(Q::to_string(Q::expt(Q::zero(), -3)), "0");
  EXPECT_EQ(Z::to_string(Z::expt(z(0), 0)), "1");
  EXPECT_EQ(Q::to_string(Q::expt(Q::two(), -2)), "1/4");
  EXPECT_EQ(Q::to_string(Q::expt(q("-2/3"), 3)), "-8/27");
  EXPECT_EQ(Q::to_string(Q::expt(q("-2/3"), -3)), "-27/8");
  // LONG_MIN has no positive counterpart in long, so the exponent cannot simply be negated. It is
  // even, so the power of -1 is 1.
  EXPECT_EQ(Q::to_string(Q::expt(Q::negone(), LONG_MIN)), "1");
  EXPECT_EQ(Z::to_string(Z::pow(10, 20)), "100000000000000000000");
  // Big exponents are computed without recursion.
  EXPECT_EQ(Z::expt(Z::two(), 100000), Z::pow(2, 100000));
  EXPECT_EQ(Z::compare(Z::expt(z(-1), 1000001), z(-1)), 0);
  EXPECT_THROW(Z::expt(Z::two(), -1), InvalidArgument);
  EXPECT_THROW(Z::pow(-2, 3), InvalidArgument);
  EXPECT_THROW(Z::pow(2, -3), InvalidArgument);
  // The result would need about 2^63 bits. It must be refused before GMP tries to compute it, as
  // GMP ends the process when it cannot allocate.
  EXPECT_THROW(Z::expt(Z::two(), LONG_MAX), Failure);
  EXPECT_THROW(Q::expt(q("1/2"), LONG_MIN), Failure);
}

TEST(Mpa, IntegerOperations) {
  EXPECT_EQ(Z::gcd(z(-4), z(6)), z(2));
  EXPECT_EQ(Z::gcd(z(0), z(0)), z(0));
  EXPECT_EQ(Z::lcm(z(4), z(6)), z(12));
  // The sign of the product is kept: -2 times 3 over a gcd of 1 is -6.
  EXPECT_EQ(Z::lcm(z(-2), z(3)), z(-6));
  EXPECT_EQ(Z::divexact(z(-12), z(4)), z(-3));
  EXPECT_EQ(Z::succ(z(-1)), Z::zero());
  EXPECT_EQ(Z::to_int(z(LONG_MIN)), LONG_MIN);
  EXPECT_EQ(Z::to_int(z(LONG_MAX)), LONG_MAX);
  EXPECT_THROW(Z::to_int(Z::succ(z(LONG_MAX))), Failure);
  EXPECT_THROW(Z::to_int(Z::sub(z(LONG_MIN), Z::one())), Failure);
  EXPECT_LT(Z::compare(z(-3), z(2)), 0);
  EXPECT_TRUE(Z::le(z(2), z(2)) && !Z::lt(z(2), z(2)) && Z::gt(z(3), z(2)) && Z::ge(z(2), z(2)));
}

TEST(Mpa, RationalComparisonsAndSelection) {
  EXPECT_EQ(Q::cmp(q("1/2"), q("2/3")), Q::Cmp::Less);
  EXPECT_EQ(Q::cmp(q("2/4"), q("1/2")), Q::Cmp::Equal);
  EXPECT_EQ(Q::cmp(q("1"), q("1/2")), Q::Cmp::Greater);
  EXPECT_TRUE(Q::is_negone(Q::minus(Q::one())) && Q::is_one(q("3/3")) && Q::is_integer(q("4/2")));
  EXPECT_TRUE(Q::is_pos(q("1/9")) && Q::is_neg(q("-1/9")) && Q::is_nonneg(Q::zero()) &&
              Q::is_nonpos(Q::zero()));
  EXPECT_EQ(Q::abs(q("-7/2")), q("7/2"));
  EXPECT_EQ(Q::numerator(q("-6/4")), z(-3));
  EXPECT_EQ(Q::denominator(q("-6/4")), z(2));
  // -6/4 is reduced to -3/2, and to_z returns that numerator, not the value rounded to -1 or -2.
  EXPECT_EQ(Q::to_z(q("-6/4")), z(-3));
  EXPECT_EQ(Q::add(q("1/2"), q("1/3")), q("5/6"));
  EXPECT_EQ(Q::div(q("1/2"), q("-1/4")), q("-2"));
  EXPECT_EQ(Q::min(q("1/3"), q("1/2")), q("1/3"));
  EXPECT_EQ(Q::max(q("1/3"), q("1/2")), q("1/2"));
}

TEST(Mpa, HashOfRationals) {
  struct Case {
    const char* q;
    long hash;
  };
  // The expected numbers are numerator plus denominator modulo 2^26, taken non-negative. For -7/2
  // that is -7 + 2 = -5, which becomes 67108864 - 5 = 67108859.
  for (const Case& c : {Case{"1/2", 3}, Case{"-7/2", 67108859}, Case{"0", 1}, Case{"-1", 0},
                        Case{"67108864", 1}, Case{"-67108865", 0}}) {
    EXPECT_EQ(Q::hash(q(c.q)), c.hash) << c.q;
  }
  // Beyond the machine range the residue modulo 2^26 still applies.
  EXPECT_EQ(Q::hash(q("36893488147419103232")), 1);  // 2^65 + 1
  Q::Hash<int> table;
  table[q("2/4")] = 1;
  EXPECT_EQ(table.count(q("1/2")), 1u);
}

// Q::hash keeps a residue modulo 2^26, so every multiple of 2^26 hashes
// alike; tables keyed by rationals must still spread them, or the large
// coefficients of integer solving share one bucket.
TEST(Mpa, TablesSpreadLargeMultiplesOfPowersOfTwo) {
  Q::Hash<int> table;
  Q p = Q::of_z(Mpa::Z::pow(2, 26));
  // p starts at 2^26 and is multiplied by 2 or 3, so it stays a multiple of 2^26 and never
  // repeats. Each round stores p, -p and 1/p, and numerator plus denominator leaves residue 1 for
  // all three.
  for (int i = 0; i < 2000; ++i) {
    EXPECT_EQ(Q::hash(p), 1);
    table[p] = i;
    table[Q::minus(p)] = i;
    table[Q::inv(p)] = i;
    p = Q::mult(p, Q::of_int(i % 3 == 0 ? 3 : 2));
  }
  ASSERT_EQ(table.size(), 6000u);
  std::size_t largest = 0;
  // Were the buckets chosen from Q::hash alone, all 6000 keys would land in one of them.
  for (std::size_t b = 0; b < table.bucket_count(); ++b)
    largest = std::max(largest, table.bucket_size(b));
  EXPECT_LE(largest, 12u);
  // This key was stored in round 0, before p was first multiplied.
  EXPECT_EQ(table.at(Q::inv(Q::of_z(Mpa::Z::pow(2, 26)))), 0);
}

}  // namespace
}  // namespace kav
