// Arith: the canonizer and the solvers of linear arithmetic (theory la).
//
// Every arithmetic term is a canonical linear polynomial, exactly one of:
//   1. a numeral Num c (zero is Num 0);
//   2. a single monomial: Multq q applied to one leaf x (q not 0, not 1), or
//      a leaf x alone (coefficient 1);
//   3. Add applied to at least two arguments: first Num c if and only if
//      c is not 0, then one or more monomials in strictly decreasing order of
//      their leaves under Term::cmp. No two monomials share a leaf and no
//      coefficient is 0.
// A leaf is any term that is not an arithmetic application: a variable term
// or an application of another theory, opaque here. Since Term::cmp puts
// applications before variables, the monomials over variables lead a sum.
// So two terms equal in linear arithmetic are Term::eq.
//
// Numerals are interned in a table keyed by their rational, emptied by the
// engine's reset; mk_zero, mk_one and mk_two are therefore functions.
//
// The solvers turn an equation a = b into solved form, a list of pairs
// (x, t) with x a leaf and t a canonical polynomial free of every solved
// leaf: qsolve over the rationals, zsolve over the integers with fresh
// integer parameters la!N, recorded in Arith::fresh for the latest zsolve.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "foundation/dom.h"
#include "foundation/mpa.h"
#include "foundation/sym.h"
#include "foundation/term.h"
#include "foundation/three.h"
#include "theories/euclid.h"

