// Shostak inference systems: a theory with a canonizer and a solver, driven
// through the common interface of the inference systems.
//
// The theory keeps a solved form in a solution set: equations x = t with x a
// variable and t a canonical term of the theory over canonical variables. An
// equality between terms of the theory is canonized, solved, and the solved
// equations are composed into the set; two variables that end up with the
// same right-hand side become a variable equality of the shared partition
// (`Infsys::p`), which is how the theory tells the others what it learned.
//
// `Make<Sh>` is generic over a policy struct Sh with
//   static Th th();                                   the theory
//   static Term map(const std::function<Term(const Term&)>& f, const Term& a);
//       f on the leaves of a, rebuilt canonically (a itself when unchanged)
//   static std::vector<Fact::Equal> solve(const Fact::Equal& e);
//       the solved equations x = t; Jst::Inconsistent when e has no
//       solution, Exc::Incomplete when the solver cannot solve it
//   static Clause disjunction(const Fact::Equal& e);
//       a case split offered by one solved equation; NotFound when none.
// One instantiation is one inference system for the whole run: its state is
// the current set `s` and the copy-on-write flag `protected_`. The set given
// to `initialize` is never changed: the first change of a step works on a
// copy.
#pragma once

#include <concepts>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "foundation/error.h"
#include "foundation/exc.h"
#include "foundation/jst.h"
#include "foundation/name.h"
#include "foundation/term.h"
#include "foundation/th.h"
#include "foundation/var.h"
#include "inference/clause.h"
#include "inference/fact.h"
#include "inference/infsys.h"
#include "inference/solution.h"

namespace kav {
namespace Shostak {

// The solved form of e by a theory solver: solver(a, b) gives the pairs
// (x, t), each becomes the equality x = t (greater side left) with e's
// justification, in the solver's order. Exc::Inconsistent from the solver
// becomes Jst::Inconsistent with e's justification; anything else passes.
template <class Solver>
std::vector<Fact::Equal> solve_with(Solver&& solver, const Fact::Equal& e) {
  std::vector<Fact::Equal> out;
  try {
    for (const auto& [x, t] : solver(e.lhs, e.rhs)) out.push_back(Fact::Equal::make(x, t, e.rho));
  } catch (const Exc::Inconsistent&) {
    throw Jst::Inconsistent(e.rho);
  }
  return out;
}

// The same, each pair kept as the solver oriented it: for solvers that put
// a fresh variable on the right of a variable, where turning the pair round
// would make that fresh variable the left side of several equations of one
// solved form.
template <class Solver>
std::vector<Fact::Equal> solve_oriented(Solver&& solver, const Fact::Equal& e) {
  std::vector<Fact::Equal> out;
  try {
    for (const auto& [x, t] : solver(e.lhs, e.rhs)) out.push_back(Fact::Equal{x, t, e.rho});
  } catch (const Exc::Inconsistent&) {
    throw Jst::Inconsistent(e.rho);
  }
  return out;
}

// A theory's var_delta (the variables that came into and went from a
// rewritten term) as the store's index takes it.
template <class F>
std::function<std::optional<Solution::Set::Delta>(const Term&, const Term&)> index_delta(F f) {
  return [f = std::move(f)](const Term& c, const Term& c1) -> std::optional<Solution::Set::Delta> {
    auto d = f(c, c1);
    if (!d) return std::nullopt;
    return Solution::Set::Delta{std::move(d->came), std::move(d->went)};
  };
}

// A policy may also give
//   static std::function<Term(const Term&)> memo_map(std::function<Term(const Term&)> f);
//       map f over many right-hand sides in turn, each result as map's, a
//       subterm shared between them rewritten once.
template <class Sh>
concept HasMemoMap = requires(std::function<Term(const Term&)> f) {
  { Sh::memo_map(f) } -> std::convertible_to<std::function<Term(const Term&)>>;
};
// and
//   static std::function<std::optional<Delta>(const Term& c, const Term& c1)>
//       var_delta(const Term& x, const Term& b);
//       for c1 the substitution of b for x in c, the variables that came
//       into c1 (perhaps with some that c had) and exactly those that went
//       from c, or none when it cannot tell them cheaply; a rewritten
//       equation then updates the index by them alone.
template <class Sh>
concept HasVarDelta = requires(const Term& t) {
  { Sh::var_delta(t, t)(t, t) } -> std::convertible_to<std::optional<Solution::Set::Delta>>;
};

// and
//   static bool transient(const Term& x);
//       x is a fresh variable of the solve that gave the equations being
//       composed, so that nothing outside them mentions it and its own
//       equation need not be kept. Without it every fresh variable of the
//       theory counts as such, which holds when the solver's fresh variables
//       never reach the partition or another store.
template <class Sh>
concept HasTransient = requires(const Term& t) {
  { Sh::transient(t) } -> std::convertible_to<bool>;
};
// and
//   static constexpr bool named_fresh_is_inner = true;
//       a fresh variable of an earlier solve that some equation of the
//       store has as its right-hand side, and that the partition does not
//       know, is known nowhere else: its equation need not be kept either.
template <class Sh>
concept HasNamedFresh = requires {
  requires Sh::named_fresh_is_inner;
};

template <class Sh>
class Make {
 public:
  using T = Solution::Set;

