// Pprod: the canonizer of nonlinear multiplication (theory nl).
//
// A product is kept in the linear arithmetic of Arith wherever it can be:
// numeric factors become coefficients and products distribute over sums,
// so the result of mk_mult is a canonical linear polynomial whose leaves
// may be power products. A power product is what is left: the normal form
// of Acsym for the symbol Mult of at least two non-arithmetic factors
// (variables or applications of non-arithmetic symbols), sorted by
// Term::cmp, a power x^n being n adjacent copies of x. Its runs (factor,
// multiplicity) are its factors with their exponents.
//
// Powers are built in loops, never by recursion on the exponent, so large
// exponents are safe.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "foundation/dom.h"
#include "foundation/sym.h"
#include "foundation/term.h"
#include "foundation/th.h"
#include "theories/acsym.h"

namespace kav::Pprod {

// The AC symbol of power products: Mult of theory nl.
struct Sig {
  static Th th() { return Th::nl; }
  static Sym f() { return Sym::Pprod::mk_mult(); }
};
// The AC normal form of Mult.
using Mult = Acsym::Make<Sig>;

// ---- From the AC normal form of Mult -----------------------------------

// (a1, a2) when a is Mult(a1, a2); NotFound otherwise.
inline std::pair<Term, Term> d_interp(const Term& a) { return Mult::d_interp(a); }
// a is Mult applied to two arguments.
inline bool is_interp(const Term& a) { return Mult::is_interp(a); }
// x multiplied with itself n >= 1 times; InvalidArgument for n <= 0.
inline Term iterate(const Term& x, long n) { return Mult::iterate(x, n); }
// The exponent of x in a (0 when x is not a factor).
inline long multiplicity(const Term& x, const Term& a) { return Mult::multiplicity(x, a); }
// ((x, n), rest): the first run of a and the product of the other factors.
inline std::pair<Acsym::Run, std::optional<Term>> decompose(const Term& a) {
  return Mult::decompose(a);
}
// g(factor, exponent, acc) over the runs of a, the first run first.
template <class A, class G>
A fold(G&& g, const Term& a, A e) {
  return Mult::fold(std::forward<G>(g), a, std::move(e));
}
// g(factor, exponent) for each run of a, the first run first.
template <class G>
void iter(G&& g, const Term& a) {
  Mult::iter(std::forward<G>(g), a);
}

// ---- Products ------------------------------------------------------------

// The canonical product a·b (canonical arguments): a polynomial when either
// is arithmetic, else the power product of their factors.
Term mk_mult(const Term& a, const Term& b);
// The product of the list, folded from the left from 1; 1 for [].
Term mk_multl(std::span<const Term> l);
// The largest exponent to which a power of a non-numeral is multiplied out:
// a setting. The expansion of a^n has at least n factors, so the bound keeps
// the power of one variable within tens of megabytes.
inline long max_expt = 1L << 18;
// a^n; 1 for n = 0. InvalidArgument for n < 0, and ("^ <n>: exponent beyond
// the bound of <max_expt>") for n > max_expt unless a is a numeral.
Term mk_expt(const Term& a, long n);
// The product of the arithmetic application op(l) with b; AssertFailure
// for an arity op does not take.
Term mk_mult_arith(const Sym& op, const std::vector<Term>& l, const Term& b);
// The sum of b times each summand of l.
Term mk_mult_add(const Term& b, const std::vector<Term>& l);
// mk_mult of the two arguments, whatever op is; for any other number of
// arguments, Mult applied to args as they stand.
Term sigma(const Sym& op, const std::vector<Term>& args);
// a with every factor x of its power product replaced by g(x) and
// renormalised with mk_mult; a itself when nothing changed; g(a) for a term
// that is not a power product. A NotFound from g at a factor makes g apply
// to the enclosing product instead.
Term map(const std::function<Term(const Term&)>& g, const Term& a);
// p with y^m divided out: InvalidArgument("Pprod.divide: denumerator not
// found") when y is not a factor of p. The caller keeps m within the
// exponent of y.
Term divide(const Term& p, const std::pair<Term, long>& ym);

// ---- Domains -------------------------------------------------------------

// Int when every factor of the power product (or the variable) a is an
// integer variable, Real when all have a domain but some is not Int;
// NotFound when a factor is not a variable with a domain.
Dom dom_of(const Term& a);
// The domain of the product of args: Int when every argument's domain is
// Int, else Real. An argument's domain is lookup(a) (Real when it throws
// NotFound), met with the domain of its variable when it has one; op is
// not looked at. Dom::Empty passes through.
Dom dom(const std::function<Dom(const Term&)>& lookup, const Sym& op,
        const std::vector<Term>& args);

}  // namespace kav::Pprod
