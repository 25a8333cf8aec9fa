// La: the inference system of linear arithmetic over the rationals and the
// integers.
//
// Representation and invariants:
// - The state is one solution set `La::s` of justified solved equations
//   x = a (a a canonical polynomial of Arith). No left-hand variable
//   occurs in any right-hand side. Equations whose left side is not a slack
//   form the R part; those with a slack on the left form the T part, the
//   tableau: their right sides mention slacks only, and between two steps
//   every constant of a T row is >= 0, so giving every independent slack the
//   value 0 satisfies every row (the basic solution, `La::ground`).
// - The set keeps a dependency index (variable -> left sides whose right side
//   mentions it) and the zero index: the slack left sides whose row has
//   constant 0, the candidates of zero detection.
// - The partition and the pending input are the shared cells Infsys::p and
//   Infsys::g; queries on copies save and restore both values.
// - Every simplex loop (feasibility, zero detection, bounds) picks its
//   entering variable and its leaving row by Bland's rule over Term::cmp: the
//   least eligible variable enters, and of the rows with the least ratio the
//   one whose left variable is least leaves. So no loop cycles; an iteration
//   guard reports a broken invariant as an internal error instead of
//   hanging. Gomory cuts are bounded per top-level step (`La::cut_budget`):
//   past the budget rows are stored without a cut, which only gives up
//   integer inferences.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "foundation/atom.h"
#include "foundation/error.h"
#include "foundation/formatter.h"
#include "foundation/jst.h"
#include "foundation/mpa.h"
#include "foundation/term.h"
#include "inference/fact.h"
#include "inference/infsys.h"
#include "inference/partition.h"
#include "inference/solution.h"

namespace kav {

class La {
 public:
  using Q = Mpa::Q;
  using Z = Mpa::Z;
  using Eqn = Fact::Equal;

  // The two parts of the solution set, by the left-hand side.
  enum class Tag { R, T };

  // A term has no upper (or lower) bound in the tableau.
  class Unbounded : public NamedError {
   public:
    Unbounded() : NamedError("La.Unbounded") {}
  };

  // The extension of the solution set: the zero index, the slack left
  // sides whose right side has constant 0.
  struct ZeroIdx {
    using T = Term::Var::Set;
    // The set with Pretty::set and Term::pp, in increasing order.
    static void pp(Formatter& fmt, const T& zs);
    static T empty() { return {}; }
    // x added when x is a slack and a's constant is 0.
    static T update(const T& zs, const Eqn& e);
    // x removed when x is a slack.
    static T restrict(const T& zs, const Eqn& e);
    // The R rows (left side not a slack) keep their slacks out of the
    // dependency index: a chain of constraints over unrestricted variables
    // solves each new variable over all earlier slacks, and those rows are
    // only ever looked up by a slack when it gets solved.
    static bool scanned(const Term& x) { return !(x.is_var() && Term::Var::is_slack(x)); }
    static bool implicit(const Term& y) { return y.is_var() && Term::Var::is_slack(y); }
    // The variable y is a variable of the polynomial b.
    static bool occurs(const Term& y, const Term& b);
    // f on every variable of b once: a row over variables is walked along
    // its monomials.
    static void iter_vars(const std::function<void(const Term&)>& f, const Term& b);
  };

  // The solution set of linear arithmetic, the theory state of the
  // inference system.
  using S = Solution::Make<ZeroIdx>;
  using T = S;

  // ---- State -------------------------------------------------------------

  // The current solution set. The partition and the pending input of the
  // step in progress are Infsys::p and Infsys::g.
  static inline S s;
  // A slack row with constant 0 was stored during the current step.
  static inline bool do_infer = false;
  // Called with every new slack definition k = a of a nonnegativity
  // constraint.
  static inline std::function<void(const Eqn&)> nl_merge = [](const Eqn&) {};
  // When set, printing the T part also prints the zero index.
  static inline bool index = false;
  // Gomory cuts still allowed in the current top-level step.
  static inline int cut_budget = 0;
  // Cuts allowed per top-level step.
  static constexpr int kCutsPerStep = 32;
  // Pivots allowed in one simplex loop before the loop is taken as broken.
  static constexpr long kPivotLimit = 1000000;

  // ---- Classification and choice ----------------------------------------

