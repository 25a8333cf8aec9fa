// Solution sets: the solved equations x = b of one theory, with the index of
// the variables their right-hand sides depend on and an optional
// theory-specific extension kept up to date with every change.
//
// Representation and invariants:
// - `find` maps each left-hand variable x (at most one equation per x) to
//   its equation, a `Fact::Equal` whose left side is x.
// - The dependency index (`Use`) maps a variable y to the non-empty set of
//   the x whose right-hand side contains y, exactly; an entry that would
//   become empty is removed.
// - The inverse index maps each right-hand side b to the set of the x with
//   x = b, exactly, so that looking a right side up costs a search, not a
//   scan; an inverse look-up answers the least such x.
// - `Make<Ext>` is generic over the extension policy Ext: `using T`, `pp`,
//   `empty`, `update(value, new equation)` and `restrict(value, removed
//   equation)`; `Set` is the instance without extension.
// - An extension may keep some pairs of the index implicit (`PartialIndex`):
//   a variable y with `Ext::implicit(y)` in the right-hand side of an x with
//   `Ext::scanned(x)` is not stored under y; y is only marked (for all sets
//   of the instance) as having been left out, and `dep` finds those x again
//   by scanning the rows of the scanned left sides with `Ext::occurs`. A
//   dense family of rows (every new row mentioning every earlier parameter)
//   then costs its rows, not a path copy per parameter and row in every
//   kept version of the set.
// - A solution set is a value of persistent maps: copying it is O(1), and
//   an update changes only the value it is called on, never a copy taken
//   earlier, so a set that a logical context holds cannot change. `eq` is
//   the identity of the `find` maps, so an update that changes nothing keeps
//   it. An update whose partition merge raises leaves the set as it was.
// - `update` is the one place where a new solved equation enters a set; two
//   variables with the same right-hand side become a variable equality of
//   the partition.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/error.h"
#include "foundation/formatter.h"
#include "foundation/jst.h"
#include "foundation/pretty.h"
#include "foundation/term.h"
#include "foundation/var.h"
#include "inference/fact.h"
#include "inference/partition.h"

namespace kav {
namespace Solution {

// When set, solution sets also print their dependency index.
inline bool pp_index = false;

// The dependency index: a variable y to the left-hand variables whose
// right-hand sides contain y. A persistent value; an operation that changes
// nothing returns the identical map (`same`).
class Use {
 public:
  Use() = default;
  static Use empty() { return Use(); }

  bool mem(const Term& y) const { return y.is_var() && m_.mem(y); }
  // y's set; NotFound when y has no entry.
  const Term::Var::Set& apply(const Term& y) const;
  // y's set, or the empty set.
  Term::Var::Set find(const Term& y) const;
  // y's entry set to s (removed when s is empty).
  Use set(const Term& y, const Term::Var::Set& s) const;
  // x added to y's set (this value itself when it is there).
  Use add1(const Term& x, const Term& y) const;
  // add1 x y for every variable y of b.
  Use add(const Term& x, const Term& b) const;
  // add1 x y for every y of ys, in order.
  Use add_all(const Term& x, const std::vector<Term>& ys) const;
  // x removed from y's set, the entry removed when it becomes empty.
  Use remove1(const Term& x, const Term& y) const;
  // remove1 x y for every variable y of b.
  Use remove(const Term& x, const Term& b) const;
  // remove1 x y for every y of ys, in order.
  Use remove_all(const Term& x, const std::vector<Term>& ys) const;
  // remove1 x y for every variable y of b_old that is not a subterm of b.
  Use remove_but(const Term& b, const Term& x, const Term& b_old) const;
  // remove_but(b, x, b_old), then add(x, b), when x is in the set of every
  // variable of b_old: the variables of both sides are left alone.
  Use replace(const Term& x, const Term& b_old, const Term& b) const;

  static void pp_set(Formatter& fmt, const Term::Var::Set& s);
  // The entries with Pretty::map, in decreasing order of the indexed
  // variable.
  static void pp(Formatter& fmt, const Use& u);
  // The entries in decreasing order of the indexed variable.
  std::vector<std::pair<Term, Term::Var::Set>> to_list() const;
  bool is_empty() const { return m_.is_empty(); }
  bool same(const Use& o) const { return m_.same(o.m_); }

