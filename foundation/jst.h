// Justifications: the sets of asserted atoms that derived facts rest on.
//
// Representation and invariants:
// - A `Jst` is an `Atom::Set` (a Patricia set of atom indices): immutable,
//   shared, copied in O(1). Joining justifications is set union; the empty
//   set means "depends on nothing".
// - The proof mode (`Jst::Mode`, initially Dep) decides whether anything is
//   recorded: in mode No, `axiom`, `dep1` .. `dep5`, `dep` and every
//   combinator that joins justifications give the empty set, so every
//   explanation is empty. Justifications built under one mode stay as built
//   when the mode changes.
// - "Unchanged" is identity: a transformer that returns the very term (or
//   argument list, element by element) it was given adds no justification.
// - `Jst::Inconsistent` reports a contradiction with its justification.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/atom.h"
#include "foundation/error.h"
#include "foundation/formatter.h"
#include "foundation/term.h"
#include "foundation/three.h"

namespace kav {

class Jst {
 public:
  // The empty justification.
  Jst() = default;

  // The proof mode.
  class Mode {
   public:
    enum Value { No, Dep };
    constexpr Mode(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }
    // "dep" gives Dep, "no" gives No; otherwise InvalidArgument("<s> : no
    // such proof mode").
    static Mode of_string(const std::string& s);
    // "no" or "dep".
    static std::string to_string(Mode m);
    // The mode is No.
    static bool is_none() { return current == No; }
    static Mode get() { return current; }
    static void set(Mode m) { current = m; }

   private:
    static inline Value current = Dep;
    Value v_;
  };

  // Prints "Unjustified" in mode No, else the set of atoms ({x = y, z >=0}).
  static void pp(Formatter& fmt, const Jst& rho);
  static std::string to_string(const Jst& rho);
  // The atoms, unchanged; and back.
  static const Atom::Set& axioms_of(const Jst& rho) { return rho.s_; }
  static Jst of_axioms(const Atom::Set& s) { return Jst(s); }

  class Inconsistent;

  // {a}; empty in mode No.
  static Jst axiom(const Atom& a);
  // The empty justification.
  static Jst dep0() { return Jst(); }
  // rho; empty in mode No.
  static Jst dep1(const Jst& rho);
  // Unions; empty in mode No.
  static Jst dep2(const Jst& a, const Jst& b);
  static Jst dep3(const Jst& a, const Jst& b, const Jst& c);
  static Jst dep4(const Jst& a, const Jst& b, const Jst& c, const Jst& d);
  static Jst dep5(const Jst& a, const Jst& b, const Jst& c, const Jst& d, const Jst& e);
  static Jst dep(const std::vector<Jst>& l);

  bool is_empty() const { return s_.is_empty(); }
  // Set equality; identity of the root (the "unchanged" test).
  static bool equal(const Jst& a, const Jst& b) { return Atom::Set::equal(a.s_, b.s_); }
  bool same(const Jst& o) const { return s_.same(o.s_); }

  // Justified three-valued answers.
  class Three;

  // Justified term transformers: a term to an equal term and the
  // justification of their equality.
  struct Eqtrans {
    using t = std::function<std::pair<Term, Jst>(const Term&)>;
    // (a, empty).
    static std::pair<Term, Jst> id(const Term& a);
    // g, then f; the union of both justifications.
    static t compose(t f, t g);
    static t compose3(t f, t g, t h);
    // f, or (a, empty) where f throws NotFound.
    static t totalize(t f);
    // g, then f where f does not throw NotFound.
    static t compose_partial1(t f, t g);
    // (map(lookup, a), hyps) where lookup(x) is f(x)'s term (x where f throws
    // NotFound), and hyps joins the non-empty justifications of the lookups.
    static t replace(std::function<Term(const std::function<Term(const Term&)>&, const Term&)> map,
                     t f);
    // b = app(e, a); (a, empty) when b is a itself, else (b, rho).
    template <class App, class E>
    static std::pair<Term, Jst> apply(App&& app, const std::pair<E, Jst>& e, const Term& a);
    // Term::mapl of f over al, joining the elements' justifications.
    static std::pair<std::vector<Term>, Jst> pointwise(t f, const std::vector<Term>& al);
    // Applies f(op) to the arguments of the application a and rebuilds it
    // with mk_app where an argument changed; (a, empty) otherwise. NotFound
    // for a variable.
    static std::pair<Term, Jst> mapargs(
        const std::function<std::pair<Term, Jst>(const Sym&, const std::vector<Term>&)>& mk_app,
        const std::function<t(const Sym&)>& f, const Term& a);
    // f traced at level lvl under name.
    static t trace(const std::string& lvl, const std::string& name, t f);
  };

