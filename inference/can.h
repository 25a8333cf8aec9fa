// Canonizer-only inference systems: a theory with a canonizer and
// forward-chaining rules but no solver (arrays, AC symbols, nonlinear
// multiplication), driven through the common interface.
//
// Instead of solving, the system flattens: every application of the theory
// is named by a variable through a definition x = f(x1, ..., xn) whose
// arguments are variables, kept in a solution set; variable equalities of
// the shared partition (`Infsys::p`) are substituted into the definitions,
// two definitions with the same right side make their variables equal, and
// the theory's rules derive further equalities that are closed the same way.
//
// The policy struct T of `Ops<T>` and `Make<T>` gives
//   static Th th();
//   static Term map(const std::function<Term(const Term&)>& f, const Term& a);
//   static Term sigma(const Sym& f, const std::vector<Term>& al);
//   static std::vector<Fact::Equal> of_equal(const Fact::Equal& e, const Partition& p,
//                                            const Solution::Set& s);
//   static std::vector<Fact::Equal> of_var_equal(...same...);
//   static std::vector<Fact::Equal> of_var_diseq(const Fact::Diseq& d, const Partition& p,
//                                                const Solution::Set& s);
//   static Clause disjunction(const Partition& p, const Solution::Set& s);  // NotFound: none
// Invariant of the store: every right side is an application of the theory
// whose arguments were flattened into variables when it was recorded.
// One instantiation of Make is one inference system for the whole run; the
// set given to `initialize` is never changed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/error.h"
#include "foundation/jst.h"
#include "foundation/name.h"
#include "foundation/sym.h"
#include "foundation/sys.h"
#include "foundation/term.h"
#include "foundation/th.h"
#include "foundation/trace.h"
#include "foundation/var.h"
#include "inference/clause.h"
#include "inference/fact.h"
#include "inference/infsys.h"
#include "inference/partition.h"
#include "inference/solution.h"

namespace kav {
namespace Can {

// Terms nested deeper than this make the canonization operations fail
// rather than exhaust the native stack.
constexpr int kMaxDepth = 2000;
// Derived equalities are closed at most this many derivations deep: rules
// over definitions that mention each other in a cycle (products x = y·a,
// y = x·b) would otherwise derive new definitions without end. Past the
// bound the derivation is given up, which loses consequences but never
// claims one.
constexpr int kMaxClosingDepth = 12;
// And at most this many definitions of one step have their derived
// equalities closed: such cycles also widen at every level.
constexpr long kMaxClosingsPerStep = 200;

// The canonization operations over a configuration (partition p, set s).
template <class T>
struct Ops {
  using Set = Solution::Set;

