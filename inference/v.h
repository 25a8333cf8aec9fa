// Variable equalities: the classes of variables that a logical context has
// found equal, with the justification of every link, the domain constraint
// of every class, and the internal variables that garbage collection may
// delete.
//
// Representation and invariants:
// - Every variable of a class with more than one member has an entry in
//   `member`: the class's id and the justification of its equality with the
//   class representative (empty for the representative itself). A variable
//   without an entry is alone in its class, so `find` needs two look-ups.
// - `classes` maps a class id to the class: its representative, the set of
//   its other members (the `Pre` set), its size, and whether every member's
//   justification is empty. The id of a class survives when a smaller class
//   joins it, whichever side's representative the caller keeps, so a merge
//   relinks the members of the smaller class only, and rewrites the
//   justifications of the joining side only where they change.
// - `cnstrnt` holds the constraint of a class, keyed by its representative,
//   with its justification; a class without an entry has the declared
//   constraint of its representative, if any.
// - `removable` holds the internal variables merged away while
//   `garbage_collection_enabled` was set.
// - A `V` is a value of persistent maps and sets: copying it is O(1), and an
//   update changes only the value it is called on, replacing just the maps
//   it touches, never a copy taken earlier. `eq` is the identity of the
//   `member` maps, which every change replaces, so an update that changes
//   nothing leaves `eq` true. An update that raises leaves the value as it
//   was.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "foundation/error.h"
#include "foundation/formatter.h"
#include "foundation/jst.h"
#include "foundation/ptmap.h"
#include "foundation/ref.h"
#include "foundation/term.h"
#include "foundation/var.h"
#include "inference/fact.h"

namespace kav {

class V {
 public:
  // The members of a class other than its representative: a persistent
  // tree of unions of single members, visited left operand first. Every
  // operation is iterative, so classes of any size are safe.
  class Pre {
   public:
    struct Node;
    Pre() = default;
    static Pre empty() { return Pre(); }
    bool is_empty() const { return n_ == nullptr; }
    static Pre singleton(const Term& x);
    // Node x when s is empty, else the union of Node x and s. Callers never
    // add a member twice.
    static Pre add(const Term& x, const Pre& s);
    // b if a is empty, a if b is empty, else the union of a and b.
    static Pre union_(const Pre& a, const Pre& b);
    // s without its first member eq to x (left operand searched first); s
    // itself when there is none. A union that loses an operand becomes the
    // other operand.
    static Pre remove(const Term& x, const Pre& s);
    // f(x, acc) for every member, left operand first.
    template <class F, class A>
    A fold(F&& f, A acc) const;
    template <class F>
    void iter(F&& f) const {
      walk([&f](const Term& x) {
        f(x);
        return true;
      });
    }
    template <class P>
    bool for_all(P&& p) const {
      return walk([&p](const Term& x) -> bool { return p(x); });
    }
    template <class P>
    bool exists(P&& p) const {
      return !walk([&p](const Term& x) -> bool { return !p(x); });
    }
    // The members consed while folding: the reverse of the visiting order.
    std::vector<Term> elements() const;
    bool same(const Pre& o) const { return n_ == o.n_; }

   private:
    friend class V;
    explicit Pre(Ref<const Node> n) : n_(std::move(n)) {}
    // Visits the members left operand first while k returns true; whether
    // every call returned true.
    template <class K>
    bool walk(K&& k) const;
    Ref<const Node> n_;
  };

  // No equality, no constraint, nothing removable.
  V() = default;
  static const V& empty();

  // When set, internal variables that lose their canonical status are
  // recorded as removable.
  static inline bool garbage_collection_enabled = true;

  // Both hold the identical post map.
  static bool eq(const V& a, const V& b) { return a.member_.same(b.member_); }
  bool is_empty() const { return member_.is_empty(); }
  // An independent value with the same maps.
  V copy() const { return *this; }

  // The representative of x and the justification of x = it; (x, empty)
  // for a canonical variable and for any term that is not a variable.
  std::pair<Term, Jst> find(const Term& x) const;
  // The constraint of x's class and its justification; NotFound when the
  // class has none (and for any term that is not a variable).
  std::pair<Var::Cnstrnt, Jst> cnstrnt(const Term& x) const;
  const Term::Var::Set& removable() const { return removable_; }
  // The justification of x = y when both have one representative.
  std::optional<Jst> is_equal(const Term& x, const Term& y) const;
  // x is no key of post (every term that is not a variable is canonical).
  bool is_canonical(const Term& x) const;

  // f(x, (y, rho), acc) over the post entries in increasing order of x.
  template <class F, class A>
  A fold(F&& f, A acc) const {
    return member_.fold(
        [this, &f](const Term& x, const Member& m, A a) {
          const Term& rep = classes_.lookup(m.cid)->rep;
          if (Term::eq(rep, x)) return a;
          return f(x, std::pair<Term, Jst>(rep, m.rho), std::move(a));
        },
        std::move(acc));
  }
  // Over x's class: the representative first, then the other members in the
  // member set's order.
  template <class F, class A>
  A accumulate(F&& f, const Term& x, A acc) const;
  template <class F>
  void iter(F&& f, const Term& x) const;
  template <class P>
  bool exists(P&& p, const Term& x) const;
  template <class P>
  bool for_all(P&& p, const Term& x) const;
  // The first present result of p (returning an optional) over x's class in
  // class order; NotFound when there is none.
  template <class P>
  auto choose(P&& p, const Term& x) const ->
      typename std::invoke_result_t<P&, const Term&>::value_type;

