/*
 * Builds variables and their constraints, names them, answers questions about domain and width,
 * and orders them. A variable's kind decides which of its other fields count: externals and
 * renames hold a name, fresh variables and constants a theory, slacks a slack descriptor in place
 * of a constraint. Domain queries go through effective, which presents a slack as a real
 * constraint, so they need no slack case of their own. Names of all kinds but externals are put
 * together on demand from the stored parts.
 */
#include "foundation/var.h"

#include <string>

namespace kav {

namespace {

int sign(long a, long b) { return a < b ? -1 : a > b ? 1 : 0; }

}  // namespace

// Constraints.

const Var::Cnstrnt& Var::Cnstrnt::mk_real(Dom d) {
  static const Cnstrnt shared[] = {Cnstrnt(Kind::Real, Dom::Int, 0),
                                   Cnstrnt(Kind::Real, Dom::Real, 0),
                                   Cnstrnt(Kind::Real, Dom::Nonint, 0)};
  // The numeric value of the domain is the index, so the table must keep the order of Dom's
  // enumerators.
  return shared[static_cast<int>(static_cast<Dom::Value>(d))];
}

bool operator==(const Var::Cnstrnt& a, const Var::Cnstrnt& b) {
  using Kind = Var::Cnstrnt::Kind;
  if (a.kind_ != b.kind_) return false;
  // Compares just the field that the kind uses; the others hold fillers.
  switch (a.kind_) {
    case Kind::Unconstrained:
      return true;
    case Kind::Real:
      return a.dom_ == b.dom_;
    case Kind::Bitvector:
      return a.width_ == b.width_;
  }
  return false;
}

bool Var::Cnstrnt::sub(const Cnstrnt& c1, const Cnstrnt& c2) {
  // Unconstrained is the largest constraint: it includes every other one and is included only in
  // itself. Bitvectors are related only at equal width.
  if (c2.kind_ == Kind::Unconstrained) return true;
  if (c1.kind_ == Kind::Unconstrained) return false;
  if (c1.kind_ == Kind::Bitvector && c2.kind_ == Kind::Bitvector) return c1.width_ == c2.width_;
  if (c1.kind_ == Kind::Real && c2.kind_ == Kind::Real) return Dom::sub(c1.dom_, c2.dom_);
  return false;
}

Var::Cnstrnt Var::Cnstrnt::inter(const Cnstrnt& c1, const Cnstrnt& c2) {
  // Unconstrained is neutral, so the other side comes back unchanged. Widths 8 and 8 give 8;
  // widths 8 and 16, or a bitvector with a real, throw Empty.
  if (c1.kind_ == Kind::Unconstrained) return c2;
  if (c2.kind_ == Kind::Unconstrained) return c1;
  if (c1.kind_ == Kind::Bitvector && c2.kind_ == Kind::Bitvector) {
    if (c1.width_ != c2.width_) throw Empty();
    return c1;
  }
  if (c1.kind_ == Kind::Real && c2.kind_ == Kind::Real) {
    try {
      return mk_real(Dom::inter(c1.dom_, c2.dom_));
    } catch (const Dom::Empty&) {
      // Translated so that callers handle one exception type, whichever way the intersection turns
      // out empty.
      throw Empty();
    }
  }
  throw Empty();
}

void Var::Cnstrnt::pp(Formatter& fmt, const Cnstrnt& c) {
  switch (c.kind_) {
    case Kind::Unconstrained:
      fmt.printf("unconstrained");
      return;
    case Kind::Real:
      Dom::pp(fmt, c.dom_);
      return;
    case Kind::Bitvector:
      fmt.printf("bitvector[%d]", c.width_);
      return;
  }
}

// Constructors.

Var Var::mk_external(const Name& n, const Cnstrnt& c) {
  // The theory, the index 0 and the zero slack are fillers that neither name_of nor cmp reads for
  // an external.
  return Var(Kind::External, n, Th::u, 0, c, Slack::mk_zero());
}

Var Var::mk_rename(const Name& n, long k, const Cnstrnt& c) {
  return Var(Kind::Rename, n, Th::u, k, c, Slack::mk_zero());
}

Var Var::mk_slack(long k, const Slack& sl) {
  // No constraint is stored; effective derives it from sl whenever one is asked for.
  return Var(Kind::Slack, std::nullopt, Th::u, k, Cnstrnt::mk_unconstrained(), sl);
}

Var Var::mk_fresh(Th th, long k, const Cnstrnt& c) {
  return Var(Kind::Fresh, std::nullopt, th, k, c, Slack::mk_zero());
}

Var Var::mk_const(Th th, long k, const Cnstrnt& c) {
  return Var(Kind::Const, std::nullopt, th, k, c, Slack::mk_zero());
}

const Var::Slack& Var::nonneg(Dom d) {
  static const Slack shared[] = {Slack(Slack::Kind::Nonneg, Dom::Int),
                                 Slack(Slack::Kind::Nonneg, Dom::Real),
                                 Slack(Slack::Kind::Nonneg, Dom::Nonint)};
  return shared[static_cast<int>(static_cast<Dom::Value>(d))];
}

// Accessors.

Name Var::name_of(const Var& x) {
  // Joins base and index: renaming x with index 3 gives x!3, a fresh la variable with index 7
  // gives la!7. A constant with the same theory and index gets that name too, so names do not
  // identify variables; cmp separates the two by kind.
  auto generated = [&](const std::string& base) {
    return Name::of_string(base + "!" + std::to_string(x.index_));
  };
  switch (x.kind_) {
    case Kind::External:
      return *x.name_;
    case Kind::Rename:
      return generated(Name::to_string(*x.name_));
    case Kind::Fresh:
    case Kind::Const:
      return generated(Th::to_string(x.th_));
    case Kind::Slack:
      return generated(x.slack_.kind() == Slack::Kind::Zero ? "k0" : "k");
  }
  return *x.name_;
}

namespace {

// The constraint of x, with slacks read as Real of their domain.
Var::Cnstrnt effective(const Var& x, const Var::Cnstrnt& own, const Var::Slack& sl) {
  if (x.kind() != Var::Kind::Slack) return own;
  // A zero slack counts as an integer whatever domain it holds; a nonnegative one uses its own
  // domain.
  return Var::Cnstrnt::mk_real(sl.kind() == Var::Slack::Kind::Zero ? Dom(Dom::Int) : sl.dom());
}

}  // namespace

Var::Cnstrnt Var::cnstrnt_of(const Var& x) {
  Cnstrnt c = effective(x, x.cnstrnt_, x.slack_);
  // Slacks never fail here, since effective makes them real.
  if (c.kind() == Cnstrnt::Kind::Unconstrained) throw NotFound();
  return c;
}

std::optional<Var::Cnstrnt> Var::cnstrnt_opt(const Var& x) {
  Cnstrnt c = effective(x, x.cnstrnt_, x.slack_);
  if (c.kind() == Cnstrnt::Kind::Unconstrained) return std::nullopt;
  return c;
}

Dom Var::dom_of(const Var& x) {
  Cnstrnt c = effective(x, x.cnstrnt_, x.slack_);
  if (c.kind() != Cnstrnt::Kind::Real) throw NotFound();
  return c.dom();
}

long Var::width_of(const Var& x) {
  // A constant is refused before its constraint is examined, so it has no width here even with a
  // bitvector constraint.
  if (x.kind_ == Kind::Slack || x.kind_ == Kind::Const) throw NotFound();
  if (x.cnstrnt_.kind() != Cnstrnt::Kind::Bitvector) throw NotFound();
  return x.cnstrnt_.width();
}

bool Var::has_dom(Dom d, const Var& x) {
  Cnstrnt c = effective(x, x.cnstrnt_, x.slack_);
  // Tests equality, not inclusion: an integer variable does not have the domain Real.
  return c.kind() == Cnstrnt::Kind::Real && c.dom() == d;
}

std::pair<Name, Var::Cnstrnt> Var::d_external(const Var& x) {
  if (x.kind_ != Kind::External) throw NotFound();
  return {*x.name_, x.cnstrnt_};
}

// Orders.

int Var::domcmp(const Cnstrnt& c1, const Cnstrnt& c2) {
  // Puts bitvectors before reals and unconstrained last; width or domain decides only within a
  // rank, so bitvector[32] precedes every real.
  auto rank = [](const Cnstrnt& c) {
    switch (c.kind()) {
      case Cnstrnt::Kind::Bitvector:
        return 0;
      case Cnstrnt::Kind::Real:
        return 1;
      case Cnstrnt::Kind::Unconstrained:
        return 2;
    }
    return 2;
  };
  int r1 = rank(c1), r2 = rank(c2);
  if (r1 != r2) return r1 < r2 ? -1 : 1;
  switch (c1.kind()) {
    case Cnstrnt::Kind::Bitvector:
      return sign(c1.width(), c2.width());
    case Cnstrnt::Kind::Real:
      return Dom::cmp(c1.dom(), c2.dom());
    case Cnstrnt::Kind::Unconstrained:
      return 0;
  }
  return 0;
}

int Var::cmp(const Var& x, const Var& y) {
  // Spelled out so that the order of variables does not hang on how Kind is declared. Slacks come
  // first and renames last.
  auto rank = [](Kind k) {
    switch (k) {
      case Kind::Slack:
        return 0;
      case Kind::Const:
        return 1;
      case Kind::Fresh:
        return 2;
      case Kind::External:
        return 3;
      case Kind::Rename:
        return 4;
    }
    return 4;
  };
  int rx = rank(x.kind_), ry = rank(y.kind_);
  if (rx != ry) return rx < ry ? -1 : 1;
  int c = 0;
  switch (x.kind_) {
    case Kind::Slack: {
      bool zx = x.slack_.kind() == Slack::Kind::Zero, zy = y.slack_.kind() == Slack::Kind::Zero;
      // Zero slacks precede nonnegative ones. Their domain is not compared, so two zero slacks
      // with the same index are equal.
      if (zx != zy) return zx ? -1 : 1;
      if (!zx && (c = Dom::cmp(x.slack_.dom(), y.slack_.dom())) != 0) return c;
      return sign(x.index_, y.index_);
    }
    case Kind::Const:
    case Kind::Fresh:
      if ((c = domcmp(x.cnstrnt_, y.cnstrnt_)) != 0) return c;
      // The index outranks the theory: under equal constraints arr!1 comes before la!2, although
      // la precedes arr among theories.
      if ((c = sign(x.index_, y.index_)) != 0) return c;
      return Th::compare(x.th_, y.th_);
    case Kind::External:
      if ((c = domcmp(x.cnstrnt_, y.cnstrnt_)) != 0) return c;
      return Name::compare(*x.name_, *y.name_);
    case Kind::Rename:
      if ((c = domcmp(x.cnstrnt_, y.cnstrnt_)) != 0) return c;
      // Here too the index comes before the name, so y!1 precedes x!2 when the constraints are
      // equal.
      if ((c = sign(x.index_, y.index_)) != 0) return c;
      return Name::compare(*x.name_, *y.name_);
  }
  return 0;
}

void Var::pp(Formatter& fmt, const Var& x) {
  Name::pp(fmt, name_of(x));
  // Pretty mode stops at the name. Otherwise the constraint follows in braces, such as
  // {bitvector[8]}, and is left out when there is none.
  if (pretty) return;
  Cnstrnt c = effective(x, x.cnstrnt_, x.slack_);
  if (c.kind() == Cnstrnt::Kind::Unconstrained) return;
  fmt.printf("{");
  Cnstrnt::pp(fmt, c);
  fmt.printf("}");
}

}  // namespace kav
