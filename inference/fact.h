// Facts: atoms together with the justification of the asserted atoms they
// rest on, and the oriented equalities, disequalities and sign constraints
// that the inference systems build, transform and classify.
//
// Representation and invariants:
// - A `Fact` is an interned atom and a justification; two facts are `eq`
//   when their atoms are the same atom, whatever their justifications.
// - `Fact::Equal` and `Fact::Diseq` are triples (lhs, rhs, rho). Built by
//   `make`, the side that `Term::cmp` ranks greater stands on the left (so a
//   variable stands left of an application); with two sides that `cmp` finds
//   equal the first argument stays on the left.
// - Unchanged means identical: a `map` whose transformers return the very
//   terms they were given returns its input fact itself, justification
//   included, and joins no justification.
// - `Fact::sigma` is the one place where an application is handed to the
//   canonizer of its symbol's theory.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/atom.h"
#include "foundation/formatter.h"
#include "foundation/jst.h"
#include "foundation/ord_map.h"
#include "foundation/ord_set.h"
#include "foundation/sym.h"
#include "foundation/term.h"
#include "foundation/th.h"

namespace kav {

class Fact {
 public:
  struct Equal;
  struct Diseq;
  struct Nonneg;
  struct Pos;

  Fact(Atom atom, Jst rho) : atom_(std::move(atom)), rho_(std::move(rho)) {}
  const Atom& atom() const { return atom_; }
  const Jst& jst() const { return rho_; }
  // The same atom and the identical justification.
  bool same(const Fact& o) const { return Atom::equal(atom_, o.atom_) && rho_.same(o.rho_); }

  // When set, facts print their justification in front of them.
  static inline bool print_justification = false;

  // pp_justification of the justification, then the atom.
  static void pp(Formatter& fmt, const Fact& fct);
  // The justification and " |- " when print_justification is set; then a
  // flush in every case.
  static void pp_justification(Formatter& fmt, const Jst& rho);
  static std::string to_string(const Fact& fct);
  // The two atoms are the same atom.
  static bool eq(const Fact& a, const Fact& b) { return Atom::equal(a.atom_, b.atom_); }

  // f applied to the terms of the atom; the input itself when no term
  // changed (true and false are never transformed).
  template <class F>
  static Fact map(F&& f, const Fact& fct);
  // map of instantiate(e): the right side of e replaced by its left side.
  static Fact replace(const Equal& e, const Fact& fct);
  static Fact of_equal(const Equal& e);
  static Fact of_diseq(const Diseq& e);
  static Fact of_nonneg(const Nonneg& c);
  static Fact of_pos(const Pos& c);

  // The application of f to al, canonized by the theory of f; whatever the
  // canonizer raises passes on.
  static Term sigma(const Sym& f, const std::vector<Term>& al);
  // a with every subterm eq to e's right side replaced by e's left side and
  // every application rebuilt through sigma (left unchanged where sigma
  // raises NotFound): (a, empty) when the result is eq to a, else (result,
  // e's justification).
  static std::pair<Term, Jst> instantiate(const Equal& e, const Term& a);

 private:
  Atom atom_;
  Jst rho_;
};

struct Fact::Equal {
  Term lhs, rhs;
  Jst rho;

  static const Term& lhs_of(const Equal& e) { return e.lhs; }
  static const Term& rhs_of(const Equal& e) { return e.rhs; }
  // pp_justification, then lhs = rhs.
  static void pp(Formatter& fmt, const Equal& e);
  static std::string to_string(const Equal& e);
  // (a, b, rho) when cmp(a, b) >= 0, else (b, a, rho).
  static Equal make(const Term& a, const Term& b, const Jst& rho);
  // p holds for the left side and then for the right side.
  template <class P>
  static bool both_sides(P&& p, const Equal& e) {
    return p(e.lhs) && p(e.rhs);
  }
  static bool is_var(const Equal& e) { return e.lhs.is_var() && e.rhs.is_var(); }
  static bool is_pure(Th i, const Equal& e) {
    return Term::is_pure(i, e.lhs) && Term::is_pure(i, e.rhs);
  }
  // The classification of the pair of sides (see fact.cpp).
  static Term::Status status(const Equal& e);
  // f on the left side and g on the right; the input itself when both sides
  // stay identical, else the oriented equality with rho joined to the two
  // transformers' justifications.
  template <class F, class G>
  static Equal map2(F&& f, G&& g, const Equal& e);
  template <class F>
  static Equal map(F&& f, const Equal& e) {
    return map2(f, f, e);
  }
  template <class F>
  static Equal map_lhs(F&& f, const Equal& e) {
    return map2(f, Jst::Eqtrans::id, e);
  }
  template <class F>
  static Equal map_rhs(F&& f, const Equal& e) {
    return map2(Jst::Eqtrans::id, f, e);
  }
  // The identical three components.
  bool same(const Equal& o) const { return lhs.same(o.lhs) && rhs.same(o.rhs) && rho.same(o.rho); }
};

struct Fact::Diseq {
  Term lhs, rhs;
  Jst rho;