 private:
  // A map value without ==: a rebinding is never compared structurally.
  struct Entry {
    Term::Var::Set s;
  };
  explicit Use(Term::Var::Map<Entry> m) : m_(std::move(m)) {}
  Term::Var::Map<Entry> m_;
};

// A set of variables by their index that only grows, shared by every
// solution set of one instance: a quick negative answer for questions
// about the variables that no set has ever marked. Answers nothing about a
// particular set by itself.
class VarMarks {
 public:
  bool has(const Term& x) const {
    const auto i = static_cast<std::size_t>(x.index());
    return i < bits_.size() && bits_[i];
  }
  void mark(const Term& x) {
    const auto i = static_cast<std::size_t>(x.index());
    if (i >= bits_.size()) bits_.resize(std::max(2 * bits_.size(), i + 1), false);
    bits_[i] = true;
  }

 private:
  std::vector<bool> bits_;
};

// An extension that keeps the pairs (x, y) with scanned(x) and implicit(y)
// out of the index; occurs(y, b) tells whether the variable y is one of the
// variables of b (as Term::iter_once finds them).
template <class Ext>
concept PartialIndex = requires(const Term& t) {
  { Ext::scanned(t) } -> std::convertible_to<bool>;
  { Ext::implicit(t) } -> std::convertible_to<bool>;
  { Ext::occurs(t, t) } -> std::convertible_to<bool>;
};
// A partial index whose extension tells from a right-hand side alone
// whether it has a variable that is not implicit (has_explicit): a row
// without one is only put among the scanned rows, without a walk, and its
// implicit variables are not marked, so look-ups by an implicit variable
// always scan.
template <class Ext>
concept ExplicitHint = PartialIndex<Ext> && requires(const Term& t) {
  { Ext::has_explicit(t) } -> std::convertible_to<bool>;
};

// The trivial extension: no value. The fresh variables of pairs stay out
// of the index: a chain of projections solves each new variable to a pair
// over all the fresh variables of the earlier steps, and a fresh variable is
// looked up by its dependents only when it meets the partition.
struct Ext0 {
  struct T {};
  static void pp(Formatter&, const T&) {}
  static T empty() { return {}; }
  static T update(const T& v, const Fact::Equal&) { return v; }
  static T restrict(const T& v, const Fact::Equal&) { return v; }
  static bool scanned(const Term&) { return true; }
  static bool implicit(const Term& y) { return Term::Var::is_fresh(Th::p, y); }
  static bool occurs(const Term& y, const Term& b) { return Term::occurs(y, b); }
  // b has a variable that is not implicit, known without a walk.
  static bool has_explicit(const Term& b) { return Term::has_other_var(b); }
};

template <class Ext>
class Make {
 public:
  using ExtT = typename Ext::T;

  // No equation, an empty index and Ext::empty().
  Make() : ext_(Ext::empty()) {}
  static const Make& empty() {
    static const Make e;
    return e;
  }

  // The two find maps are the identical map.
  static bool eq(const Make& a, const Make& b) { return a.find_.same(b.find_); }
  // Nothing for an empty set; else the equations (decreasing order of the
  // left variable) and, when pp_index is set, "\ndep: " and the index.
  static void pp(Formatter& fmt, const Make& s);
  bool is_empty() const { return find_.is_empty(); }
  // x has an equation.
  bool is_dependent(const Term& x) const { return lookup(x) != nullptr; }
  // y occurs in some right-hand side.
  bool is_independent(const Term& y) const;

  // Over the equations in increasing order of the left variable.
  template <class F>
  void iter(F&& f) const {
    find_.iter([&f](const Term&, const Fact::Equal& e) { f(e); });
  }
  template <class F, class A>
  A fold(F&& f, A acc) const {
    return find_.fold([&f](const Term&, const Fact::Equal& e, A a) { return f(e, std::move(a)); },
                      std::move(acc));
  }
  template <class P>
  bool for_all(P&& p) const {
    return find_.for_all([&p](const Term&, const Fact::Equal& e) -> bool { return p(e); });
  }
  template <class P>
  bool exists(P&& p) const {
    return find_.exists([&p](const Term&, const Fact::Equal& e) -> bool { return p(e); });
  }
  // The equations in decreasing order of the left variable.
  std::vector<Fact::Equal> to_list() const;

