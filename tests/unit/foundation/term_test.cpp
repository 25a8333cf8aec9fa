#include "foundation/term.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>

#include "term_fixture.h"

namespace kav {
namespace {

using testing::app;
using testing::cnst;
using testing::fsym;
using testing::num;
using testing::print;
using testing::show;
using testing::var;

class TermTest : public testing::TermTest {};

// The application hash as written down: the symbol's hash plus the
// arguments' hashes plus a constant chosen by arity, modulo 2^30; a constant
// keeps its symbol's hash.
long expected_hash(const Sym& f, const std::vector<Term>& args) {
  if (args.empty()) return f.hash();
  uint64_t sum = static_cast<uint64_t>(f.hash());
  for (const Term& a : args) sum += static_cast<uint64_t>(a.hash());
  const uint64_t k[] = {0, 14007, 19007, 17007};
  sum += args.size() < 4 ? k[args.size()] : 27008;
  return static_cast<long>(sum % (1u << 30));
}

TEST_F(TermTest, ApplicationHashByArity) {
  Sym f = fsym("f");
  ASSERT_EQ(f.hash(), 101);
  std::vector<Term> vars;
  for (int i = 0; i < 7; ++i) vars.push_back(var("x" + std::to_string(i)));
  for (size_t n = 0; n <= vars.size(); ++n) {
    std::vector<Term> args(vars.begin(), vars.begin() + n);
    EXPECT_EQ(app(f, args).hash(), expected_hash(f, args)) << n;
  }
  EXPECT_EQ(cnst(f).hash(), 101);
  Term x0 = vars[0];
  EXPECT_EQ(app(f, {x0}).hash(), 101 + x0.hash() + 14007);
  EXPECT_EQ(app(f, {x0, x0}).hash(), 101 + 2 * x0.hash() + 19007);
  EXPECT_EQ(app(f, {x0, x0, x0}).hash(), 101 + 3 * x0.hash() + 17007);
  EXPECT_EQ(app(f, {x0, x0, x0, x0}).hash(), 101 + 4 * x0.hash() + 27008);
}

TEST_F(TermTest, ApplicationHashWrapsAndMasks) {
  // Bit-vector constants hash their bits anywhere in [0, 2^30): collect a few
  // with large hashes so that the sums pass 2^31 and 2^32.
  std::vector<Term> big;
  for (int i = 1; big.size() < 6; ++i) {
    std::string bits;
    for (int b = i; b > 0; b >>= 1) bits += (b & 1) ? '1' : '0';
    Sym c = Sym::Bv::mk_const(Bitv::from_string(bits + "1"));
    if (c.hash() >= (1L << 29) + (1L << 28)) big.push_back(cnst(c));
  }
  Sym f = fsym("f");
  for (size_t n = 1; n <= big.size(); ++n) {
    std::vector<Term> args(big.begin(), big.begin() + n);
    Term t = app(f, args);
    EXPECT_EQ(t.hash(), expected_hash(f, args)) << n;
    EXPECT_GE(t.hash(), 0);
    EXPECT_LT(t.hash(), 1L << 30);
    // A nested application feeds a masked hash back into the sum.
    Term u = app(f, {t, t, t, t, t});
    EXPECT_EQ(u.hash(), expected_hash(f, {t, t, t, t, t}));
  }
  // A constant's hash is its symbol's, not reduced.
  EXPECT_EQ(big[0].hash(), big[0].sym().hash());
}

// The hash of a term with one sub-term replaced, without the term: judged by
// the hash of the term rebuilt around the replacement, at every depth of a
// nest of applications of arities 1 to 5 whose other arguments include
// constants of large hashes, so that the sums wrap.
TEST_F(TermTest, HashOfAReplacementWithoutRebuilding) {
  std::vector<Term> big;
  for (int i = 1; big.size() < 4; ++i) {
    std::string bits;
    for (int b = i; b > 0; b >>= 1) bits += (b & 1) ? '1' : '0';
    Sym c = Sym::Bv::mk_const(Bitv::from_string(bits + "1"));
    if (c.hash() >= (1L << 29) + (1L << 28)) big.push_back(cnst(c));
  }
  const std::vector<Sym> syms = {fsym("f"), fsym("g"), fsym("h")};
  // nodes[i] is an application of arity 1 + i % 5 holding nodes[i + 1] at
  // position i % (arity); the deepest is the constant big[0].
  const size_t depth = 12;
  std::vector<Term> nodes(depth + 1);
  std::vector<size_t> pos(depth);
  nodes[depth] = big[0];
  for (size_t i = depth; i-- > 0;) {
    const size_t arity = 1 + i % 5;
    pos[i] = i % arity;
    std::vector<Term> args;
    for (size_t j = 0; j < arity; ++j)
      args.push_back(j == pos[i] ? nodes[i + 1]
                     : j % 2     ? big[1 + j % 3]
                                 : var("y" + std::to_string(j)));
    nodes[i] = app(syms[i % 3], args);
  }
  for (const Term& by : {var("x"), big[3], app(syms[0], {big[2], var("z")})}) {
    for (size_t d = 1; d <= depth; ++d) {
      Term c = by;
      for (size_t i = d; i-- > 0;) {
        std::vector<Term> args = nodes[i].args();
        args[pos[i]] = c;
        c = app(nodes[i].sym(), args);
      }
      EXPECT_EQ(Term::App::hash_replaced(nodes[0], nodes[d], by), c.hash()) << d;
    }
  }
}

TEST_F(TermTest, VariableCountersAndInterning) {
  const long before = Term::Var::Index::current;
  Term x = var("x");
  EXPECT_EQ(x.index(), before);
  EXPECT_EQ(x.hash(), before);
  EXPECT_TRUE(var("x").same(x));
  EXPECT_EQ(Term::Var::Index::current, before + 1);
  Term xi = Term::Var::mk_var(Name::of_string("x"), Var::Cnstrnt::mk_real(Dom::Int));
  EXPECT_FALSE(xi.same(x));
  EXPECT_EQ(xi.index(), before + 1);

  // Generated indexes start at 0 after a reset and advance per call.
  Term f0 = Term::Var::mk_fresh(Th::la, std::nullopt, testing::unconstrained());
  Term f1 = Term::Var::mk_fresh(Th::la, std::nullopt, testing::unconstrained());
  EXPECT_EQ(show(f0), "la!0");
  EXPECT_EQ(show(f1), "la!1");
  EXPECT_TRUE(Term::Var::mk_fresh(Th::la, 7, testing::unconstrained())
                  .same(Term::Var::mk_fresh(Th::la, 7, testing::unconstrained())));
  // The generated-name counter advances even when the key exists.
  Term r = Term::Var::mk_rename(Name::of_string("v"), 2, testing::unconstrained());
  EXPECT_TRUE(Term::Var::mk_rename(Name::of_string("v"), 2, testing::unconstrained()).same(r));
  EXPECT_EQ(Term::Var::k, 1);

  // A reset empties the tables and the name counter, never the index.
  const long last = Term::Var::Index::current;
  Tools::do_at_reset();
  EXPECT_EQ(Term::Var::k, -1);
  Term x2 = var("x");
  EXPECT_FALSE(x2.same(x));
  EXPECT_EQ(x2.index(), last);
  EXPECT_EQ(show(Term::Var::mk_fresh(Th::la, std::nullopt, testing::unconstrained())), "la!0");
}

TEST_F(TermTest, VariablesFromBeforeAndAfterAResetStayOrdered) {
  Term x = var("x");
  Tools::do_at_reset();
  Term x2 = var("x");
  ASSERT_EQ(Var::cmp(x.var(), x2.var()), 0);
  EXPECT_FALSE(Term::eq(x, x2));
  EXPECT_NE(Term::cmp(x, x2), 0);
  EXPECT_EQ(Term::cmp(x, x2), -Term::cmp(x2, x));
  EXPECT_NE(Term::compare(x, x2), 0);
  EXPECT_EQ(Term::compare(x, x2), -Term::compare(x2, x));
  // Both fit in one set.
  EXPECT_EQ(Term::Set().add(x).add(x2).cardinal(), 2);
  // Symbols too: f before and after the reset both have hash 101.
  Sym f = fsym("f");
  Tools::do_at_reset();
  Sym f2 = fsym("f");
  ASSERT_EQ(f.hash(), f2.hash());
  Term a = cnst(f), b = cnst(f2);
  EXPECT_FALSE(Term::eq(a, b));
  EXPECT_NE(Term::cmp(a, b), 0);
  EXPECT_EQ(Term::cmp(a, b), -Term::cmp(b, a));
  EXPECT_EQ(Term::compare(a, b), -Term::compare(b, a));
}

TEST_F(TermTest, VariablesAreOrderedByTheirRecords) {
  // Slacks are ordered from their nodes alone; every pair of variables of
  // every kind must still be in the order of their variable records, ties
  // between distinct objects broken by the index.
  std::vector<Term> vs;
  for (long k : {0L, 3L, 1L}) {
    vs.push_back(Term::Var::mk_slack(k, Var::Slack::mk_zero()));
    for (Dom d : {Dom::Int, Dom::Real, Dom::Nonint})
      vs.push_back(Term::Var::mk_slack(k + 10, Var::nonneg(d)));
    vs.push_back(Term::Var::mk_fresh(Th::la, k, Var::Cnstrnt::mk_real(Dom::Int)));
    vs.push_back(Term::Var::mk_const(Th::u, k, Var::Cnstrnt::mk_unconstrained()));
    vs.push_back(Term::Var::mk_rename(Name::of_string("v"), k, Var::Cnstrnt::mk_real(Dom::Real)));
  }
  vs.push_back(Term::Var::mk_slack(std::nullopt, Var::nonneg(Dom::Real)));
  vs.push_back(Term::Var::mk_slack(std::nullopt, Var::Slack::mk_zero()));
  vs.push_back(var("x"));
  vs.push_back(Term::Var::mk_var(Name::of_string("y"), Var::Cnstrnt::mk_real(Dom::Int)));
  // The same slacks again after a reset: equal records, other objects.
  Tools::do_at_reset();
  vs.push_back(Term::Var::mk_slack(3, Var::Slack::mk_zero()));
  vs.push_back(Term::Var::mk_slack(13, Var::nonneg(Dom::Real)));
  for (const Term& a : vs) {
    for (const Term& b : vs) {
      const int r = Var::cmp(a.var(), b.var());
      const int expected = r != 0                  ? (r < 0 ? -1 : 1)
                           : a.index() < b.index() ? -1
                           : a.index() > b.index() ? 1
                                                   : 0;
      EXPECT_EQ(Term::cmp(a, b), expected) << show(a) << " vs " << show(b);
    }
  }
}

TEST_F(TermTest, EqualityIsStructuralForApplications) {
  Sym f = fsym("f"), g = fsym("g");
  Term x = var("x"), y = var("y");
  EXPECT_TRUE(Term::eq(app(f, {x, app(g, {y})}), app(f, {x, app(g, {y})})));
  EXPECT_FALSE(Term::eq(app(f, {x, y}), app(f, {y, x})));  // same hash, other order
  EXPECT_FALSE(Term::eq(app(f, {x, y}), app(g, {x, y})));
  EXPECT_TRUE(Term::eql({x, app(f, {y})}, {x, app(f, {y})}));
  EXPECT_FALSE(Term::eql({x}, {x, y}));
}

TEST_F(TermTest, CanonicalOrder) {
  Sym f = fsym("f"), g = fsym("g");  // hash f < hash g
  Term x = var("x"), y = var("y"), z = var("z"), w = var("w");
  struct Case {
    Term a, b;
    int cmp;
  };
  const Case cases[] = {
      // From arity 3 on the symbol decides before the arity.
      {app(f, {x, y, z, w}), app(g, {x, y, z}), -1},
      {app(g, {x, y, z, w}), app(f, {x, y, z}), 1},
      {app(f, {x, y, z}), app(f, {x, y, z, w}), -1},
      // Below arity 3 the arity decides first.
      {app(g, {x}), app(f, {x, y}), -1},
      {cnst(g), app(f, {x}), -1},
      {app(f, {x}), app(g, {x}), -1},
      // Then the arguments, left to right.
      {app(f, {app(f, {x}), y}), app(f, {app(f, {x}), z}), Term::cmp(y, z)},
      // Applications come before variables.
      {app(g, {x, y, z, w}), x, -1},
      {x, cnst(f), 1},
      {x, x, 0},
      {app(f, {x, y}), app(f, {x, y}), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Term::cmp(c.a, c.b), c.cmp) << show(c.a) << " vs " << show(c.b);
    EXPECT_EQ(Term::cmp(c.b, c.a), -c.cmp) << show(c.b) << " vs " << show(c.a);
  }
  for (auto [a, b] : {std::pair{x, cnst(f)}, std::pair{cnst(f), x}}) {
    auto [l, r] = Term::orient(a, b);
    EXPECT_TRUE(l.same(x));
    EXPECT_TRUE(r.is_app());
  }
  // The hash-first order puts a variable before an application of equal hash.
  Sym h = fsym("h");
  Term v;
  while (true) {
    v = var("v" + std::to_string(Term::Var::Index::current));
    if (v.hash() >= h.hash()) break;
  }
  Term k = cnst(h);
  if (v.hash() == k.hash()) {
    EXPECT_EQ(Term::compare(v, k), -1);
  }
  EXPECT_EQ(Term::compare(cnst(f), cnst(g)), -1);
}

TEST_F(TermTest, ThreeValuedEquality) {
  Term x = var("x");
  EXPECT_EQ(Term::is_equal(x, x), Three::Yes);
  EXPECT_EQ(Term::is_equal(num(1), num(1)), Three::Yes);
  EXPECT_EQ(Term::is_equal(num(1), num(2)), Three::No);
  EXPECT_EQ(Term::is_equal(cnst(fsym("a")), cnst(fsym("b"))), Three::X);
  EXPECT_EQ(Term::is_equal(x, num(2)), Three::X);
  EXPECT_EQ(Term::is_equal(num(1), cnst(Sym::Bv::mk_const(Bitv::from_string("1")))), Three::X);
}

// The theory summary cached in each term agrees with walks over the term:
// purity with every symbol's theory, groundness with the variables, and the
// status with a full post-order scan for the first offending argument.
TEST_F(TermTest, CachedPurityAgreesWithWalks) {
  const Sym syms[] = {fsym("f"), Sym::Arith::mk_add(), Sym::Product::mk_cons(),
                      Sym::Coproduct::mk_inr(), Sym::Array::mk_select()};
  const Term leaves[] = {var("x"), var("y"), num(1), cnst(fsym("c"))};
  // The status of t by scanning every node, deepest offender first.
  auto scan_status = [](const Term& t) -> Term::Status {
    if (t.is_var()) return {Term::Status::Kind::Variable, Th::u, Term()};
    std::vector<std::pair<Term, size_t>> stack{{t, 0}};
    while (true) {
      auto& [s, i] = stack.back();
      if (i == s.args().size()) {
        Term done = s;
        stack.pop_back();
        Th th = Sym::theory_of(done.sym());
        if (stack.empty()) return {Term::Status::Kind::Pure, th, Term()};
        if (!(th == Sym::theory_of(stack.back().first.sym())))
          return {Term::Status::Kind::Mixed, th, done};
        continue;
      }
      Term a = s.args()[i++];
      if (a.is_app()) stack.emplace_back(a, 0);
    }
  };
  std::mt19937 rng(7);
  int mixed = 0;
  for (int round = 0; round < 300; ++round) {
    std::vector<Term> pool(std::begin(leaves), std::end(leaves));
    for (int k = 0; k < 6; ++k) {
      const Sym& f = syms[rng() % std::size(syms)];
      pool.push_back(app(f, {pool[rng() % pool.size()], pool[rng() % pool.size()]}));
    }
    const Term& t = pool.back();
    for (Th th : Th::all) {
      bool walk = Term::for_all(
          [th](const Term& u) { return u.is_var() || Sym::theory_of(u.sym()) == th; }, t);
      ASSERT_EQ(Term::is_pure(th, t), walk) << show(t);
    }
    ASSERT_EQ(Term::has_var(t), !Term::vars_of(t).is_empty()) << show(t);
    Term::Status got = Term::status(t), want = scan_status(t);
    ASSERT_EQ(got.kind, want.kind) << show(t);
    ASSERT_TRUE(got.th == want.th) << show(t);
    if (want.kind == Term::Status::Kind::Mixed) {
      ASSERT_TRUE(got.term.same(want.term)) << show(t);
      ++mixed;
    }
  }
  EXPECT_GT(mixed, 0);
}

// The summaries kept at the nodes (greatest variable index, projections,
// the variable sets of Var::of and the walk of iter_vars that reads them)
// against plain walks, on random terms that share their sub-terms and whose
// sets were asked for at random nodes first.
TEST_F(TermTest, CachedVariableSummariesAgreeWithWalks) {
  const Sym syms[] = {fsym("f"), Sym::Product::mk_cons(), Sym::Product::mk_car(),
                      Sym::Arith::mk_add()};
  std::vector<Term> vars;
  for (int i = 0; i < 6; ++i) vars.push_back(var("v" + std::to_string(i)));
  std::mt19937 rng(11);
  for (int round = 0; round < 300; ++round) {
    std::vector<Term> pool = {vars[rng() % vars.size()], vars[rng() % vars.size()], num(2)};
    for (int k = 0; k < 12; ++k) {
      const Sym& f = syms[rng() % std::size(syms)];
      const Term& a = pool[rng() % pool.size()];
      pool.push_back(f.op() == Sym::Op::Car ? app(f, {a}) : app(f, {a, pool[rng() % pool.size()]}));
      if (rng() % 3 == 0) Term::Var::of(pool[rng() % pool.size()]);
    }
    for (const Term& t : pool) {
      std::vector<Term> walked;
      Term::iter_once([&walked](const Term& v) { walked.push_back(v); }, t);
      long max = -1;
      for (const Term& v : walked) max = std::max(max, v.index());
      ASSERT_EQ(Term::max_var(t), max) << show(t);
      const bool proj = !Term::for_all(
          [](const Term& u) { return u.is_var() || u.sym().op() != Sym::Op::Car; }, t);
      ASSERT_EQ(Term::has_proj(t), proj) << show(t);
      std::vector<Term> read;
      Term::iter_vars([&read](const Term& v) { read.push_back(v); }, t);
      auto by_index = [](std::vector<Term> l) {
        std::vector<long> out;
        for (const Term& v : l) out.push_back(v.index());
        std::sort(out.begin(), out.end());
        return out;
      };
      ASSERT_EQ(by_index(read), by_index(walked)) << show(t);
      ASSERT_EQ(by_index(Term::Var::of(t).elements()), by_index(walked)) << show(t);
      for (const Term& v : vars)
        ASSERT_EQ(Term::subterm(v, t), Term::Var::of(t).mem(v)) << show(v) << " in " << show(t);
    }
  }
}

TEST_F(TermTest, StatusAndTraversals) {
  Sym f = fsym("f"), g = fsym("g");
  Term x = var("x"), y = var("y"), z = var("z");
  Term one = num(1);
  Term::Status s = Term::status(app(f, {x, one}));
  EXPECT_EQ(s.kind, Term::Status::Kind::Mixed);
  EXPECT_EQ(s.th, Th::la);
  EXPECT_TRUE(s.term.same(one));
  EXPECT_EQ(Term::status(x).kind, Term::Status::Kind::Variable);
  Term::Status p = Term::status(app(f, {x, app(g, {y})}));
  EXPECT_EQ(p.kind, Term::Status::Kind::Pure);
  EXPECT_EQ(p.th, Th::u);
  // A mixed argument deeper down is reported as it is.
  Term inner = app(Sym::Arith::mk_add(), {x, app(f, {y})});
  Term::Status m = Term::status(app(f, {app(g, {inner}), one}));
  EXPECT_EQ(m.kind, Term::Status::Kind::Mixed);
  EXPECT_EQ(m.th, Th::u);
  EXPECT_TRUE(Term::eq(m.term, app(f, {y})));

  Term t = app(f, {x, app(g, {y}), z});
  std::vector<Term> consed = Term::fold(
      [](const Term& v, std::vector<Term> acc) {
        acc.insert(acc.begin(), v);
        return acc;
      },
      t, std::vector<Term>{});
  ASSERT_EQ(consed.size(), 3u);
  EXPECT_TRUE(consed[0].same(x) && consed[1].same(y) && consed[2].same(z));
  EXPECT_TRUE(Term::choose([&](const Term& v) { return !v.same(x); }, t).same(y));
  EXPECT_THROW(Term::choose([](const Term&) { return false; }, t), NotFound);
  EXPECT_TRUE(Term::subterm(app(g, {y}), t));
  EXPECT_FALSE(Term::subterm(app(g, {z}), t));
  EXPECT_TRUE(Term::is_pure(Th::u, t));
  EXPECT_FALSE(Term::is_pure(Th::u, inner));
  EXPECT_EQ(Term::vars_of(t).cardinal(), 3);
  Term::Map<int> tm = Term::Map<int>().add(app(g, {y}), 1).add(x, 2);
  EXPECT_EQ(tm.find(app(g, {y})), 1);  // a separately built, equal key
  EXPECT_EQ(Term::Set2().add({x, y}).add({x, y}).add({y, x}).cardinal(), 2);
  EXPECT_EQ(Term::Var::Map<int>().add(x, 1).add(y, 2).find(y), 2);

  std::vector<Term> l{x, app(g, {y})};
  EXPECT_TRUE(Term::same_list(Term::mapl([](const Term& a) { return a; }, l), l));
  // A result eq to its argument keeps the argument when the tail is unchanged.
  std::vector<Term> rebuilt =
      Term::mapl([&](const Term& a) { return a.is_app() ? app(g, {y}) : a; }, l);
  EXPECT_TRUE(Term::same_list(rebuilt, l));
  std::vector<Term> changed = Term::mapl([&](const Term& a) { return a.is_var() ? z : a; }, l);
  EXPECT_TRUE(changed[0].same(z));
  EXPECT_TRUE(changed[1].same(l[1]));
}

TEST_F(TermTest, VariableAccessorsAndErrors) {
  Term xi = Term::Var::mk_var(Name::of_string("x"), Var::Cnstrnt::mk_real(Dom::Int));
  Term fa = app(fsym("f"), {xi});
  EXPECT_TRUE(Term::Var::is_int(xi));
  EXPECT_FALSE(Term::Var::is_int(fa));
  EXPECT_TRUE(Term::Var::is_external(xi));
  EXPECT_THROW(Term::Var::name_of(fa), NotFound);
  EXPECT_THROW(Term::App::sym_of(xi), NotFound);
  EXPECT_THROW(fa.index(), NotFound);
  try {
    Term::Var::compare(xi, fa);
    ADD_FAILURE();
  } catch (const InvalidArgument& e) {
    EXPECT_EQ(e.message(), "Term.Var.compare: getting unique index of nonvariable term f(x{int})");
  }
  Term s = Term::Var::mk_slack(std::nullopt, Var::Slack::mk_zero());
  EXPECT_TRUE(Term::Var::is_slack(s));
  EXPECT_TRUE(Term::Var::is_internal(s));
}

TEST_F(TermTest, EquationsAndSubstitutions) {
  Sym f = fsym("f");
  Term x = var("x"), y = var("y"), z = var("z");
  Term::Equal e = Term::Equal::make(cnst(f), x);
  EXPECT_TRUE(e.lhs.same(x));
  EXPECT_EQ(print([](Formatter& fm, const Term::Equal& q) { Term::Equal::pp(fm, q); }, e),
            "x = f()");

  // Replaces y by t in a right-hand side (one level deep is enough here).
  auto map = [](const std::pair<Term, Term>& sub, const Term& t) -> Term {
    if (Term::eq(t, sub.first)) return sub.second;
    if (t.is_var()) return t;
    return Term::App::mk_app(
        t.sym(), Term::mapl([&](const Term& a) { return Term::eq(a, sub.first) ? sub.second : a; },
                            t.args()));
  };
  Term::Subst::t s = {{x, app(f, {y})}, {z, y}};
  Term::Subst::t s2 = Term::Subst::compose(map, {y, z}, s);
  ASSERT_EQ(s2.size(), 2u);  // z = z is dropped
  EXPECT_TRUE(s2[0].first.same(y));
  EXPECT_TRUE(Term::eq(s2[1].second, app(f, {z})));
  EXPECT_EQ(Term::Subst::compose(map, {y, y}, s).size(), 2u);
  EXPECT_TRUE(Term::Subst::lookup(s, z).same(y));
  EXPECT_THROW(Term::Subst::lookup(s, y), NotFound);
  EXPECT_TRUE(Term::Subst::invlookup(s, [](const Term& t) { return t.is_app(); }).same(x));
  EXPECT_EQ(print([](Formatter& fm, const Term::Subst::t& q) { Term::Subst::pp(fm, q); }, s),
            "[x |-> f(y); z |-> y]");

  std::vector<std::pair<std::pair<Term, Term>, int>> js = {{{x, y}, 1}, {{y, z}, 2}};
  auto walk = [](const std::function<Term(const Term&)>& lookup, const Term& t) {
    return lookup(lookup(t));
  };
  auto [r, used] = Term::Subst::apply(walk, js, x);
  EXPECT_TRUE(r.same(z));
  EXPECT_EQ(used, (std::vector<int>{2, 1}));
}

TEST_F(TermTest, PrintsTermsInEveryMode) {
  Sym f = fsym("f");
  Term x = var("x"), y = Term::Var::mk_var(Name::of_string("y"), Var::Cnstrnt::mk_real(Dom::Int));
  Term t = app(Sym::Arith::mk_add(), {app(f, {x}), app(Sym::Arith::mk_multq(Mpa::Q::two()), {y})});
  struct Case {
    Pretty::Mode mode;
    const char* text;
  };
  for (const Case& c : {Case{Pretty::Mode::Mixfix, "f(x) + 2 * y{int}"},
                        Case{Pretty::Mode::Prefix, "f(x) + *(2,y{int})"},
                        Case{Pretty::Mode::Sexpr, "( +  (f x)\n (* 2 y{int})\n)\n"}}) {
    Pretty::flag = c.mode;
    EXPECT_EQ(show(t), c.text);
  }
}

// Long chains are compared, traversed and released without recursion.
TEST_F(TermTest, DeepTermsNeedNoRecursion) {
  Sym f = fsym("f");
  const int depth = 200000;
  auto chain = [&](const Term& leaf) {
    Term t = leaf;
    for (int i = 0; i < depth; ++i) t = app(f, {t});
    return t;
  };
  Term x = var("x"), y = var("y");
  Term a = chain(x), b = chain(x), c = chain(y);
  EXPECT_TRUE(Term::eq(a, b));
  EXPECT_EQ(Term::cmp(a, b), 0);
  EXPECT_EQ(Term::cmp(a, c), Term::cmp(x, y));
  EXPECT_EQ(Term::compare(a, b), 0);
  EXPECT_TRUE(Term::subterm(y, c));
  EXPECT_EQ(Term::vars_of(c).cardinal(), 1);
  EXPECT_EQ(Term::status(c).kind, Term::Status::Kind::Pure);
}

std::string repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

// Printing walks no native stack either: deep chains print whole, in every
// mode, with the text read off the printed form of one level.
TEST_F(TermTest, DeepTermsPrintWhole) {
  const int depth = 20000;
  Term x = var("x"), i = var("i"), a = var("a");
  Term fs = x, updates = a;
  for (int k = 0; k < depth; ++k) {
    fs = app(fsym("f"), {fs});
    updates = app(Sym::Array::mk_update(), {updates, i, x});
  }
  EXPECT_EQ(show(fs), repeat("f(", depth) + "x" + repeat(")", depth));
  EXPECT_EQ(show(updates), "a" + repeat("[i := x]", depth));
  Pretty::flag = Pretty::Mode::Prefix;
  EXPECT_EQ(show(updates), repeat("update(", depth) + "a" + repeat(", i, x)", depth));
  Pretty::flag = Pretty::Mode::Sexpr;
  EXPECT_EQ(show(updates), repeat("(update ", depth) + "a" + repeat(" i x)\n", depth));
  EXPECT_TRUE(Pretty::breaks);
}

// A structural equality that trusts nothing but identity of symbols and
// variable objects.
bool same_structure(const Term& a, const Term& b) {
  if (a.is_var() || b.is_var()) return a.same(b);
  if (!Sym::eq(a.sym(), b.sym()) || a.args().size() != b.args().size()) return false;
  for (size_t i = 0; i < a.args().size(); ++i)
    if (!same_structure(a.args()[i], b.args()[i])) return false;
  return true;
}

int sgn(long c) { return (c > 0) - (c < 0); }

// The canonical order read straight off its definition, recursively:
// applications before variables; variables by Var::cmp, then by index;
// applications by (min(arity, 3), symbol, arity, arguments).
int reference_cmp(const Term& a, const Term& b) {
  if (a.is_app() != b.is_app()) return a.is_app() ? -1 : 1;
  if (a.is_var()) {
    if (a.same(b)) return 0;
    const int c = Var::cmp(a.var(), b.var());
    return c != 0 ? sgn(c) : sgn(a.index() - b.index());
  }
  const long n = static_cast<long>(a.args().size()), m = static_cast<long>(b.args().size());
  if (std::min(n, 3L) != std::min(m, 3L)) return sgn(std::min(n, 3L) - std::min(m, 3L));
  if (const int c = Sym::cmp(a.sym(), b.sym())) return c;
  if (n != m) return sgn(n - m);
  for (long i = 0; i < n; ++i)
    if (const int c = reference_cmp(a.args()[i], b.args()[i])) return c;
  return 0;
}

// Random terms over a pool built to collide: symbols and variables from
// before and after a reset (equal hashes, equal as descriptions), counter
// symbols that meet the fixed combinator hashes, variables whose index meets
// a constant's hash, and argument lists that are permutations of each other.
// Two terms built apart by the same sharing definitions have exponentially
// many paths to their bottom: equality and the orders meet each pair of
// shared nodes once. The expected orders are those of the one place where
// the terms differ.
TEST_F(TermTest, SharedTermsBuiltApartCompareOnce) {
  Sym f = fsym("f"), g = fsym("g"), h = fsym("h");
  const int depth = 64;
  // Level i + 1 is f(t, g(t)) over level i; at level `odd` g is h instead.
  auto build = [&](const Term& leaf, int odd) {
    Term t = leaf;
    for (int i = 0; i < depth; ++i) t = app(f, {t, app(i == odd ? h : g, {t})});
    return t;
  };
  Term x = var("x"), y = var("y");
  Term a = build(x, -1), b = build(x, -1);
  ASSERT_FALSE(a.same(b));
  EXPECT_TRUE(Term::eq(a, b));
  EXPECT_EQ(Term::cmp(a, b), 0);
  EXPECT_EQ(Term::compare(a, b), 0);
  const int gh = sgn(Sym::cmp(g, h));
  ASSERT_NE(gh, 0);
  for (int odd : {0, 1, depth / 2, depth - 1}) {
    Term c = build(x, odd);
    SCOPED_TRACE(odd);
    EXPECT_FALSE(Term::eq(a, c));
    EXPECT_EQ(sgn(Term::cmp(a, c)), gh);
    EXPECT_EQ(sgn(Term::cmp(c, a)), -gh);
  }
  Term d = build(y, -1);
  EXPECT_FALSE(Term::eq(a, d));
  EXPECT_EQ(sgn(Term::cmp(a, d)), sgn(Term::cmp(x, y)));
}

TEST_F(TermTest, OrdersAreTotalAndAgreeWithEqualityUnderCollisions) {
  std::vector<Sym> syms;
  std::vector<Term> vars;
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 12; ++i) syms.push_back(fsym("s" + std::to_string(i)));
    for (const char* n : {"x", "y", "z"}) vars.push_back(var(n));
    Tools::do_at_reset();
  }
  for (Sym s :
       {Sym::Cl::c(), Sym::Cl::i(), Sym::Cl::k(), Sym::Arith::mk_add(), Sym::Product::mk_cons()})
    syms.push_back(s);