  static bool is_slack(const Term& x) { return x.is_var() && Term::Var::is_slack(x); }
  // x is a variable and not a slack.
  static bool is_unrestricted_var(const Term& x) { return x.is_var() && !is_slack(x); }
  // Every leaf of a is a slack (true for a numeral).
  static bool is_restricted(const Term& a);
  static bool is_unrestricted(const Term& a) { return !is_restricted(a); }
  static bool is_restricted_equality(const Eqn& e) {
    return is_restricted(e.lhs) && is_restricted(e.rhs);
  }
  // The leaf of a's first monomial that is not a slack; NotFound when none.
  static Term choose_unrestricted(const Term& a);
  // The leaf of a's first monomial; NotFound for a numeral.
  static Term choose_least(const Term& a);
  // The leaf of the first monomial with positive (negative) coefficient;
  // NotFound when none.
  static Term choose_pos_least(const Term& a);
  static Term choose_neg_least(const Term& a);
  // Bland's choice: the least leaf under Term::cmp with positive (negative)
  // coefficient; NotFound when none.
  static Term bland_pos(const Term& a);
  static Term bland_neg(const Term& a);
  // a with every zero slack replaced by 0.
  static Term replace_zero_slacks(const Term& a);
  // The coefficient of x in e's right side is negative.
  static bool occurs_negatively(const Term& x, const Eqn& e);
  // (R equations, T equations) of s, each in decreasing order of the left
  // variable.
  static std::pair<std::vector<Eqn>, std::vector<Eqn>> partition(const S& s);

  // ---- State access --------------------------------------------------------

  static std::pair<Term, Jst> find(const Term& x) { return s.find(x); }
  // x's equation, copied; nothing when x is independent.
  static std::optional<Eqn> equation(const Term& x);
  // x's equation; NotFound when x is independent.
  static std::pair<Term, Jst> apply(const Term& x);
  // (x, rho) with x = a; NotFound otherwise.
  static std::pair<Term, Jst> inv(const Term& a);
  static Term::Var::Set dep(const Term& x) { return s.dep(x); }
  // S::update on the current set, raising do_infer for a zero slack row.
  static void update(const Eqn& e);
  static void restrict(const Term& x) { s.restrict(x); }

  // ---- Variable creation ---------------------------------------------------

  // The domain of a (of its naming variable when it has one); Real when a
  // has none.
  static std::pair<Dom, Jst> dom(const Term& a);
  static std::pair<Term, Jst> mk_nonneg_slack(const Term& a, const Jst& rho);
  static std::pair<Term, Jst> mk_zero_slack(const Term& a, const Jst& rho);
  static std::pair<Term, Jst> mk_rename(const Term& a, const Jst& rho);

  // ---- Substitution and canonical forms ----------------------------------

  // a with e's left side replaced by its right side, and e's justification
  // when something changed.
  static std::pair<Term, Jst> apply1(const Eqn& e, const Term& a);
  // a with every dependent leaf replaced by its right side.
  static std::pair<Term, Jst> replace(const Term& a);
  // replace, and every other leaf by its partition representative.
  static std::pair<Term, Jst> can(const Term& a);
  static bool is_canonical(const Term& a) { return Term::eq(can(a).first, a); }
  // The variable naming a (a itself when none), then its representative.
  static std::pair<Term, Jst> uninterp(const Term& a);
  // A variable equal to a, made and stored when there is none.
  static std::pair<Term, Jst> name(const Term& a);

  // ---- Simple queries -----------------------------------------------------

  static std::optional<Jst> is_equal(const Term& a, const Term& b);
  static std::optional<Jst> is_zero(const Term& a) { return is_equal(a, zero_term()); }
  // The variable whose right side is 0; NotFound when none.
  static std::pair<Term, Jst> zero();
  static std::optional<Jst> is_nonzero(const Term& a);
  static Jst::Three is_equal_or_diseq(const Term& a, const Term& b);

  // ---- Configurations -----------------------------------------------------

  // Runs f on copies of the set and the partition, then puts the very
  // originals back, whatever f does.
  template <class F>
  static auto protect(F&& f) -> decltype(f());
  // Runs f with (part, set) installed, then restores the previous cells;
  // what f changed ends up in part and set.
  template <class F>
  static auto call_with_configuration(Partition& part, S& set, F&& f) -> decltype(f());

