#include "inference/la.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/unit/inference/la_support.h"

namespace kav::la_test {
namespace {

using testing::Verdict;
using testing::z3_available;
using testing::z3_check;
using Op = Lin::Op;

class LaTest : public LaFixture {};

// ---- Oracle: random sequences of atoms ------------------------------------

// A random constraint; closed ones only (=, <=, >=) unless strict is set.
// Small constants make degenerate rows, and so implied equalities, common.
Lin random_lin(std::mt19937& rng, int nvars, bool strict, int cmax = 6) {
  std::uniform_int_distribution<int> coef(-3, 3), cst(-cmax, cmax), nz(1, 3), pick(0, nvars - 1);
  std::uniform_int_distribution<int> op(0, strict ? 5 : 2);
  Lin l;
  l.coef.assign(nvars, 0);
  const int n = nz(rng);
  for (int i = 0; i < n; ++i) l.coef[pick(rng)] = coef(rng);
  l.c0 = cst(rng);
  static const Op ops[] = {Op::Eq, Op::Le, Op::Ge, Op::Ne, Op::Lt, Op::Gt};
  l.op = ops[op(rng)];
  return l;
}

// Asserts one sequence; on an inconsistency, checks that the constraints
// its justification cites are unsat for z3. Returns whether the sequence
// ended inconsistent.
struct Outcome {
  bool inconsistent = false;
  std::vector<Lin> asserted;
};

// The basic solution read through the canonical forms satisfies the closure
// of every asserted constraint (= and the non-strict inequalities).
std::string check_basic_solution(const Problem& pb) {
  std::vector<Q> val;
  for (const Term& x : pb.vars()) val.push_back(Arith::constant_of(La::can(x).first));
  for (const Lin& l : pb.asserted()) {
    Q v = Q::of_int(l.c0);
    for (size_t i = 0; i < l.coef.size(); ++i) v = v + Q::of_int(l.coef[i]) * val[i];
    bool ok = true;
    switch (l.op) {
      case Op::Eq:
        ok = Q::is_zero(v);
        break;
      case Op::Ne:
        break;
      case Op::Le:
      case Op::Lt:
        ok = Q::is_nonpos(v);
        break;
      case Op::Ge:
      case Op::Gt:
        ok = Q::is_nonneg(v);
        break;
    }
    if (!ok) return "basic solution violates " + smt_assert(l);
  }
  return "";
}

Outcome run_sequence(Problem& pb, std::mt19937& rng, int length, bool strict,
                     const std::string& tag, int cmax = 6) {
  Outcome out;
  for (int i = 0; i < length; ++i) {
    const Lin l = random_lin(rng, static_cast<int>(pb.vars().size()), strict, cmax);
    try {
      pb.assert_lin(l);
    } catch (const Jst::Inconsistent& inc) {
      std::vector<Lin> cited;
      EXPECT_TRUE(pb.constraints_of(inc.jst(), &cited)) << tag << ": cites an unknown atom";
      const std::string sc = pb.script(cited);
      EXPECT_EQ(z3_check(sc), Verdict::Unsat) << tag << ": justification not unsat\n" << sc;
      out.inconsistent = true;
      out.asserted = pb.asserted();
      return out;
    }
    std::string why = check_invariants(La::s);
    if (why.empty()) why = check_basic_solution(pb);
    EXPECT_EQ(why, "") << tag << " after step " << i << "\n" << pb.script(pb.asserted());
    if (!why.empty()) break;
  }
  out.asserted = pb.asserted();
  return out;
}

TEST_F(LaTest, RationalSequencesAgreeWithZ3) {
  if (!z3_available()) GTEST_SKIP() << "z3 not available";
  std::mt19937 rng(20261231);
  for (int round = 0; round < rounds(150); ++round) {
    SetUp();
    Problem pb(3, Dom::Real);
    const std::string tag = "real round " + std::to_string(round);
    Outcome o = run_sequence(pb, rng, 7, true, tag);
    if (!o.inconsistent) {
      // The rational fragment is complete: z3 must find the atoms sat.
      const std::string sc = pb.script(o.asserted);
      EXPECT_EQ(z3_check(sc), Verdict::Sat) << tag << ": no inconsistency reported\n" << sc;
    }
  }
}

TEST_F(LaTest, DegenerateRationalSequencesAgreeWithZ3) {
  if (!z3_available()) GTEST_SKIP() << "z3 not available";
  std::mt19937 rng(99);
  for (int round = 0; round < rounds(150); ++round) {
    SetUp();
    Problem pb(4, Dom::Real);
    const std::string tag = "degenerate round " + std::to_string(round);
    Outcome o = run_sequence(pb, rng, 9, true, tag, 1);
    if (!o.inconsistent) {
      const std::string sc = pb.script(o.asserted);
      EXPECT_EQ(z3_check(sc), Verdict::Sat) << tag << ": no inconsistency reported\n" << sc;
    }
  }
}

TEST_F(LaTest, IntegerSequencesAreSound) {
  if (!z3_available()) GTEST_SKIP() << "z3 not available";
  std::mt19937 rng(4242);
  for (int round = 0; round < rounds(120); ++round) {
    SetUp();
    Problem pb(3, Dom::Int);
    run_sequence(pb, rng, 7, true, "int round " + std::to_string(round));
  }
}

// Integer and real variables together: every inconsistency holds.
TEST_F(LaTest, MixedSequencesAreSound) {
  if (!z3_available()) GTEST_SKIP() << "z3 not available";
  std::mt19937 rng(515);
  for (int round = 0; round < rounds(80); ++round) {
    SetUp();
    Problem pb(std::vector<Dom>{Dom::Int, Dom::Int, Dom::Real});
    run_sequence(pb, rng, 7, true, "mixed round " + std::to_string(round), 3);
  }
}

// ---- The integer examples -----------------------------------------------

TEST_F(LaTest, IntegerExamples) {
  const Term x = int_var("x"), y = int_var("y");
  // 2x + 4y = 5 has no integer solution.
  {
    const Atom a = Atom::mk_equal(add(mul(2, x), mul(4, y)), num(5));
    try {
      La::merge(Eqn::make(add(mul(2, x), mul(4, y)), num(5), Jst::axiom(a)));
      ADD_FAILURE() << "2x + 4y = 5 accepted";
    } catch (const Jst::Inconsistent& inc) {
      EXPECT_TRUE(Jst::axioms_of(inc.jst()).mem(a));
    }
  }
}

// x > 0 over the integers is x >= 0 and x <> 0; with x <= 1 the
// disequality leaves x = 1.
TEST_F(LaTest, StrictIntegerBoundRaisesTheLowerEnd) {
  Problem pb(1, Dom::Int);
  pb.assert_lin({{1}, 0, Op::Ge});
  pb.assert_lin({{1}, -1, Op::Le});
  pb.assert_lin({{1}, 0, Op::Gt});
  EXPECT_TRUE(Term::eq(La::can(pb.vars()[0]).first, num(1)))
      << Term::to_string(La::can(pb.vars()[0]).first);
}

// Bounds of integer terms between two integers move to the inner one, strict
// ones included: each sequence is refuted by a justification z3 finds unsat.
TEST_F(LaTest, IntegerBoundsAreTightened) {
  const std::vector<std::vector<Lin>> cases = {
      {{{2}, -1, Op::Lt}, {{1}, 0, Op::Gt}},                      // k < 1/2, k > 0
      {{{3}, -1, Op::Ge}, {{1}, -2, Op::Lt}, {{1}, -1, Op::Ne}},  // 3i >= 1, i < 2, i <> 1
      {{{2}, -1, Op::Gt}, {{2}, -3, Op::Lt}, {{1}, -1, Op::Ne}},  // 1/2 < x < 3/2, x <> 1
      {{{3, -3}, -1, Op::Ge}, {{1, -1}, 0, Op::Le}},              // 3x - 3y >= 1, x <= y
      {{{4, 6}, -1, Op::Gt}, {{2, 3}, -1, Op::Lt}},               // 1/4 < 2x + 3y < 1
  };
  for (const std::vector<Lin>& ls : cases) {
    SetUp();
    Problem pb(2, Dom::Int);
    try {
      for (const Lin& l : ls) pb.assert_lin(l);
      ADD_FAILURE() << "not refuted:\n" << pb.script(ls);
    } catch (const Jst::Inconsistent& inc) {
      std::vector<Lin> cited;
      EXPECT_TRUE(pb.constraints_of(inc.jst(), &cited));
      if (z3_available()) {
        EXPECT_EQ(z3_check(pb.script(cited)), Verdict::Unsat) << pb.script(ls);
      }
    }
  }
}

TEST_F(LaTest, IntegerRangeWithExcludedValues) {
  struct Case {
    long lo, hi;
    std::vector<long> excluded;
    std::optional<long> forced;  // nothing: inconsistent
  };
  const std::vector<Case> cases = {
      {4, 5, {4, 5}, std::nullopt},
      {4, 5, {5, 4}, std::nullopt},
      {4, 6, {5, 4}, 6},
      {4, 6, {4, 5}, 6},
      {4, 6, {6, 5}, 4},
  };
  for (const Case& c : cases) {
    SetUp();
    Problem pb(1, Dom::Int);
    bool inconsistent = false;
    try {
      pb.assert_lin({{1}, -c.lo, Op::Ge});
      pb.assert_lin({{1}, -c.hi, Op::Le});
      for (long v : c.excluded) pb.assert_lin({{1}, -v, Op::Ne});
    } catch (const Jst::Inconsistent& inc) {
      inconsistent = true;
      std::vector<Lin> cited;
      EXPECT_TRUE(pb.constraints_of(inc.jst(), &cited));
      if (z3_available()) {
        EXPECT_EQ(z3_check(pb.script(cited)), Verdict::Unsat);
      }
    }
    const Term x0 = pb.vars()[0];
    if (!c.forced) {
      EXPECT_TRUE(inconsistent) << c.lo << ".." << c.hi;
    } else {
      ASSERT_FALSE(inconsistent);
      EXPECT_TRUE(Term::eq(La::can(x0).first, num(*c.forced)))
          << Term::to_string(La::can(x0).first);
    }
  }
}

// ---- Bounds -------------------------------------------------------------

TEST_F(LaTest, BoundsAgreeWithZ3) {
  if (!z3_available()) GTEST_SKIP() << "z3 not available";
  std::mt19937 rng(777);
  std::uniform_int_distribution<int> coef(-3, 3), bound(0, 5);
  for (int round = 0; round < rounds(60); ++round) {
    SetUp();
    const int n = 3;
    Problem pb(n, Dom::Real);
    bool inconsistent = false;
    try {
      for (int i = 0; i < n; ++i) {
        Lin lo{std::vector<long>(n, 0), -bound(rng), Op::Ge};
        lo.coef[i] = 1;
        Lin hi{std::vector<long>(n, 0), -(bound(rng) + 5), Op::Le};
        hi.coef[i] = 1;
        pb.assert_lin(lo);
        pb.assert_lin(hi);
      }
      for (int k = 0; k < 3; ++k) pb.assert_lin(random_lin(rng, n, false));
    } catch (const Jst::Inconsistent&) {
      inconsistent = true;
    }
    if (inconsistent) continue;
    Lin obj{std::vector<long>(n, 0), 0, Op::Le};
    for (int i = 0; i < n; ++i) obj.coef[i] = coef(rng);
    const Term t = pb.poly(obj);
    const La::S before = La::s;
    Q hi, lo;
    Jst rho_hi, rho_lo;
    try {
      std::tie(hi, rho_hi) = La::sup(t);
      std::tie(lo, rho_lo) = La::inf(t);
    } catch (const La::Unbounded&) {
      ADD_FAILURE() << "unbounded in a box: " << Term::to_string(t) << "\n"
                    << pb.script(pb.asserted());
      continue;
    }
    EXPECT_TRUE(La::S::eq(before, La::s)) << "bounds changed the state";
    auto le = [&](const Q& q) {
      Lin l = obj;
      l.op = Op::Gt;
      return "(assert (> " + smt_poly(l) + " " + smt_q(q) + "))\n";
    };
    // Nothing above sup under the cited constraints; sup reached.
    const std::string tag = "bounds round " + std::to_string(round);
    for (const auto& [q, rho, above] :
         {std::tuple{hi, rho_hi, true}, std::tuple{lo, rho_lo, false}}) {
      std::vector<Lin> cited;
      EXPECT_TRUE(pb.constraints_of(rho, &cited));
      std::string beyond = above ? le(q) : "(assert (< " + smt_poly(obj) + " " + smt_q(q) + "))\n";
      EXPECT_EQ(z3_check(pb.script(cited, beyond)), Verdict::Unsat) << tag;
      std::string at = "(assert (= " + smt_poly(obj) + " " + smt_q(q) + "))\n";
      EXPECT_EQ(z3_check(pb.script(pb.asserted(), at)), Verdict::Sat) << tag;
    }
  }
}

TEST_F(LaTest, UpperOfSimpleTerms) {
  const Term x = real_var("x");
  // A numeral is its own bound.
  auto [b, rho] = La::upper(num(3));
  EXPECT_TRUE(Term::eq(b, num(3)));
  // An unrestricted variable has none.
  EXPECT_THROW(La::upper(x), La::Unbounded);
  // x <= 3 gives sup 3 and no inf.
  Problem pb(1, Dom::Real);
  pb.assert_lin({{1}, -3, Op::Le});
  EXPECT_TRUE(Q::equal(La::sup(pb.vars()[0]).first, Q::of_int(3)));
  EXPECT_THROW(La::inf(pb.vars()[0]), La::Unbounded);
}

// The sequence that made a substituting bound computation loop: it must end.
TEST_F(LaTest, BoundedDiseqTerminates) {
  Problem pb(2, Dom::Int);
  pb.assert_lin({{1, 0}, 0, Op::Ge});
  pb.assert_lin({{0, 1}, 0, Op::Ge});
  pb.assert_lin({{1, -1}, -1, Op::Le});
  pb.assert_lin({{-1, 1}, -1, Op::Le});
  pb.assert_lin({{1, 1}, -7, Op::Ne});
  EXPECT_EQ(check_invariants(La::s), "");
  EXPECT_THROW(La::sup(Arith::mk_add(pb.vars()[0], pb.vars()[1])), La::Unbounded);
}

// ---- Zero detection ----------------------------------------------------------

TEST_F(LaTest, ZeroDetectionFindsImpliedEqualities) {
  // x >= 0, y >= 0, x + y <= 0 force x = y = 0.
  Problem pb(2, Dom::Real);
  pb.assert_lin({{1, 0}, 0, Op::Ge});
  pb.assert_lin({{0, 1}, 0, Op::Ge});
  pb.assert_lin({{1, 1}, 0, Op::Le});
  for (const Term& v : pb.vars())
    EXPECT_TRUE(Term::eq(La::can(v).first, num(0))) << Term::to_string(La::can(v).first);
  // And then x <> 0 is refuted.
  EXPECT_THROW(pb.assert_lin({{1, 0}, 0, Op::Ne}), Jst::Inconsistent);
}

TEST_F(LaTest, RefutationQueriesLeaveTheStateAlone) {
  Problem pb(2, Dom::Real);
  pb.assert_lin({{1, 0}, -1, Op::Ge});  // x >= 1
  const La::S before = La::s;
  const Term x = pb.vars()[0];
  auto j = La::is_pos(x);
  ASSERT_TRUE(j.has_value());
  std::vector<Lin> cited;
  EXPECT_TRUE(pb.constraints_of(*j, &cited)) << "cites the hypothesis";
  EXPECT_FALSE(La::is_neg(x).has_value());
  EXPECT_TRUE(La::is_diseq(x, num(0)).has_value());
  EXPECT_FALSE(La::is_diseq(x, num(2)).has_value());
  EXPECT_TRUE(La::S::eq(before, La::s));
  EXPECT_TRUE(La::is_nonneg(num(0)).has_value());
}

TEST_F(LaTest, BranchSplitsABoundedIntegerVariable) {
  Problem pb(1, Dom::Int);
  pb.assert_lin({{1}, -1, Op::Ge});
  pb.assert_lin({{1}, -3, Op::Le});
  pb.assert_lin({{1}, -2, Op::Ne});
  La::branch();
  ASSERT_EQ(Infsys::g.clauses().length(), 1);
  EXPECT_EQ(Clause::to_list(Infsys::g.clauses().head()).size(), 2u);
}

TEST_F(LaTest, BranchWithoutBoundedVariableRaisesNotFound) {
  Problem pb(1, Dom::Int);
  pb.assert_lin({{1}, -1, Op::Ge});
  EXPECT_THROW(La::branch(), NotFound);
}

}  // namespace
}  // namespace kav::la_test