  // The current solution set.
  static T current() { return s; }
  // Starts a step on e; e itself is never changed.
  static void initialize(const T& e) {
    protected_ = false;
    s = e;
    changed_.clear();
  }
  static T finalize() { return s; }

  // Names a by a variable and replaces a by it in the pending facts.
  static void abstract(const Term& a);
  // Canonizes, solves and composes e. Jst::Inconsistent when e contradicts
  // the store or the partition.
  static void merge(const Fact::Equal& e) { process(Fact::Equal::map(can, e)); }
  // Re-examines the store after the variable equality e of the partition:
  // the side merged away is replaced by its representative's canonical
  // form, and its equation is solved against that form; an equation the
  // solver cannot handle stays in the store as it is.
  static void propagate(const Fact::Equal& e);
  // Names both sides of d and adds the disequality of the names to the
  // partition; Jst::Inconsistent when both names are equal.
  static void dismerge(const Fact::Diseq& d) { Infsys::p.dismerge(Fact::Diseq::map(name, d)); }
  // Jst::Inconsistent when the store makes both sides of d equal.
  static void propagate_diseq(const Fact::Diseq& d) {
    if (auto rho = diseq_is_falsified(d)) throw Jst::Inconsistent(*rho);
  }
  // Puts the first case split offered by the store into the pending input;
  // nothing when there is none.
  static void branch();
  static void normalize() {}

  // The right-hand side of x and its justification, or (x, empty).
  static std::pair<Term, Jst> find(const Term& x) { return s.find(x); }
  // A variable with a as right-hand side; NotFound when none.
  static std::pair<Term, Jst> inv(const Term& a) { return s.inv(a); }
  // Records e in the store (copy on write); Jst::Inconsistent from the
  // partition passes on. delta as for Solution::Set::update.
  static void update(const Fact::Equal& e, const Solution::Set::Delta* delta = nullptr);
  // Removes x's equation (copy on write).
  static void restrict(const Term& x) {
    protect();
    if constexpr (HasTransient<Sh>) changed_.push_back(x);
    s.restrict(x);
  }
  // Copies the set at the first change of a step.
  static void protect() {
    if (!protected_) {
      s = s.copy();
      protected_ = true;
    }
  }
  // a with every leaf replaced by its right-hand side in the store, else by
  // the right-hand side of its representative in the partition, else by
  // that representative.
  static std::pair<Term, Jst> can(const Term& a);
  // A variable equal to a: a itself for a variable, an existing name of a's
  // canonical form, or a new rename variable recorded in the store.
  static std::pair<Term, Jst> name(const Term& a);
  // Solves e and composes the solution; an equation the solver cannot
  // handle merges the names of its sides in the partition.
  static void process(const Fact::Equal& e);
  // Substitutes the solved equations sl into the store, then adds them but
  // those of fresh variables that the partition does not know.
  static void compose(const std::vector<Fact::Equal>& sl);
  // Records the solved equation e of a fresh variable that an earlier solve
  // made, which may be known outside the store.
  static void keep_fresh(const Fact::Equal& e);
  // Jst::Inconsistent when the store makes the sides of a disequality of
  // the partition equal. Only the disequalities of the variables whose
  // equations changed since the last check are looked at: the canonical
  // form of a side is read off its class's equation. The partition learns
  // of no such equality when the store gives one side a fresh variable of
  // the other as its right-hand side (an equation, not a variable
  // equality), nor when the two right-hand sides have the same bits but
  // not the same form.
  static void recheck_diseqs();
  // Replaces x by b (e = (x, b, rho)) in every right-hand side holding x.
  static void fuse1(const Fact::Equal& e);
  // x shares its class with other variables or is disequal to one. A fresh
  // variable of an earlier solution may have become such a variable: it
  // then stands for its class, and its solution must be kept, unlike that
  // of a fresh variable that nothing else knows.
  static bool in_partition(const Term& x) {
    if (!Infsys::p.is_canonical(x) || !Infsys::p.diseqs(x).is_empty()) return true;
    return !Infsys::p.v_of().inv(x).is_empty();
  }
  // v has an equation or occurs in some right-hand side.
  static bool occurs(const Term& v) { return s.is_dependent(v) || s.is_independent(v); }
  // The justification of the equality of the canonical forms of d's sides,
  // when they are the same term.
  static std::optional<Jst> diseq_is_falsified(const Fact::Diseq& d);
  // The first case split offered by an equation of the store, in increasing
  // order of the left variables; NotFound when none offers one.
  static Clause disjunction();
  // A new rename variable "v".
  static Term mk_rename() {
    return Term::Var::mk_rename(Name::of_string("v"), std::nullopt,
                                Var::Cnstrnt::mk_unconstrained());
  }

