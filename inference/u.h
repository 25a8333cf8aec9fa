// U: congruence closure over uninterpreted function symbols, the inference
// system of the theory u.
//
// Every application of an uninterpreted symbol met so far is kept as a flat
// definition x = f(y1, ..., yn) in a solution set: a variable on the left,
// an uninterpreted symbol applied to variables on the right. Variable
// equalities of the shared partition (`Infsys::p`) are substituted into the
// definitions; two definitions that end with the same right side make their
// variables equal (inside `Solution::Set::update`), which is congruence.
//
// Invariants of the store: every right side is flat (`is_flat`); every left
// side is a variable; the definition of a new rename variable "u" carries
// the empty justification. U itself never raises an inconsistency: a clash
// shows up when the partition merges two variables known to be disequal.
//
// One process-wide instance: the current set `s` and the copy-on-write flag
// `protected_`; the set given to `initialize` is never changed.
#pragma once

#include <functional>
#include <optional>
#include <utility>

#include "foundation/jst.h"
#include "foundation/term.h"
#include "inference/fact.h"
#include "inference/partition.h"
#include "inference/solution.h"

namespace kav {

class U {
 public:
  using S = Solution::Set;
  using T = S;

  // The current set.
  static S current() { return s; }
  // Starts a step on e; e itself is never changed.
  static void initialize(const S& e) {
    protected_ = false;
    s = e;
  }
  static S finalize() { return s; }

  // Names a and replaces it by its name in every pending fact.
  static void abstract(const Term& a);
  // Names both sides of e, merges the names in the partition and fuses
  // their canonical forms into the store. Jst::Inconsistent from the
  // partition.
  static void merge(const Fact::Equal& e);
  // Fuses the variable equality e of the partition into the store; nothing
  // when the store is empty.
  static void propagate(const Fact::Equal& e);
  // Names both sides of d and records the disequality of the names in the
  // partition. Jst::Inconsistent when the names are equal.
  static void dismerge(const Fact::Diseq& d);
  // Does nothing.
  static void propagate_diseq(const Fact::Diseq&) {}
  // NotFound: the theory offers no case split.
  [[noreturn]] static void branch();
  static void normalize() {}

  // a is an application of an uninterpreted symbol to variables only.
  static bool is_flat(const Term& a);
  // Every symbol of a belongs to u.
  static bool is_pure(const Term& a) { return Term::is_pure(Th::u, a); }
  // Every right side of st is flat over variables canonical in p.
  static bool is_canonical(const S& st, const Partition& p);
  // f on the top-level arguments of the application a; a itself when no
  // argument changed. NotFound for a variable.
  static Term map(const std::function<Term(const Term&)>& f, const Term& a);
  // The canonical variable of a variable with a as right side in st;
  // NotFound when none.
  static std::pair<Term, Jst> inv(const S& st, const Partition& p, const Term& a);
  // Records the definition e (copy on write, then Solution update).
  static void update(const Fact::Equal& e);
  // A new rename variable "u".
  static Term mk_rename();
  // A variable equal to a and the justification: a itself for a variable;
  // else a flattened into the store, innermost arguments named first.
  static std::pair<Term, Jst> name(const Term& a);
  // Replaces x by y (e = (x, y, rho)) in every right side holding x.
  static void fuse(const Fact::Equal& e);

  static inline S s;
  static inline bool protected_ = false;
};

}  // namespace kav
