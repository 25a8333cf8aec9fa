#include "theories/propset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "canon_support.h"
#include "foundation/exc.h"

namespace kav {
namespace {

using bv_test::fsym;
using bv_test::show;
using bv_test::var;
using Subst = Term::Subst::t;

class PropsetTest : public bv_test::CanonTest {};

// The value of a set term at one element, given which decision variables
// hold it.
bool member(const Term& t, const std::map<long, bool>& in) {
  if (Propset::is_empty(t)) return false;
  if (Propset::is_full(t)) return true;
  if (Propset::is_interp(t)) {
    auto [x, p, n] = Propset::d_ite(t);
    return member(x, in) ? member(p, in) : member(n, in);
  }
  return in.at(t.is_var() ? t.index() : -1 - t.hash());
}

long key(const Term& x) { return x.is_var() ? x.index() : -1 - x.hash(); }

// Whether t is a reduced ordered diagram: decision variables strictly
// increase along every path, no node has equal branches, and the node
// ite(x, full, empty) appears only below the root.
bool is_rodd(const Term& t, std::string* why) {
  if (Propset::is_interp(t) && !Propset::is_const(t)) {
    auto [x, p, n] = Propset::d_ite(t);
    if (Propset::is_full(p) && Propset::is_empty(n)) {
      *why = "ite(x, full, empty) at the root";
      return false;
    }
  }
  struct Item {
    Term t;
    Term above;  // null at the root
  };
  std::vector<Item> todo{{t, Term()}};
  while (!todo.empty()) {
    Item it = todo.back();
    todo.pop_back();
    if (Propset::is_const(it.t)) continue;
    if (!Propset::is_interp(it.t)) {
      if (!it.above.is_null()) {
        *why = "bare decision variable below the root";
        return false;
      }
      continue;
    }
    auto [x, p, n] = Propset::d_ite(it.t);
    if (Propset::is_interp(x)) {
      *why = "set term as a decision variable";
      return false;
    }
    if (!it.above.is_null() && Term::cmp(it.above, x) >= 0) {
      *why = "decision variables out of order";
      return false;
    }
    if (Term::eq(p, n)) {
      *why = "equal branches";
      return false;
    }
    todo.push_back({p, x});
    todo.push_back({n, x});
  }
  return true;
}

TEST_F(PropsetTest, EdgeCases) {
  Term x = var("x"), y = var("y");
  if (Term::cmp(x, y) > 0) std::swap(x, y);
  Term full = Propset::mk_full(), empty = Propset::mk_empty();
  EXPECT_TRUE(Propset::mk_inter(x, x).same(x));
  EXPECT_TRUE(Propset::is_full(Propset::mk_union(x, Propset::mk_compl(x))));
  EXPECT_TRUE(Propset::is_empty(Propset::mk_inter(x, Propset::mk_compl(x))));
  EXPECT_TRUE(Propset::mk_compl(Propset::mk_compl(x)).same(x));
  Term yx = Propset::mk_inter(y, x);
  EXPECT_EQ(show(yx), "ite(x, ite(y, full, empty), empty)");
  EXPECT_TRUE(Term::eq(yx, Propset::mk_inter(x, y)));
  EXPECT_EQ(show(Propset::mk_compl(x)), "ite(x, empty, full)");
  EXPECT_EQ(show(Propset::mk_iff(x, y)), "ite(x, ite(y, full, empty), ite(y, empty, full))");
  EXPECT_TRUE(Propset::is_diseq(empty, full));
  EXPECT_TRUE(Propset::is_diseq(full, empty));
  EXPECT_FALSE(Propset::is_diseq(x, empty));
  EXPECT_TRUE(Propset::is_const(full));
  EXPECT_FALSE(Propset::is_const(x));
  EXPECT_THROW(Propset::d_ite(x), NotFound);
  EXPECT_THROW(Propset::d_interp(x), NotFound);
  EXPECT_TRUE(Propset::mk_imp(full, x).same(x));
  EXPECT_TRUE(Propset::is_full(Propset::mk_imp(empty, x)));
}

TEST_F(PropsetTest, SigmaAndIllFormedTerms) {
  Term x = var("x"), y = var("y");
  EXPECT_TRUE(Term::eq(Propset::sigma(Sym::Propset::mk_ite(), {x, y, Propset::mk_empty()}),
                       Propset::mk_inter(x, y)));
  EXPECT_TRUE(Propset::is_full(Propset::sigma(Sym::Propset::mk_full(), {})));
  for (const auto& [f, args] : std::vector<std::pair<Sym, std::vector<Term>>>{
           {Sym::Propset::mk_ite(), {x, y}}, {Sym::Propset::mk_empty(), {x}}, {fsym("f"), {}}}) {
    try {
      Propset::sigma(f, args);
      ADD_FAILURE();
    } catch (const Failure& e) {
      EXPECT_EQ(e.render(), "Failure(\"Propset.sigma: ill-formed expression\")");
    }
  }
  // A set application of the wrong arity cannot be solved.
  Term bad = Term::App::mk_app(Sym::Propset::mk_ite(), {x, y});
  try {
    Propset::solve({bad, Propset::mk_full()});
    ADD_FAILURE();
  } catch (const Failure& e) {
    EXPECT_EQ(e.render(), "Failure(\"Ill-formed propositional set term\")");
  }
}

TEST_F(PropsetTest, MapAndApply) {
  std::vector<Term> v{var("x"), var("y"), var("z")};
  std::sort(v.begin(), v.end(), [](const Term& a, const Term& b) { return Term::cmp(a, b) < 0; });
  Term t = Propset::mk_ite(v[0], v[1], v[2]);
  EXPECT_EQ(show(t), "ite(" + show(v[0]) + ", ite(" + show(v[1]) + ", full, empty), ite(" +
                         show(v[2]) + ", full, empty))");
  // The else branch is mapped before the then branch and the condition.
  std::vector<std::string> order;
  Term same = Propset::map(
      [&](const Term& l) {
        order.push_back(show(l));
        return l;
      },
      t);
  EXPECT_TRUE(Term::eq(same, t));
  EXPECT_EQ(order, (std::vector<std::string>{show(v[2]), show(v[1]), show(v[0])}));
  Term u = Propset::mk_union(Propset::mk_inter(v[0], v[1]), v[2]);
  Term r = Propset::apply({v[1], Propset::mk_compl(v[0])}, u);
  EXPECT_TRUE(Term::eq(r, v[2])) << show(r);
  EXPECT_TRUE(Propset::is_full(Propset::apply({v[2], Propset::mk_full()}, u)));
  EXPECT_TRUE(Term::eq(Propset::apply({v[0], v[2]}, t), Propset::mk_inter(v[1], v[2])));
}

TEST_F(PropsetTest, SolveEdgeCases) {
  Term x = var("x"), y = var("y");
  Subst s = Propset::solve({x, y});
  ASSERT_EQ(s.size(), 1u);
  Term lo = Term::cmp(x, y) < 0 ? x : y, hi = Term::cmp(x, y) < 0 ? y : x;
  EXPECT_TRUE(s[0].first.same(lo));
  EXPECT_TRUE(s[0].second.same(hi));
  EXPECT_THROW(Propset::solve({Propset::mk_empty(), Propset::mk_full()}), Exc::Inconsistent);
  EXPECT_TRUE(Propset::solve({x, x}).empty());
  s = Propset::solve({Propset::mk_compl(x), Propset::mk_full()});
  ASSERT_EQ(s.size(), 1u);
  EXPECT_TRUE(s[0].first.same(x));
  EXPECT_TRUE(Propset::is_empty(s[0].second));
  Term fresh = Propset::mk_fresh();
  EXPECT_TRUE(Term::Var::is_fresh(Th::pset, fresh));
}

// Random set expressions over up to six decision variables.
struct SetGen {
  std::mt19937& rng;
  std::vector<Term> vars;
  // A term and its truth table: bit k says whether the element is in the
  // set when decision variable d holds it exactly when bit d of k is set.
  std::pair<Term, uint64_t> make(int depth) {
    int c = static_cast<int>(rng() % (depth <= 0 ? 3 : 9));
    if (c == 0) return {Propset::mk_empty(), 0};
    if (c == 1 && rng() % 4 == 0) return {Propset::mk_full(), ~0ull};
    if (c <= 2) {
      size_t d = rng() % vars.size();
      uint64_t tt = 0;
      for (int k = 0; k < 64; ++k)
        if ((k >> d) & 1) tt |= 1ull << k;
      return {vars[d], tt};
    }
    auto [a, ta] = make(depth - 1);
    auto [b, tb] = make(depth - 1);
    switch (c) {
      case 3:
        return {Propset::mk_inter(a, b), ta & tb};
      case 4:
        return {Propset::mk_union(a, b), ta | tb};
      case 5:
        return {Propset::mk_compl(a), ~ta};
      case 6:
        return {Propset::mk_imp(a, b), ~ta | tb};
      case 7:
        return {Propset::mk_iff(a, b), ~(ta ^ tb)};
      default: {
        auto [e, te] = make(depth - 1);
        return {Propset::mk_ite(a, b, e), (ta & tb) | (~ta & te)};
      }
    }
  }
};

// The truth table of a canonical term over the decision variables vars.
uint64_t table_of(const Term& t, const std::vector<Term>& vars) {
  uint64_t tt = 0;
  for (int k = 0; k < 64; ++k) {
    std::map<long, bool> in;
    for (size_t d = 0; d < vars.size(); ++d) in[key(vars[d])] = (k >> d) & 1;
    if (member(t, in)) tt |= 1ull << k;
  }
  return tt;
}

std::vector<Term> decision_vars() {
  // Five variables and a term of another theory, in no particular order.
  return {var("c"), var("a"), Term::App::mk_app(fsym("f"), {var("a")}),
          var("e"), var("b"), var("d")};
}

TEST_F(PropsetTest, RandomTermsAreEqualExactlyWhenTheirTablesAgree) {
  std::mt19937 rng(1231);
  SetGen gen{rng, decision_vars()};
  std::vector<std::pair<Term, uint64_t>> all;
  for (int k = 0; k < 600; ++k) {
    auto [t, tt] = gen.make(4);
    std::string why;
    ASSERT_TRUE(is_rodd(t, &why)) << why << ": " << show(t);
    ASSERT_EQ(table_of(t, gen.vars), tt) << show(t);
    all.push_back({t, tt});
  }
  for (size_t i = 0; i < all.size(); ++i)
    for (size_t j = i + 1; j < all.size(); ++j)
      ASSERT_EQ(Term::eq(all[i].first, all[j].first), all[i].second == all[j].second)
          << show(all[i].first) << " / " << show(all[j].first);
}

// A substitution mapped over a chain of terms that share sub-diagrams with
// one table gives, term by term, the very terms that map gives, and their
// tables are those of the substitution.
TEST_F(PropsetTest, MemoisedMapsAgreeWithMapOnSharedTerms) {
  std::mt19937 rng(4711);
  const std::vector<Term> all = decision_vars();
  SetGen gen{rng, all};
  for (int round = 0; round < 40; ++round) {
    std::vector<std::pair<Term, uint64_t>> chain{gen.make(3)};
    for (int k = 0; k < 8; ++k) {
      auto [t, tt] = gen.make(2);
      const auto& [last, tl] = chain.back();
      chain.push_back(rng() % 2 ? std::pair{Propset::mk_union(last, t), tl | tt}
                                : std::pair{Propset::mk_inter(last, t), tl & tt});
    }
    const size_t d = rng() % all.size();
    auto [b, tb] = gen.make(2);
    auto f = [&](const Term& y) { return Term::eq(y, all[d]) ? b : y; };
    auto memo = Propset::memo_map(f);
    const bool plain_first = round % 2 == 0;
    for (const auto& [t, tt] : chain) {
      Term plain = plain_first ? Propset::map(f, t) : Term();
      Term shared = memo(t);
      if (!plain_first) plain = Propset::map(f, t);
      SCOPED_TRACE(show(t));
      ASSERT_TRUE(shared.same(plain)) << show(shared) << " / " << show(plain);
      uint64_t want = 0;
      for (int k = 0; k < 64; ++k) {
        const int at = ((tb >> k) & 1) ? k | (1 << d) : k & ~(1 << d);
        if ((tt >> at) & 1) want |= 1ull << k;
      }
      ASSERT_EQ(table_of(shared, all), want) << show(shared);
    }
  }
}

// The variables of a term once, by index.
std::set<long> vars_of(const Term& t) {
  std::set<long> out;
  Term::iter_once([&out](const Term& y) { out.insert(y.index()); }, t);
  return out;
}

// What came and went under a substitution, when var_delta tells it, is
// what a walk of both sides finds; chains of subsets, whose every rewritten
// diagram keeps one branch free of variables, are all told.
TEST_F(PropsetTest, VariableDeltasAgreeWithAWalkOfBothSides) {
  auto check =
      [](const std::function<std::optional<Propset::VarDelta>(const Term&, const Term&)>& f,
         const Term& c, const Term& c1) {
        std::optional<Propset::VarDelta> d = f(c, c1);
        if (!d) return false;
        const std::set<long> v0 = vars_of(c), v1 = vars_of(c1);
        std::set<long> came, went, got_came, got_went;
        for (long y : v1)
          if (!v0.count(y)) came.insert(y);
        for (long y : v0)
          if (!v1.count(y)) went.insert(y);
        for (const Term& y : d->came) EXPECT_TRUE(got_came.insert(y.index()).second);
        for (const Term& y : d->went) EXPECT_TRUE(got_went.insert(y.index()).second);
        EXPECT_EQ(got_came, came) << show(c) << " -> " << show(c1);
        EXPECT_EQ(got_went, went) << show(c) << " -> " << show(c1);
        return true;
      };
  // Rows c(j) = ite(z(j+1), c(j+1), empty) over the last variable, which
  // is then solved to the next link of the chain.
  std::vector<Term> zs;
  for (int i = 0; i < 12; ++i) zs.push_back(Propset::mk_fresh());
  const Term last = var("s"), next = var("t");
  std::vector<Term> rows{last};
  for (int i = 11; i >= 0; --i) rows.push_back(Propset::mk_inter(zs[i], rows.back()));
  const Term b = Propset::mk_inter(Propset::mk_fresh(), next);
  auto f = [&](const Term& y) { return Term::eq(y, last) ? b : y; };
  auto memo = Propset::memo_map(f);
  auto delta = Propset::var_delta(last, b);
  for (const Term& c : rows) EXPECT_TRUE(check(delta, c, memo(c))) << show(c);

  std::mt19937 rng(9127);
  const std::vector<Term> all = decision_vars();
  SetGen gen{rng, all};
  int told = 0, untold = 0;
  for (int round = 0; round < 300; ++round) {
    std::vector<Term> chain{gen.make(3).first};
    for (int k = 0; k < 6; ++k) {
      Term t = gen.make(2).first;
      switch (rng() % 3) {
        case 0:
          chain.push_back(Propset::mk_union(chain.back(), t));
          break;
        case 1:
          chain.push_back(Propset::mk_inter(chain.back(), t));
          break;
        default:
          chain.push_back(Propset::mk_ite(t, chain.back(), Propset::mk_empty()));
      }
    }
    // x is a variable (not the term of another theory); b may be a
    // constant, so that variables other than x vanish.
    size_t d = rng() % all.size();
    if (!all[d].is_var()) d = 0;
    const Term x = all[d];
    const Term bx =
        rng() % 4 == 0 ? (rng() % 2 ? Propset::mk_empty() : Propset::mk_full()) : gen.make(2).first;
    auto g = [&](const Term& y) { return Term::eq(y, x) ? bx : y; };
    auto rewrite = Propset::memo_map(g);
    auto dx = Propset::var_delta(x, bx);
    for (const Term& c : chain) {
      const Term c1 = rewrite(c);
      (check(dx, c, c1) ? told : untold)++;
    }
  }
  EXPECT_GT(told, 0);
  EXPECT_GT(untold, 0);
}

TEST_F(PropsetTest, RandomEquationsAreSolvedExactly) {
  std::mt19937 rng(20261231);
  const std::vector<Term> all = decision_vars();
  SetGen gen{rng, all};
  int inconsistent = 0;
  for (int k = 0; k < 300; ++k) {
    gen.vars.assign(all.begin(), all.begin() + 1 + k % 6);
    auto [a, ta] = gen.make(3);
    auto [b, tb] = gen.make(3);
    // The tables repeat with the period of the variables in use.
    const uint64_t rows = gen.vars.size() == 6 ? ~0ull : (1ull << (1 << gen.vars.size())) - 1;
    bool satisfiable = (~(ta ^ tb) & rows) != 0;
    SCOPED_TRACE(show(a) + " = " + show(b));
    Subst s;
    try {
      s = Propset::solve({a, b});
    } catch (const Exc::Inconsistent&) {
      ASSERT_FALSE(satisfiable);
      ++inconsistent;
      continue;
    }
    ASSERT_TRUE(satisfiable);
    // Left sides are distinct decision variables that occur in no right
    // side; substituting them makes the sides equal.
    std::vector<Term> lhs;
    for (const auto& [x, t] : s) {
      ASSERT_FALSE(Propset::is_interp(x));
      for (const Term& y : lhs) ASSERT_FALSE(Term::eq(x, y));
      lhs.push_back(x);
    }
    auto subst = [&](Term t) {
      for (const auto& e : s) t = Propset::apply(e, t);
      return t;
    };
    for (const auto& [x, t] : s)
      for (const Term& y : lhs) ASSERT_FALSE(Term::subterm(y, t)) << show(y) << " in " << show(t);
    ASSERT_TRUE(Term::eq(subst(a), subst(b))) << show(subst(a)) << " / " << show(subst(b));
    // The instances of the solved form at one element are exactly the
    // assignments that satisfy the equation there.
    std::vector<Term> free;
    auto add_free = [&](const Term& t) {
      std::vector<Term> todo{t};
      while (!todo.empty()) {
        Term u = todo.back();
        todo.pop_back();
        if (Propset::is_const(u)) continue;
        if (Propset::is_interp(u)) {
          for (const Term& v : u.args()) todo.push_back(v);
          continue;
        }
        if (std::none_of(free.begin(), free.end(), [&](const Term& v) { return Term::eq(u, v); }) &&
            std::none_of(lhs.begin(), lhs.end(), [&](const Term& v) { return Term::eq(u, v); }))
          free.push_back(u);
      }
    };
    for (const auto& e : s) add_free(e.second);
    for (const Term& v : gen.vars) add_free(v);
    ASSERT_LE(free.size(), 16u);
    std::set<uint64_t> instances;
    for (uint64_t code = 0; code < (1ull << free.size()); ++code) {
      std::map<long, bool> in;
      for (size_t d = 0; d < free.size(); ++d) in[key(free[d])] = (code >> d) & 1;
      for (auto it = s.rbegin(); it != s.rend(); ++it) in[key(it->first)] = member(it->second, in);
      uint64_t row = 0;
      for (size_t d = 0; d < gen.vars.size(); ++d)
        if (in.at(key(gen.vars[d]))) row |= 1ull << d;
      instances.insert(row);
    }
    for (uint64_t row = 0; row < (1ull << gen.vars.size()); ++row)
      ASSERT_EQ(instances.count(row) == 1, ((ta ^ tb) >> row & 1) == 0) << "row " << row;
  }
  EXPECT_GT(inconsistent, 0);
}

}  // namespace
}  // namespace kav
