/*
 * Keeps the equality classes and the disequalities in step. Queries about constraints and
 * disequalities go through the class representative, and the justification of that step is joined
 * to the answer. Updates canonize their input first, then replace the components only after the
 * checks that can find a contradiction. Accepted facts also queue in equal_ and diseq_, which
 * fresh_equal and fresh_diseq drain one per call.
 */
#include "inference/partition.h"

#include "foundation/dom.h"

namespace kav {

const Partition& Partition::empty() {
  static const Partition e;
  return e;
}

Partition Partition::diff(const Partition& p1, const Partition& p2) {
  Partition out;
  out.v_ = V::diff(p1.v_, p2.v_);
  out.d_ = D::diff(p1.d_, p2.d_);
  out.equal_ = p1.equal_;
  out.diseq_ = p1.diseq_;
  return out;
}

void Partition::pp(Formatter& fmt, const Partition& p) {
  fmt.print_string("[");
  V::pp(fmt, p.v_);
  D::pp(fmt, p.d_);
  fmt.print_string("]");
}

std::pair<Var::Cnstrnt, Jst> Partition::cnstrnt(const Term& x) const {
  auto [y, rho] = find(x);
  auto c = v_.cnstrnt(x);
  if (y.same(x)) return c;
  return {c.first, Jst::dep2(rho, c.second)};
}

std::optional<Jst> Partition::is_int(const Term& x) const {
  try {
    auto [c, rho] = cnstrnt(x);
    if (c.kind() == Var::Cnstrnt::Kind::Real && c.dom() == Dom::Int) return rho;
  } catch (const NotFound&) {
  }
  return std::nullopt;
}

// D is asked about the representative y only, so for another member x each entry y <> z also needs
// x = y to justify x <> z.
D::Set Partition::diseqs(const Term& x) const {
  auto [y, rho] = find(x);
  D::Set s = d_.diseqs(y);
  if (y.same(x)) return s;
  D::Set out;
  s.iter([&](const D::Set::Elt& zt) { out = out.add({zt.first, Jst::dep2(zt.second, rho)}); });
  return out;
}

std::optional<Jst> Partition::is_equal(const Term& x, const Term& y) const {
  if (!x.is_var() || !y.is_var()) return std::nullopt;
  return v_.is_equal(x, y);
}

std::optional<Jst> Partition::is_diseq(const Term& x, const Term& y) const {
  auto [x1, rho] = find(x);
  auto [y1, tau] = find(y);
  if (auto j = d_.is_diseq(x1, y1)) return Jst::dep3(rho, tau, *j);
  return std::nullopt;
}

Jst::Three Partition::is_equal_or_diseq(const Term& x, const Term& y) const {
  if (!x.is_var() || !y.is_var()) return Jst::Three::x();
  auto [x1, rho] = find(x);
  auto [y1, tau] = find(y);
  if (auto j = v_.is_equal(x1, y1)) return Jst::Three::yes(Jst::dep3(rho, tau, *j));
  if (auto j = d_.is_diseq(x1, y1)) return Jst::Three::no(Jst::dep3(rho, tau, *j));
  return Jst::Three::x();
}

void Partition::merge(const Fact::Equal& e) {
  merge1(Fact::Equal::map([this](const Term& a) { return find(a); }, e));
}

// Both new components are built aside, V on a copy, so that a throw from either merge leaves v_
// and d_ paired as before. An equality already known returns early and queues nothing.
void Partition::merge1(const Fact::Equal& e) {
  if (Term::eq(e.lhs, e.rhs)) return;
  auto [d, fresh] = d_.merge(e);
  V v = v_;
  v.merge(e);
  v_ = std::move(v);
  d_ = std::move(d);
  equal_ = PList<Fact::Equal>::cons(e, equal_);
  diseq_ = Fact::Diseq::Set::union_(diseq_, fresh);
}

void Partition::dismerge(const Fact::Diseq& d) {
  Fact::Diseq d1 = Fact::Diseq::map([this](const Term& a) { return find(a); }, d);
  if (Term::eq(d1.lhs, d1.rhs)) throw Jst::Inconsistent(d1.rho);
  auto [dd, fresh] = d_.add(d1);
  d_ = std::move(dd);
  diseq_ = Fact::Diseq::Set::union_(diseq_, fresh);
}

// A later merge may have displaced the recorded right side. After merging x = y and then y = z,
// the second call pops x = y, finds z for y, and returns x and z with both justifications.
Fact::Equal Partition::fresh_equal() {
  if (equal_.is_empty()) throw NotFound();
  Fact::Equal e = equal_.head();
  equal_ = equal_.tail();
  auto [y, tau] = find(e.rhs);
  return Fact::Equal::make(e.lhs, y, Jst::dep2(e.rho, tau));
}

// Unlike fresh_equal, the sides come back as recorded, without another find.
Fact::Diseq Partition::fresh_diseq() {
  Fact::Diseq d = diseq_.min_elt();
  diseq_ = diseq_.remove(d);
  return d;
}

}  // namespace kav