  // Justified predicates: present when the property holds.
  struct Pred {
    using t = std::function<std::optional<Jst>(const Term&)>;
    static t disj(t p, t q);
    static t apply(Eqtrans::t f, t p);
    static t trace(const std::string& lvl, const std::string& name, t p);
  };
  struct Pred2 {
    using t = std::function<std::optional<Jst>(const Term&, const Term&)>;
    static t apply(Eqtrans::t f, t p);
    static t orelse(t p, t q);
    static t inj(std::function<bool(const Term&, const Term&)> p);
    static t trace(const std::string& lvl, const std::string& name, t p);
  };

  // Justified relations.
  struct Rel1 {
    using t = std::function<Three(const Term&)>;
    static t apply(Eqtrans::t f, t r);
    static t orelse(t r, t s);
    static t yes_or_no(Pred::t p, Pred::t q);
    static t trace(const std::string& lvl, const std::string& name, t r);
  };
  struct Rel2 {
    using t = std::function<Three(const Term&, const Term&)>;
    static t apply(Eqtrans::t f, t r);
    static t orelse(t r, t s);
    static t yes(Pred2::t p);
    static t no(Pred2::t p);
    static t yes_or_no(Pred2::t p, Pred2::t q);
    static t trace(const std::string& lvl, const std::string& name, t r);
  };

 private:
  explicit Jst(Atom::Set s) : s_(std::move(s)) {}
  static Jst union2(const Jst& a, const Jst& b) {
    if (a.is_empty()) return b;
    if (b.is_empty() || a.same(b)) return a;
    return Jst(Atom::Set::union_(a.s_, b.s_));
  }
  Atom::Set s_;
};

// Justified three-valued answers.
class Jst::Three {
 public:
  enum Kind { Yes, No, X };
  static Three yes(Jst rho) { return Three(Yes, std::move(rho)); }
  static Three no(Jst rho) { return Three(No, std::move(rho)); }
  static Three x() { return Three(X, Jst()); }
  Kind kind() const { return kind_; }
  // The justification of Yes or No (empty for X).
  const Jst& jst() const { return rho_; }

  // Evaluates p(a, b); pushes the justification of Yes or No onto the
  // front of justs and answers the plain answer.
  template <class P, class A, class B>
  static kav::Three to_three(std::vector<Jst>& justs, P&& p, const A& a, const B& b);
  // Evaluates p(a) and justifies Yes or No by the empty set.
  template <class P, class A>
  static Three of_three(P&& p, const A& a);
  // ":x", ":yes(rho)", ":no(rho)".
  static void pp(Formatter& fmt, const Three& t);

 private:
  Three(Kind k, Jst rho) : kind_(k), rho_(std::move(rho)) {}
  Kind kind_;
  Jst rho_;
};

// An inference step met a contradiction; jst() explains it.
class Jst::Inconsistent : public NamedError {
 public:
  explicit Inconsistent(Jst rho) : NamedError("Jst.Inconsistent"), rho_(std::move(rho)) {}
  const Jst& jst() const { return rho_; }

 private:
  Jst rho_;
};

template <class P, class A, class B>
kav::Three Jst::Three::to_three(std::vector<Jst>& justs, P&& p, const A& a, const B& b) {
  Three r = p(a, b);
  switch (r.kind()) {
    case Yes:
      justs.insert(justs.begin(), r.jst());
      return kav::Three::Yes;
    case No:
      justs.insert(justs.begin(), r.jst());
      return kav::Three::No;
    case X:
      return kav::Three::X;
  }
  return kav::Three::X;
}

template <class P, class A>
Jst::Three Jst::Three::of_three(P&& p, const A& a) {
  switch (static_cast<kav::Three::Value>(p(a))) {
    case kav::Three::Yes:
      return yes(Jst());
    case kav::Three::No:
      return no(Jst());
    case kav::Three::X:
      return x();
  }
  return x();
}

template <class App, class E>
std::pair<Term, Jst> Jst::Eqtrans::apply(App&& app, const std::pair<E, Jst>& e, const Term& a) {
  Term b = app(e.first, a);
  if (b.same(a)) return {a, Jst()};
  return {b, e.second};
}

}  // namespace kav