  // Nothing when the post map is empty; else the classes (or, when
  // Fact::print_justification is set, the equalities) and, when there are
  // constraints, "\nwith:" and the constraints of the classes.
  static void pp(Formatter& fmt, const V& s);

  // Joins the class of e's left side into that of its right side, whose
  // representative survives; both sides must be canonical variables.
  // Nothing when they are eq. Jst::Inconsistent when the two classes'
  // constraints have no common value.
  void merge(const Fact::Equal& e);
  // Deletes every removable, non-canonical x for which f holds.
  template <class F>
  void gc(F&& f);
  // A new value with the equalities of s1 that s2 does not know.
  static V diff(const V& s1, const V& s2);

  // f(x) for every variable whose entry (class id and justification) is
  // not the same in a and b: added, removed or replaced. Whether the walk
  // ended within `budget` steps (maps that share most of their tree cost
  // their differences).
  template <class F>
  static bool diff_members(const V& a, const V& b, long budget, F&& f);
  // The representative in a of the class that x belongs to in b, when x has
  // a class in b and a has a class of that id.
  static std::optional<Term> rep_in(const V& a, const V& b, const Term& x);

  // Internals, for the partition and for tests.
  // The raw post entry of x; NotFound when there is none.
  std::pair<Term, Jst> post(const Term& x) const;
  // The raw member set of y; NotFound when there is none.
  const Pre& pre(const Term& y) const;
  // The members of y's class other than y, or the empty set.
  Pre inv(const Term& y) const;
  // (representative, members) for every class with members, in decreasing
  // order of the representative.
  std::vector<std::pair<Term, std::vector<Term>>> to_list() const;
  // The post entries as oriented equalities, in decreasing order of the key.
  std::vector<Fact::Equal> to_equalities() const;
  // The recorded constraints, in decreasing order of the representative.
  std::vector<std::pair<Term, Var::Cnstrnt>> cnstrnts() const;

 private:
  void union_(const Fact::Equal& e);
  void restrict(const Term& x);
  std::optional<std::pair<Var::Cnstrnt, Jst>> cnstrnt_opt(const Term& x) const;

  // Map values without ==, so that a rebinding is never compared
  // structurally.
  struct Member {
    long cid;
    Jst rho;  // of the equality with the representative
  };
  struct Class {
    Term rep;
    Pre members;  // all but rep
    long size;
    bool unjustified;  // every member's rho is empty
  };
  struct Constraint {
    Var::Cnstrnt c;
    Jst rho;
  };
  // The class of the variable x, or null when x is alone in its class.
  const Class* class_of(const Term& x) const {
    const Member* m = member_.lookup(x);
    return m ? classes_.lookup(m->cid) : nullptr;
  }

  // Class ids are never reused, so a copy taken before a merge never meets
  // an id of a different class.
  static inline long next_cid_ = 0;

  Term::Var::Map<Member> member_;
  Ptmap<Class> classes_;
  Term::Var::Map<Constraint> cnstrnt_;
  Term::Var::Set removable_;
};

struct V::Pre::Node : RefCounted {
  Term term;                     // a single member
  mutable Ref<const Node> l, r;  // a union: both non-null
  explicit Node(Term t) : term(std::move(t)) {}
  Node(Ref<const Node> a, Ref<const Node> b) : l(std::move(a)), r(std::move(b)) {}
  // Releases the subtrees without recursion.
  ~Node();
};

// Template definitions.

template <class K>
bool V::Pre::walk(K&& k) const {
  if (!n_) return true;
  std::vector<const Node*> stack{n_.get()};
  while (!stack.empty()) {
    const Node* n = stack.back();
    stack.pop_back();
    if (n->l) {
      stack.push_back(n->r.get());
      stack.push_back(n->l.get());
    } else if (!k(n->term)) {
      return false;
    }
  }
  return true;
}

template <class F, class A>
A V::Pre::fold(F&& f, A acc) const {
  walk([&](const Term& x) {
    acc = f(x, std::move(acc));
    return true;
  });
  return acc;
}

template <class F, class A>
A V::accumulate(F&& f, const Term& x, A acc) const {
  Term y = find(x).first;
  acc = f(y, std::move(acc));
  return inv(y).fold(f, std::move(acc));
}

template <class F>
void V::iter(F&& f, const Term& x) const {
  Term y = find(x).first;
  f(y);
  inv(y).iter(f);
}

template <class P>
bool V::exists(P&& p, const Term& x) const {
  Term y = find(x).first;
  return p(y) || inv(y).exists(p);
}

template <class P>
bool V::for_all(P&& p, const Term& x) const {
  Term y = find(x).first;
  return p(y) && inv(y).for_all(p);
}

template <class P>
auto V::choose(P&& p, const Term& x) const ->
    typename std::invoke_result_t<P&, const Term&>::value_type {
  Term y = find(x).first;
  auto r = p(y);
  if (r) return *r;
  inv(y).walk([&](const Term& z) {
    r = p(z);
    return !r;
  });
  if (r) return *r;
  throw NotFound();
}

template <class F>
bool V::diff_members(const V& a, const V& b, long budget, F&& f) {
  return Term::Var::Map<Member>::diff(a.member_, b.member_, budget,
                                      [&f](const Term& x, const Member* m, const Member* n) {
                                        if (m && n && m->cid == n->cid && m->rho.same(n->rho))
                                          return;
                                        f(x);
                                      });
}

template <class F>
void V::gc(F&& f) {
  for (const Term& x : removable_.elements())
    if (f(x)) restrict(x);
}

}  // namespace kav