  // ---- Inference-system operations ----------------------------------------

  static const S& current() { return s; }
  static void initialize(const S& s0) { s = s0; }
  static const S& finalize() { return s; }
  // Names a by a variable and replaces a by it in the pending facts.
  static void abstract(const Term& a);
  static void merge(const Eqn& e);
  // A new variable equality of the partition.
  static void propagate(const Eqn& e);
  static void dismerge(const Fact::Diseq& d);
  // A new variable disequality of the partition.
  static void propagate_diseq(const Fact::Diseq& d);
  // Adds a case split over the values of a bounded integer variable;
  // NotFound when none qualifies.
  static void branch();
  static void normalize() {}
  static void nonneg(const Fact::Nonneg& c);
  static void pos(const Fact::Pos& c);

  // ---- Processing: the simplex in solved form ------------------------------------

  // Clears do_infer and the cut budget, runs f, then zero detection.
  template <class F>
  static void toplevel(F&& f);
  static void process_equal(const Eqn& e);
  static std::vector<Eqn> solve(const Eqn& e);
  static void compose_solved_list(std::vector<Eqn> l);
  static void compose_solved_restricted(const Eqn& e);
  // Substitutes e into every equation and stores it.
  static void compose(const Eqn& e);
  static void fuse(const Eqn& e);
  static void compose_and_cut(const Eqn& e);
  static void gomory_cut(const Eqn& e);
  static void process_nonneg(const Term& a, const Jst& rho);
  // process_nonneg, giving the slack that now equals a; nothing when a >= 0
  // held already and no slack was made.
  static std::optional<Term> nonneg_slack(const Term& a, const Jst& rho);
  // Gives the slack that equals a.
  static Term process_nonneg_restricted(const Term& a, const Jst& rho);
  static void process_nonneg_make_feasible(Eqn e);
  static void process_pos(const Term& a, const Jst& rho);
  static void add_to_t(Eqn e);
  static void eliminate_zero_slack(const Term& k, const Jst& rho);
  // Pivots y into the basis on its minimum-ratio row.
  static void pivot(const Term& y);
  // The minimum ratio c / -q over the T rows with a negative coefficient q
  // of x, ties to the least left variable; Unbounded when there is none.
  static std::pair<Q, Eqn> gain(const Term& x);
  // No T row has a negative coefficient of x: increasing x decreases no
  // row, so no row limits it.
  static bool is_unbounded(const Term& x);
  // The T rows in which a variable has a negative coefficient, in the order
  // of the dependency index.
  struct Negdep {
    static std::vector<Eqn> rows(const Term& x);
    // Their left variables.
    static Term::Var::Set get(const Term& x);
    // The first; NotFound when there is none.
    static Eqn choose(const Term& x);
    static bool is_empty(const Term& x) { return is_unbounded(x); }
    template <class P>
    static bool for_all(const Term& x, P&& p) {
      for (const Eqn& e : rows(x))
        if (!p(e)) return false;
      return true;
    }
    template <class F>
    static void iter(const Term& x, F&& f) {
      for (const Eqn& e : rows(x)) f(e);
    }
  };
  static std::optional<Term> choose_negvar_with_no_smaller_gain(const Term& a);
  // y solved from a row whose constant is <= 0 with y unbounded and of
  // positive coefficient; nothing when there is none.
  static std::optional<Eqn> try_isolate_rhs_positive_unbounded(const Eqn& e);
  static bool is_lhs_unbounded(const Eqn& e);
  // e solved for y; Failure when y does not occur.
  static Eqn isolate(const Term& y, const Eqn& e);
  static std::pair<Term, Jst> mk_diff(const Eqn& e);
  static std::vector<Eqn> solved_fuse(const Eqn& e, const std::vector<Eqn>& l);

  // ---- Zero detection, bounds and refutation ------------------------------

