// The Shostak instances of tuples, injections, propositional sets, bit
// vectors and combinatory logic driven through the common interface.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "inference/bv.h"
#include "inference/cop.h"
#include "inference/l.h"
#include "inference/p.h"
#include "inference/pset.h"
#include "tests/unit/inference/infsys_support.h"
#include "tests/unit/theories/bv_support.h"
#include "theories/apply.h"
#include "theories/arith.h"
#include "theories/bitvector.h"
#include "theories/coproduct.h"
#include "theories/product.h"
#include "theories/propset.h"

namespace kav::infsys_test {
namespace {

class InstancesTest : public InfsysTest {
 protected:
  void SetUp() override {
    InfsysTest::SetUp();
    Arith::init();
    Bitvector::init();
    Propset::init();
    Apply::init();
    P::Infsys::initialize(Solution::Set());
    Cop::Infsys::initialize(Solution::Set());
    Pset::Infsys::initialize(Solution::Set());
    Bv::Infsys::initialize(Solution::Set());
    L::Generic::initialize(Solution::Set());
  }
  Term a = var("a"), b = var("b"), c = var("c"), d = var("d"), x = var("x"), y = var("y");
};

TEST_F(InstancesTest, TuplesPropagateComponentEqualities) {
  using D = Driver<P::Infsys>;
  D::State st{Solution::Set(), Partition()};
  auto o = D::assert_equal(st, x, Product::mk_cons(a, b));
  o = D::assert_equal(*o.ok, y, Product::mk_cons(c, d));
  ASSERT_TRUE(o.ok);
  EXPECT_FALSE(o.ok->p.is_equal(a, c));
  auto o2 = D::assert_equal(*o.ok, x, y);
  ASSERT_TRUE(o2.ok);
  EXPECT_TRUE(o2.ok->p.is_equal(a, c));
  EXPECT_TRUE(o2.ok->p.is_equal(b, d));
  // A projection of x is its component.
  auto o3 = D::assert_diseq(*o.ok, Product::mk_car(x), a);
  EXPECT_TRUE(o3.inconsistent);
  EXPECT_EQ(P::T::th(), Th::p);
}

TEST_F(InstancesTest, InjectionsClashAndPeel) {
  using D = Driver<Cop::Infsys>;
  D::State st{Solution::Set(), Partition()};
  Term l = Coproduct::mk_inl(a), r = Coproduct::mk_inr(b);
  auto bad = D::assert_equal(st, l, r);
  ASSERT_TRUE(bad.inconsistent);
  EXPECT_TRUE(Jst::axioms_of(*bad.inconsistent).mem(Atom::mk_equal(l, r)));
  auto o = D::assert_equal(st, x, Coproduct::mk_inl(a));
  o = D::assert_equal(*o.ok, x, Coproduct::mk_inl(b));
  ASSERT_TRUE(o.ok);
  EXPECT_TRUE(o.ok->p.is_equal(a, b));
}

TEST_F(InstancesTest, PropositionalSets) {
  using D = Driver<Pset::Infsys>;
  D::State st{Solution::Set(), Partition()};
  // x = a & b and x = full force a = full.
  auto o = D::assert_equal(st, x, Propset::mk_inter(a, b));
  o = D::assert_equal(*o.ok, x, Propset::mk_full());
  ASSERT_TRUE(o.ok);
  EXPECT_TRUE(D::assert_diseq(*o.ok, a, Propset::mk_full()).inconsistent);
  EXPECT_TRUE(D::assert_equal(*o.ok, b, Propset::mk_empty()).inconsistent);
}

TEST_F(InstancesTest, RewrittenEquationsKeepTheirVariable) {
  // x = a & b, then x = full solves a = full and b = full; substituting
  // b turns x's right side into the variable a, which may order after x.
  // Whatever the order of the names, b = empty must then be refuted.
  using D = Driver<Pset::Infsys>;
  for (const char* names : {"012", "210", "102"}) {
    Term vs[3];
    for (int k = 0; k < 3; ++k) vs[names[k] - '0'] = var(std::string("pz") + names + names[k]);
    Term x1 = vs[0], a1 = vs[1], b1 = vs[2];
    D::State st{Solution::Set(), Partition()};
    auto o = D::assert_equal(st, x1, Propset::mk_inter(a1, b1));
    o = D::assert_equal(*o.ok, x1, Propset::mk_full());
    ASSERT_TRUE(o.ok);
    EXPECT_TRUE(D::assert_equal(*o.ok, b1, Propset::mk_empty()).inconsistent) << names;
    EXPECT_TRUE(D::assert_equal(*o.ok, a1, Propset::mk_empty()).inconsistent) << names;
  }
}

// The index recomputed from the equations alone, and as the set keeps it.
std::map<long, std::set<long>> index_of(const Solution::Set& s) {
  std::map<long, std::set<long>> idx;
  s.iter([&](const Fact::Equal& e) {
    Term::iter_once([&](const Term& v) { idx[v.index()].insert(e.lhs.index()); }, e.rhs);
  });
  return idx;
}
std::map<long, std::set<long>> stored_index(const Solution::Set& s) {
  std::map<long, std::set<long>> idx;
  for (const auto& [v, xs] : s.use().to_list())
    for (const Term& x1 : xs) idx[v.index()].insert(x1.index());
  return idx;
}

// A chain x(i+1) = link(x(i), y(i)) asserted from its far end rewrites every
// row solved before at each step, by the substitution shared between rows
// and the index moved by the solved value's variables: the index stays the
// one the rows give, the set ends as the one asserted from the near end
// gives, and closing the chain on x0 is refuted, for pairs and for
// injections alike.
TEST_F(InstancesTest, ChainsSolvedFromTheFarEndMatchTheNearEnd) {
  const int n = 9;
  std::vector<Term> xs, ys;
  for (int i = 0; i <= n; ++i) {
    xs.push_back(var("cx" + std::to_string(i)));
    ys.push_back(var("cy" + std::to_string(i)));
  }
  auto run = [&](auto driver, auto link) {
    using D = decltype(driver);
    auto assert_all = [&](const std::vector<int>& order) {
      typename D::State st{Solution::Set(), Partition()};
      for (int i : order) {
        auto o = D::assert_equal(st, xs[i + 1], link(xs[i], ys[i]));
        EXPECT_TRUE(o.ok) << i;
        if (!o.ok) return st;
        st = *o.ok;
        EXPECT_EQ(stored_index(st.e), index_of(st.e)) << "after " << i;
      }
      return st;
    };
    std::vector<int> near, far;
    for (int i = 0; i < n; ++i) near.push_back(i);
    for (int i = n; i-- > 0;) far.push_back(i);
    const auto from_near = assert_all(near);
    const auto from_far = assert_all(far);
    EXPECT_EQ(Pretty::to_string(Solution::Set::pp, from_far.e),
              Pretty::to_string(Solution::Set::pp, from_near.e));
    EXPECT_TRUE(D::assert_equal(from_far, xs[n], xs[0]).inconsistent);
  };
  run(Driver<P::Infsys>(), [](const Term& u, const Term& v) { return Product::mk_cons(u, v); });
  run(Driver<Cop::Infsys>(), [](const Term& u, const Term&) { return Coproduct::mk_inl(u); });
}

// Random concatenations and extractions: every inconsistency is confirmed
// by z3 from its justification alone, every variable equality is entailed
// by its justification, and earlier states stay as they were.
TEST_F(InstancesTest, BitVectorsJudgedByZ3) {
  if (!testing::z3_available()) GTEST_SKIP() << "no z3";
  using D = Driver<Bv::Infsys>;
  std::vector<std::pair<std::string, long>> decl = {{"p", 4}, {"q", 4}, {"r", 8}, {"s", 2}};
  std::vector<Term> vs;
  std::string preamble;
  for (const auto& [n, w] : decl) {
    vs.push_back(bv_test::bv_var(n, w));
    preamble += "(declare-const " + bv_test::smt_name(vs.back()) + " (_ BitVec " +
                std::to_string(w) + "))\n";
  }
  Smt smt;
  smt.extra = [](const Term& t, const Smt&) -> std::optional<std::string> {
    if (Bitvector::is_interp(t)) return bv_test::to_smt(t);
    return std::nullopt;
  };
  std::mt19937 rng(5);
  bv_test::BvGen gen(rng, decl);
  int found = 0;
  for (int round = 0; round < 30; ++round) {
    D::State st{Solution::Set(), Partition()};
    std::vector<D::State> kept;
    std::vector<std::string> printed;
    auto print_state = [](const D::State& s) {
      return Pretty::to_string(Solution::Set::pp, s.e) + Pretty::to_string(Partition::pp, s.p);
    };
    for (int i = 0; i < 6; ++i) {
      long w = rng() % 2 ? 4 : 2;
      Term l = bv_test::canonize(gen.expr(w, 2));
      Term r = bv_test::canonize(gen.expr(w, 2));
      bool eq = rng() % 4 != 0;
      auto out = eq ? D::assert_equal(st, l, r) : D::assert_diseq(st, l, r);
      if (out.inconsistent) {
        ++found;
        EXPECT_EQ(testing::z3_check(smt.script(preamble, *out.inconsistent)),
                  testing::Verdict::Unsat)
            << "round " << round << " step " << i;
        break;
      }
      st = *out.ok;
      kept.push_back(st);
      printed.push_back(print_state(st));
    }
    for (size_t i = 0; i < vs.size(); ++i)
      for (size_t j = i + 1; j < vs.size(); ++j)
        if (auto known = st.p.is_equal(vs[i], vs[j])) {
          std::string goal = "(not (= " + smt.term(vs[i]) + " " + smt.term(vs[j]) + "))";
          EXPECT_EQ(testing::z3_check(smt.script(preamble, *known, goal)), testing::Verdict::Unsat);
        }
    for (size_t k = 0; k < kept.size(); ++k) EXPECT_EQ(print_state(kept[k]), printed[k]);
  }
  EXPECT_GT(found, 0);
}

TEST_F(InstancesTest, CombinatoryLogicSplitsOnConditionals) {
  Term cond = Apply::mk_cases(a, b, c, d);
  Clause cl = L::T::disjunction(Fact::Equal::make(x, cond, Jst()));
  EXPECT_EQ(Pretty::to_string(Clause::pp, cl),
            Pretty::to_string(
                Clause::pp, Clause::of_list({Atom::mk_equal(a, b), Atom::mk_diseq(a, b)}, Jst())));
  EXPECT_THROW(L::T::disjunction(Fact::Equal::make(x, Apply::mk_apply(a, b), Jst())), NotFound);
}

TEST_F(InstancesTest, CombinatoryLogicExportsFirstOrderEntries) {
  Term fa = app(fsym("f"), {a});
  L::Generic::update(Fact::Equal::make(x, fa, Jst()));
  L::Generic::update(Fact::Equal::make(y, Apply::mk_apply(a, b), Jst()));
  Solution::Set given = L::Generic::s;
  L::export_();
  EXPECT_FALSE(L::Generic::s.is_dependent(x));
  EXPECT_TRUE(L::Generic::s.is_dependent(y));
  ASSERT_EQ(Infsys::g.facts().length(), 1);
  EXPECT_EQ(Fact::to_string(Infsys::g.facts().head()), "x = f(a)");
  EXPECT_TRUE(given.is_dependent(x));
}

TEST_F(InstancesTest, CombinatoryLogicSimplifiesUnderDisequalities) {
  Term z = var("z");
  L::Generic::update(Fact::Equal::make(z, Apply::mk_cases(a, b, c, d), Jst()));
  L::Infsys sys;
  sys.propagate_diseq(Fact::Diseq::make(a, b, Jst::axiom(Atom::mk_diseq(a, b))));
  // C a b c d is d under a <> b: z = d is a variable equality now.
  EXPECT_FALSE(L::Generic::s.is_dependent(z));
  auto j = Infsys::p.is_equal(z, d);
  ASSERT_TRUE(j);
  EXPECT_TRUE(Jst::axioms_of(*j).mem(Atom::mk_diseq(a, b)));
}

}  // namespace
}  // namespace kav::infsys_test