  // x's equation, or null.
  const Fact::Equal* lookup(const Term& x) const {
    // Most leaves of long rows are parameters that were never solved.
    return x.is_var() && solved_.has(x) ? find_.lookup(x) : nullptr;
  }
  // x's equation; NotFound when x is no variable or has none.
  const Fact::Equal& equality(const Term& x) const {
    const Fact::Equal* e = lookup(x);
    if (!e) throw NotFound();
    return *e;
  }
  // (b, rho) of x = b; NotFound as for equality.
  std::pair<Term, Jst> apply(const Term& x) const {
    const Fact::Equal& e = equality(x);
    return {e.rhs, e.rho};
  }
  // apply, or (x, empty) when x has no equation.
  std::pair<Term, Jst> find(const Term& x) const {
    const Fact::Equal* e = lookup(x);
    if (!e) return {x, Jst::dep0()};
    return {e->rhs, e->rho};
  }
  // A variable x with x = a, and the justification; none when there is
  // none.
  std::optional<std::pair<Term, Jst>> inv_opt(const Term& a) const;
  // inv_opt; NotFound when there is none.
  std::pair<Term, Jst> inv(const Term& a) const {
    auto r = inv_opt(a);
    if (!r) throw NotFound();
    return *r;
  }
  // The left variables whose right-hand side contains y.
  Term::Var::Set dep(const Term& y) const;
  // The part of dep(y) that the index stores: all of it, except, for an
  // implicit y, the x that are scanned.
  Term::Var::Set indexed_dep(const Term& y) const { return dep_.find(y); }
  // The whole index, implicit pairs included.
  Use use() const;
  const ExtT& ext() const { return ext_; }

  // The equations that depend on a variable y: those of the x in y's index
  // entry, in the entry's order, as the set holds them at the moment each
  // is visited.
  struct Dep {
    // f on each; an x without an equation is skipped, and NotFound raised
    // by f is absorbed.
    template <class F>
    static void iter(const Make& s, F&& f, const Term& y);
    // Failure("Overapproximating dependency for: <x>") when an x of the
    // entry has no equation.
    template <class F, class A>
    static A fold(const Make& s, F&& f, const Term& y, A acc);
    template <class P>
    static bool for_all(const Make& s, P&& p, const Term& y);
    template <class P>
    static bool exists(const Make& s, P&& p, const Term& y);
    // The first that satisfies p; NotFound when none does (an x without an
    // equation, and one for which p raises NotFound, are skipped).
    template <class P>
    static Fact::Equal choose(const Make& s, P&& p, const Term& y);
  };

  // Removes x's equation; nothing when there is none.
  void restrict(const Term& x);
  // Adds the solved equation e = (a, b, rho), with p the partition of the
  // configuration: b an ordinary variable merges e into p and removes a's
  // equation; otherwise, when some x' already has x' = b, the greater of a
  // and x' is merged into the smaller (unless both are fresh) and only the
  // smaller keeps b; else e is added. Jst::Inconsistent from the partition
  // passes on, with both unchanged.
  void update(Partition& p, const Fact::Equal& e);
  // The variables that came into a new right-hand side of a variable, and
  // perhaps some that its old one had already (their index entries hold the
  // row and stay as they are), and exactly those that went from the old
  // one.
  struct Delta {
    std::vector<Term> came;
    std::vector<Term> went;
  };
  // update, where delta (when not null) tells how e's right-hand side
  // differs from the current one of e's left variable: the index then
  // changes by those variables, without a walk of either side.
  void update(Partition& p, const Fact::Equal& e, const Delta* delta);
  // Removes from y's index entry the left variables whose right-hand side
  // no longer holds y: an update whose delta left out a variable that went
  // from it is completed so, for all such updates at once.
  void prune_dep(const Term& y);
  // The equations of s1 that s2 lacks or solves differently.
  static Make diff(const Make& s1, const Make& s2);
  // f(x, equation in a or null, equation in b or null) for every left
  // variable whose equation is not the same in a and b, ascending; whether
  // the walk ended within `budget` steps (versions of one set cost their
  // differences).
  template <class F>
  static bool changes(const Make& a, const Make& b, long budget, F&& f) {
    return Term::Var::Map<Fact::Equal>::diff(
        a.find_, b.find_, budget, [&f](const Term& x, const Fact::Equal* e, const Fact::Equal* g) {
          if (e && g && e->same(*g)) return;
          f(x, e, g);
        });
  }
  // An independent value with the same three components.
  Make copy() const { return *this; }

