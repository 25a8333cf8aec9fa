#include "inference/solution.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace kav {
namespace Solution {

const Term::Var::Set& Use::apply(const Term& y) const {
  if (!y.is_var()) throw NotFound();
  return m_.find(y).s;
}

Term::Var::Set Use::find(const Term& y) const {
  if (!y.is_var()) return {};
  const Entry* e = m_.lookup(y);
  return e ? e->s : Term::Var::Set();
}

Use Use::set(const Term& y, const Term::Var::Set& s) const {
  if (s.is_empty()) return Use(m_.remove(y));
  return Use(m_.add(y, {s}));
}

Use Use::add1(const Term& x, const Term& y) const {
  const Entry* e = m_.lookup(y);
  if (!e) return Use(m_.add(y, {Term::Var::Set::singleton(x)}));
  if (e->s.mem(x)) return *this;
  return Use(m_.add(y, {e->s.add(x)}));
}

Use Use::add(const Term& x, const Term& b) const {
  // The entries do not depend on the order of ys: the sets that terms of
  // earlier steps keep spare a walk over a long right-hand side.
  std::vector<Term> ys;
  Term::iter_vars([&ys](const Term& y) { ys.push_back(y); }, b);
  return add_all(x, ys);
}

Use Use::add_all(const Term& x, const std::vector<Term>& ys) const {
  // Rebinding a key keeps the tree's shape, so the entries that ys already
  // have are all rebound in one walk (a long right-hand side would
  // otherwise copy a path per variable); the variables without an entry are
  // then added one by one in the order of ys, as add1 would.
  if (ys.size() < 2) {
    Use u = *this;
    for (const Term& y : ys) u = u.add1(x, y);
    return u;
  }
  std::vector<Term> sorted = ys;
  std::sort(sorted.begin(), sorted.end(),
            [](const Term& p, const Term& q) { return Term::Var::compare(p, q) < 0; });
  Use u(m_.rebind_sorted(sorted, [&x](const Term&, const Entry& e) -> std::optional<Entry> {
    // add gives the very same set when x is in it already.
    Term::Var::Set s1 = e.s.add(x);
    if (s1.same(e.s)) return std::nullopt;
    return Entry{std::move(s1)};
  }));
  for (const Term& y : ys)
    if (!m_.mem(y)) u = Use(u.m_.add(y, {Term::Var::Set::singleton(x)}));
  return u;
}

Use Use::remove1(const Term& x, const Term& y) const {
  const Entry* e = m_.lookup(y);
  if (!e || !e->s.mem(x)) return *this;
  return set(y, e->s.remove(x));
}

Use Use::remove(const Term& x, const Term& b) const {
  std::vector<Term> ys;
  Term::iter_once([&ys](const Term& y) { ys.push_back(y); }, b);
  return remove_all(x, ys);
}

Use Use::remove_all(const Term& x, const std::vector<Term>& ys) const {
  // As in add: the entries that keep other variables are rebound in one
  // walk; those that x alone fills are then removed one by one in the order
  // of ys, since a removal may reshape the tree.
  if (ys.size() < 2) {
    Use u = *this;
    for (const Term& y : ys) u = u.remove1(x, y);
    return u;
  }
  std::vector<Term> sorted = ys;
  std::sort(sorted.begin(), sorted.end(),
            [](const Term& p, const Term& q) { return Term::Var::compare(p, q) < 0; });
  bool emptied = false;
  Use u(
      m_.rebind_sorted(sorted, [&x, &emptied](const Term&, const Entry& e) -> std::optional<Entry> {
        // remove gives the very same set when x is not in it.
        Term::Var::Set s1 = e.s.remove(x);
        if (s1.same(e.s)) return std::nullopt;
        if (s1.is_empty()) {
          emptied = true;
          return std::nullopt;
        }
        return Entry{std::move(s1)};
      }));
  if (emptied)
    for (const Term& y : ys) u = u.remove1(x, y);
  return u;
}

Use Use::remove_but(const Term& b, const Term& x, const Term& b_old) const {
  // The variables of b once, by index, so that a long right-hand side
  // replaced by another costs the sum of their lengths, not the product.
  std::vector<long> keep;
  Term::iter_once([&keep](const Term& y) { keep.push_back(y.index()); }, b);
  std::sort(keep.begin(), keep.end());
  std::vector<Term> gone;
  Term::iter_once(
      [&](const Term& y) {
        if (!std::binary_search(keep.begin(), keep.end(), y.index())) gone.push_back(y);
      },
      b_old);
  return remove_all(x, gone);
}

Use Use::replace(const Term& x, const Term& b_old, const Term& b) const {
  // A right-hand side rewritten by a substitution keeps most of its
  // variables; adding x again to each of their sets would cost a search per
  // variable where only the few that came or went change.
  std::vector<Term> olds, news;
  Term::iter_once([&olds](const Term& y) { olds.push_back(y); }, b_old);
  Term::iter_once([&news](const Term& y) { news.push_back(y); }, b);
  auto indices = [](const std::vector<Term>& ys) {
    std::vector<long> out;
    out.reserve(ys.size());
    for (const Term& y : ys) out.push_back(y.index());
    std::sort(out.begin(), out.end());
    return out;
  };
  const std::vector<long> in_old = indices(olds), in_new = indices(news);
  std::vector<Term> gone, came;
  for (const Term& y : olds)
    if (!std::binary_search(in_new.begin(), in_new.end(), y.index())) gone.push_back(y);
  for (const Term& y : news)
    if (!std::binary_search(in_old.begin(), in_old.end(), y.index())) came.push_back(y);
  return remove_all(x, gone).add_all(x, came);
}

void Use::pp_set(Formatter& fmt, const Term::Var::Set& s) { Pretty::set(fmt, Term::pp, s); }

void Use::pp(Formatter& fmt, const Use& u) { Pretty::map(fmt, Term::pp, pp_set, u.to_list()); }

std::vector<std::pair<Term, Term::Var::Set>> Use::to_list() const {
  std::vector<std::pair<Term, Term::Var::Set>> out;
  m_.iter([&out](const Term& y, const Entry& e) { out.emplace_back(y, e.s); });
  return {out.rbegin(), out.rend()};
}

}  // namespace Solution
}  // namespace kav
