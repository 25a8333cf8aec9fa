/*
 * Builds, rewrites, prints and classifies facts: atoms, equalities, disequalities and sign
 * constraints, each with a justification. Replacement in a fact maps a substitution walk over its
 * terms, and each application whose arguments have been walked goes through one dispatcher to the
 * canonizer of its symbol's theory. The equation's justification is returned only when the term
 * changed, so an untouched term gains no dependency.
 */
#include "inference/fact.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/error.h"
#include "foundation/pretty.h"
#include "theories/apply.h"
#include "theories/arith.h"
#include "theories/bitvector.h"
#include "theories/coproduct.h"
#include "theories/funarr.h"
#include "theories/pprod.h"
#include "theories/product.h"
#include "theories/propset.h"

namespace kav {

namespace {

// The results of the arguments, with the original terms kept on the longest
// suffix whose results are eq to them (the sharing rule of Term::mapl).
std::vector<Term> keep_suffix(std::vector<Term> out, const std::vector<Term>& orig) {
  // Both vectors have the same length. With originals (x, b, c) and results (y, b, c), keep stops
  // at 1: y stays and the original b and c are put back.
  size_t keep = out.size();
  while (keep > 0 && Term::eq(out[keep - 1], orig[keep - 1])) --keep;
  for (size_t i = keep; i < out.size(); ++i) out[i] = orig[i];
  return out;
}

Term rebuild(const Term& t, const std::vector<Term>& al) {
  try {
    return Fact::sigma(t.sym(), al);
  } catch (const NotFound&) {
    // The original term comes back with its old arguments, so a replacement made below t does not
    // show in the result.
    return t;
  }
}

}  // namespace

void Fact::pp_justification(Formatter& fmt, const Jst& rho) {
  if (print_justification) {
    Jst::pp(fmt, rho);
    fmt.print_string(" |- ");
  }
  fmt.flush();
}

void Fact::pp(Formatter& fmt, const Fact& fct) {
  pp_justification(fmt, fct.rho_);
  Atom::pp(fmt, fct.atom_);
}

std::string Fact::to_string(const Fact& fct) { return Pretty::to_string(Fact::pp, fct); }

Fact Fact::replace(const Equal& e, const Fact& fct) {
  return map([&e](const Term& a) { return instantiate(e, a); }, fct);
}

// The justification is carried over unchanged here and in the three conversions below.
Fact Fact::of_equal(const Equal& e) { return Fact(Atom::mk_equal(e.lhs, e.rhs), e.rho); }
Fact Fact::of_diseq(const Diseq& e) { return Fact(Atom::mk_diseq(e.lhs, e.rhs), e.rho); }
Fact Fact::of_nonneg(const Nonneg& c) { return Fact(Atom::mk_nonneg(c.term), c.rho); }
Fact Fact::of_pos(const Pos& c) { return Fact(Atom::mk_pos(c.term), c.rho); }

Term Fact::sigma(const Sym& f, const std::vector<Term>& al) {
  static const Funarr::Oracle is_equal = [](const Term& a, const Term& b) {
    return Term::is_equal(a, b);
  };
  switch (f.kind()) {
    case Sym::Kind::Uninterp:
      return Term::App::mk_app(f, al);
    case Sym::Kind::Arith:
      return Arith::sigma(f, al);
    case Sym::Kind::Product:
      return Product::sigma(f, al);
    case Sym::Kind::Coproduct:
      return Coproduct::sigma(f, al);
    case Sym::Kind::Bv:
      return Bitvector::sigma(f, al);
    case Sym::Kind::Pp:
      // Only two arguments reach Pprod::mk_mult; any other count becomes a plain application.
      if (al.size() != 2) return Term::App::mk_app(Sym::Pprod::mk_mult(), al);
      return Pprod::mk_mult(al[0], al[1]);
    case Sym::Kind::Cl:
      return Apply::sigma(f, al);
    case Sym::Kind::Arrays:
      return Funarr::sigma(is_equal, f, al);
    case Sym::Kind::Propset:
      return Propset::sigma(f, al);
  }
  throw AssertFailure(__FILE__, __LINE__);
}

std::pair<Term, Jst> Fact::instantiate(const Equal& e, const Term& a) {
  // A post-order walk with an explicit stack, so deep terms are safe.
  struct Frame {
    Term t;
    std::vector<Term> done;
    // Other references held t when it was met: it may be met again.
    bool shared;
  };
  std::vector<Frame> stack;
  // The results of the shared applications already rebuilt, so that a term
  // built by sharing costs its distinct sub-terms.
  std::unordered_map<const void*, Term> rebuilt;
  Term out;
  // The result of a leaf in `out` (true), or a frame pushed for t (false).
  auto enter = [&](const Term& t) {
    // The right side is replaced by the left, and this test comes first so that the right side may
    // be a variable or a whole application. The left side is not walked again: with f(x) = x and
    // uninterpreted f and g, g(x) becomes g(f(x)) and the walk ends.
    if (Term::eq(t, e.rhs)) {
      out = e.lhs;
    } else if (t.is_var()) {
      out = t;
    } else if (t.args().empty()) {
      out = rebuild(t, t.args());
    } else {
      // Asked before the frame below takes its own copy of t, which would be one more reference.
      const bool shared = t.is_shared();
      if (auto it = shared ? rebuilt.find(t.id()) : rebuilt.end(); it != rebuilt.end()) {
        out = it->second;
        return true;
      }
      stack.push_back({t, {}, shared});
      return false;
    }
    return true;
  };
  if (!enter(a)) {
    while (!stack.empty()) {
      // The number of finished arguments is the index of the next one, so a frame resumes where it
      // stopped. A leaf's result is appended at once; a pushed application is finished first and
      // appends its result to its parent after the pop.
      size_t i = stack.back().done.size();
      if (i < stack.back().t.args().size()) {
        const Term& arg = stack.back().t.args()[i];
        if (enter(arg)) stack.back().done.push_back(out);
        continue;
      }
      Frame fr = std::move(stack.back());
      stack.pop_back();
      out = rebuild(fr.t, keep_suffix(std::move(fr.done), fr.t.args()));
      if (fr.shared) rebuilt.emplace(fr.t.id(), out);
      if (!stack.empty()) stack.back().done.push_back(out);
    }
  }
  if (Term::eq(out, a)) return {a, Jst::dep0()};
  return {out, e.rho};
}

void Fact::Equal::pp(Formatter& fmt, const Equal& e) {
  pp_justification(fmt, e.rho);
  Pretty::infix(fmt, Term::pp, "=", Term::pp, e.lhs, e.rhs);
}

std::string Fact::Equal::to_string(const Equal& e) { return Pretty::to_string(Equal::pp, e); }

// The side that Term::cmp ranks greater goes left, and a tie keeps the given order.
Fact::Equal Fact::Equal::make(const Term& a, const Term& b, const Jst& rho) {
  if (Term::cmp(a, b) >= 0) return {a, b, rho};
  return {b, a, rho};
}

namespace {

// Joins the statuses of two sides: a variable is neutral, mixed wins, and two pure sides stay pure
// only within one theory. A variable against an arithmetic term is thus pure arithmetic, while
// arithmetic against a product term is mixed, reported with the left side's theory and term.
Term::Status status2(const Term& a, const Term& b) {
  using K = Term::Status::Kind;
  Term::Status s1 = Term::status(a);
  Term::Status s2 = Term::status(b);
  switch (s1.kind) {
    case K::Variable:
      return s2;
    case K::Mixed:
      return s1;
    case K::Pure:
      switch (s2.kind) {
        case K::Variable:
          return s1;
        case K::Mixed:
          return s2;
        case K::Pure:
          if (s1.th == s2.th) return s2;
          return Term::Status{K::Mixed, s1.th, a};
      }
  }
  return s1;
}

}  // namespace

Term::Status Fact::Equal::status(const Equal& e) { return status2(e.lhs, e.rhs); }

// Both orders of a pair give the same sides, so a relation stored in both directions yields one
// oriented disequality.
Fact::Diseq Fact::Diseq::make(const Term& a, const Term& b, const Jst& rho) {
  if (Term::cmp(a, b) >= 0) return {a, b, rho};
  return {b, a, rho};
}

void Fact::Diseq::pp(Formatter& fmt, const Diseq& d) {
  pp_justification(fmt, d.rho);
  Pretty::infix(fmt, Term::pp, "<>", Term::pp, d.lhs, d.rhs);
}

std::string Fact::Diseq::to_string(const Diseq& d) { return Pretty::to_string(Diseq::pp, d); }

Term::Status Fact::Diseq::status(const Diseq& d) { return status2(d.lhs, d.rhs); }

void Fact::Nonneg::pp(Formatter& fmt, const Nonneg& c) {
  pp_justification(fmt, c.rho);
  Pretty::post(fmt, Term::pp, c.term, ">=0");
}

void Fact::Pos::pp(Formatter& fmt, const Pos& c) {
  pp_justification(fmt, c.rho);
  Pretty::post(fmt, Term::pp, c.term, ">0");
}

}  // namespace kav
