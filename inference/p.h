// P: the inference system of the theory p (tuples), the generic
// Shostak system over the Product canonizer and solver.
#pragma once

#include <functional>
#include <vector>

#include "foundation/error.h"
#include "foundation/term.h"
#include "foundation/th.h"
#include "inference/clause.h"
#include "inference/fact.h"
#include "inference/shostak.h"
#include "theories/product.h"

namespace kav {
namespace P {

// The parameter of the Shostak system.
struct T {
  static Th th() { return Th::p; }
  static Term map(const std::function<Term(const Term&)>& f, const Term& a) {
    return Product::map(f, a);
  }
  // Jst::Inconsistent with e's justification when e has no solution.
  static std::vector<Fact::Equal> solve(const Fact::Equal& e) {
    return Shostak::solve_with(
        [](const Term& a, const Term& b) {
          return Product::solve({a, b});
        },
        e);
  }
  // Only the fresh variables of the last solve. Those of earlier solves are
  // the values of projections, which reach the partition and the other
  // theories (car(x) canonizes to k1 after x = cons(k1, k2)), and dropping
  // the equation that a later solve gives them would lose what it says
  // about those.
  static bool transient(const Term& x) { return Product::is_fresh(x); }
  // Canonical tuples are equal exactly when they are the same term.
  static bool same(const Term& a, const Term& b) { return Term::eq(a, b); }
  // No case split: NotFound.
  [[noreturn]] static Clause disjunction(const Fact::Equal&) { throw NotFound(); }
};

using Infsys = Shostak::Make<T>;

}  // namespace P
}  // namespace kav
