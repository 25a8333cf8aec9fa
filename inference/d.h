// Variable disequalities: the pairs x <> y of canonical variables that a
// logical context has accepted, each with its justification.
//
// Representation and invariants:
// - A map (by Term::compare) from a variable x to the set of pairs (y, rho)
//   with x <> y justified by rho; the set is ordered by Term::compare on the
//   term alone. The relation is stored in both directions with the same
//   justification, and no key maps to the empty set.
// - A `D` is a persistent value: every operation returns a new value and
//   leaves its argument as it was; an operation that changes nothing returns
//   the identical map (`eq`).
// - The disequalities handed out for propagation are `Fact::Diseq` triples;
//   where D builds one itself it puts the side that Term::cmp ranks greater
//   on the left.
#pragma once

#include <optional>
#include <utility>

#include "foundation/formatter.h"
#include "foundation/jst.h"
#include "foundation/ord_set.h"
#include "foundation/term.h"
#include "inference/fact.h"

namespace kav {

class D {
 public:
  // Pairs (y, rho) by Term::compare of y alone.
  struct Ord {
    using Elt = std::pair<Term, Jst>;
    static int compare(const Elt& a, const Elt& b) { return Term::compare(a.first, b.first); }
  };
  using Set = OrdSet<Ord>;

  // No disequality.
  D() = default;
  static const D& empty();

  bool is_empty() const { return m_.is_empty(); }
  // The identical map.
  static bool eq(const D& a, const D& b) { return a.m_.same(b.m_); }
  // The disequalities of x, or the empty set.
  Set diseqs(const Term& x) const;
  // The justification of x <> y when it is stored.
  std::optional<Jst> is_diseq(const Term& x, const Term& y) const;

  // Records e = (x, y, rho) between canonical variables x and y, not eq:
  // the new value and {e} (sides as given); this value itself and the empty
  // set when x <> y is already known.
  std::pair<D, Fact::Diseq::Set> add(const Fact::Diseq& e) const;
  // Moves the disequalities of x to y after e = (x, y, rho) joined x's class
  // into y's: the new value and the disequalities of y that are new.
  // Jst::Inconsistent (rho joined to the disequality's justification) when
  // x <> y is stored.
  std::pair<D, Fact::Diseq::Set> merge(const Fact::Equal& e) const;
  // The disequalities of d1 that d2 lacks.
  static D diff(const D& d1, const D& d2);
  // Nothing when there is no disequality, else the list of to_set.
  static void pp(Formatter& fmt, const D& d);

  // Every stored disequality, oriented, once.
  Fact::Diseq::Set to_set() const;
  // The keys with their sets, in key order.
  const Term::Map<Set>& map() const { return m_; }

 private:
  explicit D(Term::Map<Set> m) : m_(std::move(m)) {}
  Term::Map<Set> m_;
};

}  // namespace kav