namespace kav::la_test {
namespace {

using Op = Lin::Op;

class LaEdgeTest : public LaFixture {};

// Beale's problem makes the largest-coefficient rule cycle; the ordered
// choice must reach its maximum 5/4.
TEST_F(LaEdgeTest, DegenerateProblemDoesNotCycle) {
  Problem pb(4, Dom::Real);
  for (int i = 0; i < 4; ++i) {
    Lin l{std::vector<long>(4, 0), 0, Op::Ge};
    l.coef[i] = 1;
    pb.assert_lin(l);
  }
  // 1/4 x0 - 8 x1 - x2 + 9 x3 <= 0 and 1/2 x0 - 12 x1 - 1/2 x2 + 3 x3 <= 0,
  // scaled to integers; x2 <= 1.
  pb.assert_lin({{1, -32, -4, 36}, 0, Op::Le});
  pb.assert_lin({{1, -24, -1, 6}, 0, Op::Le});
  pb.assert_lin({{0, 0, 1, 0}, -1, Op::Le});
  // 3/4 x0 - 20 x1 + 1/2 x2 - 6 x3, scaled by 4.
  const Term obj = pb.poly({{3, -80, 2, -24}, 0, Op::Eq});
  EXPECT_TRUE(Q::equal(La::sup(obj).first, Q::of_int(5))) << Q::to_string(La::sup(obj).first);
}

TEST_F(LaEdgeTest, ChainRowsFollowTheirSlacksThroughPivots) {
  // x0 < x1 < x2 < x3 solves each xi over every earlier slack; bounding
  // x3 - x0 from both sides then pivots those slacks, which must reach the
  // rows of the chain too.
  Problem pb(4, Dom::Real);
  const std::vector<Lin> steps = {
      {{-1, 1, 0, 0}, 0, Op::Gt},  {{0, -1, 1, 0}, 0, Op::Gt},  {{0, 0, -1, 1}, 0, Op::Gt},
      {{-1, 0, 0, 1}, -2, Op::Le}, {{-1, 0, 0, 1}, -2, Op::Ge}, {{-1, 1, 0, 0}, -1, Op::Eq},
  };
  for (const Lin& l : steps) {
    pb.assert_lin(l);
    std::string why = check_invariants(La::s);
    if (why.empty()) why = check_basic_solution(pb);
    ASSERT_EQ(why, "") << pb.script(pb.asserted());
  }
}

TEST_F(LaEdgeTest, ZeroIndexOccursAgreesWithSubterm) {
  // Rows of every length up to past a few doubling steps, over two ordinary
  // variables and a run of slacks, asked for each slack in and out of them.
  std::vector<Term> slacks;
  for (int i = 0; i < 40; ++i)
    slacks.push_back(Term::Var::mk_slack(std::nullopt, Var::nonneg(Dom::Real)));
  const Term x = real_var("x");
  const Term y = real_var("y");
  for (int ordinary = 0; ordinary <= 2; ++ordinary) {
    for (size_t len = 1; len <= slacks.size(); ++len) {
      for (int stride : {1, 2, 3}) {
        Term row = ordinary >= 1 ? x : num(0);
        if (ordinary == 2) row = add(row, mul(-2, y));
        for (size_t i = 0; i < len; i += static_cast<size_t>(stride))
          row = add(row, mul(static_cast<long>(i % 3) + 1, slacks[i]));
        for (const Term& k : slacks)
          EXPECT_EQ(La::ZeroIdx::occurs(k, row), Term::subterm(k, row))
              << Term::to_string(k) << " in " << Term::to_string(row);
      }
    }
  }
}

TEST_F(LaEdgeTest, SubstitutionsKeepTheIndexExact) {
  // Rows over ordinary variables and slacks (the rows of ordinary variables
  // keep their slacks out of the stored index) have independent variables
  // substituted away, by numerals, single variables (rows that become
  // variables merge) and sums that share leaves with the rows, while lists
  // of slacks are primed and dropped. After every step the dependents of
  // every variable, and the whole index, are what the rows hold.
  int substituted = 0;
  for (unsigned seed = 1; seed <= 12; ++seed) {
    std::mt19937 rng(seed);
    auto pick = [&rng](long n) { return static_cast<long>(rng() % static_cast<unsigned long>(n)); };
    La::s = La::S::empty();
    Infsys::p = Partition::empty();
    std::vector<Term> all, free;
    auto fresh = [&](bool slack) {
      const std::string n = "v" + std::to_string(all.size());
      Term v =
          slack ? Term::Var::mk_slack(std::nullopt, Var::nonneg(Dom::Real)) : real_var(n.c_str());
      all.push_back(v);
      free.push_back(v);
      return v;
    };
    for (int i = 0; i < 14; ++i) fresh(i % 3 != 0);
    auto poly = [&](long len, const Term& avoid) {
      Term t = num(pick(3));
      for (long n = len; n > 0; --n) {
        const Term v = free[static_cast<std::size_t>(pick(static_cast<long>(free.size())))];
        if (!Term::eq(v, avoid)) t = add(t, mul(pick(5) - 2 == 0 ? 1 : pick(5) - 2, v));
      }
      return t;
    };
    auto solve = [&](const Term& y, const Term& t) {
      free.erase(std::find_if(free.begin(), free.end(), [&y](const Term& v) { return v.same(y); }));
      La::compose(Eqn{y, t, Jst::dep0()});
    };
    for (int i = 0; i < 5; ++i) {
      const Term y = free[static_cast<std::size_t>(pick(static_cast<long>(free.size())))];
      Term t = poly(6, y);
      if (Arith::is_num(t) || t.is_var()) continue;
      solve(y, t);
    }
    for (int step = 0; step < 40; ++step) {
      const long op = pick(8);
      if (op == 0) {
        La::s.drop_scan_memo();
      } else if (op == 1) {
        std::vector<Term> ks;
        for (const Term& v : free)
          if (La::is_slack(v) && pick(3) != 0) ks.push_back(v);
        La::s.memo_scans(ks);
      } else if (op == 2) {
        fresh(pick(2) == 0);
      } else if (free.size() > 3) {
        const Term y = free[static_cast<std::size_t>(pick(static_cast<long>(free.size())))];
        const long shape = pick(3);
        Term t = shape == 0   ? num(0)
                 : shape == 1 ? free[static_cast<std::size_t>(pick(static_cast<long>(free.size())))]
                              : poly(1 + pick(4), y);
        if (Term::eq(t, y)) continue;
        try {
          solve(y, t);
        } catch (const Jst::Inconsistent&) {
          break;  // a merge of two constrained classes; the rows are still checked
        }
        ++substituted;
      }
      std::map<long, std::set<long>> held, stored;
      La::s.iter([&held](const Eqn& e) {
        Term::iter([&](const Term& v) { held[v.index()].insert(e.lhs.index()); }, e.rhs);
      });
      for (const auto& [v, xs] : La::s.use().to_list())
        for (const Term& x : xs) stored[v.index()].insert(x.index());
      ASSERT_EQ(stored, held) << "seed " << seed << " step " << step;
      for (const Term& v : all) {
        std::set<long> dep;
        for (const Term& x : La::s.dep(v)) dep.insert(x.index());
        const std::set<long> want = held.count(v.index()) ? held[v.index()] : std::set<long>();
        ASSERT_EQ(dep, want) << Term::to_string(v) << ", seed " << seed << " step " << step;
        ASSERT_EQ(La::s.is_independent(v), !want.empty()) << Term::to_string(v);
      }
    }
    La::s.drop_scan_memo();
  }
  EXPECT_GT(substituted, 100);
}

TEST_F(LaEdgeTest, RepeatedCanonizationSeesEveryChange) {
  // Long rows asked about again and again while the solution set and the
  // partition change under them, and in configurations saved earlier: each
  // answer must be the one a copy of the row (a node never asked about)
  // gets in the same configuration.
  const int n = 24;
  Problem pb(n, Dom::Real);
  const std::vector<Term>& x = pb.vars();
  const Term all = pb.poly({std::vector<long>(n, 1), 3, Op::Eq});
  // Over leaves that no row below solves.
  const Term some = pb.poly({{1, -2, 1, 3, 1, 0, 0, 1, 1}, 0, Op::Eq});
  auto copy_of = [](const Term& t) {
    return Arith::mk_polynomial(Arith::constant_of(t), Arith::monomials(t));
  };
  std::vector<std::pair<Partition, La::S>> saved;
  auto check = [&](const Term& a, const char* when) {
    const Term b = copy_of(a);
    ASSERT_FALSE(b.same(a));
    // replace, then can, twice, the copy before the row: the row is then
    // the latest term asked about when the next change comes, and each
    // operation meets it first in a configuration it has not seen.
    for (int round = 0; round < 2; ++round) {
      const auto [rb, upsilon] = La::replace(b);
      const auto [ra, sigma] = La::replace(a);
      EXPECT_TRUE(Term::eq(ra, rb))
          << when << ": " << Term::to_string(ra) << " vs " << Term::to_string(rb);
      EXPECT_TRUE(Jst::equal(sigma, upsilon)) << when;
      EXPECT_EQ(ra.same(a), rb.same(b)) << when;
      const auto [cb, tau] = La::can(b);
      const auto [ca, rho] = La::can(a);
      EXPECT_TRUE(Term::eq(ca, cb))
          << when << ": " << Term::to_string(ca) << " vs " << Term::to_string(cb);
      EXPECT_TRUE(Jst::equal(rho, tau)) << when;
      EXPECT_EQ(ca.same(a), cb.same(b)) << when;
    }
    saved.emplace_back(Infsys::p, La::s);
  };
  // Changes made directly, with nothing else canonized in between: a row
  // for a leaf of the first row, then a partition merge of two leaves of
  // the second; then strict steps of a chain through the whole engine, and
  // one more row.
  check(all, "empty");
  La::s.update(Infsys::p, Eqn::make(x[5], Arith::mk_add(x[6], num(1)), Jst::dep0()));
  check(all, "after x5 = x6 + 1");
  check(some, "after x5 = x6 + 1");
  Infsys::p.merge(Eqn::make(x[8], x[7], Jst::dep0()));
  check(some, "after a merge");
  check(all, "after a merge");
  for (int i = 10; i < 14; ++i) {
    Lin l{std::vector<long>(n, 0), 0, Op::Gt};
    l.coef[static_cast<size_t>(i)] = 1;
    l.coef[static_cast<size_t>(i + 1)] = -1;
    pb.assert_lin(l);
    check(all, "after a strict chain step");
  }
  La::s.update(Infsys::p, Eqn::make(x[20], num(2), Jst::dep0()));
  check(all, "after x20 = 2");
  // Back in each configuration saved on the way, in reverse.
  for (size_t i = saved.size(); i-- > 0;) {
    for (const Term& a : {all, some}) {
      Partition part = saved[i].first;
      La::S set = saved[i].second;
      const auto [ca, rho] = La::can(part, set, a);
      const auto [cb, tau] = La::can(part, set, copy_of(a));
      EXPECT_TRUE(Term::eq(ca, cb)) << i << ": " << Term::to_string(ca);
      EXPECT_TRUE(Jst::equal(rho, tau)) << i;
    }
  }
}

TEST_F(LaEdgeTest, GomoryCutRaisesAnIntegerBound) {
  for (bool integer : {true, false}) {
    SetUp();
    Arith::integer_solve = integer;
    Problem pb(1, Dom::Int);
    pb.assert_lin({{1}, 0, Op::Ge});
    pb.assert_lin({{2}, -1, Op::Ge});  // 2x - 1 >= 0
    const Q expected = integer ? Q::one() : Q::of_ints(1, 2);
    EXPECT_TRUE(Q::equal(La::inf(pb.vars()[0]).first, expected)) << integer;
    EXPECT_EQ(check_invariants(La::s), "");
  }
  Arith::integer_solve = true;
}

TEST_F(LaEdgeTest, Naming) {
  const Term x = real_var("x"), y = real_var("y");
  // A variable names itself and nothing is stored.
  auto [v, rho] = La::name(x);
  EXPECT_TRUE(v.same(x));
  EXPECT_TRUE(La::s.is_empty());
  // 0 gets a zero slack, x + y a rename, and a named term keeps its name.
  EXPECT_TRUE(Term::Var::is_zero_slack(La::name(num(0)).first));
  const Term r = La::name(add(x, y)).first;
  EXPECT_TRUE(Term::Var::is_rename(r));
  EXPECT_EQ(Name::to_string(Term::Var::name_of(r)).substr(0, 1), "v");
  EXPECT_TRUE(La::name(add(x, y)).first.same(r));
  // A term known non-negative gets a non-negative slack.
  Problem pb(1, Dom::Real);
  pb.assert_lin({{1}, 0, Op::Ge});
  const Term k = La::can(pb.vars()[0]).first;
  ASSERT_TRUE(La::is_slack(k));
  EXPECT_TRUE(Term::Var::is_nonneg_slack(La::name(add(k, num(2))).first));
}

TEST_F(LaEdgeTest, EmptySetAnswers) {
  const Term x = real_var("x"), y = real_var("y");
  EXPECT_EQ(La::is_equal_or_diseq(x, x).kind(), Jst::Three::X);
  EXPECT_FALSE(La::is_nonzero(x).has_value());
  La::propagate(Fact::Equal::make(x, y, Jst()));
  EXPECT_TRUE(La::s.is_empty());
  // An application of another theory is not linear arithmetic.
  const Term fx = Term::App::mk_app(Sym::Uninterp::make(Name::of_string("f")), {x});
  EXPECT_FALSE(La::is_neg(fx).has_value());
  EXPECT_TRUE(La::s.is_empty());
}

TEST_F(LaEdgeTest, ProtectRestoresAfterAnInconsistency) {
  Problem pb(1, Dom::Real);
  pb.assert_lin({{1}, -1, Op::Ge});
  const La::S s0 = La::s;
  const Partition p0 = Infsys::p;
  EXPECT_THROW(La::protect([&] { La::process_nonneg(Arith::mk_neg(pb.vars()[0]), Jst()); }),
               Jst::Inconsistent);
  EXPECT_TRUE(La::S::eq(s0, La::s));
  EXPECT_TRUE(Partition::eq(p0, Infsys::p));
}

TEST_F(LaEdgeTest, InitializeLeavesTheGivenSetAlone) {
  Problem pb(1, Dom::Real);
  pb.assert_lin({{1}, -1, Op::Ge});
  const La::S s0 = La::s;
  const std::vector<Fact::Equal> before = s0.to_list();
  La::initialize(s0);
  pb.assert_lin({{1}, -5, Op::Le});
  EXPECT_EQ(s0.to_list().size(), before.size());
  EXPECT_FALSE(La::S::eq(s0, La::s));
}

TEST_F(LaEdgeTest, IntegerDisequalityOutsideTheRangeGoesToThePartition) {
  Problem pb(1, Dom::Int);
  pb.assert_lin({{1}, -4, Op::Ge});
  pb.assert_lin({{1}, -6, Op::Le});
  EXPECT_TRUE(Infsys::p.d_of().is_empty());
  pb.assert_lin({{1}, -9, Op::Ne});
  EXPECT_FALSE(Infsys::p.d_of().is_empty());
}

TEST_F(LaEdgeTest, DiophantineNormalForm) {
  const Term x = int_var("x"), y = int_var("y");
  const Term half_x = Arith::mk_multq(Q::of_ints(1, 2), x);
  const Term third_y = Arith::mk_multq(Q::of_ints(1, 3), y);
  auto [p, n, rho] = La::d_diophantine(Fact::Diseq::make(half_x, add(third_y, num(1)), Jst()));
  const Term expected = sub(mul(3, x), mul(2, y));
  EXPECT_TRUE(Term::eq(p, expected) || Term::eq(p, Arith::mk_neg(expected))) << Term::to_string(p);
  EXPECT_EQ(Mpa::Z::to_string(n), Term::eq(p, expected) ? "6" : "-6");
}

TEST_F(LaEdgeTest, BranchOnASingleValueAddsNothing) {
  Problem pb(1, Dom::Int);
  pb.assert_lin({{1}, -2, Op::Ge});
  pb.assert_lin({{1}, -2, Op::Le});
  try {
    La::branch();
  } catch (const NotFound&) {
  }
  EXPECT_TRUE(Infsys::g.clauses().is_empty());
}

TEST_F(LaEdgeTest, PrintingTheTableau) {
  Problem pb(1, Dom::Real);
  pb.assert_lin({{1}, 0, Op::Ge});
  pb.assert_lin({{1}, -3, Op::Le});
  auto print = [](La::Tag tag) {
    return Pretty::to_string([tag](Formatter& f, const La::S& s) { La::pp(tag, f, s); }, La::s);
  };
  La::index = false;
  EXPECT_EQ(print(La::Tag::T).find("Zero Index"), std::string::npos) << print(La::Tag::T);
  La::index = true;
  EXPECT_NE(print(La::Tag::T).find("\nZero Index: "), std::string::npos);
  La::index = false;
  EXPECT_EQ(print(La::Tag::R), "{}");
}

// Asserts the facts into pb in the given order. Every prefix that is not
// refuted keeps the tableau invariants and a basic solution of what it
// asserted; some prefix must be refuted, and the facts its refutation cites
// go to judge.
void expect_refuted_in_order(Problem& pb, const std::vector<Lin>& facts,
                             const std::vector<size_t>& order, const std::string& tag,
                             const std::function<void(const std::vector<Lin>&)>& judge) {
  for (size_t i = 0; i < order.size(); ++i) {
    try {
      pb.assert_lin(facts[order[i]]);
    } catch (const Jst::Inconsistent& inc) {
      std::vector<Lin> cited;
      ASSERT_TRUE(pb.constraints_of(inc.jst(), &cited)) << tag;
      judge(cited);
      return;
    }
    std::string why = check_invariants(La::s);
    if (why.empty()) why = check_basic_solution(pb);
    EXPECT_EQ(why, "") << tag << " after " << i + 1 << " facts";
  }
  ADD_FAILURE() << tag << ": no refutation";
}

// Sets of facts refuted even over the rationals, whose integer solution
// makes a variable equal to a parameter of the solver alone, a parameter that
// other rows mention: that tie must stay. Every order and both domains: each
// prefix kept keeps a basic solution of what it asserted, and a refutation
// comes, for reasons that z3 finds unsat.
TEST_F(LaEdgeTest, VariableEqualToAParameterKeepsItsTie) {
  const std::vector<std::vector<Lin>> cases = {
      // Over x, y, z: y = 4 - 4z and x = -4z give 20z > 7, but z <= 0.
      {
          {{0, 1, 4}, -4, Op::Eq},   // -2 + 4z + y = 2
          {{-3, -2, 0}, 1, Op::Gt},  // 1 - 2y - 3x > 0
          {{1, 0, 4}, 0, Op::Eq},    // -2 + 4z + x = -2
          {{0, 0, -1}, 0, Op::Ge},   // -z >= 0
      },
      // Over y, z, w: w = -z, z >= 0 and w >= 1.
      {
          {{1, 4, 0}, -4, Op::Eq},  // -2 + 4z + y = 2
          {{0, 1, 1}, 0, Op::Eq},   // w + z = 0
          {{0, 1, 0}, 0, Op::Ge},   // z >= 0
          {{0, 0, 1}, -1, Op::Ge},  // w >= 1
      },
  };
  for (size_t c = 0; c < cases.size(); ++c) {
    const std::vector<Lin>& facts = cases[c];
    for (Dom d : {Dom::Int, Dom::Real}) {
      std::vector<size_t> order(facts.size());
      for (size_t i = 0; i < order.size(); ++i) order[i] = i;
      do {
        SetUp();
        Problem pb(3, d);
        std::string tag = "case " + std::to_string(c) + (d == Dom::Int ? " int" : " real");
        for (size_t i : order) tag += " " + std::to_string(i);
        expect_refuted_in_order(pb, facts, order, tag, [&](const std::vector<Lin>& cited) {
          if (z3_available()) {
            EXPECT_EQ(z3_check(pb.script(cited)), Verdict::Unsat) << tag;
          }
        });
      } while (std::next_permutation(order.begin(), order.end()));
    }
  }
}

// A strict bound over integer and real variables at once, whose term a
// parameter of the integer solver names: the bound gets solved for that
// parameter, and its strictness must stay tied to the bound. Over i, j, k
// and z, x (integers in the mixed case, reals in the other): with z = k and
// x = 1 the fourth fact says -k - i > 0 (or <> 0), which the last one
// refutes. Every twelfth order, from the third on in lexicographic order
// (0 1 2 4 3 5, the atoms as written), keeps the run short; each prefix kept
// keeps a basic solution of what it asserted, and the refutation cites facts
// that z3 finds unsat.
TEST_F(LaEdgeTest, StrictBoundSolvedForAParameterStaysStrict) {
  const std::vector<Lin> common = {
      {{-1, 3, -2, 0, 0}, -2, Op::Eq},  // -i + 3j - 2k = 2
      {{0, 0, 0, -3, -1}, 2, Op::Gt},   // 2 - 3z - x > 0
      {{0, 0, 1, -1, 0}, 0, Op::Eq},    // z = k
      {{0, 0, 0, 0, 2}, -2, Op::Eq},    // 2x = 2
  };
  struct Case {
    const char* name;
    Lin strict;  // 2 - z - 2x - i
    Lin last;    // over k + i
  };
  const std::vector<Case> cases = {
      {"gt", {{-1, 0, 0, -1, -2}, 2, Op::Gt}, {{1, 0, 1, 0, 0}, 0, Op::Ge}},
      {"ne", {{-1, 0, 0, -1, -2}, 2, Op::Ne}, {{1, 0, 1, 0, 0}, 0, Op::Eq}},
  };
  const std::vector<Dom> mixed = {Dom::Int, Dom::Int, Dom::Int, Dom::Real, Dom::Real};
  const std::vector<Dom> real(5, Dom::Real);
  // z3's verdicts by the set of facts cited, as a bit mask.
  std::map<unsigned, Verdict> judged;
  for (const Case& c : cases) {
    std::vector<Lin> facts = common;
    facts.push_back(c.strict);
    facts.push_back(c.last);
    for (const std::vector<Dom>* doms : {&mixed, &real}) {
      std::vector<size_t> order(facts.size());
      for (size_t i = 0; i < order.size(); ++i) order[i] = i;
      int n = 0;
      do {
        if (n++ % 12 != 2) continue;
        SetUp();
        Problem pb(*doms);
        std::string tag = std::string(c.name) + (doms == &mixed ? " mixed" : " real");
        for (size_t i : order) tag += " " + std::to_string(i);
        expect_refuted_in_order(pb, facts, order, tag, [&](const std::vector<Lin>& cited) {
          unsigned mask = doms == &mixed ? 1u << facts.size() : 0u;
          for (const Lin& l : cited)
            for (size_t f = 0; f < facts.size(); ++f)
              if (l.coef == facts[f].coef && l.c0 == facts[f].c0 && l.op == facts[f].op)
                mask |= 1u << f;
          if (z3_available()) {
            if (!judged.count(mask)) judged[mask] = z3_check(pb.script(cited));
            EXPECT_EQ(judged[mask], Verdict::Unsat) << tag;
          }
        });
      } while (std::next_permutation(order.begin(), order.end()));
    }
  }
}

}  // namespace
}  // namespace kav::la_test

