// Clauses: justified disjunctions of atoms, the case splits of the engine.
//
// A clause is a set of atoms (by index) and a justification; the empty
// disjunction is the unsatisfiable clause. Clause values are immutable and
// share their atom sets.
#pragma once

#include <vector>

#include "foundation/atom.h"
#include "foundation/formatter.h"
#include "foundation/jst.h"
#include "inference/fact.h"

namespace kav {

class Clause {
 public:
  using Disjunction = Atom::Set;

  Clause(Disjunction d, Jst rho) : d_(std::move(d)), rho_(std::move(rho)) {}
  const Disjunction& disjunction() const { return d_; }
  const Jst& jst() const { return rho_; }

  // The empty disjunction with rho.
  static Clause unsat(const Jst& rho) { return Clause(Disjunction(), rho); }
  static bool is_unsat(const Clause& cl) { return cl.d_.is_empty(); }
  // The atoms of al, added in list order (repeats count once). A trivially
  // false atom adds no case and is left out; a trivially true atom makes the
  // clause hold, which is the clause of true alone.
  static Clause of_list(const std::vector<Atom>& al, const Jst& rho);
  static Clause singleton(const Atom& a, const Jst& rho) {
    return Clause(Disjunction::singleton(a), rho);
  }
  // The fact (atom, rho) of a one-atom clause; NotFound for any other.
  static Fact d_singleton(const Clause& cl);
  // The atoms, in the set's element order.
  static std::vector<Atom> to_list(const Clause& cl) { return cl.d_.elements(); }
  // The atoms joined by " OR "; the justification is not printed.
  static void pp(Formatter& fmt, const Clause& cl);
  // The two disjunctions hold the same atoms; justifications are ignored.
  static bool eq(const Clause& a, const Clause& b) { return Disjunction::equal(a.d_, b.d_); }

 private:
  Disjunction d_;
  Jst rho_;
};

}  // namespace kav
