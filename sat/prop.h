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
// Neither freeing nor printing a formula recurses: a long chain of
// connectives, as the parser builds for a | b | c | ..., or a chain of
// definitions thousands deep, is walked with an explicit stack.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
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

  // Prints p in the current printing mode; no parentheses are added around
  // operands. The output is that of the printer combinators of Pretty
  // applied to each connective (infixl for disjunctions, infix for
  // equivalences, mixfix for if-then-else and let), call for call.
  static void pp(Formatter& f, const BasicProp& p) {
    // A connective being printed, with the number of its operands already
    // printed, and the break switch at its start.
    struct Frame {
      const Node* n;
      std::size_t done;
      bool breaks;
    };
    struct RestoreBreaks {
      bool saved = Pretty::breaks;
      ~RestoreBreaks() { Pretty::breaks = saved; }
    } restore;
    const bool sexpr = Pretty::flag == Pretty::Mode::Sexpr;
    const bool prefix = Pretty::flag == Pretty::Mode::Prefix;
    std::vector<Frame> stack;
    // Prints a leaf whole, or pushes a connective.
    auto enter = [&](const Node& n) {
      switch (n.kind) {
        case Kind::True:
          return Pretty::string(f, "tt");
        case Kind::False:
          return Pretty::string(f, "ff");
        case Kind::Var:
          return Name::pp(f, *n.name);
        case Kind::Atom:
          return AtomOps::pp(f, *n.atom);
        default:
          stack.push_back({&n, 0, Pretty::breaks});
      }
    };
    enter(*p.node_);
    while (!stack.empty()) {
      Frame& fr = stack.back();
      const Node& n = *fr.n;
      const std::size_t k = fr.done++;
      // The text before operand k, or after the last one (k == size); the
      // frame is popped after the last.
      switch (n.kind) {
        case Kind::Disj:
          if (sexpr) {
            if (k == 0) {
              f.print_string("(");
              f.print_string(" | ");
            }
            if (k < n.args.size()) {
              f.print_string(" ");
            } else {
              f.print_string(")");
              f.print_newline();
            }
          } else {
            if (k == 0) {
              Pretty::breaks = false;
              f.print_string("");
            } else if (k < n.args.size()) {
              f.print_string(" | ");
            }
            if (k == n.args.size()) {
              f.print_string("");
              f.flush();
              Pretty::breaks = fr.breaks;
            }
          }
          break;
        case Kind::Iff:
          if (sexpr) {
            if (k == 0) {
              f.print_string("(");
              f.print_string(" <=> ");
            }
            if (k < 2) {
              f.print_string(" ");
            } else {
              f.print_string(")");
              f.print_newline();
            }
          } else if (prefix) {
            if (k == 0) {
              f.print_string(" <=> ");
              f.print_string("(");
            } else {
              f.print_string(k == 1 ? "," : ")");
            }
          } else if (k == 1) {
            f.print_string(" ");
            f.print_string(" <=> ");
            f.print_string(" ");
          }
          break;
        case Kind::Ite:
          if (sexpr) {
            if (k == 0) {
              f.print_string("(");
              f.print_string("if__then__else__end");
            }
            if (k < 3) {
              f.print_string(" ");
            } else {
              f.print_string(")");
              f.print_newline();
            }
          } else {
            static constexpr std::string_view ite[] = {"if", "then", "else", "end"};
            f.print_string(ite[k]);
          }
          break;
        case Kind::Neg:
          f.print_string(k == 0 ? "~(" : ")");
          break;
        case Kind::Let:
          if (sexpr) {
            if (k == 0) {
              f.print_string("(");
              f.print_string("let__:=__in__end");
              f.print_string(" ");
              Name::pp(f, *n.name);
            }
            if (k < 2) {
              f.print_string(" ");
            } else {
              f.print_string(")");
              f.print_newline();
            }
          } else {
            if (k == 0) {
              f.print_string("let");
              Name::pp(f, *n.name);
            }
            static constexpr std::string_view let[] = {":=", "in", "end"};
            f.print_string(let[k]);
          }
          break;
        default:
          break;
      }
      // fr is invalidated by enter.
      if (k < n.args.size())
        enter(*n.args[k].node_);
      else
        stack.pop_back();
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