  static inline T s;
  static inline bool protected_ = false;
  // The left sides of the equations recorded or removed since the last
  // check of the disequalities.
  static inline std::vector<Term> changed_;
};

// Template definitions.

template <class Sh>
void Make<Sh>::update(const Fact::Equal& e, const Solution::Set::Delta* delta) {
  protect();
  if constexpr (HasTransient<Sh>) changed_.push_back(e.lhs);
  auto is_fresh = [](const Term& t) { return t.is_var() && Var::is_some_fresh(t.var()); };
  auto is_own = [](const Term& t) { return Term::Var::is_fresh(Sh::th(), t); };
  // A fresh variable of another theory (the value of a projection, say) is
  // a variable of the partition here, as the store keeps only its own fresh
  // variables as right-hand sides: the theory that made it must learn the
  // equality (the cycle of inl(w) = inl(car(w)) is the pairs').
  if (is_fresh(e.rhs) && !is_own(e.rhs)) {
    Infsys::p.merge(e);
    s.restrict(e.lhs);
    return;
  }
  // The set does not relate two fresh variables with one right-hand side;
  // when one of them belongs to another theory, the partition must.
  if (is_fresh(e.lhs) && !e.rhs.is_var()) {
    if (auto found = s.inv_opt(e.rhs); found && is_fresh(found->first) &&
                                       !Term::eq(found->first, e.lhs) &&
                                       !(is_own(e.lhs) && is_own(found->first)))
      Infsys::p.merge(Fact::Equal::make(e.lhs, found->first, Jst::dep2(e.rho, found->second)));
  }
  // A projection of a pair of fresh variables canonizes to one of them,
  // which then meets the other theories as a variable like any other. Only
  // a variable of the last solve is sure to be known nowhere else; one of
  // an earlier solve may have met the others (the inr(car(w)) of
  // w = cons(inr(car(w)), b) after cdr(w) = b), which then learn the
  // equation from the partition.
  if constexpr (HasTransient<Sh> && HasNamedFresh<Sh>) {
    if (is_own(e.rhs) && !Sh::transient(e.rhs)) {
      const bool inner = s.inv_opt(e.rhs).has_value() && !in_partition(e.rhs);
      s.update(Infsys::p, e, delta);
      if (!inner) Infsys::p.merge(e);
      return;
    }
  }
  s.update(Infsys::p, e, delta);
}

template <class Sh>
std::pair<Term, Jst> Make<Sh>::can(const Term& a) {
  Jst hyps;
  auto lookup = [&hyps](const Term& y) -> Term {
    if (const Fact::Equal* e = s.lookup(y)) {
      hyps = Jst::dep2(e->rho, hyps);
      return e->rhs;
    }
    auto [z, rho] = Infsys::p.find(y);
    hyps = Jst::dep2(rho, hyps);
    // The equation of a class is kept under its representative: a member
    // must reach it, or its solved value would be ignored.
    if (const Fact::Equal* e = s.lookup(z)) {
      hyps = Jst::dep2(e->rho, hyps);
      return e->rhs;
    }
    return z;
  };
  Term b = Sh::map(lookup, a);
  return {b, hyps};
}

template <class Sh>
std::pair<Term, Jst> Make<Sh>::name(const Term& a) {
  if (a.is_var()) return {a, Jst::dep0()};
  auto [b, rho] = can(a);
  if (auto found = s.inv_opt(b)) {
    auto [x, rho2] = Infsys::p.find(found->first);
    return {x, Jst::dep3(rho, found->second, rho2)};
  }
  Term x = mk_rename();
  update(Fact::Equal::make(x, b, rho));
  return {x, rho};
}

template <class Sh>
void Make<Sh>::abstract(const Term& a) {
  auto [x, rho] = name(a);
  Infsys::g.replace(Fact::Equal::make(x, a, rho));
}

template <class Sh>
void Make<Sh>::process(const Fact::Equal& e) {
  try {
    compose(Sh::solve(e));
  } catch (const Exc::Incomplete&) {
    auto [x, rho1] = name(e.lhs);
    auto [y, rho2] = name(e.rhs);
    Infsys::p.merge(Fact::Equal::make(x, y, Jst::dep3(e.rho, rho1, rho2)));
  }
}

template <class Sh>
void Make<Sh>::fuse1(const Fact::Equal& e) {
  const Term x = e.lhs;
  const Term b = e.rhs;
  const Jst rho = e.rho;
  std::function<Term(const Term&)> replace = [&x, &b](const Term& y) {
    return Term::eq(y, x) ? b : y;
  };
  std::function<Term(const Term&)> rewrite;
  if constexpr (HasMemoMap<Sh>) {
    rewrite = Sh::memo_map(replace);
  } else {
    rewrite = [&replace](const Term& c) { return Sh::map(replace, c); };
  }
  std::function<std::optional<Solution::Set::Delta>(const Term&, const Term&)> delta;
  if constexpr (HasVarDelta<Sh>) delta = Sh::var_delta(x, b);
  auto subst = [&](const Term& c) -> std::pair<Term, Jst> {
    Term c1 = rewrite(c);
    if (c1.same(c)) return {c, Jst::dep0()};
    return {c1, rho};
  };
  // The rewritten equation keeps z on its left even when its right side
  // became a variable that orders after z: update must drop z's equation,
  // not the other variable's.
  Solution::Set::Dep::iter(
      s,
      [&](const Fact::Equal& zc) {
        auto [c1, rho1] = subst(zc.rhs);
        if (c1.same(zc.rhs)) return;
        std::optional<Solution::Set::Delta> d;
        if (delta) d = delta(zc.rhs, c1);
        update(Fact::Equal{zc.lhs, c1, Jst::dep2(zc.rho, rho1)}, d ? &*d : nullptr);
      },
      x);
}

template <class Sh>
void Make<Sh>::compose(const std::vector<Fact::Equal>& sl) {
  // Whether the store names each fresh left side, asked before the fusing
  // rewrites the equations that name it.
  std::vector<char> named;
  if constexpr (HasNamedFresh<Sh>) {
    named.reserve(sl.size());
    for (const Fact::Equal& e : sl)
      named.push_back(Term::Var::is_fresh(Sh::th(), e.lhs) && s.inv_opt(e.lhs).has_value());
  }
  for (const Fact::Equal& e : sl) fuse1(e);
  for (std::size_t i = 0; i < sl.size(); ++i) {
    const Fact::Equal& e = sl[i];
    const bool fresh = Term::Var::is_fresh(Sh::th(), e.lhs);
    if constexpr (HasTransient<Sh>) {
      if (fresh && !Sh::transient(e.lhs)) {
        if constexpr (HasNamedFresh<Sh>)
          if (named[i] && !in_partition(e.lhs)) continue;
        keep_fresh(e);
        continue;
      }
    }
    if (!fresh || in_partition(e.lhs)) update(e);
  }
  if constexpr (HasTransient<Sh>) recheck_diseqs();
}

template <class Sh>
void Make<Sh>::recheck_diseqs() {
  std::vector<Term> xs;
  xs.swap(changed_);
  for (const Term& x0 : xs) {
    const Term x = Infsys::p.find(x0).first;
    Infsys::p.d_of().diseqs(x).iter([&x](const D::Set::Elt& yr) {
      if (auto rho = diseq_is_falsified(Fact::Diseq::make(x, yr.first, yr.second)))
        throw Jst::Inconsistent(*rho);
    });
  }
}

template <class Sh>
void Make<Sh>::keep_fresh(const Fact::Equal& e) {
  // The store does not relate two fresh variables with one right-hand side,
  // nor a fresh variable with a variable, so those become equalities of the
  // partition here.
  auto is_fresh = [](const Term& t) { return Term::Var::is_fresh(Sh::th(), t); };
  if (e.rhs.is_var()) {
    Infsys::p.merge(e);
    return;
  }
  if (auto found = s.inv_opt(e.rhs);
      found && is_fresh(found->first) && !Term::eq(found->first, e.lhs))
    Infsys::p.merge(Fact::Equal::make(e.lhs, found->first, Jst::dep2(e.rho, found->second)));
  update(e);
}

template <class Sh>
void Make<Sh>::propagate(const Fact::Equal& e) {
  if (s.is_empty()) return;
  if (!occurs(e.lhs) && !occurs(e.rhs)) return;
  if (Term::eq(find(e.lhs).first, find(e.rhs).first)) return;
  // The side that lost its canonical status is replaced by its
  // representative's canonical form everywhere, and its own equation, if
  // any, is solved against that form. Solving find(x) = find(y) instead
  // would leave a stale variable behind whenever the solver happened to
  // isolate the representative.
  for (const Term& m : {e.lhs, e.rhs}) {
    auto [r, tau] = Infsys::p.find(m);
    if (Term::eq(r, m)) continue;
    std::pair<Term, Jst> c = can(r);
    if (Term::occurs(m, c.first)) {
      // r's right side holds m (which has no equation of its own, the
      // store being solved): m = b is then no solved equation but one to
      // solve, and putting b for m would drop it (x = inl(y) and y = x
      // would leave y unconstrained). Its solution rids the store of m or
      // gives m an equation, which the steps below move to r.
      std::vector<Fact::Equal> sl;
      try {
        sl = Sh::solve(Fact::Equal::make(m, c.first, Jst::dep2(tau, c.second)));
      } catch (const Exc::Incomplete&) {
        // m and r already are one class; the store keeps r's equation
        // over m as it is.
        continue;
      }
      compose(sl);
      c = can(r);
    }
    const auto& [b, beta] = c;
    const Jst rho = Jst::dep2(tau, beta);
    fuse1(Fact::Equal{m, b, rho});
    if (const Fact::Equal* em = s.lookup(m)) {
      const Fact::Equal old = *em;
      auto [b1, beta1] = can(r);
      std::vector<Fact::Equal> sl;
      try {
        sl = Sh::solve(Fact::Equal::make(old.rhs, b1, Jst::dep3(old.rho, tau, beta1)));
      } catch (const Exc::Incomplete&) {
        // m and r already are one class, which is all that naming the two
        // sides would record; m keeps its equation. Renaming the sides
        // instead would merge a new name into the class and bring the same
        // equation back here without end.
        continue;
      }
      restrict(m);
      compose(sl);
    }
  }
  if constexpr (HasTransient<Sh>) recheck_diseqs();
}

template <class Sh>
std::optional<Jst> Make<Sh>::diseq_is_falsified(const Fact::Diseq& d) {
  if (s.is_empty()) return std::nullopt;
  Fact::Diseq d1 = Fact::Diseq::map(can, d);
  if (Term::eq(d1.lhs, d1.rhs)) return d1.rho;
  if constexpr (HasTransient<Sh>)
    if (Sh::same(d1.lhs, d1.rhs)) return d1.rho;
  return std::nullopt;
}

template <class Sh>
Clause Make<Sh>::disjunction() {
  std::optional<Clause> found;
  s.for_all([&found](const Fact::Equal& e) {
    try {
      found.emplace(Sh::disjunction(e));
      return false;
    } catch (const NotFound&) {
      return true;
    }
  });
  if (!found) throw NotFound();
  return *found;
}

template <class Sh>
void Make<Sh>::branch() {
  try {
    Infsys::g.put_clause(disjunction());
  } catch (const NotFound&) {
  }
}

}  // namespace Shostak
}  // namespace kav