  // Until drop_scan_memo (or a copy or an assignment of this value), dep
  // and is_independent find the scanned rows that hold each variable of ys
  // from a list made now, in one pass over those rows, and kept up to date
  // with every implicit pair that enters the set: a run of substitutions of
  // many implicit variables then costs the rows that hold them, not a scan
  // of all scanned rows per variable. Answers are the same either way.
  void memo_scans(const std::vector<Term>& ys);
  void drop_scan_memo() { memo_.p.reset(); }

 private:
  // x = b stored, the index and the extension kept up to date; delta as
  // for update.
  void add(const Fact::Equal& e, const Delta* delta = nullptr);
  // The index of x moved by delta from x's old right-hand side to its new
  // one.
  void index_move(const Term& x, const Delta& delta);

  // The inverse index: a right-hand side to the left variables solved
  // to it, exactly; an entry that would become empty is removed.
  struct InvEntry {
    Term::Var::Set s;
  };
  void inv_add(const Term& x, const Term& b);
  void inv_remove(const Term& x, const Term& b);

  static constexpr bool kPartial = PartialIndex<Ext>;
  static constexpr bool kHinted = ExplicitHint<Ext>;
  static bool is_scanned(const Term& x) {
    if constexpr (kPartial) {
      return Ext::scanned(x);
    } else {
      return false;
    }
  }
  // f on every variable of b once, by the extension's walk where it has one.
  template <class F>
  static void vars_of(F&& f, const Term& b) {
    if constexpr (requires { Ext::iter_vars(f, b); }) {
      Ext::iter_vars(f, b);
    } else {
      Term::iter_vars(f, b);
    }
  }
  // x's pairs with the variables of b entered into the index, the implicit
  // ones only marked; x is then among the scanned rows when it left some
  // pair out.
  void index_add(const Term& x, const Term& b);
  // The scanned x whose right-hand side contains y, added to acc.
  Term::Var::Set scan(const Term& y, Term::Var::Set acc) const;

  // The scanned left sides that may hold an implicit variable (by its
  // index): a superset of those that do, checked when read.
  struct ScanMemo {
    std::unordered_map<long, std::vector<Term>> rows;
  };
  // Held by one value only: a copy or an assignment starts without one.
  struct MemoCell {
    std::unique_ptr<ScanMemo> p;
    MemoCell() = default;
    MemoCell(const MemoCell&) {}
    MemoCell(MemoCell&&) noexcept {}
    MemoCell& operator=(const MemoCell&) {
      p.reset();
      return *this;
    }
    MemoCell& operator=(MemoCell&&) noexcept {
      p.reset();
      return *this;
    }
  };
  // x's row gained the implicit variable y.
  void memo_note(const Term& x, const Term& y) {
    if (!memo_.p) return;
    auto it = memo_.p->rows.find(y.index());
    if (it != memo_.p->rows.end()) it->second.push_back(x);
  }

