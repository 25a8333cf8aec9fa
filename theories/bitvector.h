// The canonizer and solver of fixed-width bit vectors (theory bv) with
// concatenation and extraction.
//
// x ++ y (symbol Conc (n, m), x of width n, y of width m) puts x at the low
// positions 0..n-1 and y at n..n+m-1; x[i..j] (symbol Sub (n, i, j)) is the
// stretch i..j of a vector x of width n; constants carry their bits (bit 0
// first in text form). Widths live in the symbols only.
//
// Canonical form kept by the constructors:
// - The empty vector eps is the constant of width 0; no concatenation has an
//   operand of width 0.
// - An extraction is neither the whole of its argument nor empty, and its
//   argument is a variable or a term of another theory (extractions of
//   constants, concatenations and extractions are resolved).
// - Concatenations nest to the left: the right operand is never a
//   concatenation. Adjacent constants are joined, and x[i..j] ++ x[j+1..k]
//   becomes x[i..k] when the two are the whole operands of one concatenation;
//   no other neighbours merge.
//
// The solver turns an equation into a solved form: a list of pairs x = t,
// newest first, whose left sides are variables (or terms of another theory)
// that occur in no right side. It introduces fresh variables, recorded in
// Bitvector::fresh, which is emptied at the start of each solve.
//
// All traversals work without recursion on the depth of concatenations.
#pragma once

#include <functional>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/bitv.h"
#include "foundation/mpa.h"
#include "foundation/sym.h"
#include "foundation/term.h"

namespace kav {
namespace Bitvector {

// Constructors; all return canonical terms.

// The constant term of c.
Term mk_const(const Bitv& c);
// The constant of n zero bits, of n one bits.
Term mk_zero(long n);
Term mk_one(long n);
// The constant of width 0.
Term mk_eps();
// The concatenation of a (width n) and b (width m); InvalidArgument for
// widths beyond Sym::Bv::conc_width.
Term mk_conc(long n, long m, const Term& a, const Term& b);
// The extraction of positions i..j of a (width n). Throws
// Failure("Bv.mk_sub: ill-formed expression") for a bit-vector application of
// the wrong arity, and InvalidArgument("Bitv.sub") for bounds beyond a
// constant.
Term mk_sub(long n, long i, long j, const Term& a);
// The right fold of mk_conc over the (width, term) pairs, left to right:
// a0 ++ (a1 ++ (... ++ an)), eps for none. One pass when no seam can merge.
Term mk_concl(const std::vector<std::pair<long, Term>>& l);
// mk_conc(n, m + k, a, mk_conc(m, k, b, c)).
Term mk_conc3(long n, long m, long k, const Term& a, const Term& b, const Term& c);
// (a[0..i-1], a[i..n-1]).
std::pair<Term, Term> cut(long n, long i, const Term& a);
// k copies of a (width n) concatenated; eps for k = 0.
Term mk_iterate(long n, const Term& a, long k);
// The canonical term of a bit-vector application; Failure("Bv.sigma:
// ill-formed expression") for any other shape.
Term sigma(const Sym& f, const std::vector<Term>& args);

// Recognisers and destructors (NotFound on other terms).

// (symbol, arguments) of an application of a bit-vector symbol.
std::pair<Sym, std::vector<Term>> d_interp(const Term& a);
// A constant without arguments, a concatenation with two or an extraction
// with one argument.
bool is_interp(const Term& a);
// The bits of a constant.
const Bitv& d_const(const Term& a);
// (n, m, x, y) of x ++ y.
std::tuple<long, long, Term, Term> d_conc(const Term& a);
// (n, i, j, x) of x[i..j].
std::tuple<long, long, long, Term> d_sub(const Term& a);
// a is the constant with exactly the bits c.
bool is_const(const Bitv& c, const Term& a);
// A constant of length 0; without a set bit; with every bit set.
bool is_eps(const Term& a);
bool is_zero(const Term& a);
bool is_one(const Term& a);
// f(a), or none when f throws NotFound.
template <class F>
auto to_option(F&& f, const Term& a) -> std::optional<std::decay_t<decltype(f(a))>> {
  try {
    return f(a);
  } catch (const NotFound&) {
    return std::nullopt;
  }
}
// The width of a bit-vector application or of a variable with a bit-vector
// constraint; none for any other term.
std::optional<long> width(const Term& a);
// Every symbol of a is a bit-vector symbol.
bool is_pure(const Term& a);

// Fresh variables made since the last start of the solver, oldest first.
extern std::vector<Term> fresh;
// A new fresh variable of width n, recorded in fresh; eps for n = 0.
Term mk_fresh(long n);
// x is one of fresh.
bool is_fresh(const Term& x);

// a and b have the same bits at every position for every value of their
// leaves. Term::eq of canonical terms says so too, except where the
// canonical form leaves adjacent extractions of one vector apart
// ((y ++ x[0..1]) ++ x[2..3] against y ++ x[0..3], say).
bool same_bits(const Term& a, const Term& b);

// Numbers. Vectors of any width are supported: the integers are exact.

// The integer whose binary digits are the bits of c, bit 0 the least
// significant.
Mpa::Z bitv2nat(const Bitv& c);
// The vector of width n whose text form is the binary numeral of x, most
// significant digit first (so at bit 0), padded with '0' on the left; n zero
// bits for x <= 0. Throws InvalidArgument when x needs more than n digits.
// Results are memoised.
Bitv nat2bitv(long n, const Mpa::Z& x);

// Traversals. A leaf is a subterm reached through bit-vector applications
// that is not one itself; constants are not leaves.

// f on every leaf, left (low positions) to right; an ill-formed bit-vector
// application counts as a leaf.
void iter(const std::function<void(const Term&)>& f, const Term& a);
// fold f x (fold f y e) for x ++ y, fold f x e for x[i..j], e for a
// constant, f(leaf, e) for a leaf; AssertFailure on an ill-formed
// application.
template <class A, class F>
A fold(F&& f, const Term& a, A e);
// p holds for some leaf, left to right, stopping at the first; constants and
// ill-formed applications give false.
bool exists(const std::function<bool(const Term&)>& p, const Term& a);
// a with every leaf replaced by f of it, re-canonized; a itself when nothing
// changed. AssertFailure on an ill-formed application. A NotFound from f at
// a subterm makes f apply to the enclosing application instead
// (theories/term_map.h).
Term map(const std::function<Term(const Term&)>& f, const Term& a);
// The substitution of e.second for the leaf e.first in a.
Term apply(const std::pair<Term, Term>& e, const Term& a);

// The solver.

// The solved form of a = b; the empty list when it holds trivially. Throws
// Exc::Inconsistent when it has no solution.
Term::Subst::t solve(const std::pair<Term, Term>& e);
// solve(a, b) throws Exc::Inconsistent.
bool is_diseq(const Term& a, const Term& b);
// The equations between aligned pieces of the concatenations of both sides,
// in reverse order of their discovery.
std::vector<std::pair<Term, Term>> decompose(const std::pair<Term, Term>& e);
// The main loop: solves the pending equations el into sl.
Term::Subst::t solvel(std::vector<std::pair<Term, Term>> el, Term::Subst::t sl);

// Registers the reset of the memo table of nat2bitv. Called once at start-up.
void init();

// Leaves of a, left to right, for fold.
std::vector<Term> fold_leaves(const Term& a);

template <class A, class F>
A fold(F&& f, const Term& a, A e) {
  std::vector<Term> leaves = fold_leaves(a);
  for (size_t k = leaves.size(); k-- > 0;) e = f(leaves[k], std::move(e));
  return e;
}

}  // namespace Bitvector
}  // namespace kav
