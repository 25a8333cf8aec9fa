// Ac: one associative-commutative symbol as an inference system, the
// canonizer-only system over the AC normal form of products (sorted chains
// f(x1, f(x2, ... f(xn-1, xn))), repeated factors adjacent).
//
// Its rules re-associate: when a product variable is the first factor of
// another product, the other product is rewritten over the factors of the
// first. Disequalities derive nothing and there is no case split.
// Everything is generic over a signature Sig (static Th th(), static Sym
// f()); nonlinear multiplication applies it to power products.
#pragma once

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "foundation/error.h"
#include "foundation/jst.h"
#include "foundation/term.h"
#include "inference/can.h"
#include "inference/clause.h"
#include "inference/fact.h"
#include "inference/partition.h"
#include "inference/solution.h"
#include "theories/acsym.h"

namespace kav {
namespace Ac {

// The AC term operations of the symbol.
template <class Sig>
using Make = Acsym::Make<Sig>;

// The most factors of a product that re-association derives.
constexpr long kMaxDegree = 8;

// The most equalities re-association derives in one step of the engine.
// Products defined through each other (r = p·p, p = q·r) have infinitely
// many re-associated consequences, each naming new products whose own
// re-associations name more: past this many the rest are dropped. Dropping
// a consequence loses completeness only, never soundness.
constexpr long kMaxDerived = 32;

// The flat view of an entry x = a1·a2: its left variable, the two
// arguments and its justification.
struct Flat {
  Term x, a1, a2;
  Jst rho;
};

template <class Sig>
struct T {
  using M = Make<Sig>;
  using Set = Solution::Set;
  using Eqs = std::vector<Fact::Equal>;

  // The equalities derived since the last reset.
  static inline long derived = 0;
  // A new step: re-association may derive kMaxDerived equalities again.
  static void reset() { derived = 0; }
  // Interpretations and inverses are kept across calls (Can::Memo).
  static constexpr bool memo = true;

  static Th th() { return Sig::th(); }
  static Term map(const std::function<Term(const Term&)>& f, const Term& a) { return M::map(f, a); }
  static Term sigma(const Sym& op, const std::vector<Term>& al) { return M::sigma(op, al); }

  // The flat view of e; none when its right side is not a product.
  static std::optional<Flat> d_flat(const Fact::Equal& e) {
    try {
      auto [a1, a2] = M::d_interp(e.rhs);
      return Flat{e.lhs, a1, a2, e.rho};
    } catch (const NotFound&) {
      return std::nullopt;
    }
  }
  // g(view, acc) over the product entries of s, in increasing order of the
  // left variables.
  template <class G>
  static Eqs fold(const Set& s, G&& g) {
    Eqs acc;
    s.iter([&](const Fact::Equal& e) {
      if (auto w = d_flat(e)) acc = g(*w, std::move(acc));
    });
    return acc;
  }
  // The two terms are one variable, or variables of one class.
  static std::optional<Jst> equal(const Partition& p, const Term& a, const Term& b) {
    if (Term::eq(a, b)) return Jst();
    if (!a.is_var() || !b.is_var()) return std::nullopt;
    return p.is_equal(a, b);
  }

  // z = t is derived unless a factor of t is z itself (or of z's class),
  // or t has more than kMaxDegree factors, or kMaxDerived equalities were
  // derived in this step: products defined in a cycle (x = y·a, y = x·b)
  // would otherwise re-associate into ever longer products, or into ever
  // new names for products, without end.
  static void derive(Eqs& acc, const Partition& p, const Term& z, const Term& t, const Jst& rho) {
    bool circular = false;
    long degree = 0;
    M::iter(
        [&](const Term& f, long n) {
          degree += n;
          circular = circular || equal(p, f, z).has_value();
        },
        t);
    if (circular || degree > kMaxDegree || derived >= kMaxDerived) return;
    ++derived;
    acc.insert(acc.begin(), Fact::Equal::make(z, t, rho));
  }

