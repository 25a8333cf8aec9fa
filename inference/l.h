// L: the inference system of the theory cl of combinatory logic, the generic
// Shostak system over the combinatory-logic canonizer and solver, with
// four operations of its own and traced under the level "cl".
//
// - After every merge, propagate, dismerge and propagate_diseq, an entry
//   whose right side is a first-order application (its symbol belongs to
//   another theory) is handed to that theory as a pending fact and removed
//   from the store (`export_`).
// - A variable disequality x <> y simplifies the conditionals C x y s t in
//   the entries that mention x, then in those that mention y
//   (`disapply`).
// - The case split of an entry is [u = v, u <> v] for a conditional
//   C u v s t of its right side.
// Every change of the store goes through the copy on write of the generic
// system: the set given to `initialize` is never changed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "foundation/formatter.h"
#include "foundation/term.h"
#include "foundation/th.h"
#include "inference/clause.h"
#include "inference/fact.h"
#include "inference/infsys.h"
#include "inference/shostak.h"
#include "inference/solution.h"
#include "theories/apply.h"

namespace kav {
namespace L {

// The parameter of the Shostak system.
struct T {
  static Th th() { return Th::cl; }
  static Term map(const std::function<Term(const Term&)>& f, const Term& a) {
    return Apply::map(f, a);
  }
  // Jst::Inconsistent with e's justification when e has no solution;
  // Exc::Incomplete passes on.
  static std::vector<Fact::Equal> solve(const Fact::Equal& e);
  // [u = v, u <> v] (empty justification) for the first conditional
  // C u v s t of e's right side, searched outermost first, left to right,
  // through combinatory-logic applications only; NotFound when none.
  static Clause disjunction(const Fact::Equal& e);
};

// The generic system.
using Generic = Shostak::Make<T>;

// The entry's right side is an application of a symbol of another theory.
bool is_first_order(const Fact::Equal& e);
// Hands every first-order entry to its theory as a pending fact (unless
// pending already) and removes it from the store.
void export_();
// Replaces z = a by z = b, b the simplification of a under the disequality
// d; nothing when a stays as it is.
void disapply(const Fact::Diseq& d, const Fact::Equal& entry);

// The untraced system: the generic operations, with export and
// simplification under disequalities.
struct Ops : Generic {
  static void merge(const Fact::Equal& e) {
    Generic::merge(e);
    export_();
  }
  static void propagate(const Fact::Equal& e) {
    Generic::propagate(e);
    export_();
  }
  static void dismerge(const Fact::Diseq& d) {
    Generic::dismerge(d);
    export_();
  }
  // Jst::Inconsistent when the store makes both sides equal, before any
  // simplification.
  static void propagate_diseq(const Fact::Diseq& d);
};

// The trace level and the printer of the state.
struct Level {
  using T = Solution::Set;
  static inline const std::string level = "cl";
  static bool eq(const T& a, const T& b) { return T::eq(a, b); }
  static T diff(const T& a, const T& b) { return T::diff(a, b); }
  static void pp(Formatter& fmt, const T& s) { T::pp(fmt, s); }
};

// The inference system of combinatory logic, traced under "cl".
using Infsys = kav::Infsys::Trace<Ops, Level>;

}  // namespace L
}  // namespace kav
