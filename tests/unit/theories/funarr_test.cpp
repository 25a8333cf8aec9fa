/*
 * Checks the canonical forms of functional arrays: reads, writes and constant arrays simplified
 * under an oracle that answers Yes, No or X for the equality of two indices. Fixed cases cover
 * single rewrites, destructors, splits and flat terms. The random test has ArrayGen build an
 * expression twice, as plain SMT-LIB text and as a canonical term, and asks z3 to prove the two
 * equal under the facts the oracle may reveal.
 */
#include "theories/funarr.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "canon_support.h"
#include "z3_batch.h"

namespace kav {
namespace {

using bv_test::show;
using bv_test::var;

class FunarrTest : public bv_test::CanonTest {};

Term num(long n) { return Term::App::mk_const(Sym::Arith::mk_num(Mpa::Q::of_int(n))); }

// Decides index equality from the terms alone; distinct numerals count as different, while two
// distinct variables stay undecided.
const Funarr::Oracle is_equal = [](const Term& a, const Term& b) { return Term::is_equal(a, b); };

TEST_F(FunarrTest, ReadsAndWrites) {
  Term a = var("a"), x = var("x"), y = var("y"), i = var("i"), j = var("j");
  EXPECT_TRUE(Term::eq(Funarr::mk_select(is_equal, Funarr::mk_create(num(0)), j), num(0)));
  Term a1x = Funarr::update(a, num(1), x);
  EXPECT_TRUE(Funarr::mk_select(is_equal, a1x, num(1)).same(x));
  // Indices 1 and 2 are known different, so the read skips the write and goes on to a.
  EXPECT_TRUE(Term::eq(Funarr::mk_select(is_equal, a1x, num(2)), Funarr::select(a, num(2))));
  Term aix = Funarr::update(a, i, x);
  // Nothing is known about i and j, so the read has to stay in front of the write.
  EXPECT_TRUE(Term::eq(Funarr::mk_select(is_equal, aix, j), Funarr::select(aix, j)));
  EXPECT_TRUE(Term::eq(Funarr::mk_update(is_equal, a1x, num(1), y), Funarr::update(a, num(1), y)));
  Term a2x = Funarr::update(a, num(2), x);
  // The new write at 1 moves below the one at 2, since writes at indices known to differ are kept
  // in increasing order outwards.
  EXPECT_TRUE(Term::eq(Funarr::mk_update(is_equal, a2x, num(1), y),
                       Funarr::update(Funarr::update(a, num(1), y), num(2), x)));
  EXPECT_TRUE(
      Term::eq(Funarr::mk_update(is_equal, a1x, num(2), y), Funarr::update(a1x, num(2), y)));
  EXPECT_EQ(show(Funarr::mk_update(is_equal, a2x, num(1), y)), "a[1 := y][2 := x]");
  // The printing mode is shared state, so the infix text is checked before switching it.
  Pretty::flag = Pretty::Mode::Prefix;
  EXPECT_EQ(show(Funarr::mk_select(is_equal, aix, j)), "select(update(a, i, x), j)");
}

TEST_F(FunarrTest, DestructorsAndSigma) {
  Term a = var("a"), x = var("x"), i = var("i"), j = var("j");
  Term su = Funarr::select(Funarr::update(a, i, x), j);
  auto [b, i1, x1, j1] = Funarr::d_select_update(su);
  EXPECT_TRUE(b.same(a) && i1.same(i) && x1.same(x) && j1.same(j));
  // The combined destructor needs a write directly below the read; a read from the variable a has
  // none.
  EXPECT_THROW(Funarr::d_select_update(Funarr::select(a, j)), NotFound);
  EXPECT_THROW(Funarr::d_create(a), NotFound);
  EXPECT_THROW(Funarr::d_update(su), NotFound);
  EXPECT_TRUE(Funarr::d_create(Funarr::mk_create(x)).same(x));
  EXPECT_THROW(Funarr::d_interp(num(1)), NotFound);
  EXPECT_TRUE(Funarr::is_interp(su));
  EXPECT_FALSE(Funarr::is_interp(a));
  EXPECT_TRUE(
      Term::eq(Funarr::sigma(is_equal, Sym::Array::mk_select(), {Funarr::mk_create(x), j}), x));
  EXPECT_THROW(Funarr::sigma(is_equal, Sym::Array::mk_select(), {a}), AssertFailure);
}

TEST_F(FunarrTest, SplitsAndFlatTerms) {
  Term a = var("a"), x = var("x"), y = var("y"), i = var("i"), j = var("j");
  Term su = Funarr::select(Funarr::update(a, i, x), j);
  Funarr::Splits s = Funarr::splits(su);
  ASSERT_EQ(s.cardinal(), 1);
  auto p = *s.begin();
  // A split is stored with the larger term first, so the test accepts either assignment of i and j
  // but not either order.
  EXPECT_TRUE(Term::cmp(p.first, p.second) > 0);
  EXPECT_TRUE((p.first.same(i) && p.second.same(j)) || (p.first.same(j) && p.second.same(i)));
  EXPECT_EQ(Funarr::splits(a).cardinal(), 0);
  // Splits are collected below writes and inside indices and elements.
  Term inner = Funarr::select(Funarr::update(a, j, y), i);
  // The index contributes the split on i and j, the element the one on x and y. The outer write
  // itself adds none, as nothing reads from it.
  Term outer = Funarr::update(a, inner, Funarr::select(Funarr::update(a, x, y), y));
  EXPECT_EQ(Funarr::splits(outer).cardinal(), 2);

  Term cy = Funarr::Flat::mk_create(y);
  EXPECT_TRUE(Funarr::Flat::apply({x, a}, cy).same(cy));
  EXPECT_TRUE(Term::eq(Funarr::Flat::apply({y, a}, cy), Funarr::mk_create(a)));
  Term u = Funarr::Flat::mk_update(a, i, a);
  // The replacement reaches the array and the element position alike, so both occurrences of a
  // become x.
  EXPECT_TRUE(Term::eq(Funarr::Flat::apply({a, x}, u), Funarr::update(x, i, x)));
  EXPECT_TRUE(Funarr::Flat::apply({a, x}, a).same(x));
  EXPECT_TRUE(Funarr::Flat::is(u));
  EXPECT_TRUE(Funarr::Flat::is(a));
  EXPECT_FALSE(Funarr::Flat::is(su));
  EXPECT_FALSE(Funarr::Flat::is(num(1)));
}

// Random array terms over index variables whose equalities are partly known
// to the oracle: the canonical terms agree with z3's theory of arrays under
// the known facts, and chains of writes keep their order.
class ArrayGen {
 public:
  // Gives the index variables hidden values from 1 to 3 and the numerals their own. All facts come
  // from this one assignment, so they cannot contradict each other. A pair with at least one
  // variable is revealed in about two cases out of three.
  explicit ArrayGen(std::mt19937& rng) : rng_(rng) {
    for (const char* n : {"i", "j", "k"}) {
      Term t = var(n);
      index_.push_back(t);
      value_[show(t)] = 1 + static_cast<long>(rng_() % 3);
    }
    for (long n : {1, 2}) {
      index_.push_back(num(n));
      value_[show(num(n))] = n;
    }
    for (size_t p = 0; p < index_.size(); ++p)
      for (size_t q = p + 1; q < index_.size(); ++q)
        if (index_[p].is_var() || index_[q].is_var())
          known_[key(index_[p], index_[q])] = rng_() % 3 != 0;
  }

