// P: the inference system of the theory p (tuples), the generic
// Shostak system over the Product canonizer and solver.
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
#include "theories/product.h"

namespace kav {
namespace P {

// The parameter of the Shostak system.
struct T {
  static Th th() { return Th::p; }
  static Term map(const std::function<Term(const Term&)>& f, const Term& a) {
    return Product::map(f, a);
  }
  // A chain of pairs solved from its far end rewrites every row at each
  // step, each row the next one's argument: the substitution shares their
  // common part, and the index moves by the variables of the solved value
  // instead of walks over the old and the new rows.
  static std::function<Term(const Term&)> memo_map(std::function<Term(const Term&)> f) {
    return Product::memo_map(std::move(f));
  }
  static std::function<std::optional<Solution::Set::Delta>(const Term&, const Term&)> var_delta(
      const Term& x, const Term& b) {
    return [f = Product::var_delta(x, b)](const Term& c,
                                          const Term& c1) -> std::optional<Solution::Set::Delta> {
      std::optional<TermMap::VarDelta> d = f(c, c1);
      if (!d) return std::nullopt;
      return Solution::Set::Delta{std::move(d->came), std::move(d->went)};
    };
  }
  // Jst::Inconsistent with e's justification when e has no solution.
  static std::vector<Fact::Equal> solve(const Fact::Equal& e) {
    return Shostak::solve_with(
        [](const Term& a, const Term& b) {
          return Product::solve({a, b});
        },
        e);
  }
  // No case split: NotFound.
  [[noreturn]] static Clause disjunction(const Fact::Equal&) { throw NotFound(); }
};

using Infsys = Shostak::Make<T>;

}  // namespace P
}  // namespace kav