  // a is an application all of whose arguments are variables.
  static bool is_flat(const Term& a) {
    if (!a.is_app()) return false;
    for (const Term& x : a.args())
      if (!x.is_var()) return false;
    return true;
  }
  // a is a variable or an application of a symbol of the theory over pure
  // arguments.
  static bool is_pure(const Term& a) { return Term::is_pure(T::th(), a); }
  // The symbol and arguments of a pure application; NotFound otherwise.
  static std::pair<Sym, std::vector<Term>> d_interp(const Term& a) {
    if (!is_app_of_pure(a)) throw NotFound();
    return {a.sym(), a.args()};
  }
  // a is what d_interp takes apart.
  static bool is_app_of_pure(const Term& a) {
    return a.is_app() && Sym::theory_of(a.sym()) == T::th() && is_pure(a);
  }
  // T::map with f on the leaves; the justifications of the leaves that f
  // changed, joined.
  static std::pair<Term, Jst> map(const Jst::Eqtrans::t& f, const Term& a) {
    Jst hyps;
    Term b = T::map(
        [&](const Term& leaf) {
          auto [c, rho] = f(leaf);
          if (c.same(leaf)) return leaf;
          hyps = Jst::dep2(rho, hyps);
          return c;
        },
        a);
    if (b.same(a)) return {a, Jst::dep0()};
    return {b, hyps};
  }
  // The right side and justification (x = right side) of the first member
  // of x's class with an equation; NotFound when none.
  static std::pair<Term, Jst> lookup(const Partition& p, const Set& s, const Term& x) {
    if (auto d = lookup_opt(p, s, x)) return *std::move(d);
    throw NotFound();
  }
  // lookup, with none in place of NotFound: most variables an
  // interpretation meets are leaves without a definition, and a throw for
  // each of them costs more than the rest of the walk.
  static std::optional<std::pair<Term, Jst>> lookup_opt(const Partition& p, const Set& s,
                                                        const Term& x) {
    if (!x.is_var()) return std::nullopt;
    auto [y, j1] = p.find(x);
    return lookup_in_class(p, s, y, j1);
  }
  // lookup_opt of a variable whose representative y and justification j1
  // are known.
  static std::optional<std::pair<Term, Jst>> lookup_in_class(const Partition& p, const Set& s,
                                                             const Term& y, const Jst& j1) {
    const Fact::Equal* e = s.lookup(y);
    if (e) return std::make_pair(e->rhs, Jst::dep3(e->rho, j1, Jst::dep0()));
    Term z;
    p.v_of().inv(y).exists([&](const Term& m) {
      e = s.lookup(m);
      if (e) z = m;
      return e != nullptr;
    });
    if (!e) return std::nullopt;
    // x = z is part of the reason: z's equation speaks of z.
    return std::make_pair(e->rhs, Jst::dep3(e->rho, j1, p.find(z).second));
  }
  // The interpretation of a: an application is its own; a variable is the
  // definition of its class with every argument interpreted, or its
  // representative. A variable met again while it is being interpreted
  // stands for itself, so cyclic definitions are safe.
  static std::pair<Term, Jst> find(const Partition& p, const Set& s, const Term& a) {
    FindWalk w;
    return find_(p, s, a, w, 0);
  }
  // find on every argument; the union of the justifications.
  static std::pair<std::vector<Term>, Jst> findl(const Partition& p, const Set& s,
                                                 const std::vector<Term>& al) {
    FindWalk w;
    return findl_(p, s, al, w, 0);
  }
  // A variable naming a: a variable's representative; the representative of
  // a variable defined by a; otherwise a rebuilt from the names of its
  // arguments and named again, or a itself. NotFound when a is not pure.
  static std::pair<Term, Jst> inv(const Partition& p, const Set& s, const Term& a) {
    InvWalk w;
    return inv_(p, s, a, w, 0);
  }
  static std::pair<std::vector<Term>, Jst> invl(const Partition& p, const Set& s,
                                                const std::vector<Term>& al) {
    InvWalk w;
    return invl_(p, s, al, w, 0);
  }
  // Every leaf replaced by its interpretation. The leaves share one walk:
  // what it keeps holds whatever is being interpreted.
  static std::pair<Term, Jst> replace(const Partition& p, const Set& s, const Term& a) {
    FindWalk w;
    return map([&](const Term& x) { return find_(p, s, x, w, 0); }, a);
  }
  // replace, then the total inverse.
  static std::pair<Term, Jst> can(const Partition& p, const Set& s, const Term& a) {
    auto [b, rho] = replace(p, s, a);
    auto [c, tau] = inv_total(p, s, b);
    return {c, Jst::dep2(rho, tau)};
  }
  // inv, or (a, empty) where inv raises NotFound.
  static std::pair<Term, Jst> inv_total(const Partition& p, const Set& s, const Term& a) {
    try {
      return inv(p, s, a);
    } catch (const NotFound&) {
      return {a, Jst::dep0()};
    }
  }
  // a with e's left side replaced by its right side; e's justification
  // when a changed.
  static std::pair<Term, Jst> apply(const Fact::Equal& e, const Term& a) {
    Term b = T::map([&](const Term& y) { return Term::eq(y, e.lhs) ? e.rhs : y; }, a);
    if (b.same(a)) return {a, Jst::dep0()};
    return {b, e.rho};
  }

 private:
  [[noreturn]] static void too_deep() { throw Failure("Can: term nested too deeply"); }

  // The state of one interpretation (find). A definition may be reached
  // through many paths (a term built by sharing, definitions whose
  // arguments name one variable twice), so the interpretations of defined
  // variables are kept for the rest of the walk, where they hold: the
  // interpretation of x depends on the variables being interpreted only
  // through those that both reach x (as all of them do) and are reached
  // from it, which are none when no definition x reaches leads back to x.
  // Exactly then no variable met again below x was being interpreted when x
  // was met (`low`, in the manner of a search for strongly connected
  // components).
  struct Found {
    Term x;
    std::pair<Term, Jst> value;
    // How much deeper than x the computation went: met again deeper, the
    // interpretation fails as its repetition would.
    int height;
  };
  struct FindWalk {
    std::vector<Term> active;
    // The position in `active` of each of its variables (they are distinct):
    // a chain of definitions puts its whole length there.
    std::unordered_map<const void*, size_t> position;
    std::unordered_map<const void*, Found> done;
    // The lowest position in `active` of a variable met again while being
    // interpreted, since it was last reset.
    size_t low = SIZE_MAX;
    // The deepest level entered since it was last reset.
    int deepest = 0;
  };

