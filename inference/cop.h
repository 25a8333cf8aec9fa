// Cop: the inference system of the theory cop (injections), the generic
// Shostak system over the Coproduct canonizer and solver.
#pragma once

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "foundation/error.h"
#include "foundation/term.h"
#include "foundation/th.h"
#include "inference/clause.h"
#include "inference/fact.h"
#include "inference/shostak.h"
#include "theories/coproduct.h"

namespace kav {
namespace Cop {

// The parameter of the Shostak system.
struct T {
  static Th th() { return Th::cop; }
  static Term map(const std::function<Term(const Term&)>& f, const Term& a) {
    return Coproduct::map(f, a);
  }
  // A chain of projections solves each variable to the projection of the
  // next one's row: a substitution into all of them shares their common
  // part instead of copying it into every row.
  static std::function<Term(const Term&)> memo_map(std::function<Term(const Term&)> f) {
    return Coproduct::memo_map(std::move(f));
  }
  // The rows of such a chain each hold one variable: the index moves by
  // the solved value's instead of by walks over the old and the new rows.
  static std::function<std::optional<Solution::Set::Delta>(const Term&, const Term&)> var_delta(
      const Term& x, const Term& b) {
    return Shostak::index_delta(Coproduct::var_delta(x, b));
  }
  // Jst::Inconsistent with e's justification when e has no solution.
  static std::vector<Fact::Equal> solve(const Fact::Equal& e) {
    return Shostak::solve_with(
        [](const Term& a, const Term& b) {
          return Coproduct::solve({a, b});
        },
        e);
  }
  // No case split: NotFound.
  [[noreturn]] static Clause disjunction(const Fact::Equal&) { throw NotFound(); }
};

using Infsys = Shostak::Make<T>;

}  // namespace Cop
}  // namespace kav