namespace kav::la_test {
namespace {

using Op = Lin::Op;

class LaIntBoundsTest : public LaFixture {};

// Over small integer boxes: sup is at least the greatest value of the
// objective at an integer point (found by brute force), and the constraints
// it cites leave nothing above it for z3.
TEST_F(LaIntBoundsTest, SupBoundsEveryIntegerPoint) {
  std::mt19937 rng(31337);
  std::uniform_int_distribution<int> coef(-3, 3), hi(1, 4);
  const int n = 2;
  for (int round = 0; round < rounds(60); ++round) {
    SetUp();
    Problem pb(n, Dom::Int);
    std::vector<long> top(n);
    bool inconsistent = false;
    try {
      for (int i = 0; i < n; ++i) {
        top[i] = hi(rng);
        Lin lo{std::vector<long>(n, 0), 0, Op::Ge};
        lo.coef[i] = 1;
        Lin up{std::vector<long>(n, 0), -top[i], Op::Le};
        up.coef[i] = 1;
        pb.assert_lin(lo);
        pb.assert_lin(up);
      }
      for (int k = 0; k < 2; ++k) pb.assert_lin(random_lin(rng, n, true, 3));
    } catch (const Jst::Inconsistent&) {
      inconsistent = true;
    }
    // The integer points of the box that satisfy every constraint.
    Lin obj{{coef(rng), coef(rng)}, 0, Op::Le};
    std::optional<long> best;
    for (long a = 0; a <= top[0]; ++a)
      for (long b = 0; b <= top[1]; ++b) {
        bool ok = true;
        for (const Lin& l : pb.asserted()) {
          const long v = l.c0 + l.coef[0] * a + l.coef[1] * b;
          switch (l.op) {
            case Op::Eq:
              ok = ok && v == 0;
              break;
            case Op::Ne:
              ok = ok && v != 0;
              break;
            case Op::Lt:
              ok = ok && v < 0;
              break;
            case Op::Le:
              ok = ok && v <= 0;
              break;
            case Op::Gt:
              ok = ok && v > 0;
              break;
            case Op::Ge:
              ok = ok && v >= 0;
              break;
          }
        }
        const long o = obj.coef[0] * a + obj.coef[1] * b;
        if (ok && (!best || o > *best)) best = o;
      }
    const std::string tag = "int bounds round " + std::to_string(round);
    if (inconsistent) {
      EXPECT_FALSE(best.has_value()) << tag << ": inconsistent, yet a point exists";
      continue;
    }
    auto [q, rho] = La::sup(pb.poly(obj));
    if (best) {
      EXPECT_TRUE(Q::ge(q, Q::of_int(*best))) << tag;
    }
    std::vector<Lin> cited;
    EXPECT_TRUE(pb.constraints_of(rho, &cited)) << tag;
    if (z3_available()) {
      // d·obj > n for q = n/d keeps the script integral.
      const std::string above = "(assert (> (* " + Mpa::Z::to_string(Q::denominator(q)) + " " +
                                smt_poly(obj) + ") " + smt_q(Q::of_z(Q::numerator(q))) + "))\n";
      EXPECT_EQ(z3_check(pb.script(cited, above)), Verdict::Unsat) << tag;
    }
  }
}

TEST_F(LaIntBoundsTest, WithoutProofsInconsistenciesStillFollow) {
  Jst::Mode::set(Jst::Mode::No);
  Problem pb(2, Dom::Real);
  pb.assert_lin({{1, 0}, 0, Op::Ge});
  pb.assert_lin({{0, 1}, 0, Op::Ge});
  try {
    pb.assert_lin({{1, 1}, 1, Op::Le});
    ADD_FAILURE() << "x, y >= 0 and x + y <= -1 accepted";
  } catch (const Jst::Inconsistent& inc) {
    EXPECT_TRUE(inc.jst().is_empty());
  }
  Jst::Mode::set(Jst::Mode::Dep);
}

}  // namespace
}  // namespace kav::la_test