  static std::pair<Term, Jst> find_(const Partition& p, const Set& s, const Term& a, FindWalk& w,
                                    int depth) {
    if (depth > kMaxDepth) too_deep();
    w.deepest = std::max(w.deepest, depth);
    if (!a.is_var()) return {a, Jst::dep0()};
    auto [rep, jrep] = p.find(a);
    if (auto it = w.position.find(rep.id()); it != w.position.end()) {
      w.low = std::min(w.low, it->second);
      return {rep, jrep};
    }
    if (auto it = w.done.find(a.id()); it != w.done.end()) {
      if (depth + it->second.height > kMaxDepth) too_deep();
      w.deepest = std::max(w.deepest, depth + it->second.height);
      return it->second.value;
    }
    std::optional<std::pair<Term, Jst>> def = lookup_in_class(p, s, rep, jrep);
    if (!def || !is_app_of_pure(def->first)) return {rep, jrep};
    const Term& b = def->first;
    const size_t low = w.low;
    const int deepest = w.deepest;
    const size_t here = w.active.size();
    w.low = SIZE_MAX;
    w.deepest = depth;
    w.active.push_back(rep);
    w.position.emplace(rep.id(), here);
    auto [bl, tau] = findl_(p, s, b.args(), w, depth + 1);
    w.position.erase(rep.id());
    w.active.pop_back();
    std::optional<std::pair<Term, Jst>> out;
    try {
      out.emplace(T::sigma(b.sym(), bl), Jst::dep2(def->second, tau));
    } catch (const NotFound&) {
    }
    if (out && w.low > here) w.done.emplace(a.id(), Found{a, *out, w.deepest - depth});
    w.low = std::min(w.low, low);
    w.deepest = std::max(w.deepest, deepest);
    if (!out) return {rep, jrep};
    return *out;
  }
  static std::pair<std::vector<Term>, Jst> findl_(const Partition& p, const Set& s,
                                                  const std::vector<Term>& al, FindWalk& w,
                                                  int depth) {
    Jst hyps;
    std::vector<Term> bl = Term::mapl(
        [&](const Term& x) {
          auto [b, rho] = find_(p, s, x, w, depth);
          hyps = Jst::dep2(rho, hyps);
          return b;
        },
        al);
    return {bl, hyps};
  }

  // The state of one inverse (inv): the names of the shared applications
  // already inverted, empty where the inverse failed.
  struct Named {
    Term a;
    std::optional<std::pair<Term, Jst>> value;
    int height;
  };
  struct InvWalk {
    std::unordered_map<const void*, Named> done;
    int deepest = 0;
  };

  static std::pair<Term, Jst> inv_(const Partition& p, const Set& s, const Term& a, InvWalk& w,
                                   int depth) {
    if (depth > kMaxDepth) too_deep();
    w.deepest = std::max(w.deepest, depth);
    if (a.is_var()) return p.find(a);
    if (!a.is_shared()) return inv_app(p, s, a, w, depth);
    if (auto it = w.done.find(a.id()); it != w.done.end()) {
      if (depth + it->second.height > kMaxDepth) too_deep();
      w.deepest = std::max(w.deepest, depth + it->second.height);
      if (!it->second.value) throw NotFound();
      return *it->second.value;
    }
    const int deepest = w.deepest;
    w.deepest = depth;
    std::optional<std::pair<Term, Jst>> out;
    try {
      out = inv_app(p, s, a, w, depth);
    } catch (const NotFound&) {
    }
    w.done.emplace(a.id(), Named{a, out, w.deepest - depth});
    w.deepest = std::max(w.deepest, deepest);
    if (!out) throw NotFound();
    return *out;
  }
  static std::pair<Term, Jst> inv_app(const Partition& p, const Set& s, const Term& a, InvWalk& w,
                                      int depth) {
    if (auto found = s.inv_opt(a)) {
      auto [x, rho] = p.find(found->first);
      return {x, Jst::dep2(found->second, rho)};
    }
    if (!is_app_of_pure(a)) throw NotFound();
    // The arguments are read in place: a copy would make them all look
    // shared.
    const std::vector<Term>& al = a.args();
    auto [bl, tau] = invl_(p, s, al, w, depth + 1);
    if (Term::same_list(bl, al)) return {a, Jst::dep0()};
    auto [c, rho] = inv_(p, s, T::sigma(a.sym(), bl), w, depth + 1);
    return {c, Jst::dep2(tau, rho)};
  }
  static std::pair<std::vector<Term>, Jst> invl_(const Partition& p, const Set& s,
                                                 const std::vector<Term>& al, InvWalk& w,
                                                 int depth) {
    Jst hyps;
    std::vector<Term> bl = Term::mapl(
        [&](const Term& x) {
          try {
            auto [b, rho] = inv_(p, s, x, w, depth);
            hyps = Jst::dep2(rho, hyps);
            return b;
          } catch (const NotFound&) {
            return x;
          }
        },
        al);
    return {bl, hyps};
  }
};

template <class Tp>
class Make {
 public:
  using O = Ops<Tp>;
  using S = Solution::Set;
  // The theory state of the common interface.
  using T = S;

