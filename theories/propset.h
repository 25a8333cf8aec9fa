// The canonizer and solver of propositional sets (theory pset).
//
// Set terms are built from set variables with empty, full and ite(x, p, n),
// the set of elements that are in p when they are in x and in n otherwise.
// A set term is kept as a reduced ordered decision diagram:
// - it is empty, full, a decision variable x (a variable or a term of
//   another theory, standing for ite(x, full, empty)), or a node
//   ite(x, p, n) with x a decision variable and p, n diagrams;
// - along every path the decision variables strictly increase by Term::cmp,
//   so the root holds the least one;
// - no node has eq branches, and ite(x, full, empty) occurs only below the
//   root (at the root it is x itself).
// So two set terms denote the same set for all values of their variables
// exactly when they are eq. Diagrams are built through a memo table of
// if-then-else triples, emptied at reset. Construction and traversal work
// without recursion on the depth of the diagrams.
#pragma once

#include <functional>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "foundation/sym.h"
#include "foundation/term.h"

namespace kav {
namespace Propset {

// (symbol, arguments) of a set application; NotFound otherwise.
std::pair<Sym, std::vector<Term>> d_interp(const Term& a);
// An application of a set symbol.
bool is_interp(const Term& a);
// a is empty, full (applied to no argument), either.
bool is_empty(const Term& a);
bool is_full(const Term& a);
bool is_const(const Term& a);
// One of a, b is empty and the other full.
bool is_diseq(const Term& a, const Term& b);
Term mk_empty();
Term mk_full();
// (x, p, n) of a node with exactly three arguments; NotFound otherwise.
std::tuple<Term, Term, Term> d_ite(const Term& a);
// The canonical if-then-else of three set terms; InvalidArgument("ite") when
// a NotFound escapes the construction.
Term mk_ite(const Term& a, const Term& b, const Term& c);
// mk_ite(a, b, empty), mk_ite(a, full, b), mk_ite(a, empty, full),
// mk_ite(a, b, full), mk_ite(a, b, mk_compl(b)).
Term mk_inter(const Term& a, const Term& b);
Term mk_union(const Term& a, const Term& b);
Term mk_compl(const Term& a);
Term mk_imp(const Term& a, const Term& b);
Term mk_iff(const Term& a, const Term& b);
// The canonical term of a set application; Failure("Propset.sigma:
// ill-formed expression") for any other shape.
Term sigma(const Sym& f, const std::vector<Term>& args);
// a with every decision variable (and every set application of the wrong
// arity) replaced by f of it, rebuilt with mk_ite; the branches of a node
// are mapped in the order else, then, condition.
Term map(const std::function<Term(const Term&)>& f, const Term& a);
// map for a pure f over many terms that share sub-diagrams: each call gives
// what map(f, a) would, and a sub-diagram already mapped by an earlier call
// is not walked again.
std::function<Term(const Term&)> memo_map(std::function<Term(const Term&)> f);
// The variables that came into a rewritten term and those that went from
// it, each once.
struct VarDelta {
  std::vector<Term> came;
  std::vector<Term> went;
};
// For the substitution of b for the variable x: given a diagram c and
// c1 = map of that substitution over c, the variables of c1 that c lacks
// and those of c that c1 lacks, when they follow from the variables of x
// and b and the number of distinct variables of c and c1; none when that
// number is not known of either (a node whose two branches both hold
// variables, a decision term other than a variable) or when b has many
// variables. Sub-diagrams shared between calls are walked once.
std::function<std::optional<VarDelta>(const Term& c, const Term& c1)> var_delta(const Term& x,
                                                                                const Term& b);
// The substitution of e.second for e.first in a.
Term apply(const std::pair<Term, Term>& e, const Term& a);
// A new fresh set variable.
Term mk_fresh();
// The solved form of a = b, newest first; the empty list when it holds
// trivially. Throws Exc::Inconsistent when no assignment satisfies it, and
// Failure("Ill-formed propositional set term") on an ill-formed diagram.
Term::Subst::t solve(const std::pair<Term, Term>& e);

// Creates the memo table of the diagrams and registers its reset. Called
// once at start-up.
void init();

}  // namespace Propset
}  // namespace kav
