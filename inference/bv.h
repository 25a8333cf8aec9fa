// Bv: the inference system of the theory bv (bit vectors), the generic
// Shostak system over the Bitvector canonizer and solver.
#pragma once

#include <functional>
#include <vector>

#include "foundation/error.h"
#include "foundation/exc.h"
#include "foundation/jst.h"
#include "foundation/term.h"
#include "foundation/th.h"
#include "inference/clause.h"
#include "inference/fact.h"
#include "inference/shostak.h"
#include "theories/bitvector.h"

namespace kav {
namespace Bv {

// The parameter of the Shostak system.
struct T {
  static Th th() { return Th::bv; }
  static Term map(const std::function<Term(const Term&)>& f, const Term& a) {
    return Bitvector::map(f, a);
  }
  // Jst::Inconsistent with e's justification when e has no solution.
  // The pairs keep the solver's orientation: it puts a fresh variable on
  // the right of a variable, and turning such a pair round would make its
  // fresh variable the left side of several equations of one solved form.
  static std::vector<Fact::Equal> solve(const Fact::Equal& e) {
    return Shostak::solve_oriented(
        [](const Term& a, const Term& b) {
          return Bitvector::solve({a, b});
        },
        e);
  }
  // Only the fresh variables of the last solve. Those of earlier solves may
  // have become members of a class of the partition (after x = y[0:0]
  // canonizes to x = v with v fresh, say) or sides of a disequality, and
  // dropping the equation that a later solve gives them would lose what
  // it says about those.
  static bool transient(const Term& x) { return Bitvector::is_fresh(x); }
  // Canonical terms with the same value; the canonical form does not join
  // every pair of adjacent extractions of one vector.
  static bool same(const Term& a, const Term& b) { return Bitvector::same_bits(a, b); }
  // No case split: NotFound.
  [[noreturn]] static Clause disjunction(const Fact::Equal&) { throw NotFound(); }
};

// No case split is designed for bit vectors: branch is the generic one,
// which adds nothing since T offers none.
using Infsys = Shostak::Make<T>;

}  // namespace Bv
}  // namespace kav