  std::mt19937 rng(20261231);
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  std::vector<Term> pool;
  std::function<Term(int)> gen = [&](int depth) -> Term {
    if (depth == 0 || pick(4) == 0) return vars[pick(vars.size())];
    if (pick(3) == 0 && !pool.empty()) {
      // Reuse or permute an existing term: equal hashes, maybe unequal terms.
      Term t = pool[pick(pool.size())];
      if (t.is_app() && t.args().size() > 1) {
        std::vector<Term> args = t.args();
        std::shuffle(args.begin(), args.end(), rng);
        return app(t.sym(), args);
      }
      return t;
    }
    const size_t arity = pick(6);
    std::vector<Term> args;
    for (size_t i = 0; i < arity; ++i) args.push_back(gen(depth - 1));
    return app(syms[pick(syms.size())], args);
  };
  for (int i = 0; i < 400; ++i) pool.push_back(gen(3));
  // Variables whose indexes are hashes of applications in the pool: moving
  // the index counter forward keeps indexes unique.
  std::vector<long> hashes;
  for (const Term& t : pool)
    if (t.is_app()) hashes.push_back(t.hash());
  std::sort(hashes.begin(), hashes.end());
  for (size_t i = 0; i < hashes.size(); i += 20) {
    if (hashes[i] < Term::Var::Index::current) continue;
    Term::Var::Index::current = hashes[i];
    pool.push_back(var("v" + std::to_string(i)));
  }