  // Accepts terms from the index pool; other terms have no hidden value, and the lookup throws
  // unless both sides are equal. Identical terms and pairs of numerals must be settled before
  // known_ is consulted, because they have no entry there.
  Three oracle(const Term& a, const Term& b) const {
    if (Term::eq(a, b)) return Three::Yes;
    bool same = value_.at(show(a)) == value_.at(show(b));
    if (!a.is_var() && !b.is_var()) return same ? Three::Yes : Three::No;
    if (!known_.at(key(a, b))) return Three::X;
    return same ? Three::Yes : Three::No;
  }
  std::string facts() const {
    std::string out =
        "(declare-const |a| (Array Int Int))\n(declare-const |b| (Array Int Int))\n"
        "(declare-const |x| Int)\n(declare-const |y| Int)\n";
    for (const char* n : {"i", "j", "k"}) out += "(declare-const |" + std::string(n) + "| Int)\n";
    for (size_t p = 0; p < index_.size(); ++p)
      for (size_t q = p + 1; q < index_.size(); ++q) {
        auto it = known_.find(key(index_[p], index_[q]));
        // Pairs the oracle leaves open are not asserted, so z3 cannot refute a rewrite with, or
        // justify it by, a fact the canonizer did not have. Pairs of numerals have no entry
        // either; z3 decides those itself.
        if (it == known_.end() || !it->second) continue;
        std::string e = "(= " + smt(index_[p]) + " " + smt(index_[q]) + ")";
        out += oracle(index_[p], index_[q]) == Three::Yes ? "(assert " + e + ")\n"
                                                          : "(assert (not " + e + "))\n";
      }
    return out;
  }

  // A random array (or element) expression: its SMT-LIB text as written and
  // its canonical term.
  std::pair<std::string, Term> array(int depth) {
    // At depth 0 the draw is limited to the two variables, which ends the recursion.
    int c = static_cast<int>(rng_() % (depth <= 0 ? 2 : 5));
    if (c == 0) return {"|a|", var("a")};
    if (c == 1) return {"|b|", var("b")};
    if (c == 2) {
      auto [s, t] = element(depth - 1);
      return {"((as const (Array Int Int)) " + s + ")", Funarr::mk_create(t)};
    }
    auto [sa, ta] = array(depth - 1);
    Term i = index_[rng_() % index_.size()];
    auto [sx, tx] = element(depth - 1);
    // The text keeps the write exactly as drawn while the term is simplified at once; this
    // difference is what z3 later has to bridge.
    return {"(store " + sa + " " + smt(i) + " " + sx + ")", Funarr::mk_update(eq(), ta, i, tx)};
  }
  std::pair<std::string, Term> element(int depth) {
    int c = static_cast<int>(rng_() % (depth <= 0 ? 3 : 5));
    if (c == 0) return {"|x|", var("x")};
    if (c == 1) return {"|y|", var("y")};
    if (c == 2) {
      long n = static_cast<long>(rng_() % 3);
      return {std::to_string(n), num(n)};
    }
    auto [sa, ta] = array(depth - 1);
    Term j = index_[rng_() % index_.size()];
    return {"(select " + sa + " " + smt(j) + ")", Funarr::mk_select(eq(), ta, j)};
  }

