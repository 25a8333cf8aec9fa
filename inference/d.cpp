#include "inference/d.h"

#include <optional>
#include <vector>

#include "foundation/pretty.h"
#include "foundation/trace.h"

namespace kav {

namespace {

D::Set::Elt key(const Term& x) { return {x, Jst::dep0()}; }

// m with k bound to s, where s is k's set in m or that set with elements
// added: then s differs from it exactly when it is another root, and the
// binding is replaced without the structural comparison of the two sets
// that a plain add makes, a walk over the whole of a long set. The map is
// the one add gives.
Term::Map<D::Set> bind_grown(const Term::Map<D::Set>& m, const Term& k, const D::Set& s) {
  const D::Set* old = m.lookup(k);
  if (!old) return m.add(k, s);
  if (old->same(s)) return m;
  return m.rebind_sorted({k}, [&s](const Term&, const D::Set&) { return std::optional(s); });
}

}  // namespace

const D& D::empty() {
  static const D e;
  return e;
}

D::Set D::diseqs(const Term& x) const {
  const Set* s = m_.lookup(x);
  return s ? *s : Set();
}

std::optional<Jst> D::is_diseq(const Term& x, const Term& y) const {
  const Set* s = m_.lookup(x);
  if (!s) return std::nullopt;
  const Set::Elt* p = s->find(key(y));
  if (!p) return std::nullopt;
  return p->second;
}

std::pair<D, Fact::Diseq::Set> D::add(const Fact::Diseq& e) const {
  const Term& x = e.lhs;
  const Term& y = e.rhs;
  if (is_diseq(x, y)) return {*this, Fact::Diseq::Set()};
  Trace::msg("d", "Add(d)", Fact::Diseq::pp, e);
  Set dx = diseqs(x).add({y, e.rho});
  Set dy = diseqs(y).add({x, e.rho});
  return {D(bind_grown(bind_grown(m_, y, dy), x, dx)), Fact::Diseq::Set::singleton(e)};
}

std::pair<D, Fact::Diseq::Set> D::merge(const Fact::Equal& e) const {
  const Term& x = e.lhs;
  const Term& y = e.rhs;
  const Jst& rho = e.rho;
  Trace::msg("d", "Merge(d)", Fact::Equal::pp, e);
  if (Term::eq(x, y)) return {*this, Fact::Diseq::Set()};
  if (auto tau = is_diseq(x, y)) throw Jst::Inconsistent(Jst::dep2(rho, *tau));
  const Set* px = m_.lookup(x);
  if (!px) return {*this, Fact::Diseq::Set()};
  const Set dx = *px;
  const Set dy0 = diseqs(y);
  Fact::Diseq::Set fresh;

  // A z that y already has keeps its pair, whose justification is the one
  // z's own set holds for y: both directions stay equally justified.
  Set dy = dy0;
  dx.iter([&](const Set::Elt& zt) {
    Jst sigma = Jst::dep2(zt.second, rho);
    fresh = fresh.add(Fact::Diseq::make(y, zt.first, sigma));
    dy = dy.add({zt.first, sigma});
  });

  Term::Map<Set> m = m_.remove(x);
  dx.iter([&](const Set::Elt& zt) {
    const Term& z = zt.first;
    Jst sigma = Jst::dep2(zt.second, rho);
    const Set* pz = m.lookup(z);
    if (!pz || !pz->mem(key(x))) return;
    m = m.add(z, pz->remove(key(x)).add({y, sigma}));
    dy = dy.add({z, sigma});
    fresh = fresh.add(Fact::Diseq::make(y, z, sigma));
  });
  if (!dy.same(dy0)) m = bind_grown(m, y, dy);
  return {D(m), fresh};
}

D D::diff(const D& d1, const D& d2) {
  D out;
  d1.m_.iter([&](const Term& x, const Set& s) {
    s.iter([&](const Set::Elt& yr) {
      if (!d2.is_diseq(x, yr.first)) out = out.add(Fact::Diseq::make(x, yr.first, yr.second)).first;
    });
  });
  return out;
}

Fact::Diseq::Set D::to_set() const {
  Fact::Diseq::Set out;
  m_.iter([&out](const Term& x, const Set& s) {
    s.iter([&](const Set::Elt& yr) { out = out.add(Fact::Diseq::make(x, yr.first, yr.second)); });
  });
  return out;
}

void D::pp(Formatter& fmt, const D& d) {
  if (d.is_empty()) return;
  Pretty::list(fmt, Fact::Diseq::pp, d.to_set());
}

}  // namespace kav
