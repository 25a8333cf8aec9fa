// Product: the canonizer and solver of the theory p of pairs.
//
// The symbols are Cons (two arguments) and the projections Car and Cdr (one
// argument each). The constructors keep terms in the normal form of exactly
// three laws: car(cons(a, b)) = a, cdr(cons(a, b)) = b, and
// cons(car(x), cdr(x)) = x for one and the same (Term::eq) x. A tuple of
// n >= 2 terms is the right-nested pair cons(a1, cons(a2, ... cons(an-1,
// an))); a one-element tuple is its element.
//
// The solver abstracts every projection of a term that is not a pair by a
// fresh variable: x ↦ (k1, k2) records x = cons(k1, k2), so car(x) becomes
// k1 and cdr(x) k2. The bindings are composed, so a solved pair for x shows
// the pairs of the fresh variables nested in it and no solved fact is lost
// when the pairs of fresh variables are dropped at the end. Fresh variables
// are the p!N variables of Term::Var::mk_fresh, listed in Product::fresh for
// the latest solve. A solution is idempotent: no left side occurs in a right
// side.
//
// Every traversal is iterative, so terms of any depth are safe.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "foundation/formatter.h"
#include "foundation/sym.h"
#include "foundation/term.h"
#include "theories/term_map.h"

namespace kav::Product {

// An equation, left side and right side.
using Equation = std::pair<Term, Term>;
// A solved form: pairs x = t, newest first.
using Solution = Term::Subst::t;

// ---- Recognisers and destructors ----------------------------------------

// a is an application of a symbol of p.
bool is_interp(const Term& a);
// Every function symbol of a belongs to p.
bool is_pure(const Term& a);
// a is Cons applied to exactly two arguments.
bool is_cons(const Term& a);
// (symbol, arguments) of an application of p; NotFound otherwise.
std::pair<Sym, std::vector<Term>> d_interp(const Term& a);
// (a1, a2) of cons(a1, a2); NotFound otherwise.
std::pair<Term, Term> d_cons(const Term& a);
// x of car(x), of cdr(x); NotFound otherwise.
Term d_car(const Term& a);
Term d_cdr(const Term& a);

// ---- Constructors and term operations ----------------------------------

// cons(a, b) in normal form: x itself for cons(car(x), cdr(x)).
Term mk_cons(const Term& a, const Term& b);
// car(a), cdr(a) in normal form: the component of a pair.
Term mk_car(const Term& a);
Term mk_cdr(const Term& a);
// The right-nested tuple of a non-empty list; AssertFailure for [].
Term mk_tuple(std::span<const Term> l);
// The largest index of mk_proj: a setting. Index i builds i nested
// applications, so the bound keeps one such term within tens of megabytes.
inline long max_index = 1L << 18;
// car(a) for i <= 0, otherwise i applications of cdr. InvalidArgument
// ("proj[<i>]: index beyond the bound of <max_index>") for i > max_index.
Term mk_proj(long i, const Term& a);
// a with every maximal subterm that is not an application of p replaced by
// f of it, rebuilt in normal form; a itself when nothing changed. A NotFound
// from f at a subterm makes f apply to the enclosing application instead.
Term map(const std::function<Term(const Term&)>& f, const Term& a);
// map f over many terms in turn, each result as map's: a node that they
// share is rewritten once, for all of them. f must give the same answer for
// the same term on every call.
std::function<Term(const Term&)> memo_map(std::function<Term(const Term&)> f);
// For c1 the substitution of b for x in c (c1 not c itself, so x was a leaf
// of c): the variables that came into c1, perhaps with some that c had
// already, and exactly those that went from c; none when c or b is not a
// term of pairs alone without projections, whose normal forms may drop a
// variable.
std::function<std::optional<TermMap::VarDelta>(const Term& c, const Term& c1)> var_delta(
    const Term& x, const Term& b);
// a with every maximal non-product subterm eq to x replaced by b.
Term apply(const Equation& e, const Term& a);
// The normal form of op applied to args; AssertFailure for a wrong arity or
// a symbol of another theory.
Term sigma(const Sym& op, const std::vector<Term>& args);

// ---- Fresh variables -----------------------------------------------------

// The fresh variables of the latest solve, newest first.
extern std::vector<Term> fresh;
// A new unconstrained fresh variable of p, also put in front of fresh.
Term mk_fresh();
// t is eq to a member of fresh.
bool is_fresh(const Term& t);

// ---- The record of abstracted terms -------------------------------------

namespace Subst {

// x = cons(k1, k2) for two fresh variables.
struct Binding {
  Term x, k1, k2;
};
// Bindings newest first, at most one per term x.
using t = std::vector<Binding>;
inline t empty() { return {}; }
// (k1, k2) bound to x; NotFound when x has no binding.
std::pair<Term, Term> lookup(const t& rho, const Term& x);
// f(x, k1, k2, acc) over the bindings, the oldest first.
template <class A, class F>
A fold(F&& f, const t& rho, A acc) {
  for (auto it = rho.rbegin(); it != rho.rend(); ++it) acc = f(it->x, it->k1, it->k2, acc);
  return acc;
}
// (t with each projection of a non-pair replaced by its fresh variable, rho
// extended by the bindings it needed), innermost projections first.
std::pair<Term, t> abstract(const Term& a, t rho);
// (k1, k2, rho') for x, binding x to two new fresh variables when rho has no
// binding for it.
std::tuple<Term, Term, t> represents(const Term& x, t rho);
// Prints rho as a map from x to the pair (k1, k2).
void pp(Formatter& fmt, const t& rho);

}  // namespace Subst

// ---- Solver --------------------------------------------------------------

// The solved form of e: [] when it holds trivially. Throws Exc::Inconsistent
// when e has no solution (x = t with x occurring in the pair t). The pairs of
// fresh variables are composed into the others and then dropped.
Solution solve(const Equation& e);
// (abstracted equation, the composed bindings as a solution, the record).
std::tuple<Equation, Solution, Subst::t> pre(const Equation& e);
// s extended by all equations, first equation first; Exc::Inconsistent.
Solution solvel(std::vector<Equation> eqs, Solution s);
// s extended by e and then by rest; Exc::Inconsistent.
Solution solve1(const Equation& e, std::vector<Equation> rest, Solution s);
// e turned so that the term to solve for is on the left: between two
// variables a non-fresh one, else the greater under Term::cmp.
Equation orient(const Equation& e);
// s applied to every maximal non-product subterm, normal forms rebuilt.
Term apply_to_trm(const Solution& s, const Term& a);
Equation apply_to_eq(const Solution& s, const Equation& e);
std::vector<Equation> apply_to_eqs(const Solution& s, const std::vector<Equation>& es);
// (x, t) in front of s with x replaced by t in the right sides of s, pairs
// that become x = x dropped; s itself when x is eq to t.
Solution compose(const Equation& e, const Solution& s);
// s without the pairs whose left side is a fresh variable.
Solution post(const Subst::t& rho, const Solution& s);

}  // namespace kav::Product
