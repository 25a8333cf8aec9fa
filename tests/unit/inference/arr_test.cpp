// Array inference, and through it the canonizer-only systems.
#include "inference/arr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tests/unit/inference/infsys_support.h"
#include "theories/funarr.h"

namespace kav::infsys_test {
namespace {

using D = Driver<Arr::Infsys>;
using Funarr::select;
using Funarr::update;

class ArrTest : public InfsysTest {
 protected:
  void SetUp() override {
    InfsysTest::SetUp();
    Arr::Infsys::initialize(Solution::Set());
  }
  // The canonical forms of two terms in a state coincide.
  static bool same_can(const D::State& st, const Term& t1, const Term& t2) {
    Infsys::p = st.p;
    Arr::Infsys::initialize(st.e);
    return Term::eq(Arr::Infsys::can(t1).first, Arr::Infsys::can(t2).first);
  }
  // The declarations of the fixture's variables and the printer of array
  // terms, for z3.
  std::string preamble() const {
    std::string out = "(declare-sort U 0)\n";
    for (const Term& t : {a, b, y, z}) out += "(declare-fun |" + show(t) + "| () (Array U U))\n";
    for (const Term& t : {i, j, x, w}) out += "(declare-fun |" + show(t) + "| () U)\n";
    return out;
  }
  static Smt array_smt() {
    Smt smt;
    smt.extra = [](const Term& t, const Smt& m) -> std::optional<std::string> {
      if (!Sym::Array::is(t.sym())) return std::nullopt;
      const auto& al = t.args();
      if (Sym::Array::is_select(t.sym()))
        return "(select " + m.term(al[0]) + " " + m.term(al[1]) + ")";
      if (Sym::Array::is_update(t.sym()))
        return "(store " + m.term(al[0]) + " " + m.term(al[1]) + " " + m.term(al[2]) + ")";
      return "((as const (Array U U)) " + m.term(al[0]) + ")";
    };
    return smt;
  }
  Term a = var("a"), b = var("b"), y = var("y"), z = var("z");
  Term i = var("i"), j = var("j"), x = var("x"), w = var("w");
  D::State empty{Solution::Set(), Partition()};
};

TEST_F(ArrTest, ReadOverWrite) {
  auto st = D::assert_equal(empty, y, update(a, i, x));
  ASSERT_TRUE(st.ok);
  EXPECT_TRUE(same_can(*st.ok, select(y, i), x));
  // The read at another index needs i <> j, whichever comes last.
  auto st1 = D::assert_equal(*st.ok, z, select(y, j));
  EXPECT_FALSE(same_can(*st1.ok, z, select(a, j)));
  auto st2 = D::assert_diseq(*st1.ok, i, j);
  ASSERT_TRUE(st2.ok);
  EXPECT_TRUE(same_can(*st2.ok, z, select(a, j)));
  auto st3 = D::assert_diseq(empty, i, j);
  st3 = D::assert_equal(*st3.ok, z, select(y, j));
  st3 = D::assert_equal(*st3.ok, y, update(a, i, x));
  ASSERT_TRUE(st3.ok);
  EXPECT_TRUE(same_can(*st3.ok, z, select(a, j)));
}

TEST_F(ArrTest, UnknownIndicesOfferASplit) {
  auto st = D::assert_equal(empty, y, update(a, i, x));
  st = D::assert_equal(*st.ok, z, select(y, j));
  ASSERT_TRUE(st.ok);
  Infsys::p = st.ok->p;
  Arr::Infsys::initialize(st.ok->e);
  Infsys::g = G();
  Arr::Infsys::branch();
  ASSERT_FALSE(Infsys::g.clauses().is_empty());
  Clause expected = Clause::of_list({Atom::mk_equal(i, j), Atom::mk_diseq(i, j)}, Jst());
  EXPECT_TRUE(Clause::eq(Infsys::g.clauses().head(), expected));
  // With i <> j known there is nothing to split on.
  auto st2 = D::assert_diseq(*st.ok, i, j);
  Infsys::p = st2.ok->p;
  Arr::Infsys::initialize(st2.ok->e);
  EXPECT_THROW(Arr::T::disjunction(Infsys::p, Arr::Infsys::s), NotFound);
}

TEST_F(ArrTest, ConstantArraysAndOverwrites) {
  Term a0 = var("a0");
  auto st = D::assert_equal(empty, y, Funarr::mk_create(a0));
  st = D::assert_equal(*st.ok, z, select(y, j));
  ASSERT_TRUE(st.ok);
  EXPECT_TRUE(st.ok->p.is_equal(z, a0));
  auto st2 = D::assert_equal(empty, z, update(update(a, i, x), i, w));
  ASSERT_TRUE(st2.ok);
  EXPECT_TRUE(same_can(*st2.ok, z, update(a, i, w)));
}

// Writes at indices known to differ swap once the array written is found
// equal to a write: z = update(y, j, x), b = update(a, i, w), i <> j and then
// y = b give z = update(update(a, j, x), i, w), justified for z3 by the facts.
TEST_F(ArrTest, WritesAtDistinctIndicesSwapThroughAVariableEquality) {
  Term swapped = update(update(a, j, x), i, w);
  auto st = D::assert_equal(empty, z, update(y, j, x));
  st = D::assert_equal(*st.ok, b, update(a, i, w));
  st = D::assert_diseq(*st.ok, i, j);
  ASSERT_TRUE(st.ok);
  EXPECT_FALSE(same_can(*st.ok, z, swapped));
  st = D::assert_equal(*st.ok, y, b);
  ASSERT_TRUE(st.ok);
  ASSERT_TRUE(same_can(*st.ok, z, swapped));
  if (!testing::z3_available()) GTEST_SKIP() << "no z3";
  Smt smt = array_smt();
  Jst rho = Jst::dep2(Arr::Infsys::can(z).second, Arr::Infsys::can(swapped).second);
  std::string goal = "(not (= " + smt.term(z) + " " + smt.term(swapped) + "))";
  EXPECT_EQ(testing::z3_check(smt.script(preamble(), rho, goal)), testing::Verdict::Unsat);
}

TEST_F(ArrTest, FlatteningNamesInnerApplicationsFirst) {
  auto [v, rho] = Arr::Infsys::flatten(select(update(a, i, x), j));
  auto entries = Arr::Infsys::s.to_list();
  ASSERT_GE(entries.size(), 2u);
  // The outer definition reads the name of the inner one.
  const Fact::Equal& outer = Arr::Infsys::s.equality(v);
  auto [arr, idx] = Funarr::d_select(outer.rhs);
  EXPECT_TRUE(arr.is_var());
  EXPECT_LT(arr.index(), v.index());
  // A term with a name gets that name again.
  EXPECT_TRUE(Arr::Infsys::flatten(select(update(a, i, x), j)).first.same(v));
}

TEST_F(ArrTest, ReadsThatDisagreeAreInconsistent) {
  // y = update(a, i, x), select(y, i) <> x.
  auto st = D::assert_equal(empty, y, update(a, i, x));
  auto bad = D::assert_diseq(*st.ok, select(y, i), x);
  ASSERT_TRUE(bad.inconsistent);
  EXPECT_EQ(Jst::axioms_of(*bad.inconsistent).cardinal(), 2);
  // Equal arguments give equal reads: a = b, select(a, i) <> select(b, i).
  auto st2 = D::assert_diseq(empty, select(a, i), select(b, i));
  ASSERT_TRUE(st2.ok);
  EXPECT_TRUE(D::assert_equal(*st2.ok, a, b).inconsistent);
}

// Random array equalities and disequalities: every inconsistency is
// confirmed by z3 from its justification alone, every variable equality is
// entailed by its justification, and earlier states stay as they were.
TEST_F(ArrTest, RandomFixturesJudgedByZ3) {
  if (!testing::z3_available()) GTEST_SKIP() << "no z3";
  std::vector<Term> arrays = {a, b, y, z};
  std::vector<Term> elems = {i, j, x, w};
  std::string preamble = this->preamble();
  Smt smt = array_smt();
  std::mt19937 rng(17);
  auto pick = [&](size_t k) { return static_cast<size_t>(rng() % k); };
  std::function<Term(int)> arr = [&](int depth) -> Term {
    if (depth == 0 || pick(3) == 0) return arrays[pick(arrays.size())];
    return update(arr(depth - 1), elems[pick(elems.size())], elems[pick(elems.size())]);
  };
  auto elem = [&]() -> Term {
    if (pick(2) == 0) return elems[pick(elems.size())];
    return select(arr(1), elems[pick(elems.size())]);
  };
  int found = 0;
  for (int round = 0; round < 30; ++round) {
    D::State st = empty;
    std::vector<D::State> kept;
    std::vector<std::string> printed;
    auto print_state = [](const D::State& s) {
      return Pretty::to_string(Solution::Set::pp, s.e) + Pretty::to_string(Partition::pp, s.p);
    };
    for (int k = 0; k < 7; ++k) {
      int kind = static_cast<int>(pick(4));
      bool eq = pick(3) != 0;
      Term l, r;
      if (kind == 0) {
        l = arrays[pick(arrays.size())];
        r = arr(2);
      } else if (kind == 1) {
        l = elems[pick(elems.size())];
        r = elems[pick(elems.size())];
        eq = pick(3) == 0;
      } else {
        l = elem();
        r = elem();
      }
      if (Term::eq(l, r)) continue;
      auto out = eq ? D::assert_equal(st, l, r) : D::assert_diseq(st, l, r);
      if (out.inconsistent) {
        ++found;
        EXPECT_EQ(testing::z3_check(smt.script(preamble, *out.inconsistent)),
                  testing::Verdict::Unsat)
            << "round " << round << " step " << k;
        break;
      }
      st = *out.ok;
      kept.push_back(st);
      printed.push_back(print_state(st));
    }
    std::vector<Term> all = arrays;
    all.insert(all.end(), elems.begin(), elems.end());
    for (size_t p = 0; p < all.size(); ++p)
      for (size_t q = p + 1; q < all.size(); ++q)
        if (auto known = st.p.is_equal(all[p], all[q])) {
          std::string goal = "(not (= " + smt.term(all[p]) + " " + smt.term(all[q]) + "))";
          EXPECT_EQ(testing::z3_check(smt.script(preamble, *known, goal)), testing::Verdict::Unsat)
              << show(all[p]) << " = " << show(all[q]);
        }
    for (size_t k = 0; k < kept.size(); ++k) EXPECT_EQ(print_state(kept[k]), printed[k]);
  }
  EXPECT_GT(found, 0);
}

// The interpretations and inverses kept across calls (Can::Memo) stand for
// the walks they replace: random chains of writes, reads, index equalities
// and disequalities, merges of arrays, with queries on the newest state and
// on states kept from before, give the same states, terms and
// justifications with the memory as without it.
TEST_F(ArrTest, MemoAgreesWithThePlainWalks) {
  // A justification as its atoms in printed order: the atoms of the second
  // run keep the indices of the first.
  auto text = [](const Jst& rho) {
    std::vector<std::string> atoms;
    Jst::axioms_of(rho).iter([&](const Atom& at) { atoms.push_back(Atom::to_string(at)); });
    std::sort(atoms.begin(), atoms.end());
    std::string out = "{";
    for (const std::string& at : atoms) out += at + "; ";
    return out + "}";
  };
  auto transcript = [&](unsigned seed, bool memo) {
    // The same generated names in both runs.
    Tools::do_at_reset();
    Arr::Infsys::initialize(Solution::Set());
    std::vector<Term> arrays, elems;
    for (int k = 0; k < 12; ++k) arrays.push_back(var("c" + std::to_string(k)));
    for (int k = 0; k < 5; ++k) elems.push_back(var("e" + std::to_string(k)));
    Can::Memo::enabled = memo;
    Arr::Ops::memo().clear();
    Arr::T::swaps = 0;
    std::mt19937 rng(seed);
    auto pick = [&](size_t k) { return static_cast<size_t>(rng() % k); };
    auto elem = [&] { return elems[pick(elems.size())]; };
    auto arr = [&] { return arrays[pick(arrays.size())]; };
    std::vector<std::string> out;
    std::vector<D::State> kept{empty};
    auto query = [&](const D::State& st) {
      for (const Term& c : arrays) {
        auto [t, rho] = Arr::Ops::find(st.p, st.e, c);
        out.push_back(show(t) + " " + text(rho));
      }
      for (int q = 0; q < 4; ++q) {
        Term t = pick(2) ? select(arr(), elem()) : update(arr(), elem(), elem());
        if (pick(2)) t = select(update(t.args()[0], elem(), elem()), elem());
        auto [c, rho] = Arr::Ops::can(st.p, st.e, t);
        auto [n, tau] = Arr::Ops::inv_total(st.p, st.e, Arr::Ops::replace(st.p, st.e, t).first);
        out.push_back(show(c) + " " + text(rho) + " " + show(n) + " " + text(tau));
      }
    };
    for (int step = 0; step < 40; ++step) {
      const D::State& st = pick(5) == 0 ? kept[pick(kept.size())] : kept.back();
      const size_t kind = pick(10);
      D::Outcome o;
      if (kind < 6) {
        const size_t k = pick(arrays.size() - 1);
        o = D::assert_equal(st, arrays[k + 1], update(arrays[k], elem(), elem()));
      } else if (kind == 6) {
        o = D::assert_equal(st, elem(), elem());
      } else if (kind == 7) {
        o = D::assert_diseq(st, elem(), elem());
      } else if (kind == 8) {
        o = D::assert_equal(st, elem(), select(arr(), elem()));
      } else {
        o = D::assert_equal(st, arr(), arr());
      }
      if (o.inconsistent) {
        out.push_back("inconsistent " + text(*o.inconsistent));
        continue;
      }
      kept.push_back(*o.ok);
      out.push_back(Pretty::to_string(Solution::Set::pp, o.ok->e) +
                    Pretty::to_string(Partition::pp, o.ok->p));
      query(kept.back());
      query(kept[pick(kept.size())]);
    }
    Can::Memo::enabled = true;
    return out;
  };
  for (unsigned seed = 1; seed <= 4; ++seed) {
    const std::vector<std::string> plain = transcript(seed, false);
    const std::vector<std::string> kept = transcript(seed, true);
    ASSERT_EQ(plain.size(), kept.size());
    for (size_t k = 0; k < plain.size(); ++k) ASSERT_EQ(plain[k], kept[k]) << "seed " << seed;
  }
  EXPECT_GT(Arr::Ops::memo().size(), 0);
  // A reset leaves every item stale: none is kept past it.
  Tools::do_at_reset();
  EXPECT_EQ(Arr::Ops::memo().size(), 0);
}

}  // namespace
}  // namespace kav::infsys_test
