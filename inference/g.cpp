/*
 * Treats both persistent lists as stacks, adding and removing at the front, and diverts one-atom
 * clauses into the facts so that they get the duplicate test there.
 */
#include "inference/g.h"

#include <vector>

#include "foundation/error.h"
#include "foundation/pretty.h"

namespace kav {

const G& G::empty() {
  static const G e;
  return e;
}

void G::pp(Formatter& fmt, const G& g) {
  Pretty::set(fmt, Fact::pp, g.facts_);
  if (!g.clauses_.is_empty()) {
    fmt.print_string("\nDisjunctions: \n");
    Pretty::infixl(fmt, Clause::pp, "\n AND ", g.clauses_);
  }
}

bool G::mem(const Fact& fct) const {
  for (const Fact& f : facts_)
    if (Fact::eq(f, fct)) return true;
  return false;
}

void G::put(const Fact& fct) {
  if (!mem(fct)) facts_ = PList<Fact>::cons(fct, facts_);
}

Fact G::get() {
  // On an empty list head throws before facts_ is assigned, so a failed get changes nothing.
  Fact f = facts_.head();
  facts_ = facts_.tail();
  return f;
}

void G::put_clause(const Clause& cl) {
  if (cl.disjunction().cardinal() == 1) {
    put(Clause::d_singleton(cl));
    return;
  }
  clauses_ = PList<Clause>::cons(cl, clauses_);
}

Clause G::get_clause() {
  Clause c = clauses_.head();
  clauses_ = clauses_.tail();
  return c;
}

void G::replace(const Fact::Equal& e) {
  std::vector<Fact> out;
  bool changed = false;
  for (const Fact& f : facts_) {
    // Two facts can rewrite to the same atom; both then stay, since this loop bypasses put.
    out.push_back(Fact::replace(e, f));
    if (!out.back().same(f)) changed = true;
  }
  if (changed) facts_ = PList<Fact>::of_vector(out);
}

}  // namespace kav
