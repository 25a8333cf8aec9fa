#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bv_support.h"
#include "canon_support.h"
#include "foundation/exc.h"
#include "theories/bitvector.h"
#include "z3_batch.h"

namespace kav {
namespace {

using bv_test::bits;
using bv_test::bvar;
using bv_test::fsym;
using bv_test::show;
using Eqn = std::pair<Term, Term>;
using Subst = Term::Subst::t;

class BitvectorSolveTest : public bv_test::CanonTest {};

Term sub(long n, long i, long j, const Term& x) { return Bitvector::mk_sub(n, i, j, x); }

// The term with every solved variable replaced by its solution (no left
// side occurs in a right side, so one pass suffices).
Term substitute(const Subst& sl, Term t) {
  for (const Eqn& e : sl) t = Bitvector::apply(e, t);
  return t;
}

bool occurs_in(const Term& x, const Term& t) {
  return Bitvector::exists([&](const Term& l) { return Term::eq(l, x); }, t);
}

// Judges a solved form of the equations es: a list of pairs whose left
// sides are distinct variables that occur in no right side, of equal widths
// on both sides, such that substituting it makes each equation's sides
// identical; and, by brute force over all values when they are few, whose
// instances are exactly the solutions of es.
void judge(const std::vector<Eqn>& es, const Subst& sl) {
  std::vector<Term> lhs;
  for (const auto& [x, t] : sl) {
    ASSERT_TRUE(x.is_var()) << show(x) << " = " << show(t);
    ASSERT_EQ(Bitvector::width(x), Bitvector::width(t)) << show(x) << " = " << show(t);
    for (const Term& y : lhs) ASSERT_FALSE(y.same(x)) << show(x) << " solved twice";
    lhs.push_back(x);
  }
  for (const Term& x : lhs)
    for (const auto& [y, t] : sl) ASSERT_FALSE(occurs_in(x, t)) << show(x) << " in " << show(t);
  for (const auto& [a, b] : es) {
    Term a1 = substitute(sl, a), b1 = substitute(sl, b);
    ASSERT_TRUE(Term::eq(a1, b1)) << show(a) << " = " << show(b) << " becomes " << show(a1) << " = "
                                  << show(b1);
  }
  std::vector<Term> sides;
  for (const auto& [a, b] : es) sides.insert(sides.end(), {a, b});
  std::vector<Term> orig = bv_test::variables(sides);
  std::vector<Term> rights;
  for (const auto& e : sl) rights.push_back(e.second);
  // The variables that the solved form leaves free: those of the right
  // sides and the unsolved ones of the input.
  rights.insert(rights.end(), orig.begin(), orig.end());
  std::vector<Term> free;
  for (const Term& x : bv_test::variables(rights))
    if (std::none_of(lhs.begin(), lhs.end(), [&](const Term& y) { return y.same(x); }))
      free.push_back(x);
  long bits_free = 0, bits_orig = 0;
  for (const Term& x : free) bits_free += *Bitvector::width(x);
  for (const Term& x : orig) bits_orig += *Bitvector::width(x);
  if (bits_free > 14 || bits_orig > 14) return;
  std::set<std::string> instances;
  bv_test::for_all_assignments(free, [&](bv_test::BvAssignment a) {
    for (auto it = sl.rbegin(); it != sl.rend(); ++it)
      a[it->first.index()] = bv_test::eval(it->second, a);
    instances.insert(bv_test::key_of(orig, a));
  });
  bv_test::for_all_assignments(orig, [&](const bv_test::BvAssignment& a) {
    bool sat = true;
    for (const auto& [l, r] : es)
      sat = sat && Bitv::equal(bv_test::eval(l, a), bv_test::eval(r, a));
    std::string k = bv_test::key_of(orig, a);
    ASSERT_EQ(sat, instances.count(k) == 1) << "values " << k;
  });
}

Subst solve(const Term& a, const Term& b) { return Bitvector::solve({a, b}); }

TEST_F(BitvectorSolveTest, EdgeCases) {
  Term x = bvar("x", 2), y = bvar("y", 2), z = bvar("z", 4), v = bvar("v", 4);
  Term xy = Bitvector::mk_conc(2, 2, x, y);
  Subst s = solve(xy, z);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_TRUE(s[0].first.same(z));
  EXPECT_TRUE(Term::eq(s[0].second, xy));
  judge({{xy, z}}, s);

  // v = 01 ++ v[2..3]: v occurs on the right, so the sides are aligned.
  Term rhs = Bitvector::mk_conc(2, 2, bits("01"), sub(4, 2, 3, v));
  s = solve(v, rhs);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_TRUE(s[0].first.same(v));
  auto [n, m, c, f] = Bitvector::d_conc(s[0].second);
  EXPECT_TRUE(Term::eq(c, bits("01")));
  EXPECT_TRUE(Bitvector::is_fresh(f));
  EXPECT_EQ(Bitvector::width(f), 2);
  judge({{v, rhs}}, s);

  EXPECT_THROW(solve(bits("10"), bits("01")), Exc::Inconsistent);
  EXPECT_THROW(solve(bvar("w", 3), bits("01")), Exc::Inconsistent);
  EXPECT_TRUE(solve(xy, xy).empty());
  EXPECT_TRUE(solve(bits("10"), bits("10")).empty());

  // Two variables: one pair, the Term::cmp-greater on the left.
  s = solve(x, y);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(Term::cmp(s[0].first, s[0].second), 1);
  EXPECT_FALSE(Bitvector::is_diseq(x, y));
  EXPECT_TRUE(Bitvector::is_diseq(bits("10"), bits("01")));
}

TEST_F(BitvectorSolveTest, PeriodicSolutions) {
  Term x8 = bvar("x", 8), x5 = bvar("y", 5);
  // x[0..3] = x[2..5]: x[0..5] is y ++ y ++ y for y fresh of width 2.
  Subst s = solve(sub(8, 0, 3, x8), sub(8, 2, 5, x8));
  ASSERT_EQ(s.size(), 1u);
  EXPECT_TRUE(s[0].first.same(x8));
  Term pattern = sub(8, 0, 5, s[0].second);
  Term y = sub(8, 0, 1, s[0].second);
  EXPECT_TRUE(Bitvector::is_fresh(y));
  EXPECT_TRUE(Term::eq(pattern, Bitvector::mk_iterate(2, y, 3)));
  judge({{sub(8, 0, 3, x8), sub(8, 2, 5, x8)}}, s);

  // x[0..2] = x[2..4] of width 5: x = y1 ++ (y2 ++ y1) ++ (y2 ++ y1).
  s = solve(sub(5, 0, 2, x5), sub(5, 2, 4, x5));
  ASSERT_EQ(s.size(), 1u);
  EXPECT_TRUE(s[0].first.same(x5));
  Term y1 = sub(5, 0, 0, s[0].second), y2 = sub(5, 1, 1, s[0].second);
  Term want =
      Bitvector::mk_conc(1, 4, y1, Bitvector::mk_iterate(2, Bitvector::mk_conc(1, 1, y2, y1), 2));
  EXPECT_TRUE(Term::eq(s[0].second, want)) << show(s[0].second);
  judge({{sub(5, 0, 2, x5), sub(5, 2, 4, x5)}}, s);

  // The other order gives the same solution, up to the fresh names.
  Subst r = solve(sub(5, 2, 4, x5), sub(5, 0, 2, x5));
  ASSERT_EQ(r.size(), 1u);
  EXPECT_TRUE(r[0].first.same(x5));
  EXPECT_EQ(show(r[0].second).size(), show(s[0].second).size());
  judge({{sub(5, 2, 4, x5), sub(5, 0, 2, x5)}}, r);
}

// Every solved pair has a variable on the left, also when an extraction is
// equated with an extraction of another vector, or the periodic stretch is
// only part of its vector; otherwise a later equation could not be
// substituted into it.
TEST_F(BitvectorSolveTest, ExtractionsAreSolvedForTheirVector) {
  Term x = bvar("x", 4), y = bvar("y", 4);
  Eqn e{sub(4, 0, 1, x), sub(4, 2, 3, y)};
  Subst s = Bitvector::solve(e);
  judge({e}, s);
  // A following equation fixes the other vector; the solved form must still
  // be a solution of both.
  std::vector<Eqn> es{e, {x, bits("1100")}};
  Bitvector::fresh.clear();
  s = Bitvector::solvel(es, {});
  judge(es, s);
  EXPECT_TRUE(Term::eq(substitute(s, y),
                       Bitvector::mk_conc(2, 2, sub(4, 0, 1, substitute(s, y)), bits("11"))));

  Term z = bvar("z", 8);
  Eqn p{sub(8, 1, 3, z), sub(8, 3, 5, z)};
  s = Bitvector::solve(p);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_TRUE(s[0].first.same(z));
  es = {p, {z, bits("01010101")}};
  Bitvector::fresh.clear();
  s = Bitvector::solvel(es, {});
  judge(es, s);
  es = {p, {z, bits("01110101")}};
  Bitvector::fresh.clear();
  EXPECT_THROW(Bitvector::solvel(es, {}), Exc::Inconsistent);
}

TEST_F(BitvectorSolveTest, FreshEquationsAreNotRecorded) {
  // x = 00 ++ f and y = g ++ 11 with f, g fresh; then x[2..3] = y[0..1] is
  // f = g, which is substituted but not recorded.
  Term x = bvar("x", 4), y = bvar("y", 4);
  std::vector<Eqn> es{{sub(4, 0, 1, x), bits("00")},
                      {sub(4, 2, 3, y), bits("11")},
                      {sub(4, 2, 3, x), sub(4, 0, 1, y)}};
  Bitvector::fresh.clear();
  Subst s = Bitvector::solvel(es, {});
  ASSERT_EQ(s.size(), 2u);
  for (const auto& [l, r] : s) {
    EXPECT_FALSE(Bitvector::is_fresh(l)) << show(l) << " = " << show(r);
  }
  EXPECT_TRUE(Term::eq(sub(4, 2, 3, substitute(s, x)), sub(4, 0, 1, substitute(s, y))));
  judge(es, s);
}

TEST_F(BitvectorSolveTest, TermsOfOtherTheoriesAreLeaves) {
  Term x = bvar("x", 2);
  Term fy = Term::App::mk_app(fsym("f"), {bvar("y", 2)});
  Subst s = solve(Bitvector::mk_conc(1, 1, bits("1"), sub(2, 1, 1, x)), x);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_TRUE(s[0].first.same(x));
  // f(y) is not entered by the occurs check.
  s = solve(fy, Bitvector::mk_conc(1, 1, bits("1"), sub(2, 1, 1, x)));
  ASSERT_EQ(s.size(), 1u);
  EXPECT_TRUE(Term::eq(s[0].first, fy));
}

// Random equations (and pairs of equations) over small widths: inconsistent
// exactly when z3 says unsat, and otherwise a solved form that the judge
// accepts.
TEST_F(BitvectorSolveTest, RandomEquations) {
  if (!testing::z3_available()) GTEST_SKIP() << "z3 not available";
  std::mt19937 rng(31122026);
  bv_test::BvGen gen(rng, {{"x", 3}, {"y", 2}, {"z", 4}, {"w", 1}, {"v", 4}});
  testing::Z3Batch batch("QF_BV");
  struct Case {
    std::vector<Eqn> es;
    bool inconsistent;
    std::string text;
  };
  std::vector<Case> cases;
  for (int k = 0; k < 400; ++k) {
    std::vector<Eqn> es;
    std::string query = gen.declarations();
    std::string text;
    int count = k % 3 == 0 ? 2 : 1;
    for (int q = 0; q < count; ++q) {
      long w = 1 + static_cast<long>(rng() % 8);
      bv_test::BvExpr a = gen.expr(w, 3), b = gen.expr(w, 3);
      es.push_back({bv_test::canonize(a), bv_test::canonize(b)});
      query += "(assert (= " + bv_test::to_smt(a) + " " + bv_test::to_smt(b) + "))\n";
      text += show(es.back().first) + " = " + show(es.back().second) + "; ";
    }
    Subst s;
    bool inconsistent = false;
    Bitvector::fresh.clear();
    try {
      s = Bitvector::solvel(es, {});
    } catch (const Exc::Inconsistent&) {
      inconsistent = true;
    }
    if (!inconsistent) {
      SCOPED_TRACE(text);
      judge(es, s);
      if (HasFatalFailure()) return;
    }
    if (count == 1) {
      EXPECT_EQ(Bitvector::is_diseq(es[0].first, es[0].second), inconsistent);
    }
    batch.add(query);
    cases.push_back({es, inconsistent, text});
  }
  auto answers = batch.run();
  ASSERT_TRUE(answers.has_value());
  int unsat = 0;
  for (size_t k = 0; k < cases.size(); ++k) {
    EXPECT_EQ((*answers)[k], cases[k].inconsistent ? "unsat" : "sat") << cases[k].text;
    unsat += (*answers)[k] == "unsat";
  }
  // The generator must exercise both answers.
  EXPECT_GT(unsat, 0);
  EXPECT_LT(unsat, static_cast<int>(cases.size()));
}

}  // namespace
}  // namespace kav
