// The canonizer of functional arrays (theory arr): constant arrays, reads
// and writes.
//
// create(x) is the array whose every element is x, select(a, j) the element
// of a at j, update(a, i, x) the array a with the element at i replaced by x.
// The canonical constructors take an equality oracle on index terms
// (Three: Yes, No or X for undecided); every caller passes Term::is_equal.
// With oracle eq they guarantee:
// - a read of create(x) is x;
// - a read over a write is reduced one level: select(update(b, i, x), j) is
//   x when eq(i, j) is Yes, select(b, j) (built as is) when No, and stays
//   when X;
// - along a chain of writes whose consecutive indices are known to differ,
//   the indices increase by Term::cmp from the innermost write outwards;
// - a write over a write at an equal index keeps only the newer value, at
//   the index term of the older write.
// There is no solver; the array inference system works on these terms.
// Traversals work without recursion on the depth of the array terms.
#pragma once

#include <functional>
#include <tuple>
#include <utility>
#include <vector>

#include "foundation/sym.h"
#include "foundation/term.h"
#include "foundation/three.h"

namespace kav {
namespace Funarr {

// An equality oracle on index terms.
using Oracle = std::function<Three(const Term&, const Term&)>;

// Sets of index pairs, ordered by Term::compare of the first components,
// then of the second.
using Splits = Term::Set2;

// (symbol, arguments) of an application of an array symbol; NotFound
// otherwise.
std::pair<Sym, std::vector<Term>> d_interp(const Term& a);
// An application of an array symbol.
bool is_interp(const Term& a);
// The shapes that d_create, d_select and d_update take apart.
bool is_create(const Term& a);
bool is_select(const Term& a);
bool is_update(const Term& a);
// x of create(x); NotFound otherwise.
Term d_create(const Term& a);
// (a, j) of select(a, j); NotFound otherwise.
std::pair<Term, Term> d_select(const Term& a);
// (a, i, x) of update(a, i, x); NotFound otherwise.
std::tuple<Term, Term, Term> d_update(const Term& a);
// (b, i, x, j) of select(update(b, i, x), j); NotFound otherwise.
std::tuple<Term, Term, Term, Term> d_select_update(const Term& a);

// The applications, built without simplification.
Term mk_create(const Term& x);
Term select(const Term& a, const Term& j);
Term update(const Term& a, const Term& i, const Term& x);

// The canonical read of a at j.
Term mk_select(const Oracle& eq, const Term& a, const Term& j);
// The canonical write of x at i into a.
Term mk_update(const Oracle& eq, const Term& a, const Term& i, const Term& x);
// The canonical term of an array application; AssertFailure for a wrong
// number of arguments.
Term sigma(const Oracle& eq, const Sym& f, const std::vector<Term>& args);
// a with every leaf (a variable, a term of another theory, an ill-formed
// array application) replaced by f of it and rebuilt canonically; a itself
// when nothing changed. A NotFound from f at a subterm makes f apply to the
// enclosing application instead (theories/term_map.h).
Term map(const Oracle& eq, const std::function<Term(const Term&)>& f, const Term& a);
// The index pairs (i, j) of every read select(update(c, i, y), j) in a,
// reached through array applications, each with the Term::cmp-greater index
// first.
Splits splits(const Term& a);

// Flat array terms: a variable, or an array application all of whose
// arguments are variables.
namespace Flat {

bool is(const Term& a);
Term mk_create(const Term& x);
Term mk_select(const Term& a, const Term& j);
Term mk_update(const Term& a, const Term& i, const Term& x);
// One level of substitution of e.second for e.first: in an array
// application, the arguments eq to e.first are replaced and the application
// rebuilt as is (a itself when none is); any other term t gives e.second when
// it is e.first, else t.
Term apply(const std::pair<Term, Term>& e, const Term& a);

}  // namespace Flat

}  // namespace Funarr
}  // namespace kav