namespace kav::Arith {

using Q = Mpa::Q;
// An equation, left side and right side.
using Equation = std::pair<Term, Term>;
// A solved form: pairs x = t.
using Solution = Term::Subst::t;

// ---- Recognisers and destructors ----------------------------------------

// a is an application of an arithmetic symbol.
bool is_interp(const Term& a);
// Every function symbol of a is arithmetic.
bool is_pure(const Term& a);
// (symbol, arguments) of an arithmetic application; NotFound otherwise.
std::pair<Sym, std::vector<Term>> d_interp(const Term& a);
// q for the numeral Num q; NotFound otherwise.
const Q& d_num(const Term& a);
// The arguments of an Add application; NotFound otherwise.
const std::vector<Term>& d_add(const Term& a);
// a is Multq q applied to exactly one argument.
bool is_multq(const Term& a);
// a is a numeral.
bool is_num(const Term& a);
// a is the numeral of q.
bool is_q(const Q& q, const Term& a);
bool is_zero(const Term& a);
bool is_one(const Term& a);
// a is a numeral >= 0, > 0, <= 0; false for every other term.
bool is_nonneg_num(const Term& a);
bool is_pos_num(const Term& a);
bool is_nonpos_num(const Term& a);

// ---- Constructors (canonical given canonical arguments) -----------------

// The interned numeral of q.
Term mk_num(const Q& q);
Term mk_zero();
Term mk_one();
Term mk_two();
// q·x for a leaf or numeral x: 0 for q = 0, x itself for q = 1.
Term mk_monomial(const Q& q, const Term& x);
// c + ms, for canonical monomials ms in strictly decreasing leaf order.
Term mk_polynomial(const Q& c, std::span<const Term> ms);
// q·a; a itself for q = 1.
Term mk_multq(const Q& q, const Term& a);
// a + b.
Term mk_add(const Term& a, const Term& b);
// The sum of the list; 0 for the empty list, a itself for [a].
Term mk_addl(std::span<const Term> l);
// q + a; a itself for q = 0. AssertFailure on an ill-formed arithmetic a.
Term mk_addq(const Q& q, const Term& a);
// a + 1, a - 1.
Term mk_incr(const Term& a);
Term mk_decr(const Term& a);
// -a.
Term mk_neg(const Term& a);
// a - b.
Term mk_sub(const Term& a, const Term& b);

// ---- Accessors ----------------------------------------------------------

// The constant of a polynomial: c of Num c or of a sum's leading numeral;
// 0 for every other term.
Q constant_of(const Term& a);
// The monomials of a in order: a sum's arguments without its numeral, none
// for a numeral, [a] for any other term.
std::vector<Term> nonconstant_monomials_of(const Term& a);
// The same as a view into a, valid while a lives.
std::span<const Term> monomials(const Term& a);
// a without its constant.
Term nonconstant_of(const Term& a);
// q for Multq q applied to something, else 1.
Q coefficient_of_mono(const Term& m);
// x for Multq q applied to exactly x, else m itself.
Term variable_of_mono(const Term& m);
// a is a polynomial (or numeral) every leaf of which is a variable:
// applications sort after the variables, so the last monomial tells.
bool over_variables(const Term& a);
// The same two without a copy, valid while m lives: for long rows.
const Q& coefficient_ref(const Term& m);
const Term& leaf_ref(const Term& m);
// The coefficient of the leaf x in a; NotFound when x is not a leaf of a.
Q coefficient_of(const Term& x, const Term& a);
// The least common multiple of the denominators of a's constant and
// coefficients (positive).
Mpa::Z lcm_of_denominators(const Term& a);

// ---- Traversals and rebuilding -----------------------------------------

// The leaves of a, left to right, through sums and Multq; numerals skipped.
std::vector<Term> leaves_of(const Term& a);
// Applies f to every leaf of a, left to right.
void iter(const std::function<void(const Term&)>& f, const Term& a);
// f x1 (f x2 (... (f xn e))) over the leaves x1 ... xn of a.
template <class A, class F>
A fold(F f, const Term& a, A e) {
  std::vector<Term> xs = leaves_of(a);
  for (auto it = xs.rbegin(); it != xs.rend(); ++it) e = f(*it, std::move(e));
  return e;
}
// p holds for every leaf of a; stops at the first that fails.
bool for_all(const std::function<bool(const Term&)>& p, const Term& a);
// a with every leaf x replaced by f x, rebuilt canonically; a itself when
// nothing changed. AssertFailure on an ill-formed arithmetic application.
Term map(const std::function<Term(const Term&)>& f, const Term& a);
// map with x replaced by b.
Term apply(const std::pair<Term, Term>& e, const Term& a);
// The canonical term for op applied to args; AssertFailure for an arity op
// does not take or a symbol of another theory.
Term sigma(const Sym& op, const std::vector<Term>& args);

// ---- Numeric and sign queries ------------------------------------------

// Whether a >= 0, a > 0 for all values of its leaves (slack leaves being
// non-negative): Yes, No or X.
Three is_nonneg(const Term& a);
Three is_pos(const Term& a);
// Every leaf of a is an integer variable.
bool is_diophantine(const Term& a);
bool is_diophantine_equation(const Term::Equal& e);
// The domain of op applied to args, f giving the domain of an argument (a
// NotFound from f makes it Real).
Dom dom(const std::function<Dom(const Term&)>& f, const Sym& op, const std::vector<Term>& args);
// The domain of a; NotFound for a term without one.
Dom dom_of(const Term& a);
// dom_of a is Int; false when a has no domain.
bool is_int(const Term& a);

// ---- Monomials: predicates and selectors over the monomials of a -------

namespace Monomials {

// A predicate over a monomial's coefficient and leaf.
using Pred = std::function<bool(const Q&, const Term&)>;

Pred is_true();
Pred is_pos();
Pred is_neg();
Pred is_var(const Term& x);
Pred is_slack();
// Conjunction and disjunction, left to right with short cut.
Pred and_(Pred p1, Pred p2);
Pred or_(Pred p1, Pred p2);

// a's constant with each monomial q·x replaced by (f q)·x; monomials whose
// new coefficient is 0 disappear.
Term mapq(const std::function<Q(const Q&)>& f, const Term& a);
// Folds f (coefficient, leaf, accumulator) over the monomials satisfying p,
// first monomial first.
template <class A, class F>
A fold(const Pred& p, F f, const Term& a, A e) {
  for (const Term& m : monomials(a)) {
    const Q q = coefficient_of_mono(m);
    const Term x = variable_of_mono(m);
    if (p(q, x)) e = f(q, x, std::move(e));
  }
  return e;
}
void iter(const Pred& p, const std::function<void(const Q&, const Term&)>& f, const Term& a);
bool exists(const Pred& p, const Term& a);
bool for_all(const Pred& p, const Term& a);
bool is_empty(const Pred& p, const Term& a);
// (coefficient, leaf) of the first monomial satisfying p; NotFound if none.
std::pair<Q, Term> choose(const Pred& p, const Term& a);
Term variable_choose(const Pred& p, const Term& a);
Q coefficient_choose(const Pred& p, const Term& a);

// The same operations restricted to the monomials with positive
// (Signed<true>, Pos) or negative (Signed<false>, Neg) coefficient.
template <bool Positive>
struct Signed {
  // The predicate of this sign.
  static Pred sign() { return Positive ? is_pos() : is_neg(); }
  // a has no monomial of this sign.
  static bool is_empty(const Term& a) { return Monomials::is_empty(sign(), a); }
  // Every monomial of this sign satisfies p.
  static bool for_all(const Pred& p, const Term& a) {
    return Monomials::for_all(or_(Positive ? is_neg() : is_pos(), p), a);
  }
  // Some monomial of this sign satisfies p.
  static bool exists(const Pred& p, const Term& a) { return Monomials::exists(and_(p, sign()), a); }
  // x is the leaf of a monomial of this sign.
  static bool mem(const Term& x, const Term& a) { return exists(is_var(x), a); }
  // The first monomial of this sign satisfying p; NotFound if none.
  static std::pair<Q, Term> choose(const Pred& p, const Term& a) {
    return Monomials::choose(and_(sign(), p), a);
  }
  static Term variable_choose(const Pred& p, const Term& a) {
    return Monomials::variable_choose(and_(sign(), p), a);
  }
  // The leaf of the first monomial of this sign, the greatest such leaf;
  // NotFound if none.
  static Term variable_least_of(const Term& a) { return Monomials::variable_choose(sign(), a); }
  // The coefficient of x when it has this sign; NotFound otherwise.
  static Q coefficient_of(const Term& x, const Term& a) {
    return Monomials::coefficient_choose(and_(sign(), is_var(x)), a);
  }
  static void iter(const std::function<void(const Q&, const Term&)>& f, const Term& a) {
    Monomials::iter(sign(), f, a);
  }
  template <class A, class F>
  static A fold(F f, const Term& a, A e) {
    return Monomials::fold(sign(), f, a, std::move(e));
  }
};
using Pos = Signed<true>;
using Neg = Signed<false>;

}  // namespace Monomials

// ---- Solvers -------------------------------------------------------------

// When on, equations over integer variables are solved over the integers.
extern bool integer_solve;
// The fresh integer parameters of the latest zsolve, newest first.
extern std::vector<Term> fresh;

// The ring of rationals for the extended gcd.
struct QRing {
  using T = Q;
  static bool eq(const Q& a, const Q& b) { return Q::equal(a, b); }
  static Q add(const Q& a, const Q& b) { return Q::add(a, b); }
  static Q zero() { return Q::zero(); }
  static Q inv(const Q& a) { return Q::minus(a); }
  static Q mult(const Q& a, const Q& b) { return Q::mult(a, b); }
  static Q one() { return Q::one(); }
  static Q div(const Q& a, const Q& b) { return Q::div(a, b); }
  static Q floor(const Q& a);
  static bool is_int(const Q& a) { return Q::is_integer(a); }
};
using Euclid = kav::Euclid::Make<QRing>;

// The solved form of e: zsolve when integer_solve is on and e is
// diophantine, else [qsolve e]; [] when e holds trivially. Throws
// Exc::Inconsistent when e cannot hold.
Solution solve(const Equation& e);
// One pair solving e over the rationals for its greatest leaf. Throws
// Exc::Valid for 0 = 0 and Exc::Inconsistent for c = 0, c not 0.
std::pair<Term, Term> qsolve(const Equation& e);
// The general integer solution of e, with the parameters in Arith::fresh;
// [] when trivial. Throws Exc::Inconsistent when e has no integer solution.
Solution zsolve(const Equation& e);
// (y, t) solving e for y; NotFound when y does not occur.
std::pair<Term, Term> isolate(const Term& y, const Equation& e);
// (y, t) solving a - b = 0 for y; NotFound when y is not a leaf of a - b.
std::pair<Term, Term> isolate_in_unsolved(const Term& y, const Equation& e);
// (y, t) solving a = b for y from y's monomial in b; NotFound when y is not a
// leaf of b.
std::pair<Term, Term> isolate_in_solved(const Term& y, const Equation& e);

// A polynomial split around the monomial of one leaf.
struct Destructured {
  Q constant;
  std::vector<Term> before;  // the monomials before y, nearest first
  Q coefficient;
  Term y;
  std::vector<Term> after;  // the monomials after y, in order
};
// p split around y; NotFound when y is not a leaf of p.
Destructured destructure(const Term& y, const Term& p);

// A new fresh integer variable, also put in front of Arith::fresh.
Term mk_fresh();
// t is a parameter of the latest zsolve.
bool is_fresh(const Term& t);
// (coefficients, leaves) of a monomial list, both in reverse order.
std::pair<std::vector<Q>, std::vector<Term>> vectorize(std::span<const Term> ms);
// The right sides of the general integer solution of q1·x1 + ... + qn·xn =
// q1·p1 + ... + qn·pn, from the particular solution (d, [p1 ... pn]): each
// pi plus a combination of n - 1 fresh parameters that ranges over every
// integer solution of the homogeneous equation.
std::vector<Term> general(const std::vector<Q>& qs, const Euclid::Solution& particular);
// The pairs of the elements of two lists of equal length, position by
// position.
Solution combine(const std::vector<Term>& xs, const std::vector<Term>& ts);
// The floor of q, as a rational.
Q floor(const Q& q);

// Creates the numeral table and registers its reset. Called once by
// kav::init(), after Term.
void init();

}  // namespace kav::Arith
