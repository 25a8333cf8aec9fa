// Acsym: the normal form of one associative-commutative binary symbol.
//
// Acsym::Make<Sig> is the canonizer of the two-argument symbol Sig::f() of
// theory Sig::th(). An f-term is an application of exactly that symbol (the
// same interned object) to exactly two arguments; every other term, an
// application of f to another number of arguments included, is a factor.
// The normal form of the product of the factors t1, ..., tn (n >= 2) is
//   f(t1, f(t2, ... f(tn-1, tn)))
// right-nested, with t1 <= t2 <= ... <= tn under Term::cmp. Repeated factors
// stand side by side and are never merged (x·x·x is f(x, f(x, x))); no factor
// of a normal form is an f-term; a product of one factor is that factor. A
// run is a maximal sequence of equal consecutive factors, read as the pair
// (factor, multiplicity).
//
// The algorithms are compiled once, in this module's own translation unit
// (the single-unit object acsym-object), as the functions of Acsym::Impl,
// which take the symbol as their first argument; Make<Sig> binds them to
// one symbol. They walk the chain of factors in loops, so products of any
// length are safe.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "foundation/sym.h"
#include "foundation/term.h"
#include "foundation/th.h"

namespace kav::Acsym {

// A factor with its multiplicity.
using Run = std::pair<Term, long>;

namespace Impl {

// a is an application of exactly f to exactly two arguments.
bool is_interp(const Sym& f, const Term& a);
// (a1, a2) of f(a1, a2); NotFound otherwise.
std::pair<Term, Term> d_interp(const Sym& f, const Term& a);
// f(a, b) as it stands, not normalised.
Term mk_app(const Sym& f, const Term& a, const Term& b);
// The normal form of the product of a and b (normal forms themselves): the
// factors of a inserted, the last first, in front of the first factor of b
// that is not smaller.
Term make(const Sym& f, const Term& a, const Term& b);
// The normal form of x multiplied with itself n times (x itself for n = 1);
// InvalidArgument for n <= 0.
Term iterate(const Sym& f, const Term& x, long n);
// How often x occurs as a factor of a.
long multiplicity(const Sym& f, const Term& x, const Term& a);
// (the first run of a, the product of the remaining factors or nullopt).
std::pair<Run, std::optional<Term>> decompose(const Sym& f, const Term& a);
// The runs of a, the first run first.
std::vector<Run> runs(const Sym& f, const Term& a);
// The normal form of the product of the runs; InvalidArgument
// ("Sig.of_list: empty list") for none.
Term of_list(const Sym& f, std::span<const Run> l);
// make for op = f with two arguments; otherwise op applied to args as they
// stand.
Term sigma(const Sym& f, const Sym& op, const std::vector<Term>& args);
// a with every factor x replaced by g(x) and renormalised; a itself when
// nothing changed. A NotFound from g at a factor makes g apply to the
// enclosing f-term instead.
Term map(const Sym& f, const std::function<Term(const Term&)>& g, const Term& a);
// map with the factors eq to e.first replaced by e.second.
Term apply(const Sym& f, const std::pair<Term, Term>& e, const Term& a);

}  // namespace Impl

// The canonizer of Sig::f(). Sig provides static Th th() and Sym f().
template <class Sig>
class Make {
 public:
  static Th th() { return Sig::th(); }
  static Sym f() { return Sig::f(); }

  // (a1, a2) when a is f(a1, a2); NotFound otherwise.
  static std::pair<Term, Term> d_interp(const Term& a) { return Impl::d_interp(f(), a); }
  // a is an f-term.
  static bool is_interp(const Term& a) { return Impl::is_interp(f(), a); }
  // The normal form of the product of a and b.
  static Term make(const Term& a, const Term& b) { return Impl::make(f(), a, b); }
  // The normal form of x to the n-th power; InvalidArgument for n <= 0.
  static Term iterate(const Term& x, long n) { return Impl::iterate(f(), x, n); }
  // How often x occurs as a factor of a.
  static long multiplicity(const Term& x, const Term& a) { return Impl::multiplicity(f(), x, a); }
  // ((x, n), rest): the first run of a and the product of the other factors.
  static std::pair<Run, std::optional<Term>> decompose(const Term& a) {
    return Impl::decompose(f(), a);
  }
  // g(factor, multiplicity, acc) over the runs of a, the first run first.
  template <class A, class G>
  static A fold(G&& g, const Term& a, A e) {
    for (const auto& [x, n] : Impl::runs(f(), a)) e = g(x, n, std::move(e));
    return e;
  }
  // g(factor, multiplicity) for each run of a, the first run first.
  template <class G>
  static void iter(G&& g, const Term& a) {
    for (const auto& [x, n] : Impl::runs(f(), a)) g(x, n);
  }
  // The canonical term for op applied to args.
  static Term sigma(const Sym& op, const std::vector<Term>& args) {
    return Impl::sigma(f(), op, args);
  }
  // a with every factor x replaced by g(x), renormalised.
  static Term map(const std::function<Term(const Term&)>& g, const Term& a) {
    return Impl::map(f(), g, a);
  }

  // f(a, b) as it stands.
  static Term mk_app(const Term& a, const Term& b) { return Impl::mk_app(f(), a, b); }
  // The normal form of the product of a non-empty list of runs;
  // InvalidArgument ("Sig.of_list: empty list") for [].
  static Term of_list(std::span<const Run> l) { return Impl::of_list(f(), l); }
  // map with the factors eq to e.first replaced by e.second.
  static Term apply(const std::pair<Term, Term>& e, const Term& a) {
    return Impl::apply(f(), e, a);
  }
};

}  // namespace kav::Acsym
