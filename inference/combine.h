// Combine: the join of the nine theories. The record of their solution
// sets, the dispatch of a symbol to its theory's canonizer and of an equation
// to its theory's solver, the canonizer of terms in a configuration with the
// queries built on it, and the combination loop that processes one fact.
//
// Representation and invariants:
// - `E` holds one solution set per theory (u, la, nl, p, cop, cl, arr, set,
//   bv). It is a value of persistent maps: copying is O(1) and `eq` is the
//   identity of the nine equation maps, so a run that changes nothing gives
//   an `E` that is `eq` to its input.
// - A configuration is (E, Partition). The queries (`can`, `simplify`, the
//   `is_` tests) never change it, nor the running state of the loop.
// - `process` installs a configuration as the running state of every
//   theory (the shared cells Infsys::g, Infsys::p and each theory's current
//   set), runs the loop to its fixpoint and reads the new configuration
//   back. The cells are put back as they were on the way out, also when an
//   exception passes, so the configuration given is never changed and no
//   pending input survives a run.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "foundation/atom.h"
#include "foundation/formatter.h"
#include "foundation/jst.h"
#include "foundation/sym.h"
#include "foundation/term.h"
#include "foundation/th.h"
#include "inference/fact.h"
#include "inference/g.h"
#include "inference/la.h"
#include "inference/partition.h"
#include "inference/solution.h"

namespace kav {
namespace Combine {

// The application of f to args, canonized by the theory of f.
Term sigma(const Sym& f, const std::vector<Term>& args);
// The solved form of e by the solver of theory i, as that solver returns
// it; the solver's exceptions pass. Exc::Incomplete for u, nl and arr.
Term::Subst::t solve(Th i, const Fact::Equal& e);

// The solution sets of all theories.
struct E {
  Solution::Set u;
  La::S la;
  Solution::Set nl, p, cop, cl, arr, set, bv;

  const Solution::Set& u_of() const { return u; }
  const La::S& la_of() const { return la; }
  const Solution::Set& nl_of() const { return nl; }
  const Solution::Set& p_of() const { return p; }
  const Solution::Set& cop_of() const { return cop; }
  const Solution::Set& cl_of() const { return cl; }
  const Solution::Set& arr_of() const { return arr; }
  const Solution::Set& set_of() const { return set; }

  // The component of a theory other than la; InvalidArgument for la.
  const Solution::Set& generic(Th i) const;

  static const E& empty();
  E copy() const { return *this; }
  // No theory holds an equation.
  bool is_empty() const;
  // Each of the nine components holds the identical equation map.
  static bool eq(const E& a, const E& b);
  // Each non-empty theory, in the order u, la, nl, p, cop, cl, arr, pset,
  // bv, introduced by "\n<name>:" (la by "\nla(r):" and "\nla(t):").
  static void pp(Formatter& fmt, const E& e);
  static void pp_i(Th i, Formatter& fmt, const E& e);
  // The solved right-hand side of x in theory i, or (x, empty).
  static std::pair<Term, Jst> find(const E& e, const Partition& p, Th i, const Term& x);
  // The variable whose right side is t in t's theory (its representative),
  // else Partition::find of t (t itself for an application).
  static std::pair<Term, Jst> inv(const E& e, const Partition& p, const Term& t);
  // The variables of component i whose right side mentions y.
  static Term::Var::Set dep(Th i, const E& e, const Term& y);
  // Componentwise Solution diff.
  static E diff(const E& a, const E& b);
};

// A configuration.
struct Config {
  E e;
  Partition p;
};

// The canonical form of t and the justification of t = it; (t, empty) when
// t is canonical.
std::pair<Term, Jst> can(const Config& cfg, const Term& t);
// The justification when can returns t itself.
std::optional<Jst> is_canonical(const Config& cfg, const Term& t);
// The canonical forms of a and b are the same term.
std::optional<Jst> is_equal(const Config& cfg, const Term& a, const Term& b);
// The canonical forms of a and b are stored disequal.
std::optional<Jst> is_diseq(const Config& cfg, const Term& a, const Term& b);
Jst::Three is_equal_or_diseq(const Config& cfg, const Term& a, const Term& b);
// a >= 0 (> 0) decided by linear arithmetic; X for a term not pure in la.
Jst::Three is_nonneg(const Config& cfg, const Term& a);
Jst::Three is_pos(const Config& cfg, const Term& a);
// (atom', rho): rho justifies atom <=> atom', atom' being atom with both
// sides canonized, or the true or the false atom.
std::pair<Atom, Jst> simplify(const Config& cfg, const Atom& atom);
// The domain of the canonical form of t; the failure of Arith::dom_of
// passes.
std::pair<Dom, Jst> dom(const Config& cfg, const Term& t);
// La::lower and La::upper in the configuration (on copies).
std::pair<Term, Jst> minimize(const Config& cfg, const Term& a);
std::pair<Term, Jst> maximize(const Config& cfg, const Term& a);
// The linear-arithmetic model of the configuration.
Term::Map<Term> model(const Config& cfg);

// Pending input, E and partition, in that order.
void pp(Formatter& fmt, const G& g, const Config& cfg);

// The combination loop: processes fct in cfg to the fixpoint and returns
// the new configuration. Jst::Inconsistent when fct contradicts cfg; other
// exceptions of the theories (Exc::Incomplete) pass. cfg is never changed.
Config process(const Fact& fct, const Config& cfg);
// The loop on cfg with no pending input: the configuration reached, or
// none when it is inconsistent. cfg is never changed.
std::optional<Config> is_sat(const Config& cfg);
// Does nothing.
inline void gc(const Config&) {}

}  // namespace Combine
}  // namespace kav
