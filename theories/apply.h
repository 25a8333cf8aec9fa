// Apply: the canonizer and solver of the theory cl of combinatory logic.
//
// Higher-order application is written with the combinators S, K, I and the
// conditional C (C a b c d is c when a equals b, else d), and reify(f, n)
// makes the first-order symbol f a constant of arity n. An application is
// the flat term apply(h, x1, ..., xm), m >= 1, of the Apply symbol: the head
// h applied to x1, then to x2, and so on. Invariants of the terms built by
// mk_apply:
// - the head of an application is never an application: a constant, a
//   variable or a term of another theory;
// - no I x, K x y, S x y z, nor a conditional that the rules of mk_apply
//   decide, is left unreduced;
// - while reflection is on, reify(f, n) never stands applied to exactly n
//   arguments: that is the first-order term f(x1, ..., xn) of f's theory.
//   reify builds such a term on purpose, with reflection off.
// Reduction is bounded: a term whose reduction nests deeper than
// kMaxDepth or takes more than kMaxSteps steps (S I I (S I I) has no normal
// form) raises Exc::Incomplete, as does bracket abstraction of a term nested
// deeper than kMaxDepth.
//
// The solver is partial and higher-order: it applies functional terms to
// fresh variables (extensionality), hands equations with a first-order side
// to that side's Shostak theory, and solves a variable head applied to at
// most one argument by imitation with C. The variables of extensionality
// stand for every argument: a head applied to them alone is solved by
// abstraction over them, and a solution that still holds one raises
// Exc::Incomplete, since it would state the equation at one argument only.
// Two heads that are the same variable (or term of another theory) are not
// decomposed: such a head may still become K c, which is not injective.
// What it cannot solve raises Exc::Incomplete; distinct pure combinator
// terms raise Exc::Inconsistent.
#pragma once

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "foundation/name.h"
#include "foundation/sym.h"
#include "foundation/term.h"
#include "foundation/th.h"

