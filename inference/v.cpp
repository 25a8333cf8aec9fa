#include "inference/v.h"

#include <utility>
#include <vector>

#include "foundation/pretty.h"
#include "foundation/trace.h"

namespace kav {

// Pre: member sets.

V::Pre::Node::~Node() {
  std::vector<Ref<const Node>> pending;
  if (l) pending.push_back(std::move(l));
  if (r) pending.push_back(std::move(r));
  while (!pending.empty()) {
    Ref<const Node> n = std::move(pending.back());
    pending.pop_back();
    if (n->ref_count() == 1) {
      if (n->l) pending.push_back(std::move(n->l));
      if (n->r) pending.push_back(std::move(n->r));
    }
  }
}

V::Pre V::Pre::singleton(const Term& x) { return Pre(make_ref<const Node>(x)); }

V::Pre V::Pre::add(const Term& x, const Pre& s) {
  if (s.is_empty()) return singleton(x);
  return Pre(make_ref<const Node>(make_ref<const Node>(x), s.n_));
}

V::Pre V::Pre::union_(const Pre& a, const Pre& b) {
  if (a.is_empty()) return b;
  if (b.is_empty()) return a;
  return Pre(make_ref<const Node>(a.n_, b.n_));
}

V::Pre V::Pre::remove(const Term& x, const Pre& s) {
  if (s.is_empty()) return s;
  // The path to the first matching member, left operand first; each step
  // says whether it went into the right operand.
  std::vector<std::pair<const Node*, bool>> path;
  const Node* cur = s.n_.get();
  while (true) {
    if (cur->l) {
      path.push_back({cur, false});
      cur = cur->l.get();
      continue;
    }
    if (Term::eq(cur->term, x)) break;
    while (!path.empty() && path.back().second) path.pop_back();
    if (path.empty()) return s;
    path.back().second = true;
    cur = path.back().first->r.get();
  }
  Ref<const Node> rep;
  for (size_t i = path.size(); i-- > 0;) {
    const auto& [n, right] = path[i];
    if (!rep) {
      rep = right ? n->l : n->r;
    } else {
      rep = right ? make_ref<const Node>(n->l, rep) : make_ref<const Node>(rep, n->r);
    }
  }
  return Pre(rep);
}

std::vector<Term> V::Pre::elements() const {
  std::vector<Term> out;
  iter([&out](const Term& x) { out.push_back(x); });
  return std::vector<Term>(out.rbegin(), out.rend());
}

// V: queries.

const V& V::empty() {
  static const V e;
  return e;
}

std::pair<Term, Jst> V::find(const Term& x) const {
  if (x.is_var()) {
    if (const Link* l = post_.lookup(x)) return {l->rep, l->rho};
  }
  return {x, Jst::dep0()};
}

std::pair<Var::Cnstrnt, Jst> V::cnstrnt(const Term& x) const {
  if (!x.is_var()) throw NotFound();
  auto [y, rho] = find(x);
  if (const Constraint* c = cnstrnt_.lookup(y)) return {c->c, Jst::dep2(rho, c->rho)};
  return {Term::Var::cnstrnt_of(y), rho};
}

std::optional<Jst> V::is_equal(const Term& x, const Term& y) const {
  auto [x1, rho] = find(x);
  auto [y1, tau] = find(y);
  if (Term::eq(x1, y1)) return Jst::dep2(rho, tau);
  return std::nullopt;
}

bool V::is_canonical(const Term& x) const { return !x.is_var() || !post_.mem(x); }

std::pair<Term, Jst> V::post(const Term& x) const {
  if (!x.is_var()) throw NotFound();
  const Link& l = post_.find(x);
  return {l.rep, l.rho};
}

const V::Pre& V::pre(const Term& y) const {
  if (!y.is_var()) throw NotFound();
  return pre_.find(y);
}

V::Pre V::inv(const Term& y) const {
  if (!y.is_var()) return Pre();
  const Pre* p = pre_.lookup(y);
  return p ? *p : Pre();
}

std::vector<std::pair<Term, std::vector<Term>>> V::to_list() const {
  std::vector<std::pair<Term, std::vector<Term>>> out;
  pre_.iter([&out](const Term& y, const Pre& xs) { out.emplace_back(y, xs.elements()); });
  return {out.rbegin(), out.rend()};
}

std::vector<Fact::Equal> V::to_equalities() const {
  std::vector<Fact::Equal> out;
  post_.iter(
      [&out](const Term& x, const Link& l) { out.push_back(Fact::Equal::make(x, l.rep, l.rho)); });
  return {out.rbegin(), out.rend()};
}

std::vector<std::pair<Term, Var::Cnstrnt>> V::cnstrnts() const {
  std::vector<std::pair<Term, Var::Cnstrnt>> out;
  cnstrnt_.iter([&out](const Term& y, const Constraint& c) { out.emplace_back(y, c.c); });
  return {out.rbegin(), out.rend()};
}

void V::pp(Formatter& fmt, const V& s) {
  if (s.post_.is_empty()) return;
  if (Fact::print_justification) {
    Pretty::set(fmt, Fact::Equal::pp, s.to_equalities());
  } else {
    auto members = [](Formatter& f, const std::vector<Term>& l) { Pretty::list(f, Term::pp, l); };
    Pretty::map(fmt, Term::pp, members, s.to_list());
  }
  if (!s.cnstrnt_.is_empty()) {
    Pretty::string(fmt, "\nwith:");
    Pretty::map(fmt, Term::pp, Var::Cnstrnt::pp, s.cnstrnts());
  }
}

// V: updates.

void V::merge(const Fact::Equal& e) {
  if (Term::eq(e.lhs, e.rhs)) return;
  Trace::msg("v", "Union", Fact::Equal::pp, e);
  union_(e);
}

void V::union_(const Fact::Equal& e) {
  const Term& x = e.lhs;
  const Term& y = e.rhs;
  const Jst& rho = e.rho;

  // The constraint first: it is the only step that can fail, and then
  // nothing is written.
  Term::Var::Map<Constraint> cnstrnt = cnstrnt_;
  std::optional<std::pair<Var::Cnstrnt, Jst>> cx;
  try {
    cx = this->cnstrnt(x);
  } catch (const NotFound&) {
  }
  if (cx) {
    std::optional<std::pair<Var::Cnstrnt, Jst>> cy;
    try {
      cy = this->cnstrnt(y);
    } catch (const NotFound&) {
    }
    if (!cy) {
      cnstrnt = cnstrnt.remove(x).add(y, {cx->first, Jst::dep2(rho, cx->second)});
    } else if (Var::Cnstrnt::sub(cy->first, cx->first)) {
      cnstrnt = cnstrnt.remove(x);
    } else {
      Jst j = Jst::dep3(rho, cx->second, cy->second);
      try {
        Var::Cnstrnt c = Var::Cnstrnt::inter(cx->first, cy->first);
        cnstrnt = cnstrnt.remove(x).add(y, {c, j});
      } catch (const Var::Cnstrnt::Empty&) {
        throw Jst::Inconsistent(j);
      }
    }
  }

  Term::Var::Set removable = removable_;
  if (garbage_collection_enabled && Term::Var::is_internal(x)) removable = removable.add(x);

  Pre xs = inv(x);
  Term::Var::Map<Link> post = post_.add(x, {y, rho});
  xs.iter([&](const Term& z) {
    const Jst& tau = post_.find(z).rho;
    post = post.add(z, {y, Jst::dep2(tau, rho)});
  });

  Pre ys = inv(y);
  Term::Var::Map<Pre> pre = pre_.remove(x).add(y, Pre::add(x, Pre::union_(ys, xs)));

  post_ = std::move(post);
  pre_ = std::move(pre);
  cnstrnt_ = std::move(cnstrnt);
  removable_ = std::move(removable);
}

void V::restrict(const Term& x) {
  if (!x.is_var()) return;
  const Link* l = post_.lookup(x);
  if (!l) return;
  Term y = l->rep;
  Trace::msg("v", "Remove", Term::pp, x);
  removable_ = removable_.remove(x);
  post_ = post_.remove(x);
  Pre rest = Pre::remove(x, inv(y));
  pre_ = rest.is_empty() ? pre_.remove(y) : pre_.add(y, rest);
}

V V::diff(const V& s1, const V& s2) {
  V out;
  s1.post_.iter([&](const Term& x, const Link& l) {
    if (!s2.is_equal(x, l.rep)) out.union_({x, l.rep, l.rho});
  });
  return out;
}

}  // namespace kav
