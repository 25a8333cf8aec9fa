#include "inference/combine.h"

#include <optional>
#include <string>
#include <unordered_map>

#include "foundation/error.h"
#include "foundation/exc.h"
#include "foundation/pretty.h"
#include "foundation/sys.h"
#include "inference/arr.h"
#include "inference/can.h"
#include "inference/chain.h"
#include "inference/combine_is.h"
#include "inference/nl.h"
#include "theories/apply.h"
#include "theories/arith.h"
#include "theories/bitvector.h"
#include "theories/coproduct.h"
#include "theories/product.h"
#include "theories/propset.h"

namespace kav {
namespace Combine {

Term sigma(const Sym& f, const std::vector<Term>& args) { return Fact::sigma(f, args); }

Term::Subst::t solve(Th i, const Fact::Equal& e) {
  const std::pair<Term, Term> eq{e.lhs, e.rhs};
  if (i == Th::la) return Arith::solve(eq);
  if (i == Th::p) return Product::solve(eq);
  if (i == Th::bv) return Bitvector::solve(eq);
  if (i == Th::cop) return Coproduct::solve(eq);
  if (i == Th::pset) return Propset::solve(eq);
  if (i == Th::cl) return Apply::solve(eq);
  throw Exc::Incomplete();
}

// ---- E ----------------------------------------------------------------------

const Solution::Set& E::generic(Th i) const {
  if (i == Th::u) return u;
  if (i == Th::nl) return nl;
  if (i == Th::p) return p;
  if (i == Th::cop) return cop;
  if (i == Th::cl) return cl;
  if (i == Th::arr) return arr;
  if (i == Th::pset) return set;
  if (i == Th::bv) return bv;
  throw InvalidArgument("Combine.E.generic");
}

const E& E::empty() {
  static const E e;
  return e;
}

bool E::is_empty() const {
  return u.is_empty() && la.is_empty() && nl.is_empty() && p.is_empty() && cop.is_empty() &&
         cl.is_empty() && arr.is_empty() && set.is_empty() && bv.is_empty();
}

bool E::eq(const E& a, const E& b) {
  using S = Solution::Set;
  return S::eq(a.u, b.u) && La::S::eq(a.la, b.la) && S::eq(a.nl, b.nl) && S::eq(a.p, b.p) &&
         S::eq(a.cop, b.cop) && S::eq(a.cl, b.cl) && S::eq(a.arr, b.arr) && S::eq(a.set, b.set) &&
         S::eq(a.bv, b.bv);
}

namespace {

// The theories in the order of the printers.
const Th kPrintOrder[] = {Th::u, Th::la, Th::nl, Th::p, Th::cop, Th::cl, Th::arr, Th::pset, Th::bv};

bool component_is_empty(const E& e, Th i) {
  return i == Th::la ? e.la.is_empty() : e.generic(i).is_empty();
}

}  // namespace

void E::pp_i(Th i, Formatter& fmt, const E& e) {
  if (i == Th::la) {
    La::pp(La::Tag::R, fmt, e.la);
    fmt.print_string("\n");
    La::pp(La::Tag::T, fmt, e.la);
    return;
  }
  Solution::Set::pp(fmt, e.generic(i));
}

void E::pp(Formatter& fmt, const E& e) {
  for (Th i : kPrintOrder) {
    if (component_is_empty(e, i)) continue;
    const std::string name = Th::to_string(i);
    if (i == Th::la) {
      fmt.printf("\n%s(r):", name);
      La::pp(La::Tag::R, fmt, e.la);
      fmt.printf("\n%s(t):", name);
      La::pp(La::Tag::T, fmt, e.la);
    } else {
      fmt.printf("\n%s:", name);
      Solution::Set::pp(fmt, e.generic(i));
    }
  }
}

std::pair<Term, Jst> E::find(const E& e, const Partition& p, Th i, const Term& x) {
  if (i == Th::u) return {x, Jst::dep0()};
  if (i == Th::la) return e.la.find(x);
  if (i == Th::arr) return Can::Ops<Arr::T>::find(p, e.arr, x);
  if (i == Th::nl) return Nl::Ops::find(p, e.nl, x);
  return e.generic(i).find(x);
}

namespace {

// The variable y, as the partition names it, that the store of theory i
// solves to its fresh variable k (y = k), an equation that the partition
// does not see; nothing when the store has no such y.
std::optional<std::pair<Term, Jst>> solved_to(const E& e, const Partition& p, Th i, const Term& k) {
  auto found = e.generic(i).inv_opt(k);
  if (!found) return std::nullopt;
  auto [y, tau] = p.find(found->first);
  return std::pair{y, Jst::dep2(found->second, tau)};
}

// E::inv, the inverses of arrays kept in w.
std::pair<Term, Jst> inverse(const E& e, const Partition& p, const Term& t,
                             Can::Ops<Arr::T>::InvWalk& w) {
  if (t.is_var()) {
    // The pair solver solves a variable y to a fresh variable k of the
    // same solve (car(x) = y gives y = k and x = cons(k, k')). A projection
    // of x canonizes to k: outside the pairs it must read as y, or another
    // theory would take k for a term of its own, unrelated to y.
    if (Term::Var::is_fresh(Th::p, t))
      if (auto named = solved_to(e, p, Th::p, t)) return *named;
    return p.find(t);
  }
  const Th i = Sym::theory_of(t.sym());
  if (i == Th::arr || i == Th::nl) {
    try {
      return i == Th::arr ? Can::Ops<Arr::T>::inv(p, e.arr, t, w) : Nl::Ops::inv(p, e.nl, t);
    } catch (const NotFound&) {
      return p.find(t);
    }
  }
  std::optional<std::pair<Term, Jst>> found =
      i == Th::la ? e.la.inv_opt(t) : e.generic(i).inv_opt(t);
  if (!found) return p.find(t);
  if (i == Th::u) {
    auto [y, tau] = p.find(found->first);
    return {y, Jst::dep2(found->second, tau)};
  }
  return *found;
}

}  // namespace

std::pair<Term, Jst> E::inv(const E& e, const Partition& p, const Term& t) {
  Can::Ops<Arr::T>::InvWalk w;
  return inverse(e, p, t, w);
}

Term::Var::Set E::dep(Th i, const E& e, const Term& y) {
  return i == Th::la ? e.la.dep(y) : e.generic(i).dep(y);
}

E E::diff(const E& a, const E& b) {
  using S = Solution::Set;
  E out;
  out.u = S::diff(a.u, b.u);
  out.la = La::S::diff(a.la, b.la);
  out.nl = S::diff(a.nl, b.nl);
  out.p = S::diff(a.p, b.p);
  out.cop = S::diff(a.cop, b.cop);
  out.cl = S::diff(a.cl, b.cl);
  out.arr = S::diff(a.arr, b.arr);
  out.set = S::diff(a.set, b.set);
  out.bv = S::diff(a.bv, b.bv);
  return out;
}

// ---- Canonizer and queries -----------------------------------------------

namespace {

// One application being canonized: its arguments are canonized left to
// right into `args`; `rho` joins every justification met below it.
struct Frame {
  explicit Frame(Term t0, bool shared0 = false) : t(std::move(t0)), shared(shared0) {}
  Term t;
  // Other references held t when it was met: the walk may meet it again.
  bool shared;
  size_t next = 0;
  std::vector<Term> args;
  bool changed = false;
  Jst rho;
};

// The application t of theory i with its canonized arguments: each replaced
// by its solved form in i, rebuilt by sigma, then named by its inverse. The
// inverses of arrays are kept for the whole walk: the inverse of a chain of
// writes inverts the chain below it again.
std::pair<Term, Jst> can_app(const Config& cfg, Frame& fr, Can::Ops<Arr::T>::InvWalk& arr) {
  const Th i = Sym::theory_of(fr.t.sym());
  Jst rho = fr.rho;
  std::vector<Term> cs;
  cs.reserve(fr.args.size());
  bool changed = false;
  for (size_t j = 0; j < fr.args.size(); ++j) {
    // An argument without a solved form stays as it is.
    auto [c, tau] = [&]() -> std::pair<Term, Jst> {
      try {
        return E::find(cfg.e, cfg.p, i, fr.args[j]);
      } catch (const NotFound&) {
        return {fr.args[j], Jst::dep0()};
      }
    }();
    rho = Jst::dep2(rho, tau);
    changed = changed || !c.same(fr.t.args()[j]);
    cs.push_back(std::move(c));
  }
  Term r = changed ? sigma(fr.t.sym(), cs) : fr.t;
  // A projection of a solved form can be a fresh variable of the theory
  // (car of x = cons(k1, k2) is k1), which the store may hold as the value
  // of a variable, y = k1. The partition does not know k1, so y must name
  // it here, or the congruence of f(y) and f(car(x)) is lost.
  if (i != Th::la && r.is_var() && Term::Var::is_fresh(i, r))
    if (auto named = solved_to(cfg.e, cfg.p, i, r))
      return {named->first, Jst::dep2(rho, named->second)};
  auto [s, sig] = inverse(cfg.e, cfg.p, r, arr);
  return {s, Jst::dep2(rho, sig)};
}

std::pair<Term, Jst> can_walk(const Config& cfg, const Term& t) {
  if (t.is_var()) return cfg.p.find(t);
  // The canonical forms of shared applications, so that a term built by
  // sharing costs its distinct sub-terms, not its unfolded size.
  std::unordered_map<const void*, std::pair<Term, Jst>> done;
  std::vector<Frame> stack;
  stack.emplace_back(t);
  std::pair<Term, Jst> out;
  Can::Ops<Arr::T>::InvWalk arr;
  while (true) {
    Sys::check_break();
    Frame& fr = stack.back();
    if (fr.next == fr.t.args().size()) {
      out = can_app(cfg, fr, arr);
      if (fr.shared) done.emplace(fr.t.id(), out);
      stack.pop_back();
      if (stack.empty()) return out;
      Frame& up = stack.back();
      up.rho = Jst::dep2(up.rho, out.second);
      up.args.push_back(out.first);
      continue;
    }
    const Term& a = fr.t.args()[fr.next++];
    if (a.is_app()) {
      const bool shared = a.is_shared();
      auto it = shared ? done.find(a.id()) : done.end();
      if (it == done.end()) {
        stack.emplace_back(a, shared);
        continue;
      }
      fr.rho = Jst::dep2(fr.rho, it->second.second);
      fr.args.push_back(it->second.first);
      continue;
    }
    auto [b, beta] = cfg.p.find(a);
    fr.rho = Jst::dep2(fr.rho, beta);
    fr.args.push_back(b);
  }
}

}  // namespace

std::pair<Term, Jst> can(const Config& cfg, const Term& t) {
  try {
    return can_walk(cfg, t);
  } catch (const NotFound&) {
    return {t, Jst::dep0()};
  }
}

std::optional<Jst> is_canonical(const Config& cfg, const Term& t) {
  auto [b, rho] = can(cfg, t);
  if (Term::eq(b, t)) return rho;
  return std::nullopt;
}

std::optional<Jst> is_equal(const Config& cfg, const Term& a, const Term& b) {
  auto [a1, rho] = can(cfg, a);
  auto [b1, tau] = can(cfg, b);
  if (Term::eq(a1, b1)) return Jst::dep2(rho, tau);
  return std::nullopt;
}

std::optional<Jst> is_diseq(const Config& cfg, const Term& a, const Term& b) {
  auto [a1, rho] = can(cfg, a);
  auto [b1, tau] = can(cfg, b);
  if (auto sigma_ = cfg.p.is_diseq(a1, b1)) return Jst::dep3(*sigma_, rho, tau);
  return std::nullopt;
}

Jst::Three is_equal_or_diseq(const Config& cfg, const Term& a, const Term& b) {
  if (auto rho = is_equal(cfg, a, b)) return Jst::Three::yes(*rho);
  if (auto rho = is_diseq(cfg, a, b)) return Jst::Three::no(*rho);
  return Jst::Three::x();
}

namespace {

// La::can of a in the configuration, on copies.
std::pair<Term, Jst> la_can(const Config& cfg, const Term& a) {
  Partition p = cfg.p;
  La::S s = cfg.e.la;
  return La::call_with_configuration(p, s, [&a] { return La::can(a); });
}

Jst::Three sign(const Config& cfg, const Term& a, bool strict) {
  if (!Term::is_pure(Th::la, a)) return Jst::Three::x();
  auto [b, rho] = la_can(cfg, a);
  switch (static_cast<Three::Value>(strict ? Arith::is_pos(b) : Arith::is_nonneg(b))) {
    case Three::Yes:
      return Jst::Three::yes(rho);
    case Three::No:
      return Jst::Three::no(rho);
    case Three::X:
      return Jst::Three::x();
  }
  return Jst::Three::x();
}

}  // namespace

Jst::Three is_nonneg(const Config& cfg, const Term& a) { return sign(cfg, a, false); }
Jst::Three is_pos(const Config& cfg, const Term& a) { return sign(cfg, a, true); }

std::pair<Atom, Jst> simplify(const Config& cfg, const Atom& atom) {
  const Atom::Structure& s = atom.atom();
  switch (s.kind) {
    case Atom::Kind::TT:
    case Atom::Kind::FF:
      return {atom, Jst::dep0()};
    case Atom::Kind::Equal:
    case Atom::Kind::Diseq: {
      const bool is_eq = s.kind == Atom::Kind::Equal;
      auto [a, rho] = can(cfg, s.a);
      auto [b, tau] = can(cfg, s.b);
      if (Term::eq(a, b)) return {is_eq ? Atom::mk_true() : Atom::mk_false(), Jst::dep2(rho, tau)};
      if (auto sig = cfg.p.is_diseq(a, b))
        return {is_eq ? Atom::mk_false() : Atom::mk_true(), Jst::dep3(rho, tau, *sig)};
      if (a.same(s.a) && b.same(s.b)) return {atom, Jst::dep0()};
      return {is_eq ? Atom::mk_equal(a, b) : Atom::mk_diseq(a, b), Jst::dep2(rho, tau)};
    }
    case Atom::Kind::Nonneg:
    case Atom::Kind::Pos: {
      const bool strict = s.kind == Atom::Kind::Pos;
      auto [a, rho] = can(cfg, s.a);
      Jst::Three r = sign(cfg, a, strict);
      switch (r.kind()) {
        case Jst::Three::Yes:
          return {Atom::mk_true(), Jst::dep2(rho, r.jst())};
        case Jst::Three::No:
          return {Atom::mk_false(), Jst::dep2(rho, r.jst())};
        case Jst::Three::X:
          break;
      }
      if (a.same(s.a)) return {atom, Jst::dep0()};
      return {Atom::of_atom(strict ? Atom::Structure::pos(a) : Atom::Structure::nonneg(a)), rho};
    }
  }
  return {atom, Jst::dep0()};
}

std::pair<Dom, Jst> dom(const Config& cfg, const Term& t) {
  auto [b, rho] = can(cfg, t);
  return {Arith::dom_of(b), rho};
}

std::pair<Term, Jst> minimize(const Config& cfg, const Term& a) {
  Partition p = cfg.p;
  La::S s = cfg.e.la;
  return La::lower(p, s, a);
}

std::pair<Term, Jst> maximize(const Config& cfg, const Term& a) {
  Partition p = cfg.p;
  La::S s = cfg.e.la;
  return La::upper(p, s, a);
}

Term::Map<Term> model(const Config& cfg) { return La::model(cfg.e.la); }

void pp(Formatter& fmt, const G& g, const Config& cfg) {
  G::pp(fmt, g);
  E::pp(fmt, cfg.e);
  Partition::pp(fmt, cfg.p);
}

// ---- The combination loop ----------------------------------------------------

namespace {

// Hands every pending variable equality, then every pending disequality,
// of the running partition to the theories, until none is pending. A
// NotFound from a theory is no "nothing pending" here: it passes.
void propagate() {
  while (true) {
    Sys::check_break();
    if (!Infsys::p.equal().is_empty()) {
      Is::propagate(Infsys::p.fresh_equal());
      continue;
    }
    if (!Infsys::p.diseq().is_empty()) {
      Is::propagate_diseq(Infsys::p.fresh_diseq());
      continue;
    }
    return;
  }
}

// fct back in front of the pending facts (unless its atom is pending), t
// named in theory i, then propagation: the fact comes back in its new form.
void abstraction(const Fact& fct, Th i, const Term& t) {
  Infsys::g.put(fct);
  Is::abstract(i, t);
  propagate();
}

void eval1(const Fact& fct) {
  const Atom::Structure& s = fct.atom().atom();
  const Jst& rho = fct.jst();
  switch (s.kind) {
    case Atom::Kind::TT:
      return;
    case Atom::Kind::FF:
      throw Jst::Inconsistent(rho);
    case Atom::Kind::Equal: {
      const Fact::Equal e = Fact::Equal::make(s.a, s.b, rho);
      const Term::Status st = Fact::Equal::status(e);
      switch (st.kind) {
        case Term::Status::Kind::Variable:
          Infsys::p.merge(e);
          return propagate();
        case Term::Status::Kind::Pure:
          Is::merge(st.th, e);
          return propagate();
        case Term::Status::Kind::Mixed:
          if (Chain::abstract(fct, e.lhs, e.rhs, st.term, propagate)) return;
          return abstraction(fct, st.th, st.term);
      }
      return;
    }
    case Atom::Kind::Diseq: {
      const Fact::Diseq d = Fact::Diseq::make(s.a, s.b, rho);
      const Term::Status st = Fact::Diseq::status(d);
      switch (st.kind) {
        case Term::Status::Kind::Variable:
          Infsys::p.dismerge(d);
          return propagate();
        case Term::Status::Kind::Pure:
          Is::dismerge(st.th, d);
          return propagate();
        case Term::Status::Kind::Mixed:
          if (Chain::abstract(fct, d.lhs, d.rhs, st.term, propagate)) return;
          return abstraction(fct, st.th, st.term);
      }
      return;
    }
    case Atom::Kind::Nonneg:
    case Atom::Kind::Pos: {
      const bool strict = s.kind == Atom::Kind::Pos;
      const Term::Status st = Term::status(s.a);
      switch (st.kind) {
        case Term::Status::Kind::Pure:
          if (!(st.th == Th::la)) return abstraction(fct, st.th, s.a);
          [[fallthrough]];
        case Term::Status::Kind::Variable:
          if (strict) {
            Is::pos(Fact::Pos::make(s.a, rho));
          } else {
            Is::nonneg(Fact::Nonneg::make(s.a, rho));
          }
          return propagate();
        case Term::Status::Kind::Mixed:
          return abstraction(fct, st.th, st.term);
      }
      return;
    }
  }
}

// Processes the pending facts until none is left.
void loop() {
  while (!Infsys::g.facts().is_empty()) {
    // The running state is put back by the caller's guard on the way out.
    Sys::check_break();
    eval1(Infsys::g.get());
  }
}

// Puts the running state of the loop back as it was on the way out.
struct RunningState {
  Infsys::Restore<G> g{Infsys::g};
  Infsys::Restore<Partition> p{Infsys::p};
  Is::Keep systems;
};

}  // namespace

Config process(const Fact& fct, const Config& cfg) {
  RunningState keep;
  Is::initialize(fct, cfg.e, cfg.p);
  loop();
  return Is::finalize(cfg.e);
}

std::optional<Config> is_sat(const Config& cfg) {
  RunningState keep;
  try {
    Infsys::g = G();
    Is::initialize0(cfg.e, cfg.p);
    loop();
    return Is::finalize(cfg.e);
  } catch (const Jst::Inconsistent&) {
    return std::nullopt;
  }
}

}  // namespace Combine
}  // namespace kav
