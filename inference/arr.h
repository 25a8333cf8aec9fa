// Arr: the inference system of the theory arr of functional arrays, the
// canonizer-only system over the array canonizer with forward-chaining
// rules: read over write, overwrite, swapping of writes at distinct
// indices, reads of constant arrays, and a case split on the relation of
// two indices when it decides a read but is unknown.
//
// The store holds flat definitions x = create(a), x = select(a, i),
// x = update(a, i, v) over variables. A rule gets the triggering fact and
// the configuration and returns the equalities it derives, each built with
// the greater side left and justified by the union of its premises; the
// canonizer-only system closes them.
#pragma once

#include <functional>
#include <tuple>
#include <utility>
#include <vector>

#include "foundation/jst.h"
#include "foundation/sym.h"
#include "foundation/term.h"
#include "foundation/th.h"
#include "inference/can.h"
#include "inference/clause.h"
#include "inference/fact.h"
#include "inference/partition.h"
#include "inference/solution.h"
#include "theories/funarr.h"

namespace kav {
namespace Arr {

using Set = Solution::Set;
using Eqs = std::vector<Fact::Equal>;

// The canonical array application of f to al (index equality by
// Term::is_equal); the plain application for any other symbol.
Term sigma(const Sym& f, const std::vector<Term>& al);

// Views of an entry x = t (justification rho): the canonical variable y of
// x, the arguments of t and rho joined with the justification of x = y.
// NotFound when t is not of the view's kind.
struct UpdateView {
  Term y, a, i, x;
  Jst rho;
};
struct SelectView {
  Term y, a, j;
  Jst rho;
};
struct CreateView {
  Term y, a0;
  Jst rho;
};
UpdateView d_update(const Partition& p, const Fact::Equal& e);
SelectView d_select(const Partition& p, const Fact::Equal& e);
CreateView d_create(const Partition& p, const Fact::Equal& e);

// The most swaps of two writes derived in one step of the engine. Swapped
// writes over a class with many definitions swap again with each of them,
// into ever taller chains of writes at the same indices: past this many
// the rest are dropped, which loses consequences but never claims one.
// `dropped` counts the steps that dropped some, so that a context built by
// such a step is not taken for one that has a model.
constexpr long kMaxSwapsPerStep = 100;

// The parameter of the canonizer-only system.
struct T {
  // The swaps derived since the last reset.
  static inline long swaps = 0;
  // Steps whose swaps were cut short, ever.
  static inline long dropped = 0;
  // A new step: kMaxSwapsPerStep swaps may be derived again.
  static void reset() { swaps = 0; }

  // Interpretations and inverses are kept across calls (Can::Memo).
  static constexpr bool memo = true;
  static Th th() { return Th::arr; }
  static Term map(const std::function<Term(const Term&)>& f, const Term& a) {
    return Funarr::map(Term::is_equal, f, a);
  }
  static Term sigma(const Sym& f, const std::vector<Term>& al) { return Arr::sigma(f, al); }
  // The rules on a new entry.
  static Eqs of_equal(const Fact::Equal& e, const Partition& p, const Set& s);
  // The rules on a variable equality just fused into the store.
  static Eqs of_var_equal(const Fact::Equal& e, const Partition& p, const Set& s);
  // The rules on a variable disequality the store does not refute.
  static Eqs of_var_diseq(const Fact::Diseq& d, const Partition& p, const Set& s);
  // [j = i, j <> i] for a read select(a, i) of an array equal to a write
  // update(b, j, v) when the relation of i and j is unknown; NotFound when
  // there is none.
  static Clause disjunction(const Partition& p, const Set& s);
};

using Infsys = Can::Make<T>;
using Ops = Can::Ops<T>;

}  // namespace Arr
}  // namespace kav