  static S current() { return s; }
  // Starts a step on e; e itself is never changed.
  static void initialize(const S& e) {
    protected_ = false;
    closings = 0;
    s = e;
  }
  static S finalize() { return s; }

  // Flattens a into a variable and replaces a by it in the pending facts.
  static void abstract(const Term& a);
  // Canonizes e; unless both sides coincide, flattens them, merges the
  // names in the partition and closes the store under the rules.
  static void merge(const Fact::Equal& e);
  // Substitutes the variable equality e into the store and closes it.
  static void propagate(const Fact::Equal& e);
  // Flattens both sides of d and records the disequality of the names.
  static void dismerge(const Fact::Diseq& d) { Infsys::p.dismerge(Fact::Diseq::map(flatten, d)); }
  // Jst::Inconsistent when both sides of d canonize to one term; else the
  // rules on the disequality are closed.
  static void propagate_diseq(const Fact::Diseq& d);
  // The theory's case split into the pending input; nothing when none.
  static void branch() {
    try {
      Infsys::g.put_clause(Tp::disjunction(Infsys::p, s));
    } catch (const NotFound&) {
    }
  }
  static void normalize() {}

  // The canonical form of a in the current configuration.
  static std::pair<Term, Jst> can(const Term& a) { return O::can(Infsys::p, s, a); }
  static std::pair<Term, Jst> inv(const Term& a) { return O::inv_total(Infsys::p, s, a); }
  // A variable equal to a (a's name, a new rename variable defining its
  // flattened form), or a's representative when a is not pure.
  static std::pair<Term, Jst> flatten(const Term& a);
  // Records the definition e and closes the equalities the theory derives
  // from it.
  static void update(const Fact::Equal& e);
  // Closes every equality of l.
  static void close(const std::vector<Fact::Equal>& l) {
    for (const Fact::Equal& e : l) {
      Sys::check_break();
      close1(e);
    }
  }
  static void close1(const Fact::Equal& e);
  // Replaces x by y (e = (x, y, rho)) in every definition that holds x.
  static void fuse1(const Fact::Equal& e);
  // Names both sides of e, merges them and substitutes the merge.
  static void merge_i(const Fact::Equal& e);
  static void merge_v(const Fact::Equal& e) {
    fuse1(e);
    close(Tp::of_var_equal(e, Infsys::p, s));
  }
  // The justification of the equality of the canonical forms of d's sides,
  // when they coincide.
  static std::optional<Jst> is_unsat(const Fact::Diseq& d);
  // A new rename variable named after the theory.
  static Term mk_rename() {
    return Term::Var::mk_rename(Name::of_string(Th::to_string(Tp::th())), std::nullopt,
                                Var::Cnstrnt::mk_unconstrained());
  }
  // Copies the set at the first change of a step.
  static void protect() {
    if (!protected_) {
      s = s.copy();
      protected_ = true;
    }
  }

  static inline S s;
  static inline bool protected_ = false;
  // How many derivations deep the current closing runs, and how many
  // definitions of the current step had their derivations closed.
  static inline int closing_depth = 0;
  static inline long closings = 0;