  // g(view, acc) over the product entries of s whose left variables are in
  // xs, in increasing order of the left variables: fold restricted to the
  // only entries that can match, found through the indexes rather than by
  // a walk over the whole set.
  template <class G>
  static Eqs fold_over(const Set& s, const Term::Var::Set& xs, G&& g) {
    Eqs acc;
    for (const Term& x : xs) {
      const Fact::Equal* e = s.lookup(x);
      if (!e) continue;
      if (auto w = d_flat(*e)) acc = g(*w, std::move(acc));
    }
    return acc;
  }
  // The left variables of the entries whose right sides hold a member of
  // a's class: every entry with a factor equal to a. An a that is no
  // variable is in no index: then every entry.
  static Term::Var::Set users_of_class(const Partition& p, const Set& s, const Term& a) {
    Term::Var::Set xs;
    if (!a.is_var()) {
      s.iter([&](const Fact::Equal& e) { xs = xs.add(e.lhs); });
      return xs;
    }
    p.v_of().iter([&](const Term& z) { xs = Term::Var::Set::union_(xs, s.dep(z)); }, a);
    return xs;
  }
  // The members of a's class that have an entry: every entry whose left
  // variable is equal to a (none when a is no variable).
  static Term::Var::Set defined_in_class(const Partition& p, const Set& s, const Term& a) {
    Term::Var::Set xs;
    if (!a.is_var()) return xs;
    p.v_of().iter(
        [&](const Term& z) {
          if (s.lookup(z)) xs = xs.add(z);
        },
        a);
    return xs;
  }

  // The new product x = a1·a2 is the first factor of z = x·b2: z =
  // a1·(a2·b2).
  static Eqs of_equal1(const Flat& u, const Partition& p, const Set& s) {
    return fold_over(s, users_of_class(p, s, u.x), [&](const Flat& w, Eqs acc) {
      if (auto tau = equal(p, w.a1, u.x))
        derive(acc, p, w.x, M::make(u.a1, M::make(u.a2, w.a2)), Jst::dep3(w.rho, *tau, u.rho));
      return acc;
    });
  }
  // An old product z = b1·b2 is the first factor of the new x = z·a2:
  // x = b1·(b2·a2).
  static Eqs of_equal2(const Flat& u, const Partition& p, const Set& s) {
    return fold_over(s, defined_in_class(p, s, u.a1), [&](const Flat& w, Eqs acc) {
      if (auto tau = equal(p, u.a1, w.x))
        derive(acc, p, u.x, M::make(w.a1, M::make(w.a2, u.a2)), Jst::dep3(w.rho, *tau, u.rho));
      return acc;
    });
  }
  static Eqs of_equal(const Fact::Equal& e, const Partition& p, const Set& s) {
    auto u = d_flat(e);
    if (!u) return {};
    Eqs l = of_equal1(*u, p, s);
    Eqs r = of_equal2(*u, p, s);
    l.insert(l.end(), r.begin(), r.end());
    return l;
  }
  // After x = y: a product z = x'·b2 whose first factor is x's canonical
  // variable x' meets a product z4 = c1·c2 of x''s class: z = c1·(c2·b2).
  static Eqs of_var_equal(const Fact::Equal& e, const Partition& p, const Set& s) {
    Eqs acc;
    Term x1 = p.find(e.lhs).first;
    std::vector<Fact::Equal> users;
    Set::Dep::iter(
        s, [&users](const Fact::Equal& z) { users.push_back(z); }, x1);
    const Term::Var::Set defs = defined_in_class(p, s, x1);
    for (const Fact::Equal& ze : users) {
      auto w = d_flat(ze);
      if (!w || !Term::eq(w->a1, x1)) continue;
      for (const Term& z4x : defs) {
        const Fact::Equal* z4 = s.lookup(z4x);
        auto c = d_flat(*z4);
        if (!c || Term::eq(c->x, w->x)) continue;
        auto tau = equal(p, c->x, x1);
        if (!tau) continue;
        derive(acc, p, w->x, M::make(c->a1, M::make(c->a2, w->a2)),
               Jst::dep3(w->rho, *tau, c->rho));
      }
    }
    return acc;
  }
  static Eqs of_var_diseq(const Fact::Diseq&, const Partition&, const Set&) { return {}; }
  [[noreturn]] static Clause disjunction(const Partition&, const Set&) { throw NotFound(); }
};

// The canonization operations and the inference system of the symbol.
template <class Sig>
using Ops = Can::Ops<T<Sig>>;
template <class Sig>
using Infsys = Can::Make<T<Sig>>;

}  // namespace Ac
}  // namespace kav
