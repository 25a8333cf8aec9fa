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
    return Shostak::index_delta(Product::var_delta(x, b));
  }
  // Jst::Inconsistent with e's justification when e has no solution.
  // The pairs keep the solver's orientation, which puts a fresh variable
  // of its own solve on the right of a variable: turning k0 = k round, for
  // k0 a fresh variable of an earlier solve, would give k several left
  // sides (x = cons(y, cdr(v)) after y = cdr(x)), and only the last of
  // their equations would be kept.
  static std::vector<Fact::Equal> solve(const Fact::Equal& e) {
    return Shostak::solve_oriented(
        [](const Term& a, const Term& b) {
          return Product::solve({a, b});
        },
        e);
  }
  // Only the fresh variables of the last solve. A projection of a pair
  // canonizes to one of its fresh variables, which thereby meets the
  // partition and the other theories (f(car(x)) after cdr(x) = y); the
  // equation that a later solve gives such a variable must be kept.
  static bool transient(const Term& x) { return Product::is_fresh(x); }
  // A fresh variable k that the store solves a variable y to (y = k) is
  // read as y outside the pairs (Combine's canonizer), and so never meets
  // the others unless the partition has it.
  static constexpr bool named_fresh_is_inner = true;
  // Canonical pairs are equal only when they are the same term.
  static bool same(const Term&, const Term&) { return false; }
  // No case split: NotFound.
  [[noreturn]] static Clause disjunction(const Fact::Equal&) { throw NotFound(); }
};

using Infsys = Shostak::Make<T>;

}  // namespace P
}  // namespace kav