 private:
  // The variable equality e with both sides canonical in the partition,
  // merged and substituted: a name that lost its canonical status must not
  // enter a definition.
  static void merge_canonical(const Fact::Equal& e) {
    Fact::Equal e1 = Fact::Equal::map([](const Term& t) { return Infsys::p.find(t); }, e);
    if (Term::eq(e1.lhs, e1.rhs)) return;
    Infsys::p.merge(e1);
    merge_v(e1);
  }
};

template <class Tp>
std::pair<Term, Jst> Make<Tp>::flatten(const Term& a) {
  auto [b, rho] = inv(a);
  if (b.is_var()) return {b, rho};
  std::pair<Sym, std::vector<Term>> fa;
  try {
    fa = O::d_interp(b);
  } catch (const NotFound&) {
    auto [c, tau] = Infsys::p.find(b);
    return {c, Jst::dep2(rho, tau)};
  }
  Jst tau;
  std::vector<Term> bl;
  bl.reserve(fa.second.size());
  for (const Term& x : fa.second) {
    auto [y, sigma] = flatten(x);
    tau = Jst::dep2(sigma, tau);
    bl.push_back(y);
  }
  Term b1 = Tp::sigma(fa.first, bl);
  if (b1.is_var()) {
    auto [c, j] = Infsys::p.find(b1);
    return {c, Jst::dep3(rho, tau, j)};
  }
  Term x = mk_rename();
  update(Fact::Equal::make(x, b1, rho));
  return {x, Jst::dep2(rho, tau)};
}

template <class Tp>
void Make<Tp>::update(const Fact::Equal& e) {
  kav::Trace::msg("foo", "update", Fact::Equal::pp, e);
  protect();
  s.update(Infsys::p, e);
  if (closing_depth >= kMaxClosingDepth || closings >= kMaxClosingsPerStep) return;
  ++closings;
  struct Deeper {
    Deeper() { ++closing_depth; }
    ~Deeper() { --closing_depth; }
  } deeper;
  close(Tp::of_equal(e, Infsys::p, s));
}

template <class Tp>
void Make<Tp>::close1(const Fact::Equal& e) {
  Fact::Equal e1 = Fact::Equal::map(inv, e);
  if (Term::eq(e1.lhs, e1.rhs)) return;
  if (Fact::Equal::is_var(e1)) {
    Fact::Equal e2 = Fact::Equal::map([](const Term& t) { return Infsys::p.find(t); }, e1);
    if (Term::eq(e2.lhs, e2.rhs)) return;
    Infsys::p.merge(e2);
    fuse1(e2);
    return;
  }
  Fact::Equal e2 = Fact::Equal::map(flatten, e1);
  e2 = Fact::Equal::map([](const Term& t) { return Infsys::p.find(t); }, e2);
  if (Term::eq(e2.lhs, e2.rhs)) return;
  Infsys::p.merge(e2);
  fuse1(e2);
}

template <class Tp>
void Make<Tp>::fuse1(const Fact::Equal& e) {
  kav::Trace::msg("foo", "fuse1", Fact::Equal::pp, e);
  auto subst = [&e](const Term& c) { return O::apply(e, c); };
  S::Dep::iter(
      s,
      [&](const Fact::Equal& entry) {
        // The definition keeps its variable on the left, whatever the
        // right side became.
        auto [c1, rho1] = subst(entry.rhs);
        if (!c1.same(entry.rhs)) update(Fact::Equal{entry.lhs, c1, Jst::dep2(entry.rho, rho1)});
      },
      e.lhs);
}

template <class Tp>
void Make<Tp>::abstract(const Term& a) {
  auto [x, rho] = flatten(a);
  Infsys::g.replace(Fact::Equal::make(x, a, rho));
}

template <class Tp>
void Make<Tp>::merge_i(const Fact::Equal& e) {
  if (Fact::Equal::is_var(e)) {
    merge_canonical(e);
    return;
  }
  merge_canonical(Fact::Equal::map(flatten, e));
}

template <class Tp>
void Make<Tp>::merge(const Fact::Equal& e) {
  Fact::Equal e1 = Fact::Equal::map(can, e);
  if (Term::eq(e1.lhs, e1.rhs)) return;
  merge_i(e1);
}

template <class Tp>
void Make<Tp>::propagate(const Fact::Equal& e) {
  kav::Trace::msg("foo", "Propagate", Fact::Equal::pp, e);
  if (s.is_empty()) return;
  merge_v(e);
}

template <class Tp>
std::optional<Jst> Make<Tp>::is_unsat(const Fact::Diseq& d) {
  if (s.is_empty()) return std::nullopt;
  Fact::Diseq d1 = Fact::Diseq::map(can, d);
  if (Term::eq(d1.lhs, d1.rhs)) return d1.rho;
  return std::nullopt;
}

template <class Tp>
void Make<Tp>::propagate_diseq(const Fact::Diseq& d) {
  if (auto rho = is_unsat(d)) throw Jst::Inconsistent(*rho);
  close(Tp::of_var_diseq(d, Infsys::p, s));
}

}  // namespace Can
}  // namespace kav