namespace kav::la_test {
namespace {

using Op = Lin::Op;

class LaPivotTest : public LaFixture {};

TEST_F(LaPivotTest, UnboundedVariableIsIsolatedWithoutPivot) {
  Problem pb(1, Dom::Real);
  pb.assert_lin({{1}, 0, Op::Ge});
  pb.assert_lin({{1}, -1, Op::Ge});
  const Term c = La::can(pb.vars()[0]).first;
  EXPECT_TRUE(Q::equal(Arith::constant_of(c), Q::one())) << Term::to_string(c);
  EXPECT_TRUE(La::is_restricted(c));
}

TEST_F(LaPivotTest, RowWithoutPositiveCoefficientIsInconsistent) {
  Problem pb(2, Dom::Real);
  pb.assert_lin({{1, 0}, 0, Op::Ge});
  pb.assert_lin({{0, 1}, 0, Op::Ge});
  try {
    pb.assert_lin({{-1, -1}, -1, Op::Ge});
    ADD_FAILURE() << "-1 - x - y >= 0 accepted";
  } catch (const Jst::Inconsistent& inc) {
    std::vector<Lin> cited;
    EXPECT_TRUE(pb.constraints_of(inc.jst(), &cited));
    EXPECT_EQ(cited.size(), 3u);
  }
}

TEST_F(LaPivotTest, TiedRatiosLeaveByTheLeastLeftVariable) {
  Problem pb(1, Dom::Real);
  pb.assert_lin({{1}, 0, Op::Ge});
  pb.assert_lin({{-1}, 2, Op::Ge});  // 2 - x >= 0
  pb.assert_lin({{-2}, 4, Op::Ge});  // 4 - 2x >= 0: the same ratio
  const Term k = La::can(pb.vars()[0]).first;
  ASSERT_TRUE(La::is_slack(k));
  std::vector<Fact::Equal> rows = La::Negdep::rows(k);
  ASSERT_EQ(rows.size(), 2u);
  const Term least = Term::cmp(rows[0].lhs, rows[1].lhs) < 0 ? rows[0].lhs : rows[1].lhs;
  auto [g, row] = La::gain(k);
  EXPECT_TRUE(Q::equal(g, Q::of_int(2)));
  EXPECT_TRUE(row.lhs.same(least));
}

// For non-negative integers a, b, 3a - 3b lies strictly between two
// multiples of 3: the cut on the row of a finds the gap.
TEST_F(LaPivotTest, CutsRefuteAnIntegerGap) {
  Problem pb(2, Dom::Int);
  pb.assert_lin({{1, 0}, 0, Op::Ge});
  pb.assert_lin({{0, 1}, 0, Op::Ge});
  pb.assert_lin({{3, -3}, -1, Op::Ge});
  try {
    pb.assert_lin({{3, -3}, -2, Op::Le});
    ADD_FAILURE() << "the gap is not found";
  } catch (const Jst::Inconsistent& inc) {
    std::vector<Lin> cited;
    EXPECT_TRUE(pb.constraints_of(inc.jst(), &cited));
    if (z3_available()) {
      EXPECT_EQ(z3_check(pb.script(cited)), Verdict::Unsat);
    }
  }
}

}  // namespace
}  // namespace kav::la_test