  // Turns the slacks that the tableau forces to 0 into equations (when
  // do_infer is set).
  static void infer();
  // The zero candidates left after the initial pass and the refinement.
  static Term::Var::Set analyze() { return analyze_refine(analyze_initial()); }
  static Term::Var::Set analyze_initial();
  static Term::Var::Set analyze_independent_zeros(const Term::Var::Set& zs);
  static Term::Var::Set analyze_refine(Term::Var::Set zs);
  static void set_to_zero(const Eqn& e);
  // Maximises x's row by the simplex: true when x is forced to 0 (and is
  // then set so), false when x can be positive, nothing when x lost its row
  // on the way.
  static std::optional<bool> maximize1(const Term& x);
  // (b, rho): b = a under rho, every leaf of b a slack with coefficient
  // <= 0, and the constant of b attained: the supremum of a. Unbounded when
  // a has none. The state is left as it was.
  static std::pair<Term, Jst> upper(const Term& a);
  static std::pair<Term, Jst> lower(const Term& a);
  static std::pair<Q, Jst> sup(const Term& a);
  static std::pair<Q, Jst> inf(const Term& a);
  // (inf, sup, rho); Unbounded when either is missing.
  static std::tuple<Q, Q, Jst> bounds(const Term& a);
  static std::pair<Term, Jst> upper(Partition& part, S& set, const Term& a);
  static std::pair<Term, Jst> lower(Partition& part, S& set, const Term& a);
  static std::pair<Term, Jst> can(Partition& part, S& set, const Term& a);
  static std::optional<Jst> is_equal(Partition& part, S& set, const Term& a, const Term& b);
  // a < 0 follows (the justification does not cite the hypothesis a >= 0).
  static std::optional<Jst> is_neg(const Term& a);
  static std::optional<Jst> is_pos(const Term& a);
  static std::optional<Jst> is_nonneg(const Term& a);
  static std::optional<Jst> is_nonpos(const Term& a);
  static std::optional<Jst> is_le(const Term& a, const Term& b);
  static std::optional<Jst> is_ge(const Term& a, const Term& b);
  static std::optional<Jst> is_gt(const Term& a, const Term& b);
  static std::optional<Jst> is_lt(const Term& a, const Term& b);
  // a <> b follows: a = b is refuted on copies.
  static std::optional<Jst> is_diseq(const Term& a, const Term& b);
  // The basic solution: dependent variables at their row constants,
  // independent ones at 0.
  static Term::Map<Term> ground(const S& set);
  static Term::Map<Term> model(const S& set);

  // ---- Disequalities and case splits ---------------------------------------

  static std::optional<Jst> is_diseq_infeasible(const Fact::Diseq& d);
  static void process_diseq(const Fact::Diseq& d);
  static void process_nondiophantine_diseq(const Fact::Diseq& d);
  // (p, n, rho): the disequality as p <> n, p integral without constant.
  static std::tuple<Term, Z, Jst> d_diophantine(const Fact::Diseq& d);
  static void process_diophantine_diseq(const Fact::Diseq& d);
  // (l, u, j): the run of excluded integers around n within [lo, hi].
  static std::tuple<Z, Z, Jst> contiguous_diseq_segment(const Z& lo, const Z& hi, const Term& p,
                                                        const Z& n);
  struct Finite {
    // The integer range of an integer variable y; Unbounded otherwise.
    static std::tuple<Z, Z, Jst> of_var(const Term& y);
    // The first variable of the set with an integer range; NotFound when
    // none.
    static std::tuple<Term, Z, Z, Jst> disjunction();
  };

  // ---- Printing -------------------------------------------------------------

  static void pp(Tag tag, Formatter& fmt, const S& set);

 private:
  static Term zero_term();
};

template <class F>
auto La::protect(F&& f) -> decltype(f()) {
  Infsys::Restore<S> keep_s(s);
  Infsys::Restore<Partition> keep_p(Infsys::p);
  return f();
}

template <class F>
auto La::call_with_configuration(Partition& part, S& set, F&& f) -> decltype(f()) {
  Infsys::Restore<S> keep_s(s);
  Infsys::Restore<Partition> keep_p(Infsys::p);
  s = set;
  Infsys::p = part;
  struct Out {
    Partition& part;
    S& set;
    ~Out() {
      part = Infsys::p;
      set = La::s;
    }
  } out{part, set};
  return f();
}

template <class F>
void La::toplevel(F&& f) {
  do_infer = false;
  cut_budget = kCutsPerStep;
  f();
  infer();
}

}  // namespace kav
