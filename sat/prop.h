// Propositional formulas over the atoms of the logical context.
//
// A formula is True, False, a propositional variable (a name), an atom, a
// disjunction of a sequence of formulas, an equivalence, an if-then-else, a
// negation, or a local definition (let x := p in q). Conjunction is written
// as a negated disjunction of negations. Formulas are immutable trees whose
// sub-formulas may be shared; they are neither hash-consed nor compared.
//
// The module is generic over the atoms it holds: AtomOps gives their type
// and the three things formulas need of them,
//   using Atom = ...;
//   static bool is_true(const Atom&), is_false(const Atom&);  // the trivial atoms
//   static Atom negate(const Atom&);                          // its complement
//   static void pp(Formatter&, const Atom&);
// and the engine's formulas Prop are BasicProp over the engine's atoms.
//
// Freeing a formula does not recurse: a long chain of connectives, as the
// parser builds for a | b | c | ..., is taken apart with an explicit stack.
// Printing recurses, and fails with Failure on formulas nested deeper than
// max_print_depth instead of exhausting the native stack.
#pragma once

#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "foundation/atom.h"
#include "foundation/error.h"
#include "foundation/formatter.h"
#include "foundation/name.h"
#include "foundation/pretty.h"
#include "foundation/ref.h"
#include "theories/arith.h"

namespace kav {

template <class AtomOps>
class BasicProp {
 public:
  using Atom = typename AtomOps::Atom;
  // The variants, in this order.
  enum class Kind { True, False, Var, Atom, Disj, Iff, Ite, Neg, Let };

  static BasicProp mk_true() { return BasicProp(Kind::True); }
  static BasicProp mk_false() { return BasicProp(Kind::False); }
  static BasicProp mk_var(Name x) { return BasicProp(Kind::Var, {}, x); }
  // True or False for the trivial atoms, else the atom itself.
  static BasicProp mk_poslit(const Atom& a) {
    if (AtomOps::is_true(a)) return mk_true();
    if (AtomOps::is_false(a)) return mk_false();
    return BasicProp(Kind::Atom, {}, std::nullopt, a);
  }
  // mk_poslit of the complement of a.
  static BasicProp mk_neglit(const Atom& a) { return mk_poslit(AtomOps::negate(a)); }
  // False for no members, else the disjunction of l as given.
  static BasicProp mk_disj(std::vector<BasicProp> l) {
    if (l.empty()) return mk_false();
    return BasicProp(Kind::Disj, std::move(l));
  }
  // True for no members, else ~(~p1 | ... | ~pn).
  static BasicProp mk_conj(const std::vector<BasicProp>& l) {
    if (l.empty()) return mk_true();
    std::vector<BasicProp> negs;
    negs.reserve(l.size());
    for (const BasicProp& p : l) negs.push_back(mk_neg(p));
    return mk_neg(BasicProp(Kind::Disj, std::move(negs)));
  }
  static BasicProp mk_iff(BasicProp p, BasicProp q) {
    return BasicProp(Kind::Iff, {std::move(p), std::move(q)});
  }
  static BasicProp mk_ite(BasicProp c, BasicProp p, BasicProp q) {
    return BasicProp(Kind::Ite, {std::move(c), std::move(p), std::move(q)});
  }
  // Always a new negation: ~~p stays ~~p.
  static BasicProp mk_neg(BasicProp p) { return BasicProp(Kind::Neg, {std::move(p)}); }
  static BasicProp mk_let(Name x, BasicProp p, BasicProp q) {
    return BasicProp(Kind::Let, {std::move(p), std::move(q)}, x);
  }
  // The Disj variant of any sequence, also the empty one.
  static BasicProp disj(std::vector<BasicProp> l) { return BasicProp(Kind::Disj, std::move(l)); }

  Kind kind() const { return node_->kind; }
  // Whether p and q are the very same formula (not merely of one shape).
  static bool same(const BasicProp& p, const BasicProp& q) { return p.node_ == q.node_; }
  // The address of the shared node: a key for memos of one walk, never an
  // order.
  const void* id() const { return node_.get(); }
  static bool is_true(const BasicProp& p) { return p.kind() == Kind::True; }
  static bool is_false(const BasicProp& p) { return p.kind() == Kind::False; }
  static bool is_var(const BasicProp& p) { return p.kind() == Kind::Var; }
  static bool is_atom(const BasicProp& p) { return p.kind() == Kind::Atom; }
  static bool is_disj(const BasicProp& p) { return p.kind() == Kind::Disj; }
  static bool is_iff(const BasicProp& p) { return p.kind() == Kind::Iff; }
  static bool is_ite(const BasicProp& p) { return p.kind() == Kind::Ite; }
  static bool is_neg(const BasicProp& p) { return p.kind() == Kind::Neg; }
  static bool is_let(const BasicProp& p) { return p.kind() == Kind::Let; }