namespace kav::la_test {
namespace {

class LaDiseqTest : public LaFixture {};

TEST_F(LaDiseqTest, RealDisequalitiesAreRecordedPlainly) {
  const Term x = real_var("x"), y = real_var("y");
  const Atom a = Atom::mk_diseq(x, y);
  // With no equation the disequality goes straight to the partition.
  La::dismerge(Fact::Diseq::make(x, y, Jst::axiom(a)));
  EXPECT_TRUE(Infsys::p.is_diseq(x, y).has_value());
  EXPECT_TRUE(La::s.is_empty());
  // Propagating a disequality between reals that are not equal does nothing.
  const La::S s0 = La::s;
  La::propagate_diseq(Fact::Diseq::make(x, y, Jst::axiom(a)));
  EXPECT_TRUE(La::S::eq(s0, La::s));
}

TEST_F(LaDiseqTest, DomainOfATermWithoutOne) {
  const Term fx = Term::App::mk_app(Sym::Uninterp::make(Name::of_string("f")), {real_var("x")});
  EXPECT_EQ(La::dom(fx).first, Dom::Real);
  EXPECT_EQ(La::dom(add(int_var("i"), num(1))).first, Dom::Int);
}

}  // namespace
}  // namespace kav::la_test

namespace kav::la_test {
namespace {

// The trace wrapper runs the arithmetic as any arithmetic system.
struct LaLevel {
  using T = La::S;
  static inline const std::string level = "la";
  static bool eq(const T& a, const T& b) { return La::S::eq(a, b); }
  static T diff(const T& a, const T& b) { return La::S::diff(a, b); }
  static void pp(Formatter& fmt, const T& s) { La::S::pp(fmt, s); }
};
using TracedLa = Infsys::TraceArith<La, LaLevel>;
static_assert(Infsys::ARITH<TracedLa>);

class LaTraceTest : public LaFixture {};

TEST_F(LaTraceTest, TracedOperationsReachTheTableau) {
  TracedLa la;
  const Term x = real_var("x");
  la.initialize(La::S::empty());
  la.nonneg(Fact::Nonneg::make(sub(x, num(1)), Jst()));
  auto [b, rho] = La::lower(x);
  EXPECT_TRUE(Q::equal(Arith::constant_of(b), Q::one()));
  EXPECT_THROW(la.nonneg(Fact::Nonneg::make(sub(num(0), x), Jst())), Jst::Inconsistent);
  EXPECT_FALSE(la.finalize().is_empty());
}

}  // namespace
}  // namespace kav::la_test
