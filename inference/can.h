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
// set given to `initialize` is never changed. A policy with a `memo` member
// keeps interpretations and inverses across calls (can_memo.h): a chain of
// definitions is then walked once, not at every canonization over its end.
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
#include "foundation/tools.h"
#include "foundation/trace.h"
#include "foundation/var.h"
#include "inference/can_memo.h"
#include "inference/clause.h"
#include "inference/fact.h"
#include "inference/infsys.h"
#include "inference/partition.h"
#include "inference/solution.h"

namespace kav {
namespace Can {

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
  // The policy keeps walks in a Memo across calls (`static constexpr bool
  // memo = true;`).
  static constexpr bool kMemo = requires { T::memo; };
  // Emptied by a reset, which leaves every item it holds stale. Never
  // destroyed: terms outlive static teardown.
  static Memo& memo() {
    static Memo* m = [] {
      auto* fresh = new Memo();
      Tools::add_at_reset([fresh] { fresh->clear(); });
      return fresh;
    }();
    return *m;
  }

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
    if (auto r = lookup_opt(p, s, x)) return *std::move(r);
    throw NotFound();
  }
  // lookup without raising: most variables a walk meets have no equation.
  static std::optional<std::pair<Term, Jst>> lookup_opt(const Partition& p, const Set& s,
                                                        const Term& x) {
    std::optional<std::pair<Term, Jst>> r;
    if (!x.is_var()) return r;
    p.v_of().exists(
        [&](const Term& z) {
          const Fact::Equal* e = s.lookup(z);
          if (!e) return false;
          // x = z is part of the reason: z's equation speaks of z.
          auto [r1, j1] = p.find(x);
          auto [r2, j2] = p.find(z);
          r.emplace(e->rhs, Jst::dep3(e->rho, j1, j2));
          return true;
        },
        x);
    return r;
  }
  // The interpretation of a: an application is its own; a variable is the
  // definition of its class with every argument interpreted, or its
  // representative. A variable met again while it is being interpreted
  // stands for itself, so cyclic definitions are safe.
  static std::pair<Term, Jst> find(const Partition& p, const Set& s, const Term& a) {
    FindWalk w;
    return find_(p, s, a, w);
  }
  // find on every argument; the union of the justifications.
  static std::pair<std::vector<Term>, Jst> findl(const Partition& p, const Set& s,
                                                 const std::vector<Term>& al) {
    FindWalk w;
    return findl_(p, s, al, w);
  }
  // A variable naming a: a variable's representative; the representative of
  // a variable defined by a; otherwise a rebuilt from the names of its
  // arguments and named again, or a itself. NotFound when a is not pure.
  static std::pair<Term, Jst> inv(const Partition& p, const Set& s, const Term& a) {
    InvWalk w;
    return inv(p, s, a, w);
  }
  // The memory of inverses (inv): the names of the shared applications
  // already inverted, empty where the inverse failed. It holds while the
  // partition and the set stay as they were, across calls.
  struct Named {
    Term a;
    std::optional<std::pair<Term, Jst>> value;
    // Its Memo item; kLeaf for an inverse read off the index, kNone for one
    // that no item holds.
    long item = kNone;
  };
  static constexpr long kLeaf = -1, kNone = -2;
  struct InvWalk {
    std::unordered_map<const void*, Named> done;
    // Every application met is remembered, not only the shared ones, and
    // so is every application found as an inverse (its own inverse): for
    // walks that invert the sub-terms of what they inverted.
    bool all = false;
  };
  // inv, with the memory w.
  static std::pair<Term, Jst> inv(const Partition& p, const Set& s, const Term& a, InvWalk& w) {
    std::optional<std::pair<Term, Jst>> out = inv_(p, s, a, w);
    if (!out) throw NotFound();
    return *std::move(out);
  }
  static std::pair<std::vector<Term>, Jst> invl(const Partition& p, const Set& s,
                                                const std::vector<Term>& al) {
    InvWalk w;
    return invl_(p, s, al, w);
  }
  // Every leaf replaced by its interpretation. The leaves share one walk:
  // what it keeps holds whatever is being interpreted.
  static std::pair<Term, Jst> replace(const Partition& p, const Set& s, const Term& a) {
    FindWalk w;
    return map([&](const Term& x) { return find_(p, s, x, w); }, a);
  }
  // replace, then the total inverse.
  static std::pair<Term, Jst> can(const Partition& p, const Set& s, const Term& a) {
    auto [b, rho] = replace(p, s, a);
    auto [c, tau] = inv_total(p, s, b);
    return {c, Jst::dep2(rho, tau)};
  }
  // inv, or (a, empty) where inv raises NotFound.
  static std::pair<Term, Jst> inv_total(const Partition& p, const Set& s, const Term& a) {
    InvWalk w;
    return inv_total(p, s, a, w);
  }
  static std::pair<Term, Jst> inv_total(const Partition& p, const Set& s, const Term& a,
                                        InvWalk& w) {
    std::optional<std::pair<Term, Jst>> out = inv_(p, s, a, w);
    if (!out) return {a, Jst::dep0()};
    return *std::move(out);
  }
  // a with e's left side replaced by its right side; e's justification
  // when a changed.
  static std::pair<Term, Jst> apply(const Fact::Equal& e, const Term& a) {
    Term b = T::map([&](const Term& y) { return Term::eq(y, e.lhs) ? e.rhs : y; }, a);
    if (b.same(a)) return {a, Jst::dep0()};
    return {b, e.rho};
  }