  Term::Var::Map<Fact::Equal> find_;
  Use dep_;
  // The left sides of the scanned rows that may hold an implicit pair
  // (those whose right side mentions no implicit variable need no scan).
  Term::Var::Set scanned_;
  // The variables that were ever a left side, and the implicit variables
  // that some scanned row ever mentioned, in any set of this instance.
  static inline VarMarks solved_;
  static inline VarMarks implicit_;
  Term::Map<InvEntry> inv_;
  ExtT ext_;
  MemoCell memo_;
};

// The instance without extension.
using Set = Make<Ext0>;

// An instance seen without its extension: ext gives no value.
template <class S>
class Proj : public S {
 public:
  Proj() = default;
  Proj(const S& s) : S(s) {}
  Ext0::T ext() const { return {}; }
};

// Template definitions.

template <class Ext>
void Make<Ext>::pp(Formatter& fmt, const Make& s) {
  if (s.is_empty()) return;
  Pretty::set(fmt, Fact::Equal::pp, s.to_list());
  if (pp_index) {
    fmt.print_string("\ndep: ");
    Use::pp(fmt, s.use());
  }
}

template <class Ext>
std::vector<Fact::Equal> Make<Ext>::to_list() const {
  std::vector<Fact::Equal> out;
  iter([&out](const Fact::Equal& e) { out.push_back(e); });
  return {out.rbegin(), out.rend()};
}

template <class Ext>
std::optional<std::pair<Term, Jst>> Make<Ext>::inv_opt(const Term& a) const {
  // An application over no variable is never looked for: no variable's
  // index entry would lead to it.
  if (a.is_app() && !a.is_const() && !Term::has_var(a)) return std::nullopt;
  const InvEntry* entry = inv_.lookup(a);
  if (!entry) return std::nullopt;
  // The least left variable, as a walk in increasing order would meet it.
  const Term& x = entry->s.min_elt();
  return std::make_pair(x, find_.find(x).rho);
}

template <class Ext>
template <class F>
void Make<Ext>::Dep::iter(const Make& s, F&& f, const Term& y) {
  for (const Term& x : s.dep(y)) {
    const Fact::Equal* e = s.lookup(x);
    if (!e) continue;
    Fact::Equal eq = *e;
    try {
      f(eq);
    } catch (const NotFound&) {
    }
  }
}

template <class Ext>
template <class F, class A>
A Make<Ext>::Dep::fold(const Make& s, F&& f, const Term& y, A acc) {
  for (const Term& x : s.dep(y)) {
    const Fact::Equal* e = s.lookup(x);
    if (!e) throw Failure("Overapproximating dependency for: " + Term::to_string(x));
    Fact::Equal eq = *e;
    acc = f(eq, std::move(acc));
  }
  return acc;
}

template <class Ext>
template <class P>
bool Make<Ext>::Dep::for_all(const Make& s, P&& p, const Term& y) {
  for (const Term& x : s.dep(y)) {
    const Fact::Equal* e = s.lookup(x);
    if (!e) throw Failure("Overapproximating dependency for: " + Term::to_string(x));
    Fact::Equal eq = *e;
    if (!p(eq)) return false;
  }
  return true;
}

template <class Ext>
template <class P>
bool Make<Ext>::Dep::exists(const Make& s, P&& p, const Term& y) {
  return !for_all(
      s, [&p](const Fact::Equal& e) -> bool { return !p(e); }, y);
}

template <class Ext>
template <class P>
Fact::Equal Make<Ext>::Dep::choose(const Make& s, P&& p, const Term& y) {
  for (const Term& x : s.dep(y)) {
    const Fact::Equal* e = s.lookup(x);
    if (!e) continue;
    Fact::Equal eq = *e;
    try {
      if (p(eq)) return eq;
    } catch (const NotFound&) {
    }
  }
  throw NotFound();
}

template <class Ext>
void Make<Ext>::inv_add(const Term& x, const Term& b) {
  const InvEntry* entry = inv_.lookup(b);
  if (!entry) {
    inv_ = inv_.add(b, {Term::Var::Set::singleton(x)});
  } else if (!entry->s.mem(x)) {
    inv_ = inv_.add(b, {entry->s.add(x)});
  }
}

template <class Ext>
void Make<Ext>::inv_remove(const Term& x, const Term& b) {
  const InvEntry* entry = inv_.lookup(b);
  if (!entry || !entry->s.mem(x)) return;
  Term::Var::Set rest = entry->s.remove(x);
  inv_ = rest.is_empty() ? inv_.remove(b) : inv_.add(b, {std::move(rest)});
}

template <class Ext>
void Make<Ext>::add(const Fact::Equal& e, const Delta* delta) {
  const Term& x = e.lhs;
  if (!x.is_var()) return;
  solved_.mark(x);
  if (const Fact::Equal* old = find_.lookup(x)) {
    Fact::Equal e_old = *old;
    if (delta) {
      index_move(x, *delta);
    } else if (is_scanned(x)) {
      // An implicit pair was never stored: removing it finds nothing.
      dep_ = dep_.remove_but(e.rhs, x, e_old.rhs);
      index_add(x, e.rhs);
    } else {
      dep_ = dep_.replace(x, e_old.rhs, e.rhs);
    }
    find_ = find_.add(x, e);
    inv_remove(x, e_old.rhs);
    inv_add(x, e.rhs);
    ext_ = Ext::update(Ext::restrict(ext_, e_old), e);
    return;
  }
  index_add(x, e.rhs);
  find_ = find_.add(x, e);
  inv_add(x, e.rhs);
  ext_ = Ext::update(ext_, e);
}

template <class Ext>
void Make<Ext>::index_add(const Term& x, const Term& b) {
  if (!is_scanned(x)) {
    dep_ = dep_.add(x, b);
    return;
  }
  if constexpr (kPartial) {
    if constexpr (kHinted) {
      if (!Ext::has_explicit(b)) {
        if (Term::has_var(b)) scanned_ = scanned_.add(x);
        return;
      }
    }
    bool left_out = false;
    std::vector<Term> ys;
    vars_of(
        [&](const Term& y) {
          if (Ext::implicit(y)) {
            implicit_.mark(y);
            memo_note(x, y);
            left_out = true;
          } else {
            ys.push_back(y);
          }
        },
        b);
    dep_ = dep_.add_all(x, ys);
    if (left_out) scanned_ = scanned_.add(x);
  }
}

template <class Ext>
void Make<Ext>::index_move(const Term& x, const Delta& delta) {
  if (!is_scanned(x)) {
    dep_ = dep_.remove_all(x, delta.went).add_all(x, delta.came);
    return;
  }
  if constexpr (kPartial) {
    // As index_add would leave it: an implicit pair is only marked, and x
    // stays among the scanned rows once it left one out (a row of implicit
    // variables alone is there already when none came).
    std::vector<Term> gone, ys;
    for (const Term& y : delta.went)
      if (!Ext::implicit(y)) gone.push_back(y);
    bool left_out = false;
    for (const Term& y : delta.came) {
      if (Ext::implicit(y)) {
        implicit_.mark(y);
        memo_note(x, y);
        left_out = true;
      } else {
        ys.push_back(y);
      }
    }
    dep_ = dep_.remove_all(x, gone).add_all(x, ys);
    if (left_out) scanned_ = scanned_.add(x);
  }
}

template <class Ext>
Term::Var::Set Make<Ext>::scan(const Term& y, Term::Var::Set acc) const {
  if constexpr (kPartial) {
    if (!y.is_var() || !Ext::implicit(y)) return acc;
    if (!kHinted && !implicit_.has(y)) return acc;
    if (memo_.p) {
      auto it = memo_.p->rows.find(y.index());
      if (it != memo_.p->rows.end()) {
        // A row that no longer holds y leaves the list; should it get y
        // back, the pair is noted again.
        std::vector<Term>& xs = it->second;
        std::size_t kept = 0;
        for (const Term& x : xs) {
          const Fact::Equal* e = find_.lookup(x);
          if (e && Ext::occurs(y, e->rhs)) {
            acc = acc.add(x);
            xs[kept++] = x;
          }
        }
        xs.resize(kept);
        return acc;
      }
    }
    for (const Term& x : scanned_) {
      const Fact::Equal* e = find_.lookup(x);
      if (e && Ext::occurs(y, e->rhs)) acc = acc.add(x);
    }
  }
  return acc;
}

template <class Ext>
Term::Var::Set Make<Ext>::dep(const Term& y) const {
  return scan(y, dep_.find(y));
}

template <class Ext>
bool Make<Ext>::is_independent(const Term& y) const {
  return dep_.mem(y) || !scan(y, {}).is_empty();
}

template <class Ext>
Use Make<Ext>::use() const {
  Use u = dep_;
  if constexpr (kPartial) {
    for (const Term& x : scanned_) {
      const Fact::Equal* e = find_.lookup(x);
      if (!e) continue;
      Term::iter_once(
          [&](const Term& y) {
            if (Ext::implicit(y)) u = u.add1(x, y);
          },
          e->rhs);
    }
  }
  return u;
}

template <class Ext>
void Make<Ext>::prune_dep(const Term& y) {
  const Term::Var::Set xs = dep_.find(y);
  if (xs.is_empty()) return;
  const Term::Var::Set kept = xs.filter([&](const Term& x) {
    const Fact::Equal* e = find_.lookup(x);
    if (!e) return false;
    if constexpr (kPartial) {
      return Ext::occurs(y, e->rhs);
    } else {
      return Term::subterm(y, e->rhs);
    }
  });
  if (kept.cardinal() != xs.cardinal()) dep_ = dep_.set(y, kept);
}

template <class Ext>
void Make<Ext>::memo_scans(const std::vector<Term>& ys) {
  if constexpr (kPartial && !kHinted) {
    memo_.p.reset();
    auto memo = std::make_unique<ScanMemo>();
    std::vector<Term> wanted;
    for (const Term& y : ys)
      if (y.is_var() && Ext::implicit(y) && implicit_.has(y) && !memo->rows.count(y.index())) {
        memo->rows.emplace(y.index(), std::vector<Term>());
        wanted.push_back(y);
      }
    if (wanted.empty()) return;
    for (const Term& x : scanned_) {
      const Fact::Equal* e = find_.lookup(x);
      if (!e) continue;
      const Term& b = e->rhs;
      // A row much longer than the list is searched for each variable;
      // otherwise one walk over it meets them all.
      const std::size_t len = b.is_app() ? Term::App::args_of(b).size() : 1;
      if (8 * wanted.size() < len) {
        for (const Term& y : wanted)
          if (Ext::occurs(y, b)) memo->rows[y.index()].push_back(x);
      } else {
        vars_of(
            [&](const Term& y) {
              if (!Ext::implicit(y)) return;
              auto it = memo->rows.find(y.index());
              if (it != memo->rows.end()) it->second.push_back(x);
            },
            b);
      }
    }
    memo_.p = std::move(memo);
  }
}

template <class Ext>
void Make<Ext>::restrict(const Term& x) {
  const Fact::Equal* old = lookup(x);
  if (!old) return;
  Fact::Equal e = *old;
  find_ = find_.remove(x);
  if (is_scanned(x)) {
    // Only the pairs that the index stores are removed from it.
    std::vector<Term> ys;
    vars_of(
        [&ys](const Term& y) {
          if constexpr (kPartial) {
            if (Ext::implicit(y)) return;
          }
          ys.push_back(y);
        },
        e.rhs);
    std::sort(ys.begin(), ys.end(),
              [](const Term& p, const Term& q) { return Term::Var::compare(p, q) < 0; });
    ys.erase(
        std::unique(ys.begin(), ys.end(),
                    [](const Term& p, const Term& q) { return Term::Var::compare(p, q) == 0; }),
        ys.end());
    dep_ = dep_.remove_all(x, ys);
  } else {
    dep_ = dep_.remove(x, e.rhs);
  }
  if (is_scanned(x)) scanned_ = scanned_.remove(x);
  inv_remove(x, e.rhs);
  ext_ = Ext::restrict(ext_, e);
}

template <class Ext>
void Make<Ext>::update(Partition& p, const Fact::Equal& e) {
  update(p, e, nullptr);
}

template <class Ext>
void Make<Ext>::update(Partition& p, const Fact::Equal& e, const Delta* delta) {
  const Term& a = e.lhs;
  const Term& b = e.rhs;
  auto is_fresh = [](const Term& t) { return t.is_var() && Var::is_some_fresh(t.var()); };
  if (b.is_var() && !is_fresh(b)) {
    p.merge(e);
    restrict(a);
    return;
  }
  auto found = inv_opt(b);
  if (!found) {
    add(e, delta);
    return;
  }
  const Term x1 = found->first;
  if (Term::eq(x1, a)) return;
  Fact::Equal e1 = Fact::Equal::make(a, x1, Jst::dep2(e.rho, found->second));
  if (!(is_fresh(a) && is_fresh(x1))) p.merge(e1);
  if (Term::cmp(x1, a) > 0) {
    restrict(x1);
    add(e, delta);
  } else {
    restrict(a);
  }
}

template <class Ext>
Make<Ext> Make<Ext>::diff(const Make& s1, const Make& s2) {
  Make out;
  s1.iter([&](const Fact::Equal& e) {
    const Fact::Equal* e2 = s2.lookup(e.lhs);
    if (!e2 || !Term::eq(e2->rhs, e.rhs)) out.add(e);
  });
  return out;
}

}  // namespace Solution
}  // namespace kav