namespace kav::Apply {

// An equation, left side and right side.
using Equation = std::pair<Term, Term>;
// A solved form: pairs x = t, newest first.
using Solution = Term::Subst::t;

// The nesting and the number of steps past which reduction and abstraction
// give up with Exc::Incomplete.
constexpr int kMaxDepth = 1000;
constexpr long kMaxSteps = 100000;

// ---- Recognisers and destructors ----------------------------------------

// (cl symbol, arguments) of an application of a cl symbol; NotFound
// otherwise.
std::pair<Sym, std::vector<Term>> d_interp(const Term& a);
// a is an application of a cl symbol.
bool is_interp(const Term& a);
// d_interp as an optional value.
std::optional<std::pair<Sym, std::vector<Term>>> destruct(const Term& a);
// (h, [x1; ...; xm]) of apply(h, x1, ..., xm); (a, []) for any other term.
std::pair<Term, std::vector<Term>> d_apply(const Term& a);
// (f, n) of the constant reify(f, n); NotFound otherwise.
std::pair<Sym, long> d_reify(const Term& a);
// (h x1 ... x(m-1), xm) of apply(h, x1, ..., xm), the function rebuilt by
// mk_apply; NotFound for a term without arguments.
std::pair<Term, Term> d_binary_apply(const Term& a);

// ---- Constants -------------------------------------------------------------

Term mk_s();
Term mk_k();
Term mk_i();
Term mk_c();
// The constant reify(f, n).
Term mk_reify(const Sym& f, long n);
// a is that constant (no arguments).
bool is_s(const Term& a);
bool is_k(const Term& a);
bool is_i(const Term& a);
bool is_c(const Term& a);
// a is S, K, I or C.
bool is_redex_atom(const Term& a);
// a is a reify constant of arity n.
bool is_reify(const Term& a, long n);
// S 3, K 2, I 1, C 4, reify(f, n) n; NotFound for any other term.
long arity(const Term& a);

// ---- Canonical constructors ------------------------------------------------

// When false, reify(f, n) applied to n arguments stays a cl term. On except
// while reify builds its result.
extern bool reflection_enabled;

// The canonical application of a to b; Exc::Incomplete past the bounds.
Term mk_apply(const Term& a, const Term& b);
// mk_apply(mk_apply(a, b), c), and once more with d.
Term mk_apply2(const Term& a, const Term& b, const Term& c);
Term mk_apply3(const Term& a, const Term& b, const Term& c, const Term& d);
// a applied to the elements of l from left to right; a when l is empty.
Term mk_apply_star(const Term& a, const std::vector<Term>& l);
// C a b c d.
Term mk_cases(const Term& a, const Term& b, const Term& c, const Term& d);
// The canonical term of a cl symbol applied to args; AssertFailure for a
// shape that no canonical term has.
Term sigma(const Sym& op, const std::vector<Term>& args);
// The canonical term f(args) built by the canonizer of f's theory.
Term reflect(const Sym& f, const std::vector<Term>& args);
// reify(f, n) applied to the n args, built with reflection off so that it
// stays a cl term.
Term reify(const Sym& f, const std::vector<Term>& args);

// ---- Queries ---------------------------------------------------------------

// The head of a has an arity and a has fewer arguments.
bool is_functional(const Term& a);
// a is built from cl constants, cl applications and fresh variables of the
// current solve only.
bool is_pure(const Term& a);
// a is an application of a symbol other than Apply (cl constants included).
bool is_fo_app(const Term& a);
// a is a variable or a reify constant of positive arity.
bool is_flexible(const Term& a);

// The fresh cl variables made since the last solve, newest first.
extern std::vector<Term> fresh;
// A new fresh unconstrained variable of theory cl, recorded in fresh.
Term mk_fresh();
// a is eq to a member of fresh.
bool is_fresh(const Term& a);

// ---- Traversals ------------------------------------------------------------

// a with every leaf (a variable, a term of another theory, a cl constant
// given arguments) replaced by f of it and the applications rebuilt by
// mk_apply; cl constants stay; a itself when nothing changed.
Term map(const std::function<Term(const Term&)>& f, const Term& a);
// a with b for every leaf eq to x (e = (x, b)).
Term apply(const Equation& e, const Term& a);
// a simplified under x <> y (e = (x, y)): d for C u v c d with {u, v} =
// {x, y}; else a itself.
Term disapply(const Equation& e, const Term& a);

// The name of the bound variable of abstraction, and its unconstrained
// external variable term.
Name z();
Term mk_bound();
// Bracket abstraction: a term without the variable named x that, applied to
// u, is a with u for that variable. Exc::Incomplete past the bounds.
Term abstract(const Name& x, const Term& a);

// ---- Solver ----------------------------------------------------------------

// The solved form of a = b: [] when it holds trivially. Throws
// Exc::Inconsistent, Exc::Incomplete, and InvalidArgument("no solving for
// CL terms") when a first-order side belongs to cl.
Solution solve(const Equation& e);
// Solves the pending equations el, front first, into sl.
Solution solvel(std::vector<Equation> el, Solution sl);
// a = b by the Shostak theory of a's symbol, else of b's; Exc::Incomplete
// when neither has one that solves it.
Solution solve_fo(const Equation& e);
// The Shostak theory of a's symbol; none for a variable and for a symbol of
// u, nl or arr.
std::optional<Th> shostak_theory_of(const Term& a);
// a = b by the solver of the Shostak theory th.
Solution solve_interp(Th th, const Equation& e);
// The solution of h l = b for a variable h: (h, b) when l is empty; the
// abstraction of b over l when l holds distinct variables of extensionality,
// which stand for every argument; h behaving like b at y and like a fresh
// function elsewhere when l = [y]; Exc::Incomplete for more arguments.
Equation imitate(const Term& h, const std::vector<Term>& l, const Term& b);
// t for x in the right sides of sl, x = t in front.
Solution compose(const Equation& e, const Solution& sl);
// t for x on both sides of every pending equation.
std::vector<Equation> substitute(const Equation& e, const std::vector<Equation>& el);

// Registers the trace levels; called once by kav::init().
void init();

}  // namespace kav::Apply