  long collisions = 0;
  const size_t n = pool.size();
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < n; ++j) {
      const Term &a = pool[i], &b = pool[j];
      const bool equal = same_structure(a, b);
      if (a.hash() == b.hash() && !equal) ++collisions;
      ASSERT_EQ(Term::eq(a, b), equal) << show(a) << " / " << show(b);
      const int c = Term::cmp(a, b), d = Term::compare(a, b);
      ASSERT_EQ(c == 0, equal) << show(a) << " / " << show(b);
      ASSERT_EQ(d == 0, equal) << show(a) << " / " << show(b);
      ASSERT_EQ(sgn(c), reference_cmp(a, b)) << show(a) << " / " << show(b);
      ASSERT_EQ(sgn(c), -sgn(Term::cmp(b, a)));
      ASSERT_EQ(sgn(d), -sgn(Term::compare(b, a)));
    }
  }
  EXPECT_GT(collisions, 50);  // the pool does collide
  // Transitivity: after sorting, every earlier term is below every later one.
  for (auto order : {&Term::cmp, &Term::compare}) {
    std::vector<Term> sorted = pool;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [order](const Term& a, const Term& b) { return order(a, b) < 0; });
    for (size_t i = 0; i < n; ++i)
      for (size_t j = i + 1; j < n; ++j) ASSERT_LE(order(sorted[i], sorted[j]), 0);
  }
  for (int k = 0; k < 20000; ++k) {
    const Term &a = pool[pick(n)], &b = pool[pick(n)], &c = pool[pick(n)];
    if (Term::cmp(a, b) <= 0 && Term::cmp(b, c) <= 0) {
      ASSERT_LE(Term::cmp(a, c), 0);
    }
    if (Term::compare(a, b) <= 0 && Term::compare(b, c) <= 0) {
      ASSERT_LE(Term::compare(a, c), 0);
    }
  }
}

}  // namespace
}  // namespace kav