  // Destructors: each throws InvalidArgument("wrong propositional argument")
  // for any other variant.
  static Name d_var(const BasicProp& p) { return *p.expect(Kind::Var).name; }
  static const Atom& d_atom(const BasicProp& p) { return *p.expect(Kind::Atom).atom; }
  static const std::vector<BasicProp>& d_disj(const BasicProp& p) {
    return p.expect(Kind::Disj).args;
  }
  static std::pair<BasicProp, BasicProp> d_iff(const BasicProp& p) {
    const Node& n = p.expect(Kind::Iff);
    return {n.args[0], n.args[1]};
  }
  static std::tuple<BasicProp, BasicProp, BasicProp> d_ite(const BasicProp& p) {
    const Node& n = p.expect(Kind::Ite);
    return {n.args[0], n.args[1], n.args[2]};
  }
  static BasicProp d_neg(const BasicProp& p) { return p.expect(Kind::Neg).args[0]; }
  static std::tuple<Name, BasicProp, BasicProp> d_let(const BasicProp& p) {
    const Node& n = p.expect(Kind::Let);
    return {*n.name, n.args[0], n.args[1]};
  }

  static constexpr int max_print_depth = 2000;

  // Prints p in the current printing mode; no parentheses are added around
  // operands. Throws Failure for a formula nested deeper than
  // max_print_depth.
  static void pp(Formatter& f, const BasicProp& p) {
    PrintDepth depth;
    const Node& n = *p.node_;
    switch (n.kind) {
      case Kind::True:
        return Pretty::string(f, "tt");
      case Kind::False:
        return Pretty::string(f, "ff");
      case Kind::Var:
        return Name::pp(f, *n.name);
      case Kind::Atom:
        return AtomOps::pp(f, *n.atom);
      case Kind::Disj:
        return Pretty::infixl(f, pp, " | ", n.args);
      case Kind::Iff:
        return Pretty::infix(f, pp, " <=> ", pp, n.args[0], n.args[1]);
      case Kind::Ite:
        return Pretty::mixfix(f, "if", pp, "then", pp, "else", pp, "end", n.args[0], n.args[1],
                              n.args[2]);
      case Kind::Neg:
        Pretty::string(f, "~(");
        pp(f, n.args[0]);
        return Pretty::string(f, ")");
      case Kind::Let:
        return Pretty::mixfix(f, "let", Name::pp, ":=", pp, "in", pp, "end", *n.name, n.args[0],
                              n.args[1]);
    }
  }

 private:
  struct Node : RefCounted {
    Node(Kind k, std::vector<BasicProp> a, std::optional<Name> x, std::optional<Atom> at)
        : kind(k), args(std::move(a)), name(x), atom(std::move(at)) {}
    // Takes the sub-formulas apart without recursion.
    ~Node() {
      std::vector<Ref<const Node>> stack;
      auto push_args = [&stack](std::vector<BasicProp>& l) {
        for (BasicProp& p : l) stack.push_back(std::move(p.node_));
        l.clear();
      };
      push_args(args);
      while (!stack.empty()) {
        Ref<const Node> n = std::move(stack.back());
        stack.pop_back();
        if (n->ref_count() == 1) push_args(n->args);
      }
    }
    Kind kind;
    mutable std::vector<BasicProp> args;
    std::optional<Name> name;
    std::optional<Atom> atom;
  };

  class PrintDepth {
   public:
    PrintDepth() {
      if (++depth_ > max_print_depth) {
        depth_ = 0;  // the failure leaves every level of this print
        throw Failure("Prop.pp: formula nested more than " + std::to_string(max_print_depth) +
                      " levels deep");
      }
    }
    ~PrintDepth() {
      if (depth_ > 0) --depth_;
    }
    PrintDepth(const PrintDepth&) = delete;
    PrintDepth& operator=(const PrintDepth&) = delete;

   private:
    static inline int depth_ = 0;
  };

  explicit BasicProp(Kind k, std::vector<BasicProp> args = {}, std::optional<Name> x = {},
                     std::optional<Atom> a = {})
      : node_(make_ref<const Node>(k, std::move(args), x, std::move(a))) {}

  const Node& expect(Kind k) const {
    if (node_->kind != k) throw InvalidArgument("wrong propositional argument");
    return *node_;
  }

  Ref<const Node> node_;
};

// The engine's atoms as formulas hold them: the complement of an arithmetic
// atom negates its term arithmetically.
struct PropAtoms {
  using Atom = kav::Atom;
  static bool is_true(const Atom& a) { return Atom::is_true(a); }
  static bool is_false(const Atom& a) { return Atom::is_false(a); }
  static Atom negate(const Atom& a) { return Atom::negate(Arith::mk_neg, a); }
  static void pp(Formatter& f, const Atom& a) { Atom::pp(f, a); }
};

using Prop = BasicProp<PropAtoms>;

}  // namespace kav
