/*
 * Tests how bit-vector terms are built, taken apart, walked and canonized. Terms go through the
 * Bitvector constructors, and the result is compared by structure (Term::eq), by object identity
 * (same) or by printed text. The printed forms depend on global printer settings, which the
 * inherited fixture sets before each test. Small fixed cases come first; later tests compare a
 * one-call chain with repeated binary concatenation and hand random terms to z3. A constant's text
 * starts with bit 0, so the left operand of a concatenation holds the low positions.
 */
#include "theories/bitvector.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bv_support.h"
#include "canon_support.h"
#include "z3_batch.h"

namespace kav {
namespace {

using bv_test::bits;
using bv_test::bvar;
using bv_test::fsym;
using bv_test::show;
using bv_test::var;

// Adds nothing to CanonTest but a suite name. The inherited SetUp runs the reset hooks and sets
// the printer mode, and TearDown puts the mode back, so a test may change Pretty::flag and leave
// it changed.
class BitvectorTest : public bv_test::CanonTest {};

TEST_F(BitvectorTest, ConcatenationMergesAtTheSeam) {
  Term x4 = bvar("x", 4), x8 = bvar("y", 8);
  Term a = bvar("a", 1), b1 = bvar("b1", 1), b2 = bvar("b2", 1);
  // Used below as a right operand: canonical chains nest to the left, so a ++ (b1 ++ b2) must come
  // out as (a ++ b1) ++ b2.
  Term b12 = Bitvector::mk_conc(1, 1, b1, b2);
  // The expected chains are made with Term::App::mk_app, which bypasses Bitvector::mk_conc, so
  // they pin the exact nesting without relying on the constructor under test.
  struct Case {
    Term got, want;
  } cases[] = {
      {Bitvector::mk_conc(2, 2, bits("10"), bits("01")), bits("1001")},
      {Bitvector::mk_conc(2, 2, Bitvector::mk_sub(4, 0, 1, x4), Bitvector::mk_sub(4, 2, 3, x4)),
       x4},
      {Bitvector::mk_conc(2, 2, Bitvector::mk_sub(8, 0, 1, x8), Bitvector::mk_sub(8, 2, 3, x8)),
       Bitvector::mk_sub(8, 0, 3, x8)},
      {Bitvector::mk_conc(1, 2, a, b12),
       Term::App::mk_app(Sym::Bv::mk_conc(2, 1),
                         {Term::App::mk_app(Sym::Bv::mk_conc(1, 1), {a, b1}), b2})},
      {Bitvector::mk_conc(0, 0, Bitvector::mk_eps(), Bitvector::mk_eps()), Bitvector::mk_eps()},
      {Bitvector::mk_conc(0, 4, Bitvector::mk_eps(), x4), x4},
      {Bitvector::mk_conc(4, 0, x4, Bitvector::mk_eps()), x4},
      // (a ++ 1) ++ 0 joins the constants: a ++ 10.
      {Bitvector::mk_conc(2, 1, Bitvector::mk_conc(1, 1, a, bits("1")), bits("0")),
       Term::App::mk_app(Sym::Bv::mk_conc(1, 2), {a, bits("10")})},
  };
  for (const Case& c : cases) EXPECT_TRUE(Term::eq(c.got, c.want)) << show(c.got);
  // An extraction at the end of a longer left operand does not merge.
  Term y = bvar("z", 2);
  // is_canonical in bv_support.h follows the same rule: it rejects adjacent extractions when both
  // are direct operands of one concatenation, not when the first is the tail of a chain.
  Term t = Bitvector::mk_conc(4, 2, Bitvector::mk_conc(2, 2, y, Bitvector::mk_sub(4, 0, 1, x4)),
                              Bitvector::mk_sub(4, 2, 3, x4));
  EXPECT_EQ(show(t), "z ++ x[0:1] ++ x[2:3]");
  EXPECT_EQ(show(Bitvector::mk_conc(2, 2, bits("10"), bits("01"))), "0b1001");
}

TEST_F(BitvectorTest, ExtractionIsPushedDown) {
  Term x = bvar("x", 2), y = bvar("y", 2), v = bvar("v", 4);
  Term xy = Bitvector::mk_conc(2, 2, x, y);
  // x fills positions 0 to 1 and y positions 2 to 3, so bits 1 to 2 are the last bit of x and the
  // first bit of y.
  EXPECT_EQ(show(Bitvector::mk_sub(4, 1, 2, xy)), "x[1:1] ++ y[0:0]");
  // A range that covers one operand exactly gives back that operand itself, with no extraction
  // around it.
  EXPECT_TRUE(Bitvector::mk_sub(4, 2, 3, xy).same(y));
  EXPECT_TRUE(Bitvector::mk_sub(4, 0, 3, v).same(v));
  // An upper bound one below the lower bound means zero bits, and yields the empty vector instead
  // of an error.
  EXPECT_TRUE(Bitvector::is_eps(Bitvector::mk_sub(4, 2, 1, v)));
  EXPECT_TRUE(Term::eq(Bitvector::mk_sub(4, 1, 2, bits("0110")), bits("11")));
  // Nested extractions add their offsets: bit 0 of v[1:3] is bit 1 of v.
  EXPECT_TRUE(Term::eq(Bitvector::mk_sub(3, 0, 0, Bitvector::mk_sub(4, 1, 3, v)),
                       Bitvector::mk_sub(4, 1, 1, v)));
  // Both bounds are inclusive, so the highest legal position for width 4 is 3.
  EXPECT_THROW(Bitvector::mk_sub(4, 3, 4, bits("0110")), InvalidArgument);
  // mk_app does not check the number of arguments, which makes it possible to build a
  // concatenation with one operand and reach the error path.
  Term bad = Term::App::mk_app(Sym::Bv::mk_conc(1, 1), {x});
  try {
    Bitvector::mk_sub(2, 0, 0, bad);
    ADD_FAILURE();
  } catch (const Failure& e) {
    EXPECT_EQ(e.render(), "Failure(\"Bv.mk_sub: ill-formed expression\")");
  }
  Pretty::flag = Pretty::Mode::Prefix;
  EXPECT_EQ(show(Bitvector::mk_sub(8, 0, 3, bvar("w", 8))), "sub[8,0,3](w)");
}

TEST_F(BitvectorTest, IterationAndCutting) {
  Term a = bvar("a", 2);
  EXPECT_EQ(Bitvector::width(Bitvector::mk_iterate(2, a, 3)), 6);
  EXPECT_EQ(show(Bitvector::mk_iterate(2, a, 3)), "a ++ a ++ a");
  EXPECT_TRUE(Bitvector::is_eps(Bitvector::mk_iterate(2, a, 0)));
  // One repetition returns the operand itself, and zero repetitions the empty vector.
  EXPECT_TRUE(Bitvector::mk_iterate(2, a, 1).same(a));
  EXPECT_TRUE(Term::eq(Bitvector::mk_iterate(2, bits("01"), 2), bits("0101")));
  // The cut at 1 puts position 0 in lo and positions 1 to 3 in hi, so 0111 splits into 0 and 111.
  auto [lo, hi] = Bitvector::cut(4, 1, bits("0111"));
  EXPECT_TRUE(Term::eq(lo, bits("0")));
  EXPECT_TRUE(Term::eq(hi, bits("111")));
  // The constants at the two ends stay apart because a lies between them; merging needs direct
  // neighbours.
  Term c3 = Bitvector::mk_conc3(1, 2, 1, bits("1"), a, bits("0"));
  EXPECT_EQ(show(c3), "0b1 ++ a ++ 0b0");
}

TEST_F(BitvectorTest, RecognisersAndWidths) {
  Term x = bvar("x", 3);
  Term eps = Bitvector::mk_eps();
  // The empty vector counts as zero and as one, so the two recognisers do not exclude each other
  // at width 0.
  EXPECT_TRUE(Bitvector::is_zero(eps));
  EXPECT_TRUE(Bitvector::is_one(eps));
  EXPECT_TRUE(Bitvector::is_zero(Bitvector::mk_zero(3)));
  EXPECT_TRUE(Bitvector::is_one(Bitvector::mk_one(3)));
  EXPECT_FALSE(Bitvector::is_one(bits("101")));
  EXPECT_FALSE(Bitvector::is_zero(x));
  EXPECT_TRUE(Bitvector::is_const(Bitv::from_string("101"), bits("101")));
  EXPECT_FALSE(Bitvector::is_const(Bitv::from_string("10"), bits("101")));
  EXPECT_EQ(Bitvector::width(eps), 0);
  EXPECT_EQ(Bitvector::width(x), 3);
  EXPECT_EQ(Bitvector::width(Bitvector::mk_sub(3, 1, 2, x)), 2);
  // An unconstrained variable and an application of a foreign symbol have no bit-vector width,
  // which is reported as nullopt, not as an exception.
  EXPECT_EQ(Bitvector::width(var("u")), std::nullopt);
  EXPECT_EQ(Bitvector::width(Term::App::mk_app(fsym("f"), {x})), std::nullopt);
  EXPECT_TRUE(Bitvector::is_interp(bits("1")));
  // The symbol alone does not make a term interpreted: an extraction without its argument is
  // refused.
  EXPECT_FALSE(Bitvector::is_interp(Term::App::mk_app(Sym::Bv::mk_sub(3, 0, 1), {})));
  EXPECT_FALSE(Bitvector::is_interp(x));
  EXPECT_THROW(Bitvector::d_conc(x), NotFound);
  EXPECT_THROW(Bitvector::d_sub(bits("1")), NotFound);
  EXPECT_THROW(Bitvector::d_const(x), NotFound);
  EXPECT_THROW(Bitvector::d_interp(Term::App::mk_app(fsym("f"), {x})), NotFound);
  auto [n, i, j, y] = Bitvector::d_sub(Bitvector::mk_sub(3, 1, 2, x));
  EXPECT_EQ(std::vector<long>({n, i, j}), std::vector<long>({3, 1, 2}));
  EXPECT_TRUE(y.same(x));
  // to_option turns the NotFound of a destructor into nullopt, for callers that only want to probe
  // a term.
  EXPECT_EQ(Bitvector::to_option(Bitvector::d_const, x), std::nullopt);
  EXPECT_TRUE(Bitvector::is_pure(Bitvector::mk_conc(3, 1, x, bits("1"))));
  EXPECT_FALSE(Bitvector::is_pure(Term::App::mk_app(fsym("f"), {x})));
}

TEST_F(BitvectorTest, SigmaRejectsIllFormedApplications) {
  Term x = bvar("x", 1);
  // Caught by hand because the rendered message is checked as well as the exception type.
  try {
    Bitvector::sigma(Sym::Bv::mk_conc(1, 1), {x});
    ADD_FAILURE();
  } catch (const Failure& e) {
    EXPECT_EQ(e.render(), "Failure(\"Bv.sigma: ill-formed expression\")");
  }
  EXPECT_THROW(Bitvector::sigma(fsym("f"), {x}), Failure);
  // With the right number of arguments sigma canonizes like the constructor, so the two constants
  // merge.
  EXPECT_TRUE(
      Term::eq(Bitvector::sigma(Sym::Bv::mk_conc(1, 1), {bits("1"), bits("0")}), bits("10")));
}

TEST_F(BitvectorTest, FreshVariables) {
  // The collection of fresh variables is shared by the whole process; emptying it first makes the
  // check after mk_fresh(0) meaningful.
  Bitvector::fresh.clear();
  EXPECT_TRUE(Bitvector::is_eps(Bitvector::mk_fresh(0)));
  EXPECT_TRUE(Bitvector::fresh.empty());
  Term f = Bitvector::mk_fresh(3);
  EXPECT_EQ(Bitvector::width(f), 3);
  EXPECT_TRUE(Bitvector::is_fresh(f));
  // A fresh variable is known both to this module and to Term::Var, there under the tag of the
  // bit-vector theory. An external variable of equal width is not fresh.
  EXPECT_TRUE(Term::Var::is_fresh(Th::bv, f));
  EXPECT_FALSE(Bitvector::is_fresh(bvar("x", 3)));
}

TEST_F(BitvectorTest, NumbersAreExactAtAnyWidth) {
  // nat2bitv writes the most significant digit first and pads on the left: 5 in four bits is 0101.
  // Negative numbers give all zeros, and a number with too many digits throws.
  EXPECT_EQ(Bitv::to_string(Bitvector::nat2bitv(4, Mpa::Z::of_int(5))), "0101");
  EXPECT_EQ(Bitv::to_string(Bitvector::nat2bitv(3, Mpa::Z::of_int(0))), "000");
  EXPECT_EQ(Bitv::to_string(Bitvector::nat2bitv(2, Mpa::Z::of_int(-3))), "00");
  EXPECT_THROW(Bitvector::nat2bitv(2, Mpa::Z::of_int(5)), InvalidArgument);
  // The two conversions read the bits in opposite orders.
  auto nat = [](const Bitv& v) { return Mpa::Z::to_string(Bitvector::bitv2nat(v)); };
  // nat2bitv gives 0001, and bitv2nat weighs position k with 2^k, so the 1 at position 3 reads as
  // 8. By the same rule 0011 is 4 + 8 = 12.
  EXPECT_EQ(nat(Bitvector::nat2bitv(4, Mpa::Z::of_int(1))), "8");
  EXPECT_EQ(nat(Bitv::from_string("0011")), "12");
  EXPECT_EQ(nat(Bitv()), "0");
  // Beyond a machine word: 2^100 + 1 has 101 binary digits.
  Mpa::Z big = Mpa::Z::succ(Mpa::Z::pow(2, 100));
  // The digits of 2^100 + 1 are a palindrome, so the value survives the round trip although the
  // two conversions use opposite orders.
  Bitv v = Bitvector::nat2bitv(101, big);
  EXPECT_EQ(Bitv::to_string(v), "1" + std::string(99, '0') + "1");
  EXPECT_EQ(nat(v), "1267650600228229401496703205377");
  EXPECT_THROW(Bitvector::nat2bitv(100, big), InvalidArgument);
  EXPECT_EQ(nat(Bitv::create(70, true)), "1180591620717411303423");  // 2^70 - 1
  // The memo table gives the same answer after a reset.
  Tools::do_at_reset();
  EXPECT_EQ(Bitv::to_string(Bitvector::nat2bitv(4, Mpa::Z::of_int(5))), "0101");
}

TEST_F(BitvectorTest, Traversals) {
  Term x = bvar("x", 2), y = bvar("y", 2);
  Term fz = Term::App::mk_app(fsym("f"), {var("z")});
  // The term is x ++ 1 ++ y[1:2]. Walks visit the variable below an extraction and skip constants,
  // so the leaves are x and y.
  Term t = Bitvector::mk_conc3(2, 1, 2, x, bits("1"), Bitvector::mk_sub(4, 1, 2, y));
  // y has width 2 here, but mk_sub trusts the width it is given.
  std::vector<std::string> seen;
  Bitvector::iter([&](const Term& l) { seen.push_back(show(l)); }, t);
  EXPECT_EQ(seen, (std::vector<std::string>{"x", "y"}));
  seen.clear();
  // A term with a foreign symbol is one leaf; the walk does not go down to z.
  Bitvector::iter([&](const Term& l) { seen.push_back(show(l)); }, fz);
  EXPECT_EQ(seen, (std::vector<std::string>{"f(z)"}));
  // The callback puts each leaf in front of the accumulator, so xy. shows that fold takes y before
  // x, the reverse of iter.
  auto names = Bitvector::fold([](const Term& l, std::string acc) { return show(l) + acc; }, t,
                               std::string("."));
  EXPECT_EQ(names, "xy.");
  EXPECT_TRUE(Bitvector::exists([&](const Term& l) { return Term::eq(l, y); }, t));
  // A constant has no leaves, so even a predicate that accepts everything finds nothing.
  EXPECT_FALSE(Bitvector::exists([](const Term&) { return true; }, bits("10")));
  EXPECT_TRUE(Bitvector::map([](const Term& l) { return l; }, t).same(t));
  // Substituting 01 for x and 10 for y re-canonizes to one constant.
  Term r = Bitvector::apply({y, bits("1010")}, Bitvector::apply({x, bits("01")}, t));
  EXPECT_TRUE(Term::eq(r, bits("01101"))) << show(r);
  Term bad = Term::App::mk_app(Sym::Bv::mk_conc(1, 1), {x});
  EXPECT_THROW(Bitvector::map([](const Term& l) { return l; }, bad), AssertFailure);
  EXPECT_THROW(Bitvector::fold([](const Term&, int a) { return a; }, bad, 0), AssertFailure);
  // Unlike map and fold, exists does not assert on the malformed concatenation but answers false.
  EXPECT_FALSE(Bitvector::exists([](const Term&) { return true; }, bad));
}

TEST_F(BitvectorTest, LongChainsNeedNoDeepRecursion) {
  const int n = 100000;
  Term acc = bvar("x0", 1);
  // acc is i bits wide at this step, hence the first argument. Appending on the right makes a
  // left-nested term n - 1 levels deep.
  for (int i = 1; i < n; ++i) acc = Bitvector::mk_conc(i, 1, acc, bvar("x" + std::to_string(i), 1));
  EXPECT_EQ(Bitvector::width(acc), n);
  // Drops one bit at each end, so the extraction has to pass through the whole chain and leaves n
  // - 2 variables.
  Term s = Bitvector::mk_sub(n, 1, n - 2, acc);
  EXPECT_EQ(Bitvector::width(s), n - 2);
  int leaves = 0;
  Bitvector::iter([&](const Term&) { ++leaves; }, s);
  EXPECT_EQ(leaves, n - 2);
}

// A chain built in one call is the right fold of the binary concatenation,
// with and without pieces that merge at a seam.
TEST_F(BitvectorTest, ChainsOfConcatenationsFoldToTheRight) {
  Term x3 = bvar("x", 3);
  // Each piece carries its width. The first three are plain variables, the last is a
  // concatenation, and those between can merge with a neighbour or vanish.
  std::vector<std::pair<long, Term>> leaves = {
      {1, bvar("a", 1)},
      {2, bvar("b", 2)},
      {3, x3},
      {1, bits("1")},
      {2, bits("01")},
      {1, Bitvector::mk_sub(3, 0, 0, x3)},
      {2, Bitvector::mk_sub(3, 1, 2, x3)},
      {0, Bitvector::mk_eps()},
      {3, Bitvector::mk_conc(1, 2, bvar("c", 1), bvar("d", 2))}};
  for (unsigned seed = 1; seed <= 200; ++seed) {
    // Seeding anew in each round lets the seed in the failure message reproduce a list on its own.
    std::mt19937 rng(seed);
    // Odd seeds draw variables and concatenations of them only.
    const size_t choices = seed % 2 ? 3 : leaves.size();
    std::vector<std::pair<long, Term>> l;
    for (size_t n = 1 + rng() % 8; n > 0; --n) {
      size_t i = rng() % choices;
      // On odd seeds index 2 is redirected to the last entry, c ++ d, so the draw is among a, b
      // and c ++ d and no seam can merge.
      l.push_back(leaves[i == 2 && seed % 2 ? 8 : i]);
    }
    Term fold = l.back().second;
    long w = l.back().first;
    // Starts at the last but one piece and tests before decrementing, so a list of one piece skips
    // the loop and the unsigned index is not used after wrapping. w is the width of fold so far.
    for (size_t i = l.size() - 1; i-- > 0;) {
      fold = Bitvector::mk_conc(l[i].first, w, l[i].second, fold);
      w += l[i].first;
    }
    Term got = Bitvector::mk_concl(l);
    ASSERT_TRUE(Term::eq(got, fold))
        << "seed " << seed << ": " << show(got) << " vs " << show(fold);
  }
  EXPECT_TRUE(Term::eq(Bitvector::mk_concl({}), Bitvector::mk_eps()));
}

// Random concatenations and extractions canonize to terms that z3 proves
// equal to the input, and the results are in canonical form.
TEST_F(BitvectorTest, RandomTermsCanonizeToEqualTerms) {
  if (!testing::z3_available()) GTEST_SKIP() << "z3 not available";
  std::mt19937 rng(20261231);
  bv_test::BvGen gen(rng, {{"x", 4}, {"y", 3}, {"z", 6}, {"w", 1}});
  testing::Z3Batch batch("QF_BV");
  std::vector<std::string> shown;
  for (int k = 0; k < 300; ++k) {
    // Widths run from 1 to 8; zero is left out because SMT-LIB has no bit vectors of width 0.
    bv_test::BvExpr e = gen.expr(1 + static_cast<long>(rng() % 8), 4);
    Term t = bv_test::canonize(e);
    std::string why;
    ASSERT_TRUE(bv_test::is_canonical(t, &why)) << why << " in " << show(t);
    ASSERT_EQ(Bitvector::width(t), e.width);
    // Asserts that input and result differ, so unsat means they are equal for all values of the
    // variables. The names in the term match the declarations because the fixture turns
    // Var::pretty on.
    batch.add(gen.declarations() + "(assert (not (= " + bv_test::to_smt(e) + " " +
              bv_test::to_smt(t) + ")))");
    // Kept in step with the batch, so that answer k can be reported with its term.
    shown.push_back(show(t));
  }
  auto answers = batch.run();
  ASSERT_TRUE(answers.has_value());
  for (size_t k = 0; k < answers->size(); ++k) EXPECT_EQ((*answers)[k], "unsat") << shown[k];
}

}  // namespace
}  // namespace kav
