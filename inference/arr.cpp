#include "inference/arr.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "foundation/atom.h"
#include "foundation/error.h"

namespace kav {
namespace Arr {

namespace {

Eqs entries_of(const Set& s, const Term& z) {
  Eqs out;
  Set::Dep::iter(
      s, [&out](const Fact::Equal& e) { out.push_back(e); }, z);
  return out;
}

Eqs all_entries(const Set& s) {
  Eqs out;
  s.iter([&out](const Fact::Equal& e) { out.push_back(e); });
  return out;
}

// Most entries are not of the kind asked for: the shape is tested before
// taking it apart, so that a miss costs no throw.
std::optional<UpdateView> as_update(const Partition& p, const Fact::Equal& e) {
  if (!Funarr::is_update(e.rhs)) return std::nullopt;
  return d_update(p, e);
}
std::optional<SelectView> as_select(const Partition& p, const Fact::Equal& e) {
  if (!Funarr::is_select(e.rhs)) return std::nullopt;
  return d_select(p, e);
}
std::optional<CreateView> as_create(const Partition& p, const Fact::Equal& e) {
  if (!Funarr::is_create(e.rhs)) return std::nullopt;
  return d_create(p, e);
}

// The two terms are variables of one class: the justification.
std::optional<Jst> same_class(const Partition& p, const Term& a, const Term& b) {
  if (!a.is_var() || !b.is_var()) return std::nullopt;
  return p.is_equal(a, b);
}

// Each new consequence goes in front: acc holds them newest first once
// newest_first has turned it round (appending and one reversal instead of an
// insertion at the front each time).
void push(Eqs& acc, const Term& a, const Term& b, const Jst& rho) {
  acc.push_back(Fact::Equal::make(a, b, rho));
}

Eqs newest_first(Eqs acc) {
  std::reverse(acc.begin(), acc.end());
  return acc;
}

// The definitions of the variables of a's class, in store order (increasing
// left variable): looked up member by member, not found by a scan of the
// store.
Eqs class_entries(const Partition& p, const Set& s, const Term& a) {
  Eqs out;
  if (!a.is_var()) return out;
  p.v_of().iter(
      [&](const Term& z) {
        if (const Fact::Equal* e = s.lookup(z)) out.push_back(*e);
      },
      a);
  std::sort(out.begin(), out.end(), [](const Fact::Equal& x, const Fact::Equal& y) {
    return Term::Var::Ord::compare(x.lhs, y.lhs) < 0;
  });
  return out;
}

// The swap z = update(update(c, j, v), l, w) is already known: both writes
// are named and the outer one is in z's class. Known swaps close to nothing
// and cost nothing of the budget.
bool is_known_swap(const Partition& p, const Set& s, const Term& z, const Term& c, const Term& j,
                   const Term& v, const Term& l, const Term& w) {
  Term u = Ops::inv(p, s, Funarr::update(c, j, v)).first;
  if (!u.is_var()) return false;
  Term y = Ops::inv(p, s, Funarr::update(u, l, w)).first;
  return y.is_var() && p.is_equal(y, z).has_value();
}

// Another new swap fits the step's budget; the first one past it is counted
// as a dropped step.
bool may_swap(const Partition& p, const Set& s, const Term& z, const Term& c, const Term& j,
              const Term& v, const Term& l, const Term& w) {
  if (T::swaps < kMaxSwapsPerStep) {
    if (!is_known_swap(p, s, z, c, j, v, l, w)) ++T::swaps;
    return true;
  }
  if (is_known_swap(p, s, z, c, j, v, l, w)) return true;
  if (T::swaps == kMaxSwapsPerStep) {
    ++T::swaps;
    ++T::dropped;
  }
  return false;
}

// y = update(a, i, x) gives select(y, i) = x.
void of_update1(const UpdateView& u, Eqs& acc) { push(acc, Funarr::select(u.y, u.i), u.x, u.rho); }

// z = select(y, j) with i <> j gives z = select(a, j).
void of_update2(const UpdateView& u, const Partition& p, const Set& s, Eqs& acc) {
  for (const Fact::Equal& e : entries_of(s, u.y)) {
    auto sel = as_select(p, e);
    if (!sel || !Term::eq(sel->a, u.y)) continue;
    if (auto tau = p.is_diseq(u.i, sel->j))
      push(acc, sel->y, Funarr::select(u.a, sel->j), Jst::dep3(u.rho, sel->rho, *tau));
  }
}

// z = update(y, j, w), z other than y, with i <> j gives
// z = update(update(a, j, w), i, x). The writes over y are among the
// entries that mention y, found by the dependency index in store order.
void of_update3(const UpdateView& u, const Partition& p, const Set& s, Eqs& acc) {
  for (const Fact::Equal& e : entries_of(s, u.y)) {
    auto up = as_update(p, e);
    if (!up || Term::eq(up->y, u.y) || !Term::eq(up->a, u.y)) continue;
    auto tau = p.is_diseq(u.i, up->i);
    if (tau && may_swap(p, s, up->y, u.a, up->i, up->x, u.i, u.x))
      push(acc, up->y, Funarr::update(Funarr::update(u.a, up->i, up->x), u.i, u.x),
           Jst::dep3(u.rho, up->rho, *tau));
  }
}

// a = update(b, i, w) (the definition of a itself) gives y = update(b, i, x).
void of_update41(const UpdateView& u, const Partition& p, const Set& s, Eqs& acc) {
  for (const Fact::Equal& e : entries_of(s, u.i)) {
    auto up = as_update(p, e);
    if (!up || !Term::eq(up->i, u.i)) continue;
    auto tau = same_class(p, up->y, u.a);
    if (!tau) continue;
    push(acc, u.y, Funarr::update(up->a, u.i, u.x), Jst::dep3(u.rho, up->rho, *tau));
  }
}

// z = update(y, i, w) gives z = update(a, i, w).
void of_update42(const UpdateView& u, const Partition& p, const Set& s, Eqs& acc) {
  for (const Fact::Equal& e : entries_of(s, u.i)) {
    auto up = as_update(p, e);
    if (!up || !Term::eq(up->i, u.i) || !Term::eq(up->a, u.y)) continue;
    push(acc, up->y, Funarr::update(u.a, u.i, up->x), Jst::dep2(u.rho, up->rho));
  }
}

// y = create(a0) and z = select(y, j) give z = a0.
void of_create(const CreateView& c, const Partition& p, const Set& s, Eqs& acc) {
  for (const Fact::Equal& e : entries_of(s, c.y)) {
    auto sel = as_select(p, e);
    if (!sel || !Term::eq(sel->a, c.y)) continue;
    push(acc, sel->y, c.a0, Jst::dep2(c.rho, sel->rho));
  }
}

// y = select(a, i) with a defined in its class by create(a0) gives y = a0,
// by update(b, j, v) with i <> j gives y = select(b, i).
void of_select(const SelectView& sv, const Partition& p, const Set& s, Eqs& acc) {
  for (const Fact::Equal& e : class_entries(p, s, sv.a)) {
    Jst tau = *same_class(p, e.lhs, sv.a);
    if (auto c = as_create(p, e)) {
      push(acc, sv.y, c->a0, Jst::dep3(sv.rho, c->rho, tau));
    } else if (auto up = as_update(p, e)) {
      if (auto d = p.is_diseq(sv.j, up->i))
        push(acc, sv.y, Funarr::select(up->a, sv.j), Jst::dep4(sv.rho, up->rho, tau, *d));
    }
  }
}

}  // namespace

Term sigma(const Sym& f, const std::vector<Term>& al) {
  if (!Sym::Array::is(f)) return Term::App::mk_app(f, al);
  return Funarr::sigma(Term::is_equal, f, al);
}

UpdateView d_update(const Partition& p, const Fact::Equal& e) {
  auto [a, i, x] = Funarr::d_update(e.rhs);
  auto [y, rho] = p.find(e.lhs);
  return {y, a, i, x, Jst::dep2(e.rho, rho)};
}

SelectView d_select(const Partition& p, const Fact::Equal& e) {
  auto [a, j] = Funarr::d_select(e.rhs);
  auto [y, rho] = p.find(e.lhs);
  return {y, a, j, Jst::dep2(e.rho, rho)};
}

CreateView d_create(const Partition& p, const Fact::Equal& e) {
  Term a0 = Funarr::d_create(e.rhs);
  auto [y, rho] = p.find(e.lhs);
  return {y, a0, Jst::dep2(e.rho, rho)};
}

Eqs T::of_equal(const Fact::Equal& e, const Partition& p, const Set& s) {
  Eqs acc;
  if (auto u = as_update(p, e)) {
    of_update42(*u, p, s, acc);
    of_update41(*u, p, s, acc);
    of_update3(*u, p, s, acc);
    of_update2(*u, p, s, acc);
    of_update1(*u, acc);
  } else if (auto sv = as_select(p, e)) {
    of_select(*sv, p, s, acc);
  } else if (auto c = as_create(p, e)) {
    of_create(*c, p, s, acc);
  }
  return newest_first(std::move(acc));
}

Eqs T::of_var_equal(const Fact::Equal& e, const Partition& p, const Set& s) {
  Eqs acc;
  auto [x1, rho1] = p.find(e.lhs);
  const Eqs defs = class_entries(p, s, x1);
  // The reads of x1's class meet the definitions of the class: a constant
  // array, a write at an index known to differ, a write of an array whose
  // reads go through the same disequality.
  for (const Fact::Equal& r : entries_of(s, x1)) {
    auto sel = as_select(p, r);
    if (!sel || !Term::eq(sel->a, x1)) continue;
    for (const Fact::Equal& d : defs) {
      Jst tau = *same_class(p, d.lhs, x1);
      if (auto c = as_create(p, d)) {
        push(acc, sel->y, c->a0, Jst::dep3(sel->rho, c->rho, tau));
      } else if (auto up = as_update(p, d)) {
        if (auto dj = p.is_diseq(sel->j, up->i))
          push(acc, sel->y, Funarr::select(up->a, sel->j), Jst::dep4(sel->rho, up->rho, tau, *dj));
      }
    }
  }
  // The writes of x1 meet the writes that define the class: at the same
  // index the older value is overwritten; at an index known to differ the
  // two writes swap, so that the newer one can meet what lies below.
  for (const Fact::Equal& w : entries_of(s, x1)) {
    auto up = as_update(p, w);
    if (!up || !Term::eq(up->a, x1)) continue;
    for (const Fact::Equal& d : defs) {
      Jst tau = *same_class(p, d.lhs, x1);
      auto inner = as_update(p, d);
      if (!inner) continue;
      if (Term::eq(inner->i, up->i)) {
        push(acc, up->y, Funarr::update(inner->a, up->i, up->x),
             Jst::dep3(up->rho, inner->rho, tau));
      } else if (auto dj = p.is_diseq(inner->i, up->i);
                 dj && may_swap(p, s, up->y, inner->a, up->i, up->x, inner->i, inner->x)) {
        push(acc, up->y, Funarr::update(Funarr::update(inner->a, up->i, up->x), inner->i, inner->x),
             Jst::dep4(up->rho, inner->rho, tau, *dj));
      }
    }
  }
  return newest_first(std::move(acc));
}

Eqs T::of_var_diseq(const Fact::Diseq& d, const Partition& p, const Set& s) {
  Eqs acc;
  // Both orientations of the disequality.
  for (int k = 0; k < 2; ++k) {
    const Term& x = k == 0 ? d.lhs : d.rhs;
    const Term& y = k == 0 ? d.rhs : d.lhs;
    // z = update(a, x, w) and z4 = select(z, y) give z4 = select(a, y).
    for (const Fact::Equal& e : entries_of(s, x)) {
      auto up = as_update(p, e);
      if (!up || !Term::eq(up->i, x)) continue;
      for (const Fact::Equal& r : entries_of(s, y)) {
        auto sel = as_select(p, r);
        if (!sel || !Term::eq(sel->j, y)) continue;
        auto tau =
            Term::eq(sel->a, up->y) ? std::optional<Jst>(Jst()) : same_class(p, sel->a, up->y);
        if (!tau) continue;
        push(acc, sel->y, Funarr::select(up->a, y), Jst::dep4(d.rho, up->rho, sel->rho, *tau));
      }
    }
  }
  return newest_first(std::move(acc));
}

Clause T::disjunction(const Partition& p, const Set& s) {
  for (const Fact::Equal& w1 : all_entries(s)) {
    auto sel = as_select(p, w1);
    if (!sel) continue;
    for (const Fact::Equal& w2 : all_entries(s)) {
      auto up = as_update(p, w2);
      if (!up) continue;
      auto tau = same_class(p, sel->a, up->y);
      if (!tau) continue;
      if (p.is_equal_or_diseq(up->i, sel->j).kind() != Jst::Three::X) continue;
      return Clause::of_list({Atom::mk_equal(up->i, sel->j), Atom::mk_diseq(up->i, sel->j)},
                             Jst::dep3(sel->rho, up->rho, *tau));
    }
  }
  throw NotFound();
}

}  // namespace Arr
}  // namespace kav
