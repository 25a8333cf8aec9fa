// AC inference over power products, and nonlinear multiplication with its
// links to linear arithmetic.
#include "inference/nl.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "inference/la.h"
#include "tests/unit/inference/infsys_support.h"
#include "theories/arith.h"
#include "theories/pprod.h"

namespace kav::infsys_test {
namespace {

using Mult = Pprod::Mult;

class NlTest : public InfsysTest {
 protected:
  void SetUp() override {
    InfsysTest::SetUp();
    Arith::init();
    La::s = La::S::empty();
    La::do_infer = false;
    Nl::Infsys::initialize(Solution::Set());
    Nl::init();
  }
  void TearDown() override {
    La::nl_merge = [](const Fact::Equal&) {};
    InfsysTest::TearDown();
  }
  static Term slack() { return Term::Var::mk_slack(std::nullopt, Var::nonneg(Dom::Real)); }
  // A rename variable: greater than every external variable, so it is the
  // last factor of a product.
  static Term last(const char* n) {
    return Term::Var::mk_rename(Name::of_string(n), std::nullopt, Var::Cnstrnt::mk_unconstrained());
  }
  static Term n(long k) { return Arith::mk_num(Mpa::Q::of_int(k)); }
  // Stores x = t in the nonlinear set without closing it.
  static void store(const Term& x, const Term& t, const Jst& rho = Jst()) {
    Nl::C::protect();
    Nl::C::s.update(Infsys::p, Fact::Equal::make(x, t, rho));
  }
  static bool derives(const std::vector<Fact::Equal>& l, const Term& a, const Term& b) {
    for (const Fact::Equal& e : l)
      if ((Term::eq(e.lhs, a) && Term::eq(e.rhs, b)) || (Term::eq(e.lhs, b) && Term::eq(e.rhs, a)))
        return true;
    return false;
  }
  Term u = var("u"), v = var("v"), x = var("x"), y = var("y"), z = var("z");
};

TEST_F(NlTest, AcReassociatesProductVariables) {
  Term w = last("w");
  Term m = var("m");  // a product variable that comes first in m·w
  ASSERT_TRUE(Term::eq(Mult::d_interp(Mult::make(m, w)).first, m));
  Term uvw = Mult::make(u, Mult::make(v, w));
  // The old product is the first factor of the new one.
  store(m, Mult::make(u, v));
  Fact::Equal e = Fact::Equal::make(x, Mult::make(m, w), Jst());
  EXPECT_TRUE(derives(Nl::AcT::of_equal(e, Infsys::p, Nl::C::s), x, uvw));
  // The new product is the first factor of an old one.
  Nl::C::initialize(Solution::Set());
  store(x, Mult::make(m, w));
  Fact::Equal e2 = Fact::Equal::make(m, Mult::make(u, v), Jst());
  EXPECT_TRUE(derives(Nl::AcT::of_equal(e2, Infsys::p, Nl::C::s), x, uvw));
  // A first factor that is no product variable derives nothing.
  Nl::C::initialize(Solution::Set());
  store(x, Mult::make(u, w));
  EXPECT_TRUE(Nl::AcT::of_equal(Fact::Equal::make(m, Mult::make(u, v), Jst()), Infsys::p, Nl::C::s)
                  .empty());
  EXPECT_TRUE(Nl::AcT::of_var_diseq(Fact::Diseq::make(u, v, Jst()), Infsys::p, Nl::C::s).empty());
  EXPECT_THROW(Nl::AcT::disjunction(Infsys::p, Nl::C::s), NotFound);
}

TEST_F(NlTest, CyclicProductsTerminate) {
  // r = p·p and p = q·r define each product through the other: closing
  // them re-associates without end unless it is cut off. The merges end,
  // and what they keep is still a set of flat definitions.
  Term p = var("cy_p"), q = var("cy_q"), r = var("cy_r");
  Nl::merge(Fact::Equal::make(r, Pprod::mk_mult(p, p), Jst()));
  Nl::merge(Fact::Equal::make(p, Pprod::mk_mult(q, r), Jst()));
  Nl::merge(Fact::Equal::make(p, Pprod::mk_mult(q, r), Jst()));
  Nl::C::s.iter([](const Fact::Equal& e) { EXPECT_TRUE(Nl::Ops::is_flat(e.rhs)); });
}

TEST_F(NlTest, ProductsAreKeptFlat) {
  Nl::merge(Fact::Equal::make(x, Mult::make(u, Mult::make(v, y)), Jst()));
  Nl::C::s.iter([](const Fact::Equal& e) { EXPECT_TRUE(Nl::Ops::is_flat(e.rhs)); });
  // The same product named again gives the same class.
  auto [a1, r1] = Nl::C::flatten(Mult::make(y, Mult::make(u, v)));
  EXPECT_TRUE(Infsys::p.is_equal(a1, x));
}

// From x = k·b with k and x nonnegative nothing follows about b: b = -1,
// k = 0, x = 0 satisfies all three. Only two nonnegative factors make the
// product nonnegative.
TEST_F(NlTest, SignOfProductsOnlyFromTwoNonnegativeFactors) {
  Term k1 = slack(), k2 = slack(), k3 = slack();
  Term b = var("b");
  Jst rho = Jst::axiom(Atom::mk_equal(x, Mult::make(k1, b)));
  // x is nonnegative: its representative is a slack.
  Infsys::p.merge(Fact::Equal::make(x, k3, Jst::axiom(Atom::mk_nonneg(x))));
  EXPECT_FALSE(Nl::infer(Fact::Equal::make(x, Mult::make(k1, b), rho)));
  EXPECT_FALSE(Nl::infer(Fact::Equal::make(x, Mult::make(b, k1), rho)));
  // Two slack factors and a product variable that is no slack.
  auto r = Nl::infer(Fact::Equal::make(y, Mult::make(k1, k2), rho));
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->first.same(y));
  // infer_nonneg merges y with a fresh nonnegative slack, once.
  store(y, Mult::make(k1, k2), rho);
  store(x, Mult::make(k1, b), rho);
  Nl::infer_nonneg();
  auto [ry, jy] = Infsys::p.find(y);
  EXPECT_TRUE(Term::Var::is_nonneg_slack(ry));
  EXPECT_TRUE(Jst::axioms_of(jy).mem(Atom::mk_equal(x, Mult::make(k1, b))));
  auto [rb, jb] = Infsys::p.find(b);
  EXPECT_TRUE(rb.same(b));
  Partition before = Infsys::p;
  Nl::infer_nonneg();
  EXPECT_TRUE(Partition::eq(before, Infsys::p));
}

TEST_F(NlTest, LinearSolutionsEnterProducts) {
  // x = y·z with y = 2: x = 2·z goes to linear arithmetic.
  Nl::merge(Fact::Equal::make(x, Mult::make(y, z), Jst()));
  Nl::infer_la(Fact::Equal::make(y, n(2), Jst()));
  EXPECT_TRUE(Nl::C::s.is_empty());
  EXPECT_TRUE(La::is_equal(x, Arith::mk_multq(Mpa::Q::of_int(2), z)));

  // x = y·z with y = 1: x = z in the partition.
  SetUp();
  Nl::merge(Fact::Equal::make(x, Mult::make(y, z), Jst()));
  Nl::infer_la(Fact::Equal::make(y, n(1), Jst()));
  EXPECT_TRUE(Infsys::p.is_equal(x, z));
  EXPECT_TRUE(Nl::C::s.is_empty());

  // x = y·z with y = w + 1: the mixed equation goes back to the pending
  // facts and the product stays.
  SetUp();
  Term w = var("w");
  Nl::merge(Fact::Equal::make(x, Mult::make(y, z), Jst()));
  Nl::infer_la(Fact::Equal::make(y, Arith::mk_incr(w), Jst()));
  EXPECT_FALSE(Nl::C::s.is_empty());
  ASSERT_EQ(Infsys::g.facts().length(), 1);
  const Atom::Structure& at = Infsys::g.facts().head().atom().atom();
  EXPECT_TRUE(Term::eq(at.a, x) || Term::eq(at.b, x));

  // An empty set ignores linear equalities.
  SetUp();
  Nl::merge_la(Fact::Equal::make(y, n(2), Jst()));
  EXPECT_TRUE(Infsys::g.is_empty());
  EXPECT_TRUE(La::s.is_empty());
}

// Re-association looks up the products that can match through the indexes
// of the set; a walk over every entry, as the rules read, is the judge. On
// random flat products, some defined through others, and random variable
// equalities, both derive the same equalities in the same order.
TEST_F(NlTest, ReassociationFindsWhatAWalkOverAllProductsFinds) {
  using AcT = Nl::AcT;
  using Eqs = std::vector<Fact::Equal>;
  auto walk_of_equal = [](const Fact::Equal& e, const Partition& p, const Solution::Set& s) {
    auto nu = AcT::d_flat(e);
    if (!nu) return Eqs{};
    Eqs l = AcT::fold(s, [&](const Ac::Flat& w, Eqs acc) {
      if (auto tau = AcT::equal(p, w.a1, nu->x))
        AcT::derive(acc, p, w.x, Mult::make(nu->a1, Mult::make(nu->a2, w.a2)),
                    Jst::dep3(w.rho, *tau, nu->rho));
      return acc;
    });
    Eqs r = AcT::fold(s, [&](const Ac::Flat& w, Eqs acc) {
      if (auto tau = AcT::equal(p, nu->a1, w.x))
        AcT::derive(acc, p, nu->x, Mult::make(w.a1, Mult::make(w.a2, nu->a2)),
                    Jst::dep3(w.rho, *tau, nu->rho));
      return acc;
    });
    l.insert(l.end(), r.begin(), r.end());
    return l;
  };
  auto walk_of_var_equal = [](const Fact::Equal& e, const Partition& p, const Solution::Set& s) {
    Eqs acc;
    Term x1 = p.find(e.lhs).first;
    s.iter([&](const Fact::Equal& ze) {
      auto w = AcT::d_flat(ze);
      if (!w || !Term::eq(w->a1, x1)) return;
      s.iter([&](const Fact::Equal& z4) {
        auto c = AcT::d_flat(z4);
        if (!c || Term::eq(c->x, w->x)) return;
        auto tau = AcT::equal(p, c->x, x1);
        if (!tau) return;
        AcT::derive(acc, p, w->x, Mult::make(c->a1, Mult::make(c->a2, w->a2)),
                    Jst::dep3(w->rho, *tau, c->rho));
      });
    });
    return acc;
  };
  auto same = [](const Eqs& a, const Eqs& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (!Term::eq(a[i].lhs, b[i].lhs) || !Term::eq(a[i].rhs, b[i].rhs)) return false;
    return true;
  };
  std::mt19937 rng(41);
  auto pick = [&](size_t k) { return static_cast<size_t>(rng() % k); };
  long compared = 0;
  for (int round = 0; round < 40; ++round) {
    SetUp();
    std::vector<Term> vs;
    for (int i = 0; i < 8; ++i) vs.push_back(var("ra" + std::to_string(i)));
    for (int k = 0; k < 12; ++k) {
      Term a = vs[pick(vs.size())], b = vs[pick(vs.size())];
      Term m = var("rm" + std::to_string(round) + "_" + std::to_string(k));
      if (!Nl::C::s.inv_opt(Mult::make(a, b))) store(m, Mult::make(a, b));
      vs.push_back(m);
      if (pick(3) == 0) {
        Term c = Infsys::p.find(vs[pick(vs.size())]).first;
        Term d = Infsys::p.find(vs[pick(vs.size())]).first;
        if (!Term::eq(c, d)) Infsys::p.merge(Fact::Equal::make(c, d, Jst()));
      }
    }
    for (int k = 0; k < 10; ++k) {
      Term a = vs[pick(vs.size())], b = vs[pick(vs.size())], lhs = vs[pick(vs.size())];
      Fact::Equal e = Fact::Equal::make(lhs, Mult::make(a, b), Jst());
      AcT::reset();
      Eqs fast = AcT::of_equal(e, Infsys::p, Nl::C::s);
      AcT::reset();
      Eqs plain = walk_of_equal(e, Infsys::p, Nl::C::s);
      EXPECT_TRUE(same(fast, plain)) << "round " << round << ": " << show(e.lhs);
      Fact::Equal ve = Fact::Equal::make(a, b, Jst());
      AcT::reset();
      Eqs vfast = AcT::of_var_equal(ve, Infsys::p, Nl::C::s);
      AcT::reset();
      Eqs vplain = walk_of_var_equal(ve, Infsys::p, Nl::C::s);
      EXPECT_TRUE(same(vfast, vplain)) << "round " << round << ": " << show(a);
      compared += static_cast<long>(plain.size() + vplain.size());
    }
  }
  // The fixtures do reach the rules.
  EXPECT_GT(compared, 50);
}

// The canonizer keeps interpretations and inverses across calls and drops
// them where the classes or the set change; the same walks without the memo
// are the judge. Chains of products defined through each other, variable
// equalities and equalities of products are asserted step by step; after
// every step, on the newest state and on states kept from earlier steps,
// variables are interpreted and products canonized both ways, with the same
// terms and justifications.
TEST_F(NlTest, KeptInterpretationsAgreeWithThePlainWalk) {
  using D = Driver<Nl::Infsys>;
  std::mt19937 rng(57);
  auto pick = [&](size_t k) { return static_cast<size_t>(rng() % k); };
  auto both = [](const D::State& st, const Term& t, bool interpret) {
    auto run = [&] {
      return interpret ? Nl::Ops::find(st.p, st.e, t) : Nl::Ops::can(st.p, st.e, t);
    };
    Can::Memo::enabled = true;
    auto [a, ja] = run();
    Can::Memo::enabled = false;
    auto [b, jb] = run();
    Can::Memo::enabled = true;
    EXPECT_TRUE(Term::eq(a, b)) << show(t) << ": " << show(a) << " vs " << show(b);
    EXPECT_TRUE(Jst::equal(ja, jb))
        << show(t) << ": " << Jst::to_string(ja) << " vs " << Jst::to_string(jb);
  };
  long kept = 0;
  for (int round = 0; round < 20; ++round) {
    SetUp();
    std::vector<Term> vs{var("c0"), var("c1"), var("c2")};
    auto any = [&] { return vs[pick(vs.size())]; };
    std::vector<D::State> states{D::State{Solution::Set(), Partition()}};
    for (int k = 0; k < 9; ++k) {
      const D::State& st = states.back();
      Term xk = var("x" + std::to_string(round) + "_" + std::to_string(k));
      D::Outcome o;
      switch (pick(10)) {
        case 0:
        case 1:
          o = D::assert_equal(st, any(), any());
          break;
        case 2:
          o = D::assert_equal(st, Pprod::mk_mult(any(), any()), Pprod::mk_mult(any(), any()));
          break;
        default:
          // Mostly a chain: the newest variable times another.
          o = D::assert_equal(st, xk, Pprod::mk_mult(vs.back(), any()));
          vs.push_back(xk);
          break;
      }
      if (o.ok) states.push_back(*o.ok);
      for (int q = 0; q < 4; ++q) {
        const D::State& at = pick(3) == 0 ? states[pick(states.size())] : states.back();
        both(at, any(), true);
        both(at, Pprod::mk_mult(any(), any()), false);
        both(at, Pprod::mk_mult(Pprod::mk_mult(any(), any()), any()), false);
      }
      kept += Nl::Ops::memo().size();
    }
  }
  // The memo did hold values.
  EXPECT_GT(kept, 100);
}

// An inverse kept while a product in it had no name is dropped when the
// product gets one: c·w with w = a·b is a·(b·c), which names b·c once z =
// b·c is asserted.
TEST_F(NlTest, KeptInverseGoesWhenItsProductIsNamed) {
  // Fresh names, made in this order, so that a < b < c < w as factors.
  Term a = var("kia"), b = var("kib"), c = var("kic"), w = var("kiw"), z2 = var("kiz");
  store(w, Mult::make(a, b));
  store(v, Mult::make(c, w));
  // v is interpreted as a·(b·c), whose inverse is kept.
  auto can = [&] { return Nl::Ops::can(Infsys::p, Nl::C::s, v); };
  ASSERT_TRUE(Term::eq(can().first, Mult::make(a, Mult::make(b, c)))) << show(can().first);
  store(z2, Mult::make(b, c));
  auto [kept, tau] = can();
  Can::Memo::enabled = false;
  auto [plain, sigma] = can();
  Can::Memo::enabled = true;
  EXPECT_TRUE(Term::eq(plain, Mult::make(a, z2))) << show(plain);
  EXPECT_TRUE(Term::eq(kept, plain)) << show(kept);
  EXPECT_TRUE(Jst::equal(tau, sigma));
}

// The products of two slacks are tracked as the set changes; a scan of the
// whole set is the judge, on the newest set and on sets kept from before.
TEST_F(NlTest, SlackProductsAreThoseAScanFinds) {
  std::mt19937 rng(61);
  auto pick = [&](size_t k) { return static_cast<size_t>(rng() % k); };
  std::vector<Term> fs;
  for (int i = 0; i < 4; ++i) fs.push_back(slack());
  for (int i = 0; i < 3; ++i) fs.push_back(var("f" + std::to_string(i)));
  auto scan = [](const Solution::Set& s) {
    std::vector<Term> xs;
    s.iter([&](const Fact::Equal& e) {
      if (!Pprod::is_interp(e.rhs)) return;
      const Term& a = e.rhs.args()[0];
      const Term& b = e.rhs.args()[1];
      if (a.is_var() && Term::Var::is_slack(a) && b.is_var() && Term::Var::is_slack(b))
        xs.push_back(e.lhs);
    });
    return xs;
  };
  auto tracked = [](const Solution::Set& s) {
    std::vector<Term> xs;
    for (const Term& w : Nl::slack_products_of(s)) xs.push_back(w);
    return xs;
  };
  std::vector<Solution::Set> kept{Solution::Set()};
  long found = 0;
  for (int k = 0; k < 300; ++k) {
    Solution::Set s = kept.back();
    Term l = var("sp" + std::to_string(pick(12)));
    if (pick(4) == 0) {
      s.restrict(l);
    } else {
      Term t = Mult::make(fs[pick(fs.size())], fs[pick(fs.size())]);
      if (!s.inv_opt(t)) s.update(Infsys::p, Fact::Equal::make(l, t, Jst()));
    }
    kept.push_back(s);
    const Solution::Set& at = pick(4) == 0 ? kept[pick(kept.size())] : kept.back();
    std::vector<Term> want = scan(at);
    std::vector<Term> got = tracked(at);
    ASSERT_EQ(got.size(), want.size()) << "step " << k;
    for (size_t i = 0; i < want.size(); ++i) EXPECT_TRUE(Term::eq(got[i], want[i])) << "step " << k;
    found += static_cast<long>(want.size());
  }
  EXPECT_GT(found, 100);
}

TEST_F(NlTest, ProductEqualToAFactorSplits) {
  Nl::merge(Fact::Equal::make(x, Mult::make(y, z), Jst()));
  Infsys::p.merge(Fact::Equal::make(x, y, Jst()));
  Nl::Infsys::branch();
  ASSERT_FALSE(Infsys::g.clauses().is_empty());
  Clause cl = Infsys::g.clauses().head();
  bool y_first = Term::eq(Mult::d_interp(Mult::make(y, z)).first, y);
  Term f1 = y_first ? y : z, f2 = y_first ? z : y;
  // The factor equal to the product is 0, or the other factor is 1.
  Clause expected = Clause::of_list({Atom::mk_equal(f1, n(0)), Atom::mk_equal(f2, n(1))}, Jst());
  if (!y_first)
    expected = Clause::of_list({Atom::mk_equal(y, n(0)), Atom::mk_equal(z, n(1))}, Jst());
  EXPECT_TRUE(Clause::eq(cl, expected)) << Pretty::to_string(Clause::pp, cl);
  // Disequalities change nothing.
  Solution::Set before = Nl::C::s;
  Nl::Infsys::propagate_diseq(Fact::Diseq::make(y, z, Jst()));
  EXPECT_TRUE(Solution::Set::eq(before, Nl::C::s));
}

}  // namespace
}  // namespace kav::infsys_test

