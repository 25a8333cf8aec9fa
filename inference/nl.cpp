#include "inference/nl.h"

#include <vector>

#include "foundation/atom.h"
#include "foundation/mpa.h"
#include "foundation/th.h"
#include "foundation/trace.h"
#include "foundation/var.h"
#include "inference/g.h"
#include "inference/infsys.h"
#include "inference/la.h"
#include "theories/arith.h"

namespace kav {
namespace Nl {

namespace {

void trace(const char* op, const Fact::Equal& e) { kav::Trace::msg("nl'", op, Fact::Equal::pp, e); }

// Some product in the mixed term t has a factor that names a product
// itself. Handing such a term back would name the new product, whose
// factor's linear solution is substituted again, and so on without end.
bool multiplies_products(const Term& t) {
  bool found = false;
  Arith::iter(
      [&found](const Term& leaf) {
        if (found || !Pprod::is_interp(leaf)) return;
        Pprod::Mult::iter(
            [&found](const Term& f, long) {
              if (!f.is_var()) return;
              Term r = kav::Infsys::p.find(f).first;
              kav::Infsys::p.v_of().iter(
                  [&found](const Term& z) { found = found || C::s.is_dependent(z); }, r);
            },
            leaf);
      },
      t);
  return found;
}

bool is_slack(const Term& t) { return t.is_var() && Term::Var::is_slack(t); }

// The entry is a product of two slacks.
bool of_slacks(const Fact::Equal& e) {
  if (!Pprod::is_interp(e.rhs)) return false;
  const std::vector<Term>& f = e.rhs.args();
  return is_slack(f[0]) && is_slack(f[1]);
}

// The left variables of the products of two slacks in `set`. The search for
// such products runs after every step; from the set of the last search the
// next one is reached through the equations that changed, not by a scan of
// the whole set.
struct SlackProducts {
  bool live = false;
  Solution::Set set;
  Term::Var::Set xs;
};

// Equations compared before the walk of changes gives up for a scan.
constexpr long kChangesBudget = 4096;

}  // namespace

const Term::Var::Set& slack_products_of(const Solution::Set& s) {
  static SlackProducts* k = new SlackProducts();  // never destroyed: terms outlive teardown
  if (k->live && Solution::Set::eq(k->set, s)) return k->xs;
  Term::Var::Set xs = k->xs;
  const bool walked =
      k->live &&
      Solution::Set::changes(k->set, s, kChangesBudget,
                             [&xs](const Term& x, const Fact::Equal*, const Fact::Equal* e) {
                               xs = e && of_slacks(*e) ? xs.add(x) : xs.remove(x);
                             });
  if (!walked) {
    xs = Term::Var::Set();
    s.iter([&xs](const Fact::Equal& e) {
      if (of_slacks(e)) xs = xs.add(e.lhs);
    });
  }
  *k = {true, s, xs};
  return k->xs;
}

void merge(const Fact::Equal& e) {
  if (Fact::Equal::is_pure(Th::nl, e)) {
    merge_nl(e);
  } else {
    merge_la(e);
  }
}

namespace {

// Runs a step of the store of products, then puts in the numerals of the
// factors of the products that it brought or changed.
template <class F>
void with_numerals(F&& step) {
  const Solution::Set before = C::s;
  step();
  substitute_numerals(before);
}

}  // namespace

void abstract(const Term& a) {
  with_numerals([&a] { C::abstract(a); });
}

void merge_nl(const Fact::Equal& e) {
  with_numerals([&e] { C::merge(e); });
  infer_nonneg();
}

void substitute_numerals(const Solution::Set& before) {
  // What a substitution derives can bring products that take numerals
  // again (x = z*x with z = -1 meets x*x*z), without end: a step
  // substitutes only so many.
  if (numeral_substitutions >= kMaxNumeralSubstitutions) return;
  std::vector<Fact::Equal> solved;
  auto add = [&solved](const Term& y, long) {
    if (!y.is_var()) return;
    for (const Fact::Equal& e : solved)
      if (Term::eq(e.lhs, y)) return;
    auto [b, rho] = La::find(y);
    if (Arith::is_num(b)) solved.push_back(Fact::Equal{y, b, rho});
  };
  Solution::Set::changes(before, C::s, kChangesBudget,
                         [&add](const Term&, const Fact::Equal*, const Fact::Equal* e) {
                           if (e && Pprod::is_interp(e->rhs)) Pprod::Mult::iter(add, e->rhs);
                         });
  for (const Fact::Equal& e : solved) {
    if (numeral_substitutions++ >= kMaxNumeralSubstitutions) return;
    infer_la(e);
  }
}

void propagate(const Fact::Equal& e) {
  with_numerals([&e] { C::propagate(e); });
  infer_nonneg();
}

void dismerge(const Fact::Diseq& d) {
  with_numerals([&d] { C::dismerge(d); });
  infer_nonneg();
}

void merge_la(const Fact::Equal& e) {
  if (C::s.is_empty()) return;
  Term d = Arith::mk_sub(e.lhs, e.rhs);
  Fact::Equal e0 = Fact::Equal::make(d, Arith::mk_zero(), e.rho);
  trace("Merge(la)", e0);
  std::vector<Term> leaves;
  Arith::iter([&leaves](const Term& y) { leaves.push_back(y); }, d);
  for (const Term& y : leaves) {
    try {
      infer_la(isolate(y, e0));
    } catch (const NotFound&) {
    }
  }
  infer_nonneg();
}

Fact::Equal isolate(const Term& y, const Fact::Equal& e) {
  auto [x, t] = Arith::isolate(y, {e.lhs, e.rhs});
  return Fact::Equal::make(x, t, e.rho);
}

std::pair<Term, Jst> apply_subst(const Fact::Equal& e, const Term& t) {
  Term t1 = Pprod::map([&e](const Term& z) { return Term::eq(z, e.lhs) ? e.rhs : z; }, t);
  if (t1.same(t)) return {t, Jst::dep0()};
  return {t1, e.rho};
}

void infer_la(const Fact::Equal& e) {
  trace("Infer(la)", e);
  std::vector<Fact::Equal> users;
  Solution::Set::Dep::iter(
      C::s, [&users](const Fact::Equal& u) { users.push_back(u); }, e.lhs);
  for (const Fact::Equal& u : users) {
    const Term& x = u.lhs;
    auto [t1, rho1] = apply_subst(e, u.rhs);
    if (t1.same(u.rhs)) continue;
    if (t1.is_var()) {
      kav::Infsys::p.merge(Fact::Equal::make(x, t1, Jst::dep2(u.rho, rho1)));
      C::protect();
      C::s.restrict(x);
      continue;
    }
    if (Term::is_pure(Th::nl, t1)) continue;
    auto [x1, rhox] = kav::Infsys::p.find(x);
    // x = t1 with x inside t1 would be solved for x and substituted into
    // the products again, without end: such an equation is not derived.
    if (Term::subterm(x1, t1) || Term::subterm(x, t1)) continue;
    const bool known = La::is_equal(x1, t1).has_value();
    Fact::Equal e1 = Fact::Equal::make(x1, t1, Jst::dep3(rho1, rhox, u.rho));
    if (Term::is_pure(Th::la, t1)) {
      C::protect();
      C::s.restrict(x);
      if (!known) La::merge(e1);
    } else if (!known && !multiplies_products(t1)) {
      kav::Infsys::g.put(Fact::of_equal(e1));
    }
  }
}

std::optional<std::pair<Term, Jst>> infer(const Fact::Equal& entry) {
  auto [x1, rhox] = kav::Infsys::p.find(entry.lhs);
  std::pair<Term, Term> factors;
  try {
    factors = Pprod::d_interp(entry.rhs);
  } catch (const NotFound&) {
    return std::nullopt;
  }
  auto slack = [](const Term& t) { return t.is_var() && Term::Var::is_slack(t); };
  if (slack(factors.first) && slack(factors.second) && !slack(x1))
    return std::make_pair(x1, Jst::dep2(entry.rho, rhox));
  return std::nullopt;
}

void infer_nonneg() {
  // Only a product of two slacks can show anything, and whether it is one
  // does not change while the entries below are merged: the others are
  // passed over without a look-up in the partition.
  std::vector<Fact::Equal> entries;
  for (const Term& x : slack_products_of(C::s)) entries.push_back(*C::s.lookup(x));
  for (const Fact::Equal& e : entries) {
    auto z = infer(e);
    if (!z) continue;
    Term k = Term::Var::mk_slack(std::nullopt, Var::nonneg(Dom::Real));
    kav::Infsys::p.merge(Fact::Equal::make(z->first, k, z->second));
  }
}

void nl_merge_la_eqs(const Fact::Equal& e) {
  trace("Propagate_nl_in_la", e);
  if (C::s.is_empty()) return;
  merge_la(e);
}

void iter(const std::function<void(const Term&, const Term&, const Term&, const Jst&)>& f,
          const Solution::Set& s) {
  s.iter([&f](const Fact::Equal& e) {
    try {
      auto [y1, y2] = Pprod::d_interp(e.rhs);
      f(e.lhs, y1, y2, e.rho);
    } catch (const NotFound&) {
    }
  });
}

Clause disjunction(const Partition& p, const Solution::Set& s) {
  const Term zero = Arith::mk_zero();
  const Term one = Arith::mk_one();
  try {
    iter(
        [&](const Term& x, const Term& y1, const Term& y2, const Jst& tau) {
          auto [x1, rhox] = p.find(x);
          if (x1.is_var() && y1.is_var()) {
            if (auto j = p.is_equal(x1, y1))
              throw Found(Clause::of_list({Atom::mk_equal(y1, zero), Atom::mk_equal(y2, one)},
                                          Jst::dep3(rhox, tau, *j)));
          }
          if (x1.is_var() && y2.is_var()) {
            if (auto j = p.is_equal(x1, y2))
              throw Found(Clause::of_list({Atom::mk_equal(y2, zero), Atom::mk_equal(y1, one)},
                                          Jst::dep3(rhox, tau, *j)));
          }
        },
        s);
  } catch (const Found& found) {
    return found.clause();
  }
  throw NotFound();
}

void Infsys::branch() {
  try {
    kav::Infsys::g.put_clause(disjunction(kav::Infsys::p, C::s));
  } catch (const NotFound&) {
  }
}

void init() { La::nl_merge = nl_merge_la_eqs; }

}  // namespace Nl
}  // namespace kav
