// Nl: the inference system of nonlinear multiplication (theory nl), the
// canonizer-only system over the AC theory of power products, connected with
// linear arithmetic:
// - linear solutions are substituted into products; a product that becomes
//   a variable is merged in the partition, one that becomes linear is handed
//   to linear arithmetic, a mixed one goes back to the pending facts;
// - a product of two nonnegative factors (slacks) is declared nonnegative;
// - a product equal to one of its factors offers a case split.
// The store holds flat definitions x = t, t a power product over variables.
// Only two nonnegative factors make a sign known: from x = y1·y2 with x and
// y1 nonnegative nothing follows about y2, which may be anything when y1 is
// 0.
#pragma once

#include <functional>
#include <optional>
#include <utility>

#include "foundation/error.h"
#include "foundation/jst.h"
#include "foundation/term.h"
#include "inference/ac.h"
#include "inference/can.h"
#include "inference/clause.h"
#include "inference/fact.h"
#include "inference/partition.h"
#include "inference/solution.h"
#include "theories/pprod.h"

namespace kav {
namespace Nl {

// The AC theory of power products and its canonizer-only system.
using AcT = Ac::T<Pprod::Sig>;
using C = Can::Make<AcT>;
using Ops = Can::Ops<AcT>;

// A case split found by disjunction.
class Found : public NamedError {
 public:
  explicit Found(Clause cl) : NamedError("Nl.Found"), cl_(std::move(cl)) {}
  const Clause& clause() const { return cl_; }

 private:
  Clause cl_;
};

// Pure nl equalities go to the canonizer-only system, then products of
// nonnegative factors are declared nonnegative; any other equality is a
// linear one substituted into the products.
void merge(const Fact::Equal& e);
void merge_nl(const Fact::Equal& e);
// Flattens a into a variable, as the canonizer-only system does.
void abstract(const Term& a);
// The numerals that linear arithmetic holds for the factors of the products
// that came into the store or changed since `before`, substituted into them:
// a product must not miss a solution only because it came first, or because
// its factor was merged with a variable that had one.
void substitute_numerals(const Solution::Set& before);
// The substitutions of numerals made in the current step, and how many a
// step may make.
inline long numeral_substitutions = 0;
constexpr long kMaxNumeralSubstitutions = 64;
// The linear equality e substituted into the products; nothing when the
// store is empty.
void merge_la(const Fact::Equal& e);
void propagate(const Fact::Equal& e);
void dismerge(const Fact::Diseq& d);
// The left variables of the entries of s that are products of two slacks,
// in order.
const Term::Var::Set& slack_products_of(const Solution::Set& s);
// For every product of two slacks whose variable is not a slack: the
// variable is merged with a fresh nonnegative slack.
void infer_nonneg();
// The variable that entry (x, t, tau) shows nonnegative, with its
// justification: the representative of x when both factors of t are
// slacks and it is not one. None otherwise.
std::optional<std::pair<Term, Jst>> infer(const Fact::Equal& entry);
// The solved linear equation e = (y, b, rho) substituted into every product
// holding y.
void infer_la(const Fact::Equal& e);
// The hook of linear arithmetic: every new slack definition.
void nl_merge_la_eqs(const Fact::Equal& e);
// y = t solving e = (a, b, rho) for y, with rho; NotFound when y does not
// occur.
Fact::Equal isolate(const Term& y, const Fact::Equal& e);
// t with y replaced by b (e = (y, b, rho)) and renormalised; rho when t
// changed.
std::pair<Term, Jst> apply_subst(const Fact::Equal& e, const Term& t);
// f(x, y1, y2, tau) for every entry x = y1·y2 of s, in increasing order of
// x; other entries are skipped.
void iter(const std::function<void(const Term&, const Term&, const Term&, const Jst&)>& f,
          const Solution::Set& s);
// {y1 = 0, y2 = 1} for an entry x = y1·y2 whose x is equal to y1 ({y2 = 0,
// y1 = 1} when equal to y2); NotFound when no entry qualifies.
Clause disjunction(const Partition& p, const Solution::Set& s);
// Installs nl_merge_la_eqs as the hook of linear arithmetic.
void init();

// The inference system.
struct Infsys {
  using T = Solution::Set;
  static T current() { return C::current(); }
  // Starts a step: also resets the budgets of re-association and of
  // substituted numerals.
  static void initialize(const T& e) {
    C::initialize(e);
    AcT::reset();
    numeral_substitutions = 0;
  }
  static T finalize() { return C::finalize(); }
  static void abstract(const Term& a) { Nl::abstract(a); }
  static void merge(const Fact::Equal& e) { Nl::merge(e); }
  static void propagate(const Fact::Equal& e) { Nl::propagate(e); }
  static void dismerge(const Fact::Diseq& d) { Nl::dismerge(d); }
  // Does nothing.
  static void propagate_diseq(const Fact::Diseq&) {}
  // The split of disjunction into the pending input; nothing when none.
  static void branch();
  static void normalize() {}
};

}  // namespace Nl
}  // namespace kav