namespace kav::infsys_test {
namespace {

// Linear arithmetic and nonlinear multiplication run together the way the
// combination runs them: each pending fact goes to the partition or to its
// theory (a mixed one after its offending subterm is named), and every new
// variable equality or disequality is propagated to both.
struct LaNl {
  struct State {
    La::S la;
    Solution::Set nl;
    Partition p;
  };
  static void abstract(Th th, const Term& t) {
    if (th == Th::la) {
      La::abstract(t);
    } else if (th == Th::nl) {
      Nl::Infsys::abstract(t);
    } else {
      throw Failure("LaNl: no theory for " + show(t));
    }
  }
  static void propagate() {
    for (;;) {
      if (!Infsys::p.equal().is_empty()) {
        Fact::Equal e = Infsys::p.fresh_equal();
        La::propagate(e);
        Nl::Infsys::propagate(e);
        continue;
      }
      if (!Infsys::p.diseq().is_empty()) {
        La::propagate_diseq(Infsys::p.fresh_diseq());
        continue;
      }
      return;
    }
  }
  static void process(const Fact& f) {
    const Atom::Structure& s = f.atom().atom();
    const Jst& rho = f.jst();
    auto requeue = [&](const Term::Status& st) {
      Infsys::g.put(f);
      abstract(st.th, st.term);
    };
    switch (s.kind) {
      case Atom::Kind::TT:
        return;
      case Atom::Kind::FF:
        throw Jst::Inconsistent(rho);
      case Atom::Kind::Equal: {
        Fact::Equal e = Fact::Equal::make(s.a, s.b, rho);
        Term::Status st = Fact::Equal::status(e);
        if (st.kind == Term::Status::Kind::Variable) {
          Infsys::p.merge(e);
        } else if (st.kind == Term::Status::Kind::Mixed) {
          requeue(st);
        } else if (st.th == Th::la) {
          La::merge(e);
          if (!Nl::C::s.is_empty()) Nl::merge(e);
        } else {
          Nl::merge(e);
        }
        return;
      }
      case Atom::Kind::Diseq: {
        Fact::Diseq d = Fact::Diseq::make(s.a, s.b, rho);
        Term::Status st = Fact::Diseq::status(d);
        if (st.kind == Term::Status::Kind::Variable) {
          Infsys::p.dismerge(d);
        } else if (st.kind == Term::Status::Kind::Mixed) {
          requeue(st);
        } else if (st.th == Th::la) {
          La::dismerge(d);
        } else {
          Nl::dismerge(d);
        }
        return;
      }
      case Atom::Kind::Nonneg:
      case Atom::Kind::Pos: {
        Term::Status st = Term::status(s.a);
        if (st.kind == Term::Status::Kind::Mixed) {
          requeue(st);
        } else if (st.kind == Term::Status::Kind::Pure && st.th != Th::la) {
          Infsys::g.put(f);
          abstract(st.th, s.a);
        } else if (s.kind == Atom::Kind::Nonneg) {
          La::nonneg(Fact::Nonneg::make(s.a, rho));
        } else {
          La::pos(Fact::Pos::make(s.a, rho));
        }
        return;
      }
    }
  }
  // Asserts the atom in st: the new state, or the justification of an
  // inconsistency.
  static std::pair<std::optional<State>, std::optional<Jst>> add(const State& st, const Atom& at) {
    Infsys::g = G();
    Infsys::p = st.p;
    La::initialize(st.la);
    Nl::Infsys::initialize(st.nl);
    Infsys::g.put(Fact(at, Jst::axiom(at)));
    try {
      for (int guard = 0; guard < 2000; ++guard) {
        propagate();
        if (Infsys::g.facts().is_empty())
          return {State{La::finalize(), Nl::Infsys::finalize(), Infsys::p}, std::nullopt};
        try {
          process(Infsys::g.get());
        } catch (const NotFound&) {
        }
      }
      ADD_FAILURE() << "no fixpoint";
      return {std::nullopt, std::nullopt};
    } catch (const Jst::Inconsistent& x) {
      return {std::nullopt, x.jst()};
    }
  }
};

// Random products, linear equalities, signs and disequalities over the
// reals: every inconsistency is confirmed by z3 from its justification
// alone, and every variable equality is entailed by its justification.
TEST_F(NlTest, RandomFixturesJudgedByZ3) {
  if (!testing::z3_available()) GTEST_SKIP() << "no z3";
  // Products name the variables p1, p2 and multiply any variables, so that
  // products are defined through other products, and through each other.
  std::vector<Term> vs, ps;
  std::string preamble;
  for (const char* nm : {"p1", "p2", "r1", "r2", "r3"}) {
    vs.push_back(Term::Var::mk_var(Name::of_string(nm), Var::Cnstrnt::mk_real(Dom::Real)));
    if (nm[0] == 'p') ps.push_back(vs.back());
    preamble += "(declare-fun |" + show(vs.back()) + "| () Real)\n";
  }
  Smt smt;
  smt.extra = [](const Term& t, const Smt& m) -> std::optional<std::string> {
    if (!Sym::Pprod::is(t.sym())) return std::nullopt;
    std::string out = "(*";
    for (const Term& a : t.args()) out += " " + m.term(a);
    return out + ")";
  };
  std::mt19937 rng(23);
  auto pick = [&](size_t k) { return static_cast<size_t>(rng() % k); };
  auto any = [&]() { return vs[pick(vs.size())]; };
  auto lin = [&]() {
    Term t = n(static_cast<long>(pick(3)) - 1);
    for (int i = 0; i < 2; ++i)
      t = Arith::mk_add(t, Arith::mk_multq(Mpa::Q::of_int(static_cast<long>(pick(5)) - 2), any()));
    return t;
  };
  int found = 0;
  for (int round = 0; round < 30; ++round) {
    LaNl::State st{La::S::empty(), Solution::Set(), Partition()};
    for (int k = 0; k < 7; ++k) {
      Atom at;
      switch (pick(5)) {
        case 0:
        case 1:
          at = Atom::mk_equal(ps[pick(ps.size())], Pprod::mk_mult(any(), any()));
          break;
        case 2:
          at = Atom::mk_equal(any(), lin());
          break;
        case 3:
          at = pick(2) ? Atom::mk_nonneg(lin()) : Atom::mk_pos(lin());
          break;
        default:
          at = Atom::mk_diseq(any(), any());
          break;
      }
      auto [ok, bad] = LaNl::add(st, at);
      if (bad) {
        ++found;
        EXPECT_EQ(testing::z3_check(smt.script(preamble, *bad)), testing::Verdict::Unsat)
            << "round " << round << " step " << k << ": " << Atom::to_string(at);
        break;
      }
      if (!ok) break;
      st = *ok;
    }
    for (size_t i = 0; i < vs.size(); ++i)
      for (size_t j = i + 1; j < vs.size(); ++j)
        if (auto known = st.p.is_equal(vs[i], vs[j])) {
          std::string goal = "(not (= " + smt.term(vs[i]) + " " + smt.term(vs[j]) + "))";
          EXPECT_EQ(testing::z3_check(smt.script(preamble, *known, goal)), testing::Verdict::Unsat);
        }
  }
  EXPECT_GT(found, 0);
}

}  // namespace
}  // namespace kav::infsys_test