 private:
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
    long item = -1;
  };
  struct FindWalk {
    // The representatives being interpreted, outermost first, and their
    // positions.
    std::vector<Term> active;
    std::unordered_map<Term, size_t, Term::Hasher, Term::EqFn> position;
    std::unordered_map<const void*, Found> done;
    // The lowest position in `active` of a variable met again while being
    // interpreted, since it was last reset.
    size_t low = SIZE_MAX;
  };

  // The interpretation of one defined variable, on an explicit stack (a
  // chain of definitions is as deep as it is long): the arguments of its
  // definition b are interpreted into bl, hyps joining their
  // justifications; low is the walk's low when it was met.
  struct FindFrame {
    Term a, rep;
    Jst jrep;
    Term b;
    Jst rho;
    size_t low;
    std::vector<Term> bl;
    Jst hyps;
    // Where its reads start in the walk's Memo log.
    size_t log_start = 0;
  };

  static std::pair<Term, Jst> find_(const Partition& p, const Set& s, const Term& a0, FindWalk& w) {
    std::vector<FindFrame> stack;
    std::pair<Term, Jst> out;
    Memo::Log log;
    const bool memo_on = kMemo && Memo::enabled;
    if (memo_on) memo().sync(p, s);
    // The interpretation of t in `out` (true), or a frame pushed for t
    // (false).
    auto enter = [&](const Term& t) {
      if (!t.is_var()) {
        out = {t, Jst::dep0()};
        return true;
      }
      const size_t mark = log.size();
      auto [rep, jrep] = p.find(t);
      if (memo_on) log.push_back(Memo::key(rep));
      if (auto it = w.position.find(rep); it != w.position.end()) {
        w.low = std::min(w.low, it->second);
        out = {rep, jrep};
        return true;
      }
      if (auto it = w.done.find(t.id()); it != w.done.end()) {
        out = it->second.value;
        if (memo_on) {
          const long id = it->second.item;
          log.push_back(id >= 0 && memo().alive(id) ? Memo::item(id) : Memo::taint());
        }
        return true;
      }
      if (memo_on) {
        // Kept from an earlier walk, where no variable it met while being
        // interpreted below it is being interpreted here.
        if (const Memo::Found* m = memo().find(t);
            m && std::none_of(m->open.begin(), m->open.end(),
                              [&](const Term& o) { return w.position.count(o) > 0; })) {
          out = m->value;
          log.push_back(Memo::item(m->id));
          return true;
        }
      }
      std::optional<std::pair<Term, Jst>> def = lookup_opt(p, s, t);
      if (!def || !is_app_of_pure(def->first)) {
        out = {rep, jrep};
        return true;
      }
      stack.push_back({t, rep, jrep, def->first, def->second, w.low, {}, Jst(), mark});
      w.low = SIZE_MAX;
      w.position.emplace(rep, w.active.size());
      w.active.push_back(rep);
      return false;
    };
    if (enter(a0)) return out;
    while (true) {
      Sys::check_break();
      FindFrame& f = stack.back();
      const std::vector<Term>& al = f.b.args();
      if (f.bl.size() < al.size()) {
        if (!enter(al[f.bl.size()])) continue;
        take_found(stack.back(), out);
        continue;
      }
      keep_suffix(f.bl, al);
      const size_t here = w.active.size() - 1;
      w.position.erase(w.active.back());
      w.active.pop_back();
      std::optional<std::pair<Term, Jst>> r;
      try {
        r.emplace(T::sigma(f.b.sym(), f.bl), Jst::dep2(f.rho, f.hyps));
      } catch (const NotFound&) {
      }
      long item = -1;
      if (memo_on) {
        // Its walk met no variable interpreted above it: the interpretation
        // holds wherever none of those it met below it is interpreted.
        const bool closed = w.low >= here;
        if (closed && r) item = memo().add_find(f.a, *r, log, f.log_start);
        if (item < 0) log.push_back(closed ? Memo::taint() : Memo::open(f.rep));
      }
      if (r && w.low > here) w.done.emplace(f.a.id(), Found{f.a, *r, item});
      w.low = std::min(w.low, f.low);
      out = r ? *std::move(r) : std::make_pair(f.rep, f.jrep);
      stack.pop_back();
      if (stack.empty()) return out;
      take_found(stack.back(), out);
    }
  }
  static void take_found(FindFrame& f, const std::pair<Term, Jst>& r) {
    f.hyps = Jst::dep2(r.second, f.hyps);
    f.bl.push_back(r.first);
  }
  static std::pair<std::vector<Term>, Jst> findl_(const Partition& p, const Set& s,
                                                  const std::vector<Term>& al, FindWalk& w) {
    Jst hyps;
    std::vector<Term> bl = Term::mapl(
        [&](const Term& x) {
          auto [b, rho] = find_(p, s, x, w);
          hyps = Jst::dep2(rho, hyps);
          return b;
        },
        al);
    return {bl, hyps};
  }

  // The inverse of one application, on an explicit stack (a chain of
  // writes is as deep as it is long): its definition's variable, else its
  // arguments inverted (left as they are where that fails) and, when some
  // changed, the inverse of the application rebuilt from them. nullopt
  // stands for NotFound.
  struct InvFrame {
    Term a;
    // Met with other references: its result is kept in the walk.
    bool shared;
    enum class Phase { Args, Rebuilt } phase = Phase::Args;
    std::vector<Term> bl;
    Jst hyps;
    size_t log_start = 0;
  };
  using Inverse = std::optional<std::pair<Term, Jst>>;

  static Inverse inv_(const Partition& p, const Set& s, const Term& a0, InvWalk& w) {
    std::vector<InvFrame> stack;
    Inverse out;
    Memo::Log log;
    const bool memo_on = kMemo && Memo::enabled;
    if (memo_on) memo().sync(p, s);
    // What an inverse read off the index (or found missing there) read.
    auto log_leaf = [&](const Term& t) {
      log.push_back(Memo::key(t));
      if (out) log.push_back(Memo::key(out->first));
    };
    // The inverse of t in `out` (true), or a frame pushed for t (false).
    auto enter = [&](const Term& t) {
      if (t.is_var()) {
        out = p.find(t);
        if (memo_on) log.push_back(Memo::key(out->first));
        return true;
      }
      const bool shared = w.all || t.is_shared();
      if (shared) {
        if (auto it = w.done.find(t.id()); it != w.done.end()) {
          out = it->second.value;
          if (memo_on) {
            const long id = it->second.item;
            if (id == kLeaf) {
              log_leaf(t);
            } else {
              log.push_back(id >= 0 && memo().alive(id) ? Memo::item(id) : Memo::taint());
            }
          }
          return true;
        }
      }
      if (memo_on) {
        if (const Memo::Inverse* m = memo().inv(t)) {
          out = m->value;
          log.push_back(Memo::item(m->id));
          if (shared) w.done.emplace(t.id(), Named{t, out, m->id});
          return true;
        }
      }
      if (auto found = s.inv_opt(t)) {
        auto [x, rho] = p.find(found->first);
        out = std::make_pair(x, Jst::dep2(found->second, rho));
      } else if (!is_app_of_pure(t)) {
        out = std::nullopt;
      } else {
        const size_t mark = log.size();
        if (memo_on) log.push_back(Memo::key(t));
        stack.push_back({t, shared, InvFrame::Phase::Args, {}, Jst(), mark});
        stack.back().bl.reserve(t.args().size());
        return false;
      }
      if (memo_on) log_leaf(t);
      if (shared) w.done.emplace(t.id(), Named{t, out, kLeaf});
      return true;
    };
    if (enter(a0)) return out;
    while (true) {
      Sys::check_break();
      InvFrame& f = stack.back();
      const std::vector<Term>& al = f.a.args();
      bool finished = false;
      if (f.phase == InvFrame::Phase::Args) {
        if (f.bl.size() < al.size()) {
          // The arguments are read in place: a copy would make them all
          // look shared.
          if (!enter(al[f.bl.size()])) continue;
          take_arg(f, al[f.bl.size()], out);
          continue;
        }
        keep_suffix(f.bl, al);
        if (Term::same_list(f.bl, al)) {
          out = std::make_pair(f.a, Jst::dep0());
          finished = true;
        } else {
          f.phase = InvFrame::Phase::Rebuilt;
          if (!enter(T::sigma(f.a.sym(), f.bl))) continue;
        }
      }
      if (!finished && out) out->second = Jst::dep2(stack.back().hyps, out->second);
      // out is the result of the frame on top: hand it to the one below.
      while (true) {
        InvFrame& g = stack.back();
        long item = kNone;
        if (memo_on && memo().wants_inv(g.a)) {
          const long id = memo().add_inv(g.a, out, log, g.log_start);
          if (id >= 0) item = id;
        }
        if (g.shared) w.done.emplace(g.a.id(), Named{g.a, out, item});
        if (w.all && out && out->first.is_app())
          w.done.emplace(out->first.id(),
                         Named{out->first, std::make_pair(out->first, Jst::dep0()), item});
        stack.pop_back();
        if (stack.empty()) return out;
        InvFrame& up = stack.back();
        if (up.phase == InvFrame::Phase::Args) {
          take_arg(up, up.a.args()[up.bl.size()], out);
          break;
        }
        if (out) out->second = Jst::dep2(up.hyps, out->second);
      }
    }
  }
  // The inverse r of argument x joins the arguments inverted so far; x
  // stays where it has none.
  static void take_arg(InvFrame& f, const Term& x, const Inverse& r) {
    if (!r) {
      f.bl.push_back(x);
      return;
    }
    f.hyps = Jst::dep2(r->second, f.hyps);
    f.bl.push_back(r->first);
  }
  // The originals on the longest suffix whose inverses are eq to them (the
  // sharing rule of Term::mapl).
  static void keep_suffix(std::vector<Term>& bl, const std::vector<Term>& al) {
    size_t keep = bl.size();
    while (keep > 0 && Term::eq(bl[keep - 1], al[keep - 1])) --keep;
    for (size_t i = keep; i < bl.size(); ++i) bl[i] = al[i];
  }
  static std::pair<std::vector<Term>, Jst> invl_(const Partition& p, const Set& s,
                                                 const std::vector<Term>& al, InvWalk& w) {
    Jst hyps;
    std::vector<Term> bl = Term::mapl(
        [&](const Term& x) {
          Inverse r = inv_(p, s, x, w);
          if (!r) return x;
          hyps = Jst::dep2(r->second, hyps);
          return r->first;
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
  // One application being flattened: b, the inverse of what was met, and
  // rho its justification; its arguments are flattened left to right into
  // bl, tau joining their justifications. An explicit stack: a chain of
  // writes is as deep as it is long.
  struct Frame {
    Term b;
    Jst rho;
    std::vector<Term> args;
    std::vector<Term> bl;
    Jst tau;
  };
  std::vector<Frame> stack;
  // The inverses hold until a definition is recorded: what the loop
  // inverts below an application it has just inverted is found again.
  typename O::InvWalk w;
  w.all = true;
  std::pair<Term, Jst> out;
  // The flattened form of t in out (true), or a frame pushed for t (false).
  auto enter = [&](const Term& t) {
    auto [b, rho] = O::inv_total(Infsys::p, s, t, w);
    if (b.is_var()) {
      out = {b, rho};
      return true;
    }
    if (!O::is_app_of_pure(b)) {
      auto [c, tau] = Infsys::p.find(b);
      out = {c, Jst::dep2(rho, tau)};
      return true;
    }
    std::vector<Term> args = b.args();
    stack.push_back({std::move(b), rho, std::move(args), {}, Jst()});
    return false;
  };
  if (enter(a)) return out;
  while (true) {
    Frame& f = stack.back();
    if (f.bl.size() < f.args.size()) {
      if (!enter(f.args[f.bl.size()])) continue;
      Frame& g = stack.back();
      g.tau = Jst::dep2(out.second, g.tau);
      g.bl.push_back(out.first);
      continue;
    }
    Term b1 = Tp::sigma(f.b.sym(), f.bl);
    if (b1.is_var()) {
      auto [c, j] = Infsys::p.find(b1);
      out = {c, Jst::dep3(f.rho, f.tau, j)};
    } else {
      Term x = mk_rename();
      update(Fact::Equal::make(x, b1, f.rho));
      w.done.clear();
      out = {x, Jst::dep2(f.rho, f.tau)};
    }
    stack.pop_back();
    if (stack.empty()) return out;
    Frame& up = stack.back();
    up.tau = Jst::dep2(out.second, up.tau);
    up.bl.push_back(out.first);
  }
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
