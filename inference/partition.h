// The partition: which variables are equal (V) and which are disequal (D),
// with the equalities and disequalities accepted but not yet handed to the
// theories.
//
// Representation and invariants:
// - Four persistent components: `v`, `d`, the pending equalities `equal`
//   (most recently merged first) and the pending disequalities `diseq`.
// - A `Partition` is a value: copying it is O(1), and an update changes only
//   the value it is called on, never a copy taken earlier, so a partition
//   that a logical context holds cannot change. An update that raises
//   (Jst::Inconsistent) leaves the value as it was. `eq` is the identity of
//   the `v` and `d` components, so an update that changes nothing keeps it.
// - Merging joins the class of the equality's left side into that of its
//   right side: the right side's representative survives.
#pragma once

#include <optional>
#include <type_traits>
#include <utility>

#include "foundation/error.h"
#include "foundation/formatter.h"
#include "foundation/jst.h"
#include "foundation/term.h"
#include "foundation/var.h"
#include "inference/d.h"
#include "inference/fact.h"
#include "inference/plist.h"
#include "inference/v.h"

namespace kav {

class Partition {
 public:
  // No equality, no disequality, nothing pending.
  Partition() = default;
  static const Partition& empty();

  const V& v_of() const { return v_; }
  const D& d_of() const { return d_; }
  const PList<Fact::Equal>& equal() const { return equal_; }
  const Fact::Diseq::Set& diseq() const { return diseq_; }

  // V::eq of the v components and D::eq of the d components.
  static bool eq(const Partition& a, const Partition& b) {
    return V::eq(a.v_, b.v_) && D::eq(a.d_, b.d_);
  }
  bool is_empty() const { return v_.is_empty() && d_.is_empty(); }
  // An independent value with the same components.
  Partition copy() const { return *this; }
  // The equalities and disequalities of p1 that p2 lacks, with p1's pending
  // ones.
  static Partition diff(const Partition& p1, const Partition& p2);
  // "[", the classes, the disequalities, "]".
  static void pp(Formatter& fmt, const Partition& p);

  // The representative of x and the justification of x = it.
  std::pair<Term, Jst> find(const Term& x) const { return v_.find(x); }
  bool is_canonical(const Term& x) const { return Term::eq(find(x).first, x); }
  // The constraint of x's class; NotFound when it has none.
  std::pair<Var::Cnstrnt, Jst> cnstrnt(const Term& x) const;
  // The justification of "x is an integer" when x's class has the
  // constraint Real Int.
  std::optional<Jst> is_int(const Term& x) const;
  // The disequalities of x's representative, justified from x.
  D::Set diseqs(const Term& x) const;
  // Both variables in one class: the justification; none otherwise (and
  // for any term that is not a variable).
  std::optional<Jst> is_equal(const Term& x, const Term& y) const;
  // The representatives of x and y are stored as disequal.
  std::optional<Jst> is_diseq(const Term& x, const Term& y) const;
  // Yes when equal, No when disequal, X otherwise (always X unless both are
  // variables).
  Jst::Three is_equal_or_diseq(const Term& x, const Term& y) const;

  // The first present result of f (returning an optional) over the class of
  // the variable x, representative first; members for which f raises
  // NotFound are skipped. NotFound when there is none or x is no variable.
  template <class F>
  auto choose(F&& f, const Term& x) const ->
      typename std::invoke_result_t<F&, const Term&>::value_type;
  // f on every member of x's class, representative first; NotFound raised
  // by f is ignored.
  template <class F>
  void iter_if(F&& f, const Term& x) const;
  // f(e, acc) over the equalities z = y between the members z of x's class
  // and its representative y, in class order, each oriented with the
  // greater side on the left; acc when x is no variable or alone.
  template <class F, class A>
  A fold(F&& f, const Term& x, A acc) const;

  // Canonizes both sides of e (joining the justifications) and joins the
  // left side's class into the right side's. Jst::Inconsistent when the two
  // classes are disequal or their constraints clash.
  void merge(const Fact::Equal& e);
  // Canonizes both sides of d and records the disequality. Jst::Inconsistent
  // (the canonized disequality's justification) when both sides have one
  // representative.
  void dismerge(const Fact::Diseq& d);
  // V::gc f on the v component.
  template <class F>
  void gc(F&& f) {
    v_.gc(f);
  }
  // The most recently merged pending equality, its right side
  // re-canonized, greater side on the left; NotFound when none is pending.
  Fact::Equal fresh_equal();
  // The least pending disequality; NotFound when none is pending.
  Fact::Diseq fresh_diseq();

 private:
  // Merges e, whose sides are canonical.
  void merge1(const Fact::Equal& e);

  V v_;
  D d_;
  PList<Fact::Equal> equal_;
  Fact::Diseq::Set diseq_;
};

// Template definitions.

template <class F>
auto Partition::choose(F&& f, const Term& x) const ->
    typename std::invoke_result_t<F&, const Term&>::value_type {
  using R = std::invoke_result_t<F&, const Term&>;
  if (!x.is_var()) throw NotFound();
  return v_.choose(
      [&f](const Term& z) -> R {
        try {
          return f(z);
        } catch (const NotFound&) {
          return R();
        }
      },
      x);
}

template <class F>
void Partition::iter_if(F&& f, const Term& x) const {
  v_.iter(
      [&f](const Term& z) {
        try {
          f(z);
        } catch (const NotFound&) {
        }
      },
      x);
}

template <class F, class A>
A Partition::fold(F&& f, const Term& x, A acc) const {
  if (!x.is_var()) return acc;
  Term y = find(x).first;
  return v_.inv(y).fold(
      [&](const Term& z, A a) {
        const Jst& rho = v_.post(z).second;
        return f(Fact::Equal::make(z, y, rho), std::move(a));
      },
      std::move(acc));
}

}  // namespace kav
