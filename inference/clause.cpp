/*
 * Builds clauses from lists of atoms and turns them back into facts or text.
 */
#include "inference/clause.h"

#include "foundation/error.h"
#include "foundation/pretty.h"

namespace kav {

Clause Clause::of_list(const std::vector<Atom>& al, const Jst& rho) {
  Disjunction d;
  for (const Atom& a : al) {
    if (Atom::is_true(a)) return singleton(a, rho);
    if (!Atom::is_false(a)) d = d.add(a);
  }
  // An empty list, or one of false atoms only, arrives here with d empty: the unsatisfiable
  // clause.
  return Clause(d, rho);
}

Fact Clause::d_singleton(const Clause& cl) {
  if (cl.d_.cardinal() != 1) throw NotFound();
  return Fact(cl.d_.choose(), cl.rho_);
}

void Clause::pp(Formatter& fmt, const Clause& cl) {
  Pretty::infixl(fmt, Atom::pp, " OR ", cl.d_.elements());
}

}  // namespace kav
