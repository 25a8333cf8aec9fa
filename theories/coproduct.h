// Coproduct: the canonizer and solver of the theory cop of injections into
// a sum of two.
//
// The symbols are the injections inl and inr and their inverses outl and
// outr, each applied to one argument. The constructors apply exactly the four
// cancellation laws inl(outl x) = x, inr(outr x) = x, outl(inl x) = x and
// outr(inr x) = x; mixed compositions such as outl(inr x) stay as they are.
// n-ary injections and projections are iterated right injections and
// projections, so mk_out i (mk_inj i a) is a for every i.
//
// The solver is syntactic: it peels injections and projections off both
// sides, reports two injections of different directions and an equation
// x = t with x on the chain of t inconsistent, and returns an idempotent
// solved form, newest pair first. It keeps no state.
//
// Every traversal is iterative, so terms of any depth are safe.
#pragma once

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "foundation/sym.h"
#include "foundation/term.h"
#include "theories/term_map.h"

namespace kav::Coproduct {

// An equation, left side and right side.
using Equation = std::pair<Term, Term>;
// A solved form: pairs x = t, newest first.
using Solution = Term::Subst::t;

// The side of an injection or projection.
enum class Direction { Left, Right };

// ---- Recognisers and destructors ----------------------------------------

// a is an application of a coproduct symbol.
bool is_interp(const Term& a);
// Every function symbol of a belongs to cop.
bool is_pure(const Term& a);
// (symbol, x) of a coproduct symbol applied to exactly x; NotFound otherwise.
std::pair<Sym, Term> d_interp(const Term& a);
// d_interp, or nullopt where it throws NotFound.
std::optional<std::pair<Sym, Term>> destruct(const Term& a);
// x of inl(x), inr(x), outl(x), outr(x); NotFound otherwise.
Term d_inl(const Term& a);
Term d_inr(const Term& a);
Term d_outl(const Term& a);
Term d_outr(const Term& a);
// (direction, x) of an injection, of a projection; NotFound otherwise.
std::pair<Direction, Term> d_in(const Term& a);
std::pair<Direction, Term> d_out(const Term& a);

// ---- Constructors and term operations ----------------------------------

// The applications in normal form: mk_inl(outl x) is x, and so on.
Term mk_inl(const Term& a);
Term mk_inr(const Term& a);
Term mk_outl(const Term& a);
Term mk_outr(const Term& a);
// The injection, the projection constructor of direction d.
using Constructor = Term (*)(const Term&);
Constructor mk_inX(Direction d);
Constructor mk_outX(Direction d);
// The largest index of mk_inj and mk_out: a setting. Index i builds i
// nested applications, so the bound keeps one such term within tens of
// megabytes.
inline long max_index = 1L << 18;
// inl(a) for i <= 0, otherwise i right injections of a. InvalidArgument
// ("inj[<i>]: index beyond the bound of <max_index>") for i > max_index.
Term mk_inj(long i, const Term& a);
// outl(a) for i <= 0, otherwise i right projections of a; InvalidArgument
// ("out[<i>]: ...") for i > max_index.
Term mk_out(long i, const Term& a);
// a with every maximal subterm that is not a coproduct application replaced
// by f of it, rebuilt in normal form; a itself when nothing changed. A
// NotFound from f at a subterm makes f apply to the enclosing application.
Term map(const std::function<Term(const Term&)>& f, const Term& a);
// map f over many terms in turn, each result as map's: a node that they
// share is rewritten once, for all of them. f must give the same answer for
// the same term on every call.
std::function<Term(const Term&)> memo_map(std::function<Term(const Term&)> f);
// For c1 the substitution of b for x in c (c1 not c itself, so x was the
// leaf of c): exactly the variables that came into c1 and went from c; none
// when c or b is not a term of injections and projections alone.
std::function<std::optional<TermMap::VarDelta>(const Term& c, const Term& c1)> var_delta(
    const Term& x, const Term& b);
// a with every maximal non-coproduct subterm eq to x replaced by b.
Term apply(const Equation& e, const Term& a);
// The normal form of op applied to args; AssertFailure unless op is a
// coproduct symbol applied to exactly one argument.
Term sigma(const Sym& op, const std::vector<Term>& args);

// ---- Solver --------------------------------------------------------------

// The solved form of e; [] when it holds trivially. Throws
// Exc::Inconsistent when e has no solution.
Solution solve(const Equation& e);
// s extended by all equations, first equation first; Exc::Inconsistent.
Solution solvel(std::vector<Equation> eqs, Solution s);
// s extended by e and then by rest; Exc::Inconsistent.
Solution solve1(const Equation& e, std::vector<Equation> rest, Solution s);
// (rest with x replaced by t, s composed with x = t).
std::pair<std::vector<Equation>, Solution> install(const Equation& e,
                                                   const std::vector<Equation>& rest,
                                                   const Solution& s);
// Each equation with apply e on both sides.
std::vector<Equation> substitute(const Equation& e, const std::vector<Equation>& eqs);
// x is eq to the term at the end of the chain of injections and projections
// of t; the chain stops at any other symbol.
bool occurs(const Term& x, const Term& t);
// a = b is inconsistent in cop.
bool is_diseq(const Term& a, const Term& b);

}  // namespace kav::Coproduct