  Funarr::Oracle eq() const {
    // The closure keeps a pointer to this generator, so it must not be used after the generator is
    // gone.
    return [this](const Term& a, const Term& b) { return oracle(a, b); };
  }

  static std::string smt(const Term& t) {
    if (t.is_var()) return "|" + show(t) + "|";
    if (Funarr::is_interp(t)) {
      const auto& a = t.args();
      switch (t.sym().op()) {
        case Sym::Op::Create:
          return "((as const (Array Int Int)) " + smt(a[0]) + ")";
        case Sym::Op::Select:
          return "(select " + smt(a[0]) + " " + smt(a[1]) + ")";
        case Sym::Op::Update:
          return "(store " + smt(a[0]) + " " + smt(a[1]) + " " + smt(a[2]) + ")";
        default:
          break;
      }
    }
    // The numerals generated here are 0, 1 and 2, so their printed form is also a valid SMT-LIB
    // literal; a negative one would need (- n).
    return show(t);  // a numeral
  }

 private:
  static std::string key(const Term& a, const Term& b) {
    // Orders the two names so that a pair has one key whichever way round it is asked: i with j
    // and j with i both give "i,j".
    std::string p = show(a), q = show(b);
    return p < q ? p + "," + q : q + "," + p;
  }
  std::mt19937& rng_;
  std::vector<Term> index_;
  std::map<std::string, long> value_;
  std::map<std::string, bool> known_;
};

// Along the chain of writes at the top of t, no two consecutive indices are
// known equal, and known different ones increase outwards.
void expect_ordered_chain(const ArrayGen& g, const Term& t) {
  Term u = t;
  while (Funarr::is_interp(u) && u.sym().op() == Sym::Op::Update &&
         Funarr::is_interp(u.args()[0]) && u.args()[0].sym().op() == Sym::Op::Update) {
    const Term& i = u.args()[1];
    const Term& i1 = u.args()[0].args()[1];
    // i1 belongs to the inner write and i to the outer one. For a[1 := y][2 := x] they are 1 and
    // 2, and 1 must compare smaller. An undecided pair may stand in either order.
    Three ans = g.oracle(i1, i);
    EXPECT_NE(ans, Three::Yes) << show(t);
    if (ans == Three::No) {
      EXPECT_LT(Term::cmp(i1, i), 0) << show(t);
    }
    u = u.args()[0];
  }
}

TEST_F(FunarrTest, RandomTermsAgreeWithTheTheoryOfArrays) {
  if (!testing::z3_available()) GTEST_SKIP() << "z3 not available";
  std::mt19937 rng(12312026);
  testing::Z3Batch batch("ALL");  // constant arrays are outside QF_AUFLIA
  // Runs parallel to the queries in the batch: each add is followed by one push, so answer k can
  // be reported with its term. Text is stored, so the messages do not depend on terms of earlier
  // rounds.
  std::vector<std::string> shown;
  for (int round = 0; round < 30; ++round) {
    Tools::do_at_reset();
    ArrayGen g(rng);
    for (int k = 0; k < 12; ++k) {
      bool arr = k % 2 == 0;
      auto [s, t] = arr ? g.array(4) : g.element(4);
      if (arr) expect_ordered_chain(g, t);
      // The query asserts that text and canonical term differ, so "unsat" means that they are
      // equal in all models of the facts.
      batch.add(g.facts() + "(assert (not (= " + s + " " + ArrayGen::smt(t) + ")))");
      shown.push_back(show(t));
      // A substitution into the canonical term, rebuilt by map.
      Term sub = Funarr::update(var("b"), var("k"), var("y"));
      // The expected result needs no second generator: a let binds |a| to the replacement around
      // the original text. The replacement writes at k, which is in the index pool, so the oracle
      // can answer for the new pairs that arise when writes and reads are rebuilt.
      Term m = Funarr::map(
          g.eq(), [&](const Term& l) { return Term::eq(l, var("a")) ? sub : l; }, t);
      if (arr) expect_ordered_chain(g, m);
      batch.add(g.facts() + "(assert (not (= (let ((|a| " + ArrayGen::smt(sub) + ")) " + s + ") " +
                ArrayGen::smt(m) + ")))");
      shown.push_back(show(m));
      if (!Term::subterm(var("a"), t)) {
        // Without an occurrence of a nothing changes, and map must hand back the very same term.
        EXPECT_TRUE(m.same(t));
      }
    }
  }
  auto answers = batch.run();
  ASSERT_TRUE(answers.has_value());
  for (size_t k = 0; k < answers->size(); ++k) EXPECT_EQ((*answers)[k], "unsat") << shown[k];
}

}  // namespace
}  // namespace kav