  // (a, b, rho) when cmp(a, b) >= 0, else (b, a, rho).
  static Diseq make(const Term& a, const Term& b, const Jst& rho);
  static const Term& lhs_of(const Diseq& d) { return d.lhs; }
  static const Term& rhs_of(const Diseq& d) { return d.rhs; }
  // pp_justification, then lhs <> rhs.
  static void pp(Formatter& fmt, const Diseq& d);
  static std::string to_string(const Diseq& d);
  // f on both sides, by the rule of Equal::map2.
  template <class F>
  static Diseq map(F&& f, const Diseq& d);
  template <class P>
  static bool both_sides(P&& p, const Diseq& d) {
    return p(d.lhs) && p(d.rhs);
  }
  static bool is_var(const Diseq& d) { return d.lhs.is_var() && d.rhs.is_var(); }
  static bool is_pure(Th i, const Diseq& d) {
    return Term::is_pure(i, d.lhs) && Term::is_pure(i, d.rhs);
  }
  // The classification of Equal::status.
  static Term::Status status(const Diseq& d);
  bool same(const Diseq& o) const { return lhs.same(o.lhs) && rhs.same(o.rhs) && rho.same(o.rho); }

  // Sets of disequalities by Term::compare of the left sides, then of the
  // right sides; justifications take no part.
  struct Ord {
    using Elt = Diseq;
    static int compare(const Diseq& a, const Diseq& b) {
      int c = Term::compare(a.lhs, b.lhs);
      return c != 0 ? c : Term::compare(a.rhs, b.rhs);
    }
  };
  using Set = OrdSet<Ord>;
};

// A term that is at least 0 (Nonneg) or greater than 0 (Pos).
struct Fact::Nonneg {
  Term term;
  Jst rho;
  static Nonneg make(const Term& a, const Jst& rho) { return {a, rho}; }
  static const Term& term_of(const Nonneg& c) { return c.term; }
  // pp_justification, then the term and ">=0".
  static void pp(Formatter& fmt, const Nonneg& c);
  // f on the term; the input itself when it stays identical.
  template <class F>
  static Nonneg map(F&& f, const Nonneg& c);
  static bool is_var(const Nonneg& c) { return c.term.is_var(); }
  static bool is_pure(Th i, const Nonneg& c) { return Term::is_pure(i, c.term); }
  static Term::Status status(const Nonneg& c) { return Term::status(c.term); }
};

struct Fact::Pos {
  Term term;
  Jst rho;
  static Pos make(const Term& a, const Jst& rho) { return {a, rho}; }
  static const Term& term_of(const Pos& c) { return c.term; }
  // pp_justification, then the term and ">0".
  static void pp(Formatter& fmt, const Pos& c);
  template <class F>
  static Pos map(F&& f, const Pos& c);
  static bool is_var(const Pos& c) { return c.term.is_var(); }
  static bool is_pure(Th i, const Pos& c) { return Term::is_pure(i, c.term); }
  static Term::Status status(const Pos& c) { return Term::status(c.term); }
};

// Template definitions.

template <class F, class G>
Fact::Equal Fact::Equal::map2(F&& f, G&& g, const Equal& e) {
  auto [a, alpha] = f(e.lhs);
  auto [b, beta] = g(e.rhs);
  if (a.same(e.lhs) && b.same(e.rhs)) return e;
  return make(a, b, Jst::dep3(e.rho, alpha, beta));
}

template <class F>
Fact::Diseq Fact::Diseq::map(F&& f, const Diseq& d) {
  auto [a, alpha] = f(d.lhs);
  auto [b, beta] = f(d.rhs);
  if (a.same(d.lhs) && b.same(d.rhs)) return d;
  return make(a, b, Jst::dep3(d.rho, alpha, beta));
}

template <class F>
Fact::Nonneg Fact::Nonneg::map(F&& f, const Nonneg& c) {
  auto [a, alpha] = f(c.term);
  if (a.same(c.term)) return c;
  return {a, Jst::dep2(c.rho, alpha)};
}

template <class F>
Fact::Pos Fact::Pos::map(F&& f, const Pos& c) {
  auto [a, alpha] = f(c.term);
  if (a.same(c.term)) return c;
  return {a, Jst::dep2(c.rho, alpha)};
}

template <class F>
Fact Fact::map(F&& f, const Fact& fct) {
  const Atom::Structure& s = fct.atom_.atom();
  switch (s.kind) {
    case Atom::Kind::TT:
    case Atom::Kind::FF:
      return fct;
    case Atom::Kind::Equal:
    case Atom::Kind::Diseq: {
      auto [a, alpha] = f(s.a);
      auto [b, beta] = f(s.b);
      if (a.same(s.a) && b.same(s.b)) return fct;
      Atom atm = s.kind == Atom::Kind::Equal ? Atom::mk_equal(a, b) : Atom::mk_diseq(a, b);
      return Fact(atm, Jst::dep3(fct.rho_, alpha, beta));
    }
    case Atom::Kind::Nonneg:
    case Atom::Kind::Pos: {
      auto [a, alpha] = f(s.a);
      if (a.same(s.a)) return fct;
      Atom atm = Atom::of_atom(s.kind == Atom::Kind::Nonneg ? Atom::Structure::nonneg(a)
                                                            : Atom::Structure::pos(a));
      return Fact(atm, Jst::dep2(fct.rho_, alpha));
    }
  }
  return fct;
}

}  // namespace kav
