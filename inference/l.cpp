/*
 * Adapts the generic Shostak store to combinatory logic by splitting on conditionals, simplifying
 * entries under variable disequalities and passing first-order right sides to other theories. A
 * disequality runs through the generic step, then the entries that depend on either side, then the
 * export. Results stay in the shared store Generic::s and the pending input Infsys::g.
 */
#include "inference/l.h"

#include <vector>

#include "foundation/atom.h"
#include "foundation/error.h"
#include "foundation/sym.h"

namespace kav {
namespace L {

std::vector<Fact::Equal> T::solve(const Fact::Equal& e) {
  return Shostak::solve_with([](const Term& a, const Term& b) { return Apply::solve({a, b}); }, e);
}

Clause T::disjunction(const Fact::Equal& e) {
  // Depth first with an explicit stack, so that deep terms are safe.
  std::vector<Term> todo = {e.rhs};
  while (!todo.empty()) {
    Term a = todo.back();
    todo.pop_back();
    if (!Apply::is_interp(a)) continue;
    auto [h, args] = Apply::d_apply(a);
    if (Apply::is_c(h) && args.size() == 4)
      return Clause::of_list({Atom::mk_equal(args[0], args[1]), Atom::mk_diseq(args[0], args[1])},
                             Jst::dep0());
    const std::vector<Term>& sub = a.args();
    // Pushed last to first, so that the leftmost argument is popped next.
    for (size_t i = sub.size(); i-- > 0;) todo.push_back(sub[i]);
  }
  throw NotFound();
}

bool is_first_order(const Fact::Equal& e) {
  return e.rhs.is_app() && Sym::theory_of(e.rhs.sym()) != Th::cl;
}

void export_() {
  std::vector<Fact::Equal> first_order;
  // Collected first because restrict, called below, changes the store being iterated here.
  Generic::s.iter([&first_order](const Fact::Equal& e) {
    if (is_first_order(e)) first_order.push_back(e);
  });
  for (const Fact::Equal& e : first_order) {
    kav::Infsys::g.put(Fact::of_equal(e));
    Generic::restrict(e.lhs);
  }
}

void disapply(const Fact::Diseq& d, const Fact::Equal& entry) {
  Term b = Apply::disapply({d.lhs, d.rhs}, entry.rhs);
  if (b.same(entry.rhs)) return;
  // entry.lhs stays on the left: when b is a variable, update drops the
  // entry's equation and merges the two.
  Generic::update(Fact::Equal{entry.lhs, b, Jst::dep2(d.rho, entry.rho)});
}

void Ops::propagate_diseq(const Fact::Diseq& d) {
  Generic::propagate_diseq(d);
  auto simplify = [&d](const Fact::Equal& entry) { disapply(d, entry); };
  Solution::Set::Dep::iter(Generic::s, simplify, d.lhs);
  Solution::Set::Dep::iter(Generic::s, simplify, d.rhs);
  // Simplifying a conditional can leave a first-order application as the right side, so the export
  // comes last.
  export_();
}

}  // namespace L
}  // namespace kav
