#include "inference/shostak.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/unit/inference/infsys_support.h"
#include "theories/arith.h"

namespace kav::infsys_test {
namespace {

using Q = Mpa::Q;

// Linear arithmetic over the rationals as a Shostak theory: a canonizer and
// a solver that the tests know well, and that z3 judges.
struct LaSh {
  static Th th() { return Th::la; }
  static Term map(const std::function<Term(const Term&)>& f, const Term& a) {
    return Arith::map(f, a);
  }
  static std::vector<Fact::Equal> solve(const Fact::Equal& e) {
    return Shostak::solve_with(
        [](const Term& a, const Term& b) {
          return Arith::solve({a, b});
        },
        e);
  }
  static Clause disjunction(const Fact::Equal&) { throw NotFound(); }
};
using LaS = Shostak::Make<LaSh>;

// The same theory whose solver gives up on every equation, and which offers
// a split on every solved equation.
struct GiveUpSh : LaSh {
  static std::vector<Fact::Equal> solve(const Fact::Equal&) { throw Exc::Incomplete(); }
  static Clause disjunction(const Fact::Equal& e) {
    return Clause::of_list(
        {Atom::mk_equal(e.lhs, Arith::mk_zero()), Atom::mk_diseq(e.lhs, Arith::mk_zero())}, e.rho);
  }
};
using GiveUp = Shostak::Make<GiveUpSh>;

using D = Driver<LaS>;

class ShostakTest : public InfsysTest {
 protected:
  void SetUp() override {
    InfsysTest::SetUp();
    Arith::init();
    Arith::integer_solve = false;
    LaS::initialize(Solution::Set());
    GiveUp::initialize(Solution::Set());
  }
  void TearDown() override {
    Arith::integer_solve = true;
    InfsysTest::TearDown();
  }
  static Term n(long k) { return Arith::mk_num(Q::of_int(k)); }
  static Term sum(std::vector<std::pair<long, Term>> ms, long c = 0) {
    Term t = n(c);
    for (auto& [k, x] : ms) t = Arith::mk_add(t, Arith::mk_multq(Q::of_int(k), x));
    return t;
  }
  Term x = var("x"), y = var("y"), z = var("z"), w = var("w");
  D::State empty{Solution::Set(), Partition()};
};

TEST_F(ShostakTest, NamingReusesCanonicalForms) {
  // Names made here, in this order, so that z is the greatest leaf whatever
  // other tests of the process made before: the solver solves for z.
  x = var("nr_x");
  y = var("nr_y");
  z = var("nr_z");
  LaS::merge(Fact::Equal::make(z, sum({{1, x}, {1, y}}), Jst()));
  ASSERT_EQ(LaS::s.to_list().size(), 1u);
  // A term whose canonical form is z's right side is named by z.
  auto [v, rho] = LaS::name(sum({{1, y}, {1, x}}));
  EXPECT_TRUE(v.same(z));
  // Two different terms with one canonical form get one new name.
  Term t1 = Arith::mk_add(sum({{2, x}}), n(1));
  Term t2 = Term::App::mk_app(Sym::Arith::mk_add(), {n(1), Arith::mk_multq(Q::of_int(2), x)});
  auto [v1, r1] = LaS::name(t1);
  auto [v2, r2] = LaS::name(t2);
  EXPECT_TRUE(v1.same(v2));
  EXPECT_EQ(LaS::s.to_list().size(), 2u);
}

TEST_F(ShostakTest, NamingATermThatCanonizesToAVariable) {
  x = var("nv_x");
  y = var("nv_y");
  // With y = x + 1, y - 1 canonizes to x: a new rename variable, merged
  // with x in the partition, names it.
  LaS::merge(Fact::Equal::make(y, sum({{1, x}}, 1), Jst()));
  auto [v, rho] = LaS::name(sum({{1, y}}, -1));
  EXPECT_FALSE(v.same(x));
  EXPECT_TRUE(v.is_var());
  EXPECT_TRUE(Infsys::p.is_equal(v, x));
  EXPECT_EQ(LaS::s.to_list().size(), 1u);
}

TEST_F(ShostakTest, LeavesCanonizeThroughTheirRepresentative) {
  // z = -x, then z = -2z solves x = 0 and keeps it under x, the
  // representative of z; z = -1 must meet x = 0.
  auto st = D::assert_equal(empty, x, sum({{-1, z}}));
  st = D::assert_equal(*st.ok, z, sum({{-2, z}}));
  ASSERT_TRUE(st.ok);
  EXPECT_TRUE(D::assert_equal(*st.ok, z, n(-1)).inconsistent);
}

TEST_F(ShostakTest, SolvedVariablesMeetVariablesNewToTheStore) {
  // x = w + 1, then x = q and w = q for a q that the store has never seen:
  // whichever of x and q represents the class, q = w must meet x = w + 1.
  for (const char* q_name : {"a0", "q9"}) {
    Term q = var(q_name);
    auto st = D::assert_equal(empty, x, sum({{1, w}}, 1));
    st = D::assert_equal(*st.ok, x, q);
    ASSERT_TRUE(st.ok);
    EXPECT_TRUE(D::assert_equal(*st.ok, q, w).inconsistent) << q_name;
    EXPECT_TRUE(D::assert_equal(*st.ok, w, sum({{1, q}}, -1)).ok) << q_name;
  }
}

TEST_F(ShostakTest, PropagationOfVariableEqualities) {
  auto st = D::assert_equal(empty, x, sum({{1, y}}, 1));
  st = D::assert_equal(*st.ok, z, sum({{1, y}}, 2));
  ASSERT_TRUE(st.ok);
  // Two variables that occur nowhere in the store: nothing changes.
  LaS::initialize(st.ok->e);
  Infsys::p = st.ok->p;
  LaS::propagate(Fact::Equal::make(var("p"), var("q"), Jst()));
  EXPECT_TRUE(Solution::Set::eq(LaS::s, st.ok->e));
  // x = z makes y + 1 = y + 2.
  auto bad = D::assert_equal(*st.ok, x, z);
  ASSERT_TRUE(bad.inconsistent);
  EXPECT_EQ(Jst::axioms_of(*bad.inconsistent).cardinal(), 3);
}

TEST_F(ShostakTest, NoStaleVariableAfterPropagation) {
  // z = y joins z into y, which the store has never seen, while z occurs
  // in the name of z - 1; z = 2z then solves y = 0, and z - 1 must become
  // -1, the value of the other name, which is disequal to it.
  auto st = D::assert_equal(empty, x, n(0));
  st = D::assert_diseq(*st.ok, sum({{2, w}, {2, x}}), sum({{1, z}}, -1));
  st = D::assert_equal(*st.ok, sum({{-2, w}, {1, x}}), sum({{-3, x}}, 1));
  st = D::assert_equal(*st.ok, z, y);
  ASSERT_TRUE(st.ok);
  EXPECT_TRUE(D::assert_equal(*st.ok, z, sum({{2, z}})).inconsistent);
}

TEST_F(ShostakTest, InitializeAndFinalizeKeepTheGivenSet) {
  LaS::merge(Fact::Equal::make(x, sum({{1, y}}, 1), Jst()));
  Solution::Set given = LaS::finalize();
  LaS::initialize(given);
  EXPECT_TRUE(Solution::Set::eq(LaS::finalize(), given));
  LaS::merge(Fact::Equal::make(z, sum({{1, y}}, 2), Jst()));
  EXPECT_EQ(given.to_list().size(), 1u);
  EXPECT_EQ(LaS::s.to_list().size(), 2u);
}

TEST_F(ShostakTest, DisequalitiesAgainstTheStore) {
  auto st = D::assert_equal(empty, x, sum({{1, y}}, 1));
  auto bad = D::assert_diseq(*st.ok, sum({{1, x}}, -1), y);
  ASSERT_TRUE(bad.inconsistent);
  EXPECT_EQ(Jst::axioms_of(*bad.inconsistent).cardinal(), 2);
  // A variable disequality that the store refutes.
  auto st2 = D::assert_equal(*st.ok, z, sum({{1, y}}, 1));
  ASSERT_TRUE(st2.ok);
  EXPECT_TRUE(st2.ok->p.is_equal(x, z));
  EXPECT_TRUE(LaS::diseq_is_falsified(Fact::Diseq::make(x, z, Jst())));
}

TEST_F(ShostakTest, UnsolvedEquationsMergeTheirNames) {
  Term a = sum({{1, x}, {1, y}});
  Term b = sum({{2, z}}, 1);
  GiveUp::merge(Fact::Equal::make(a, b, Jst::axiom(Atom::mk_equal(a, b))));
  auto na = GiveUp::s.inv(a).first;
  auto nb = GiveUp::s.inv(b).first;
  EXPECT_TRUE(Infsys::p.is_equal(na, nb));
  // The split of the first solved equation goes to the pending input.
  GiveUp::branch();
  ASSERT_FALSE(Infsys::g.clauses().is_empty());
  // A theory without splits leaves the input as it was.
  G before = Infsys::g;
  LaS::branch();
  EXPECT_TRUE(G::eq(before, Infsys::g));
}

TEST_F(ShostakTest, UnsolvedEquationsAreHandledOnce) {
  Term a = sum({{1, x}, {1, y}});
  Term b = sum({{2, z}}, 1);
  GiveUp::merge(Fact::Equal::make(a, b, Jst::axiom(Atom::mk_equal(a, b))));
  // The merge of the names comes back as the combination hands it on: it
  // names nothing new, and both sides keep their names.
  ASSERT_FALSE(Infsys::p.equal().is_empty());
  Fact::Equal names = Infsys::p.fresh_equal();
  const Solution::Set store = GiveUp::s;
  const Partition partition = Infsys::p;
  GiveUp::propagate(names);
  EXPECT_TRUE(Solution::Set::eq(GiveUp::s, store));
  EXPECT_TRUE(Partition::eq(Infsys::p, partition));
  EXPECT_TRUE(Infsys::p.equal().is_empty());
  EXPECT_TRUE(Infsys::p.is_equal(GiveUp::s.inv(a).first, GiveUp::s.inv(b).first));
}

TEST_F(ShostakTest, AbstractNamesTheTermInPendingFacts) {
  Term t = sum({{1, x}, {1, y}});
  Term fa = app(fsym("f"), {t});
  Infsys::g.put(Fact::of_equal(Fact::Equal::make(z, fa, Jst())));
  LaS::abstract(t);
  Term v = LaS::s.inv(t).first;
  EXPECT_EQ(Fact::to_string(Infsys::g.facts().head()), "z = f(" + show(v) + ")");
}

// Random linear equalities and disequalities over the rationals: every
// inconsistency is confirmed by z3 from its justification, every
// inconsistent set is found, every variable equality is entailed by its
// justification, and earlier states stay as they were.
TEST_F(ShostakTest, RandomFixturesJudgedByZ3) {
  if (!testing::z3_available()) GTEST_SKIP() << "no z3";
  std::vector<Term> vs = {x, y, z, w};
  // Variables that only meet others in variable equalities.
  std::vector<Term> spares = {var("a0"), var("q9")};
  std::string preamble;
  for (const Term& v : vs) preamble += "(declare-fun |" + show(v) + "| () Real)\n";
  for (const Term& v : spares) preamble += "(declare-fun |" + show(v) + "| () Real)\n";
  Smt smt;
  std::mt19937 rng(11);
  auto pick = [&](int k) { return static_cast<int>(rng() % k); };
  auto gen = [&]() {
    std::vector<std::pair<long, Term>> ms;
    int k = 1 + pick(2);
    for (int i = 0; i < k; ++i) ms.push_back({pick(5) - 2, vs[pick(vs.size())]});
    return sum(ms, pick(3) - 1);
  };
  for (int round = 0; round < 40; ++round) {
    D::State st = empty;
    std::vector<D::State> kept;
    std::vector<std::string> printed;
    auto print_state = [](const D::State& s) {
      return Pretty::to_string(Solution::Set::pp, s.e) + Pretty::to_string(Partition::pp, s.p);
    };
    std::string asserted;
    for (int i = 0; i < 6; ++i) {
      Term l = pick(3) == 0 ? vs[pick(vs.size())] : gen();
      Term r = pick(2) == 0 ? vs[pick(vs.size())] : gen();
      if (pick(4) == 0) l = spares[pick(spares.size())];
      bool eq = pick(3) != 0;
      Atom at = eq ? Atom::mk_equal(l, r) : Atom::mk_diseq(l, r);
      std::string goal = "(assert " + smt.atom(at) + ")\n";
      auto out = eq ? D::assert_equal(st, l, r) : D::assert_diseq(st, l, r);
      if (out.inconsistent) {
        EXPECT_EQ(testing::z3_check(smt.script(preamble, *out.inconsistent)),
                  testing::Verdict::Unsat)
            << "round " << round << " step " << i;
        break;
      }
      asserted += goal;
      EXPECT_NE(testing::z3_check(preamble + asserted + "(check-sat)\n"), testing::Verdict::Unsat)
          << "missed inconsistency in round " << round << " step " << i;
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
}

}  // namespace
}  // namespace kav::infsys_test
