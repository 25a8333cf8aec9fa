#include "inference/u.h"

#include <optional>
#include <unordered_map>
#include <vector>

#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/sym.h"
#include "foundation/var.h"
#include "inference/infsys.h"

namespace kav {

bool U::is_flat(const Term& a) {
  if (!a.is_app() || !Sym::Uninterp::is(a.sym())) return false;
  for (const Term& x : a.args())
    if (!x.is_var()) return false;
  return true;
}

bool U::is_canonical(const S& st, const Partition& p) {
  return st.for_all([&p](const Fact::Equal& e) {
    if (!is_flat(e.rhs)) return false;
    for (const Term& x : e.rhs.args())
      if (!p.is_canonical(x)) return false;
    return true;
  });
}

Term U::map(const std::function<Term(const Term&)>& f, const Term& a) {
  if (a.is_var()) throw NotFound();
  std::vector<Term> bl = Term::mapl(f, a.args());
  if (Term::same_list(bl, a.args())) return a;
  return Term::App::mk_app(a.sym(), std::move(bl));
}

std::pair<Term, Jst> U::inv(const S& st, const Partition& p, const Term& a) {
  auto [x, rho] = st.inv(a);
  auto [y, tau] = p.find(x);
  return {y, Jst::dep2(rho, tau)};
}

void U::update(const Fact::Equal& e) {
  if (!protected_) {
    s = s.copy();
    protected_ = true;
  }
  s.update(Infsys::p, e);
}

Term U::mk_rename() {
  return Term::Var::mk_rename(Name::of_string("u"), std::nullopt, Var::Cnstrnt::mk_unconstrained());
}

std::pair<Term, Jst> U::name(const Term& a) {
  if (a.is_var()) return {a, Jst::dep0()};
  Jst hyps;
  // An explicit stack instead of recursion: terms may be nested deeply.
  // Each frame is an application whose arguments are being named left to
  // right; `done` holds the names of the arguments seen so far.
  struct Frame {
    Term t;
    std::vector<Term> done;
    // Other references held t when it was met: it may be met again.
    bool shared = false;
  };
  // The name of t when it needs no flattening (a variable, or an
  // application the store already names).
  auto shallow = [&hyps](const Term& t) -> std::optional<Term> {
    if (t.is_var()) {
      auto [y, rho] = Infsys::p.find(t);
      hyps = Jst::dep2(rho, hyps);
      return y;
    }
    // Right sides are flat: an application with an argument that is not a
    // variable has no inverse, and looking for one would scan the term.
    for (const Term& arg : t.args())
      if (!arg.is_var()) return std::nullopt;
    try {
      auto [y, rho] = inv(s, Infsys::p, t);
      hyps = Jst::dep2(rho, hyps);
      return y;
    } catch (const NotFound&) {
      return std::nullopt;
    }
  };
  // The first lookup on the root is the inverse lookup of an application.
  if (auto y = shallow(a)) return {*y, hyps};
  // The names of the shared applications already flattened: a term built
  // by sharing is flattened once per distinct sub-term.
  std::unordered_map<const void*, Term> named;
  std::vector<Frame> stack;
  stack.push_back({a, {}});
  Term result;
  while (!stack.empty()) {
    Frame& top = stack.back();
    const std::vector<Term>& al = top.t.args();
    if (top.done.size() < al.size()) {
      const Term& arg = al[top.done.size()];
      const bool shared = arg.is_shared();
      auto it = shared ? named.find(arg.id()) : named.end();
      if (it != named.end()) {
        top.done.push_back(it->second);
      } else if (auto y = shallow(arg)) {
        top.done.push_back(*y);
      } else {
        stack.push_back({arg, {}, shared});
      }
      continue;
    }
    // Keep the original arguments on the longest unchanged suffix, as
    // Term::mapl does, so that an unchanged application stays itself.
    std::vector<Term> bl = std::move(top.done);
    size_t keep = bl.size();
    while (keep > 0 && Term::eq(bl[keep - 1], al[keep - 1])) --keep;
    for (size_t i = keep; i < bl.size(); ++i) bl[i] = al[i];
    Term b = Term::eql(bl, al) ? top.t : Term::App::mk_app(top.t.sym(), std::move(bl));
    Term x = mk_rename();
    update(Fact::Equal::make(x, b, Jst::dep0()));
    if (top.shared) named.emplace(top.t.id(), x);
    stack.pop_back();
    if (stack.empty()) {
      result = x;
    } else {
      stack.back().done.push_back(x);
    }
  }
  return {result, hyps};
}

void U::fuse(const Fact::Equal& e) {
  const Term x = e.lhs;
  const Term y = e.rhs;
  const Jst rho = e.rho;
  auto apply_to_term = [&](const Term& c) -> std::pair<Term, Jst> {
    Term c1 = map([&](const Term& z) { return Term::eq(z, x) ? y : z; }, c);
    if (c1.same(c)) return {c, Jst::dep0()};
    return {c1, rho};
  };
  S::Dep::iter(
      s,
      [&](const Fact::Equal& entry) {
        update(Fact::Equal::map2(Jst::Eqtrans::id, apply_to_term, entry));
      },
      x);
}

void U::merge(const Fact::Equal& e) {
  // The names are canonized before they are fused: a name that is a
  // non-canonical variable must not enter a right side, or a later
  // application over its representative would miss its congruent twin.
  Fact::Equal e1 = Fact::Equal::map(name, e);
  e1 = Fact::Equal::map([](const Term& t) { return Infsys::p.find(t); }, e1);
  Infsys::p.merge(e1);
  fuse(e1);
}

void U::propagate(const Fact::Equal& e) {
  if (s.is_empty()) return;
  fuse(e);
}

void U::dismerge(const Fact::Diseq& d) { Infsys::p.dismerge(Fact::Diseq::map(name, d)); }

void U::branch() { throw NotFound(); }

void U::abstract(const Term& a) {
  auto [x, rho] = name(a);
  Infsys::g.replace(Fact::Equal::make(x, a, rho));
}

}  // namespace kav
