// Variables, independently of terms: their kind, constraint, printed name and
// total order.
//
// A variable is one of five kinds, declared in this order: Slack (index,
// slack kind), Const (theory, index, constraint), External (name,
// constraint), Rename (name, index, constraint) and Fresh (theory, index,
// constraint). Variables are immutable values; variable terms wrap and intern
// them. The order cmp ranks the kinds Slack < Const < Fresh < External <
// Rename, and is total: it answers 0 only for variables of the same kind with
// equal fields.
#pragma once

#include <optional>
#include <utility>

#include "foundation/dom.h"
#include "foundation/error.h"
#include "foundation/formatter.h"
#include "foundation/name.h"
#include "foundation/th.h"

namespace kav {

class Var {
 public:
  // What a variable ranges over: anything, a numeric domain, or bit vectors
  // of one width.
  class Cnstrnt {
   public:
    enum class Kind { Unconstrained, Real, Bitvector };

    // Two constraints have no common value.
    class Empty : public NamedError {
     public:
      Empty() : NamedError("Var.Cnstrnt.Empty") {}
    };

    static Cnstrnt mk_unconstrained() { return Cnstrnt(Kind::Unconstrained, Dom::Real, 0); }
    // The shared Real constraint of d.
    static const Cnstrnt& mk_real(Dom d);
    static Cnstrnt mk_bitvector(long n) { return Cnstrnt(Kind::Bitvector, Dom::Real, n); }

    Kind kind() const { return kind_; }
    // The domain of a Real constraint.
    Dom dom() const { return dom_; }
    // The width of a Bitvector constraint.
    long width() const { return width_; }

    // Inclusion of c1 in c2.
    static bool sub(const Cnstrnt& c1, const Cnstrnt& c2);
    // The intersection; throws Empty when there is none.
    static Cnstrnt inter(const Cnstrnt& c1, const Cnstrnt& c2);
    // "unconstrained", "bitvector[<n>]", or the domain's name.
    static void pp(Formatter& fmt, const Cnstrnt& c);

    friend bool operator==(const Cnstrnt& a, const Cnstrnt& b);

   private:
    Cnstrnt(Kind k, Dom d, long w) : kind_(k), dom_(d), width_(w) {}

    Kind kind_;
    Dom dom_;
    long width_;
  };

  // The kind of a slack variable: always 0, or at least 0 within a domain.
  class Slack {
   public:
    enum class Kind { Zero, Nonneg };

    static Slack mk_zero() { return Slack(Kind::Zero, Dom::Int); }

    Kind kind() const { return kind_; }
    // The domain of a Nonneg slack.
    Dom dom() const { return dom_; }

    friend bool operator==(const Slack& a, const Slack& b) {
      return a.kind_ == b.kind_ && (a.kind_ == Kind::Zero || a.dom_ == b.dom_);
    }

   private:
    friend class Var;
    Slack(Kind k, Dom d) : kind_(k), dom_(d) {}

    Kind kind_;
    Dom dom_;
  };

  enum class Kind { Slack, Const, External, Rename, Fresh };

  // When false, printed variables carry their constraint.
  static inline bool pretty = false;

  static Var mk_external(const Name& n, const Cnstrnt& c);
  static Var mk_rename(const Name& n, long k, const Cnstrnt& c);
  static Var mk_slack(long k, const Slack& sl);
  static Var mk_fresh(Th th, long k, const Cnstrnt& c);
  static Var mk_const(Th th, long k, const Cnstrnt& c);
  // The shared Nonneg slack kind of d.
  static const Slack& nonneg(Dom d);

  Kind kind() const { return kind_; }
  // The index of a generated variable (0 for External).
  long index() const { return index_; }

  // The printed name ("x", "x!3", "la!12", "k0!5", "k!5"), interned.
  static Name name_of(const Var& x);
  // The constraint (Real Int for a zero slack, Real d for a nonneg slack of
  // d); throws NotFound when it is Unconstrained.
  static Cnstrnt cnstrnt_of(const Var& x);
  // The constraint, or nothing where cnstrnt_of throws.
  static std::optional<Cnstrnt> cnstrnt_opt(const Var& x);
  // The domain; throws NotFound when there is none.
  static Dom dom_of(const Var& x);
  // The width of a bit-vector External, Rename or Fresh; throws NotFound
  // otherwise.
  static long width_of(const Var& x);
  // dom_of is d; false when there is no domain. Never throws.
  static bool has_dom(Dom d, const Var& x);
  // dom_of is Int, respectively Real; false when there is no domain.
  static bool is_int(const Var& x) { return has_dom(Dom::Int, x); }
  static bool is_real(const Var& x) { return has_dom(Dom::Real, x); }
  // (name, constraint) of an External; throws NotFound otherwise.
  static std::pair<Name, Cnstrnt> d_external(const Var& x);
  static bool is_var(const Var& x) { return x.kind_ == Kind::External; }
  static bool is_rename(const Var& x) { return x.kind_ == Kind::Rename; }
  static bool is_const(const Var& x) { return x.kind_ == Kind::Const; }
  static bool is_some_fresh(const Var& x) { return x.kind_ == Kind::Fresh; }
  static bool is_fresh(Th th, const Var& x) { return x.kind_ == Kind::Fresh && x.th_ == th; }
  static bool is_slack(const Slack& sl, const Var& x) {
    return x.kind_ == Kind::Slack && x.slack_ == sl;
  }
  static bool is_zero_slack(const Var& x) {
    return x.kind_ == Kind::Slack && x.slack_.kind() == Slack::Kind::Zero;
  }
  static bool is_nonneg_slack(const Var& x) {
    return x.kind_ == Kind::Slack && x.slack_.kind() == Slack::Kind::Nonneg;
  }
  static bool is_internal(const Var& x) {
    return x.kind_ == Kind::Rename || x.kind_ == Kind::Slack;
  }
  // -1, 0, 1 in the order Bitvector < Real < Unconstrained; widths by size,
  // domains by Dom::cmp.
  static int domcmp(const Cnstrnt& c1, const Cnstrnt& c2);
  // -1, 0, 1: the total order on variables.
  static int cmp(const Var& x, const Var& y);
  // x <<< y: cmp(x, y) <= 0.
  static bool leq(const Var& x, const Var& y) { return cmp(x, y) <= 0; }
  // The name, and "{constraint}" unless pretty is set or x is unconstrained.
  static void pp(Formatter& fmt, const Var& x);

 private:
  Var(Kind kind, std::optional<Name> name, Th th, long index, Cnstrnt c, Slack sl)
      : kind_(kind), name_(name), th_(th), index_(index), cnstrnt_(c), slack_(sl) {}

  Kind kind_;
  std::optional<Name> name_;  // External, Rename
  Th th_;                     // Const, Fresh
  long index_;                // Slack, Const, Rename, Fresh
  Cnstrnt cnstrnt_;           // Const, External, Rename, Fresh
  Slack slack_;               // Slack
};

}  // namespace kav
