// Bv: the inference system of the theory bv (bit vectors), the generic
// Shostak system over the Bitvector canonizer and solver.
#pragma once

#include <functional>
#include <vector>

#include "foundation/error.h"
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
  static std::vector<Fact::Equal> solve(const Fact::Equal& e) {
    return Shostak::solve_with(
        [](const Term& a, const Term& b) {
          return Bitvector::solve({a, b});
        },
        e);
  }
  // No case split: NotFound.
  [[noreturn]] static Clause disjunction(const Fact::Equal&) { throw NotFound(); }
};

// No case split is designed for bit vectors: branch is the generic one,
// which adds nothing since T offers none.
using Infsys = Shostak::Make<T>;

}  // namespace Bv
}  // namespace kav
