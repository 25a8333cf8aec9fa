/*
 * Checks how symbols are numbered, compared, taken apart and printed, theory by theory. Symbols
 * are interned, so building the same one twice gives equal symbols, and those not fixed in advance
 * take their hash from a running counter that Tools::do_at_reset() sets back. Hashes aren't
 * unique, and several tests depend on collisions being ordered consistently. The printing tests
 * set the global Pretty::flag and then show terms built from the symbols.
 */
#include "foundation/sym.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "term_fixture.h"

namespace kav {
namespace {

using testing::app;
using testing::fsym;
using testing::var;

// The numbering tests count from the start of the counter, so the first symbol made in them has to
// get 101.
class SymTest : public testing::TermTest {};

TEST_F(SymTest, CounterNumbersSymbolsFrom101AndResetsTo100) {
  Sym f = fsym("f");
  EXPECT_EQ(f.hash(), 101);
  EXPECT_TRUE(Sym::eq(fsym("f"), f));  // interned: no new number
  // Numerals are interned by value: 2/4 reduces to 1/2 and finds the existing symbol without using
  // up a number.
  Sym half = Sym::Arith::mk_num(Mpa::Q::of_ints(1, 2));
  EXPECT_EQ(half.hash(), 102);
  EXPECT_TRUE(Sym::eq(Sym::Arith::mk_num(Mpa::Q::of_ints(2, 4)), half));
  // The factor 1/2 and the numeral 1/2 hold the same rational but are different symbols, so each
  // takes a number.
  Sym times_half = Sym::Arith::mk_multq(Mpa::Q::of_ints(1, 2));
  EXPECT_FALSE(Sym::eq(times_half, half));
  EXPECT_EQ(times_half.hash(), 103);
  // Bit-vector constants hash their bits and leave the counter alone.
  Sym c = Sym::Bv::mk_const(Bitv::from_string("0110"));
  EXPECT_TRUE(Sym::eq(Sym::Bv::mk_const(Bitv::from_string("0110")), c));
  // Calling genidx() uses up 104 itself, which is why g gets 105.
  EXPECT_EQ(Sym::genidx(), 104);
  EXPECT_EQ(fsym("g").hash(), 105);

  Tools::do_at_reset();
  // After the reset the name f gets 101 again, the same hash that the old f still carries.
  // Equality must keep the two apart, and cmp must return opposite non-zero signs although the
  // hashes tie.
  Sym f2 = fsym("f");
  EXPECT_EQ(f2.hash(), 101);
  EXPECT_FALSE(Sym::eq(f2, f));  // a new symbol after the reset
  EXPECT_NE(Sym::cmp(f, f2), 0);
  EXPECT_EQ(Sym::cmp(f, f2), -Sym::cmp(f2, f));
}

TEST_F(SymTest, FixedSymbolsKeepTheirHashes) {
  struct Case {
    Sym s;
    long hash;
  };
  // The numbers at the start of the table lie below the counter's range, but those of the
  // combinators, 108 to 112, lie within it and so collide with counter symbols.
  for (const Case& c : {Case{Sym::Arith::mk_add(), 0},
                        Case{Sym::Product::mk_cons(), 1},
                        Case{Sym::Product::mk_car(), 2},
                        Case{Sym::Product::mk_cdr(), 3},
                        Case{Sym::Coproduct::mk_inl(), 4},
                        Case{Sym::Coproduct::mk_inr(), 5},
                        Case{Sym::Coproduct::mk_outl(), 6},
                        Case{Sym::Coproduct::mk_outr(), 7},
                        Case{Sym::Pprod::mk_mult(), 8},
                        Case{Sym::Array::mk_create(), 9},
                        Case{Sym::Array::mk_update(), 10},
                        Case{Sym::Array::mk_select(), 11},
                        Case{Sym::Propset::mk_empty(), 16},
                        Case{Sym::Propset::mk_full(), 17},
                        Case{Sym::Propset::mk_ite(), 18},
                        Case{Sym::Cl::c(), 108},
                        Case{Sym::Cl::i(), 109},
                        Case{Sym::Cl::k(), 110},
                        Case{Sym::Cl::s(), 111},
                        Case{Sym::Cl::apply(), 112}})
    EXPECT_EQ(c.s.hash(), c.hash);
  Sym add = Sym::Arith::mk_add();
  Tools::do_at_reset();
  // A fixed symbol survives the reset, unlike the function symbol in the test above.
  EXPECT_TRUE(Sym::eq(Sym::Arith::mk_add(), add));
  EXPECT_EQ(Sym::cmp(add, fsym("f")), -1);
}

TEST_F(SymTest, EqualHashesAreOrderedConsistently) {
  // The eighth to twelfth counter symbols share their hashes with the
  // combinators C, I, K, S and Apply.
  std::vector<Sym> made;
  // The first symbol gets 101, so made[7] has 108 and made[11] has 112. The array below must list
  // the combinators in the order of their hashes for the pairs to match.
  for (int i = 0; i < 12; ++i) made.push_back(fsym("s" + std::to_string(i)));
  const Sym fixed[] = {Sym::Cl::c(), Sym::Cl::i(), Sym::Cl::k(), Sym::Cl::s(), Sym::Cl::apply()};
  for (int i = 0; i < 5; ++i) {
    const Sym& a = made[7 + i];
    const Sym& b = fixed[i];
    // Asserted first, since the comparisons below test the tie-break only if the hashes really are
    // equal.
    ASSERT_EQ(a.hash(), b.hash());
    EXPECT_NE(Sym::cmp(a, b), 0);
    EXPECT_EQ(Sym::cmp(a, b), -Sym::cmp(b, a));
    // The combinators were made first, so they come first among equals.
    EXPECT_EQ(Sym::cmp(b, a), -1);
  }
}

TEST_F(SymTest, AccessorsByTheory) {
  Sym sel = Sym::Array::mk_select(), upd = Sym::Array::mk_update();
  EXPECT_TRUE(Sym::Array::is_select(sel));
  EXPECT_FALSE(Sym::Array::is_select(upd));
  EXPECT_TRUE(Sym::Array::is_update(upd));
  EXPECT_EQ(Sym::theory_of(sel), Th::arr);
  EXPECT_EQ(Sym::theory_of(Sym::Pprod::mk_mult()), Th::nl);
  EXPECT_EQ(Sym::theory_of(Sym::Propset::mk_ite()), Th::pset);
  // A concatenation is as wide as its parts together, 3 + 5 = 8. A slice includes both end
  // positions, so 2 to 5 of an 8-bit vector has 5 - 2 + 1 = 4 bits.
  EXPECT_EQ(Sym::Bv::width(Sym::Bv::mk_conc(3, 5)), 8);
  EXPECT_EQ(Sym::Bv::width(Sym::Bv::mk_sub(8, 2, 5)), 4);
  EXPECT_EQ(Sym::Bv::width(Sym::Bv::mk_const(Bitv::from_string("101"))), 3);
  auto [g, n] = Sym::Cl::d_reify(Sym::Cl::mk_reify(fsym("g"), 2));
  EXPECT_TRUE(Sym::eq(g, fsym("g")));
  EXPECT_EQ(n, 2);
  // The pair of symbol and number is interned as well, so a second call gives an equal symbol.
  EXPECT_TRUE(Sym::eq(Sym::Cl::mk_reify(fsym("g"), 2), Sym::Cl::mk_reify(fsym("g"), 2)));
  // Accessors throw NotFound for a symbol of another theory and, as with d_sub below, for another
  // operator of the same theory.
  EXPECT_THROW(Sym::Arith::d_num(sel), NotFound);
  EXPECT_THROW(Sym::Uninterp::get(sel), NotFound);
  EXPECT_THROW(Sym::Bv::d_sub(Sym::Bv::mk_conc(1, 1)), NotFound);
  EXPECT_THROW(Sym::Product::get(sel), NotFound);
}

TEST_F(SymTest, WidthsBeyondTheBoundAreRefusedBeforeTheyOverflow) {
  const long max = Sym::Bv::max_width;
  // The bound itself is allowed, and so is a part of width 0 on the next line.
  EXPECT_EQ(Sym::Bv::width(Sym::Bv::mk_conc(max - 1, 1)), max);
  EXPECT_EQ(Sym::Bv::conc_width(0, max), max);
  struct Case {
    long n, m;
  };
  // LONG_MAX + 3 doesn't fit in a long, so the check can't be made on the finished sum. The pair
  // {-1, 2} adds up to a harmless 1 and must still be refused for its negative part; {max, 1} is
  // one past the limit.
  for (Case c : {Case{LONG_MAX, 3}, Case{3, LONG_MAX}, Case{max, 1}, Case{-1, 2}, Case{2, -5},
                 Case{LONG_MIN, LONG_MIN}}) {
    try {
      Sym::Bv::mk_conc(c.n, c.m);
      ADD_FAILURE() << c.n << " " << c.m;
    } catch (const InvalidArgument& e) {
      // The message repeats the two widths as they were passed in, which shows that they were not
      // changed before the refusal.
      EXPECT_EQ(e.render(), "Invalid_argument(\"conc[" + std::to_string(c.n) + "," +
                                std::to_string(c.m) + "]: width beyond the bound of " +
                                std::to_string(max) + " bits\")");
    }
  }
  // The slice is one bit wide, but the width of the vector it is cut from is over the bound, and
  // that is enough.
  EXPECT_THROW(Sym::Bv::mk_sub(max + 1, 0, 0), InvalidArgument);
  EXPECT_THROW(Sym::Bv::checked_width(-1, "bitvector[-1]"), InvalidArgument);
}

TEST_F(SymTest, PrintsApplicationsInEveryMode) {
  Term x = var("x"), y = var("y"), z = var("z"), a = var("a"), i = var("i");
  auto q = [](long n, long d) { return Mpa::Q::of_ints(n, d); };
  struct Case {
    Sym f;
    std::vector<Term> args;
    const char* mixfix;
    const char* prefix;
    const char* sexpr;
  };
  // A sum without arguments prints as 0 and a product without arguments as 1, their neutral
  // elements. Operators with indices, such as conc[4,4] and sub[8,0,3], show them in Prefix and
  // Sexpr mode only, while Mixfix uses the shorter notation. For Apply the parentheses go around
  // an infix form whose s-expression already ends in a newline, so the last one stands on a new
  // line with nothing after it.
  const Case cases[] = {
      {fsym("f"), {x, y}, "f(x, y)", "f(x, y)", "(f x y)\n"},
      {fsym("c"), {}, "c()", "c()", "(c)\n"},
      {Sym::Arith::mk_add(), {}, "0", "0", "0"},
      {Sym::Arith::mk_add(), {x, y, z}, "x + y + z", "x + y + z", "( +  x y z)\n"},
      {Sym::Arith::mk_multq(q(2, 1)), {x}, "2 * x", "*(2,x)", "(* 2 x)\n"},
      {Sym::Arith::mk_num(q(-7, 2)), {}, "-7/2", "-7/2", "-7/2"},
      {Sym::Product::mk_cons(), {x, y}, "cons(x, y)", "cons(x, y)", "(cons x y)\n"},
      {Sym::Product::mk_car(), {x}, "car(x)", "car(x)", "(car x)\n"},
      {Sym::Coproduct::mk_outr(), {x}, "outr(x)", "outr(x)", "(outr x)\n"},
      {Sym::Pprod::mk_mult(), {}, "1", "1", "1"},
      {Sym::Pprod::mk_mult(), {x, y}, "x*y", "x*y", "(* x y)\n"},
      {Sym::Bv::mk_const(Bitv::from_string("0011")), {}, "0b0011", "0b0011", "0b0011"},
      {Sym::Bv::mk_conc(4, 4), {x, y}, "x ++ y", "conc[4,4](x, y)", "(conc[4,4] x y)\n"},
      {Sym::Bv::mk_sub(8, 0, 3), {x}, "x[0:3]", "sub[8,0,3](x)", "(sub[8,0,3] x)\n"},
      {Sym::Array::mk_create(), {x}, "create(x)", "create(x)", "(create x)\n"},
      {Sym::Array::mk_select(), {a, i}, "a[i]", "select(a, i)", "(select a i)\n"},
      {Sym::Array::mk_update(), {a, i, x}, "a[i := x]", "update(a, i, x)", "(update a i x)\n"},
      {Sym::Propset::mk_full(), {}, "full", "full", "full"},
      {Sym::Propset::mk_ite(), {x, y, z}, "ite(x, y, z)", "ite(x, y, z)", "(ite x y z)\n"},
      {Sym::Cl::apply(), {x, y}, "(x $ y)", "(x $ y)", "(( $  x y)\n)"},
      {Sym::Cl::k(), {}, "K", "K", "K"},
      {Sym::Cl::mk_reify(fsym("f"), 2), {}, "'f'", "'f'", "'f'"},
  };
  for (const Case& c : cases) {
    // The term is built once and then printed three times, as the layout depends on the flag at
    // printing time and not on the term.
    Term t = Term::App::mk_app(c.f, c.args);
    const std::pair<Pretty::Mode, const char*> modes[] = {{Pretty::Mode::Mixfix, c.mixfix},
                                                          {Pretty::Mode::Prefix, c.prefix},
                                                          {Pretty::Mode::Sexpr, c.sexpr}};
    // The flag is assigned before show() runs, and the mode's name is added to a failure because
    // one row covers three texts.
    for (auto [mode, text] : modes) {
      Pretty::flag = mode;
      EXPECT_EQ(testing::show(t), text) << Pretty::Mode::to_string(mode);
    }
  }
}

TEST_F(SymTest, IllFormedApplicationsAreRejectedByTheory) {
  Term x = var("x");
  struct Case {
    Sym f;
    std::vector<Term> args;
    const char* message;
  };
  // Each row gives a symbol the wrong number of arguments. The message names the theory and not
  // the operator, so car and cons share one text.
  const Case cases[] = {
      {Sym::Product::mk_car(), {x, x}, "Ill-formed application in product theory"},
      {Sym::Product::mk_cons(), {x}, "Ill-formed application in product theory"},
      {Sym::Arith::mk_multq(Mpa::Q::two()), {}, "Ill-formed application in linear arithmetic"},
      {Sym::Arith::mk_num(Mpa::Q::two()), {x}, "Ill-formed application in linear arithmetic"},
      {Sym::Bv::mk_sub(4, 0, 1), {x, x}, "Ill-formed application in bitvector theory"},
      {Sym::Array::mk_select(), {x}, "Ill-formed application in theory of arrays"},
      {Sym::Propset::mk_ite(), {x}, "Ill-formed application in theory of propositional sets"},
      {Sym::Cl::s(), {x}, "Ill-formed application in theory of functions"},
  };
  for (const Case& c : cases) {
    for (Pretty::Mode mode : {Pretty::Mode::Mixfix, Pretty::Mode::Prefix}) {
      Pretty::flag = mode;
      try {
        // Building and printing both stand inside the try block, so the test doesn't depend on
        // which of them notices the mismatch.
        testing::show(Term::App::mk_app(c.f, c.args));
        ADD_FAILURE() << c.message;
      } catch (const InvalidArgument& e) {
        // message() is the bare text; render(), used in the width test, wraps it in
        // Invalid_argument("...").
        EXPECT_EQ(e.message(), c.message);
      }
    }
  }
  try {
    // The combinator K prints as "K" when it is shown as a term without arguments, but converting
    // the bare symbol to a string is refused.
    Sym::to_string(Sym::Cl::k());
    ADD_FAILURE();
  } catch (const InvalidArgument& e) {
    EXPECT_EQ(e.message(), "Reified combinatory logic symbol");
  }
}

}  // namespace
}  // namespace kav
