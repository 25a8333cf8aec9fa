// Function symbols: the heads of applications.
//
// A symbol is uninterpreted (a name given by the user) or interpreted by one
// theory. Its description is an operator (`Sym::Op`) with, for some
// operators, a payload: the name of an uninterpreted symbol, the rational of
// `Num` and `Multq`, the bits of a bit-vector constant, the widths of `Conc`
// (n, m) and `Sub` (n, i, j), the reified symbol and arity of `Reify`.
//
// Representation and invariants:
// - `Sym` is a handle to an immutable, reference-counted node; copying it is
//   cheap. A default-constructed `Sym` is null and only a placeholder.
// - Symbols are interned: while no reset intervenes, equal descriptions give
//   the very same node, so `Sym::eq` is identity. The symbols without payload
//   exist once, with fixed hashes (Add 0, Cons 1, ..., Apply 112), and survive
//   resets.
// - Every other symbol takes its hash from the counter `Sym::genidx` (100 at
//   start-up and after a reset, so the first symbol made gets 101), except
//   bit-vector constants, whose hash is a function of their bits in
//   [0, 2^30) and does not touch the counter. Hashes are never negative.
// - Hashes need not be unique (a counter value may meet a fixed hash, a
//   bit-vector constant any hash, a symbol from before a reset its successor).
//   Every node also carries a creation serial that is never reset and is
//   unique; `Sym::cmp` orders by hash and breaks ties by serial, so it is a
//   total order that is zero exactly for the same symbol.
// - A reset (Tools::do_at_reset) empties the interning tables and sets the
//   counter back to 100; symbols made before stay valid but are no longer
//   identical to new ones. The two one-bit constants 0b0 and 0b1 (the Boolean
//   constants of atoms) are pinned: the reset puts them back into the table,
//   so they stay the same objects for the life of the process.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "foundation/bitv.h"
#include "foundation/error.h"
#include "foundation/formatter.h"
#include "foundation/mpa.h"
#include "foundation/name.h"
#include "foundation/pretty.h"
#include "foundation/ref.h"
#include "foundation/th.h"

namespace kav {

class Sym {
 public:
  // The group of a description; each belongs to one theory (`theory_of`).
  enum class Kind { Uninterp, Arith, Product, Coproduct, Bv, Pp, Cl, Arrays, Propset };

  // The operator of a description, grouped by kind in declaration order.
  enum class Op {
    Uninterp,  // Uninterp: payload a name
    Num,
    Add,
    Multq,  // Arith: Num and Multq carry a rational
    Cons,
    Car,
    Cdr,  // Product
    InLeft,
    InRight,
    OutLeft,
    OutRight,  // Coproduct: In/Out of a direction
    Const,
    Conc,
    Sub,   // Bv: bits; (n, m); (n, i, j)
    Mult,  // Pp (power products)
    Apply,
    S,
    K,
    I,
    C,
    Reify,  // Cl: Reify carries (symbol, arity)
    Create,
    Select,
    Update,  // Arrays
    Empty,
    Full,
    Ite,  // Propset
  };

  Sym() = default;

  // The operator of the description.
  Op op() const;
  // The kind (group) of the operator.
  Kind kind() const;
  // The hash fixed at creation (never negative).
  long hash() const;
  // The creation serial: unique, never reset.
  unsigned long serial() const;
  bool is_null() const { return !node_; }

  // The operator of s (the description, without payload).
  static Op get(const Sym& s) { return s.op(); }
  static long hash(const Sym& s) { return s.hash(); }
  // The theory of s: u, la, p, cop, bv, nl, cl, arr or pset by kind.
  static Th theory_of(const Sym& s);
  // Identity.
  static bool eq(const Sym& a, const Sym& b) { return a.node_ == b.node_; }
  // 0 for the same symbol, else -1 or 1 by hash, ties broken by serial.
  static int cmp(const Sym& a, const Sym& b);
  // Increments the symbol counter and returns its new value.
  static long genidx();
  // The printed name of s ("+", "cons", "conc[8,8]", "f", ...); a
  // combinatory-logic symbol has none: InvalidArgument("Reified combinatory
  // logic symbol").
  static std::string to_string(const Sym& s);

  // One step of the printed form of an application: text, a flush, a line
  // end (flushing first), or argument number arg, printed with the break
  // switch set to breaks. The text of a Text step is owned when it was made
  // for the step, else text, which then lives as long as the process.
  struct PpStep {
    enum class Kind { Text, Flush, Newline, Arg };
    Kind kind;
    std::string_view text;
    std::string owned;
    std::size_t arg = 0;
    bool breaks = false;
  };
  // Appends to out, in order, the steps that print the application of f to n
  // arguments in the current printing mode and break switch. The caller
  // prints the arguments, so that a printer of deep applications need not
  // recurse. An argument count that does not fit f throws
  // InvalidArgument("Ill-formed application in <theory>") before anything is
  // appended.
  static void pp_steps(const Sym& f, std::size_t n, std::vector<PpStep>& out);

  struct Uninterp {
    // The interned uninterpreted symbol named n.
    static Sym make(const Name& n);
    static bool is(const Sym& s) { return s.op() == Op::Uninterp; }
    // The name; NotFound for an interpreted symbol.
    static Name get(const Sym& s);
    // Prints the name.
    static void pp(Formatter& fmt, const Sym& s);
  };

  struct Arith {
    // The interned numeral q.
    static Sym mk_num(const Mpa::Q& q);
    // The interned multiplication by the constant q.
    static Sym mk_multq(const Mpa::Q& q);
    // The shared addition symbol (hash 0).
    static Sym mk_add();
    static bool is(const Sym& s) { return s.kind() == Kind::Arith; }
    static bool is_num(const Sym& s) { return s.op() == Op::Num; }
    static bool is_multq(const Sym& s) { return s.op() == Op::Multq; }
    static bool is_add(const Sym& s) { return s.op() == Op::Add; }
    // The rational of a numeral, of a multiplication; NotFound otherwise.
    static const Mpa::Q& d_num(const Sym& s);
    static const Mpa::Q& d_multq(const Sym& s);
    // The operator; NotFound for a symbol of another kind.
    static Op get(const Sym& s);
    static void pp(Formatter& fmt, const Sym& s);
    static std::string to_string(const Sym& s);
  };

  struct Product {
    static Sym mk_cons();
    static Sym mk_car();
    static Sym mk_cdr();
    static bool is(const Sym& s) { return s.kind() == Kind::Product; }
    static bool is_cons(const Sym& s) { return s.op() == Op::Cons; }
    static bool is_car(const Sym& s) { return s.op() == Op::Car; }
    static bool is_cdr(const Sym& s) { return s.op() == Op::Cdr; }
    static Op get(const Sym& s);
    static void pp(Formatter& fmt, const Sym& s);
    static std::string to_string(const Sym& s);
  };

  struct Coproduct {
    static Sym mk_inl();
    static Sym mk_inr();
    static Sym mk_outl();
    static Sym mk_outr();
    static bool is(const Sym& s) { return s.kind() == Kind::Coproduct; }
    static bool is_inl(const Sym& s) { return s.op() == Op::InLeft; }
    static bool is_inr(const Sym& s) { return s.op() == Op::InRight; }
    static bool is_outl(const Sym& s) { return s.op() == Op::OutLeft; }
    static bool is_outr(const Sym& s) { return s.op() == Op::OutRight; }
    static Op get(const Sym& s);
    static void pp(Formatter& fmt, const Sym& s);
    static std::string to_string(const Sym& s);
  };

  struct Pprod {
    static Sym mk_mult();
    static bool is(const Sym& s) { return s.kind() == Kind::Pp; }
    static bool is_mult(const Sym& s) { return s.op() == Op::Mult; }
    static Op get(const Sym& s);
    static void pp(Formatter& fmt, const Sym& s);
    static std::string to_string(const Sym& s);
  };

  struct Bv {
    // The widest vector that a concatenation, an extraction or a declared
    // variable may have: a setting. Every width the engine computes stays
    // within it, so no sum of widths overflows, and a constant of that width
    // still fits in memory (max_width / 8 bytes).
    static inline long max_width = 1L << 24;
    // n itself when 0 <= n <= max_width; otherwise throws InvalidArgument
    // ("<what>: width beyond the bound of <max_width> bits").
    static long checked_width(long n, const std::string& what);
    // n + m when both and their sum are within checked_width; otherwise
    // throws InvalidArgument naming "conc[n,m]".
    static long conc_width(long n, long m);

    // The interned constant with the bits of b (b is copied).
    static Sym mk_const(const Bitv& b);
    // The interned concatenation of widths n and m; InvalidArgument as
    // conc_width.
    static Sym mk_conc(long n, long m);
    // The interned extraction of bits i to j of a vector of width n;
    // InvalidArgument for n beyond checked_width.
    static Sym mk_sub(long n, long i, long j);
    static bool is(const Sym& s) { return s.kind() == Kind::Bv; }
    static bool is_const(const Sym& s) { return s.op() == Op::Const; }
    static bool is_conc(const Sym& s) { return s.op() == Op::Conc; }
    static bool is_sub(const Sym& s) { return s.op() == Op::Sub; }
    // Payloads; NotFound for another operator.
    static const Bitv& d_const(const Sym& s);
    static std::pair<long, long> d_conc(const Sym& s);
    static std::array<long, 3> d_sub(const Sym& s);
    // Width: the constant's length, n + m for Conc, j - i + 1 for Sub;
    // NotFound for a symbol of another kind.
    static long width(const Sym& s);
    static Op get(const Sym& s);
    static void pp(Formatter& fmt, const Sym& s);
    static std::string to_string(const Sym& s);
  };

  struct Array {
    static Sym mk_create();
    static Sym mk_select();
    static Sym mk_update();
    static bool is(const Sym& s) { return s.kind() == Kind::Arrays; }
    static bool is_create(const Sym& s) { return s.op() == Op::Create; }
    static bool is_select(const Sym& s) { return s.op() == Op::Select; }
    static bool is_update(const Sym& s) { return s.op() == Op::Update; }
    static Op get(const Sym& s);
    static void pp(Formatter& fmt, const Sym& s);
    static std::string to_string(const Sym& s);
  };

  struct Propset {
    static Sym mk_empty();
    static Sym mk_full();
    static Sym mk_ite();
    static bool is(const Sym& s) { return s.kind() == Kind::Propset; }
    static bool is_empty(const Sym& s) { return s.op() == Op::Empty; }
    static bool is_full(const Sym& s) { return s.op() == Op::Full; }
    static bool is_ite(const Sym& s) { return s.op() == Op::Ite; }
    static Op get(const Sym& s);
    static void pp(Formatter& fmt, const Sym& s);
    static std::string to_string(const Sym& s);
  };

  struct Cl {
    static Sym apply();
    static Sym s();
    static Sym k();
    static Sym i();
    static Sym c();
    // The interned reification of f with arity n.
    static Sym mk_reify(const Sym& f, long n);
    static bool is(const Sym& s) { return s.kind() == Kind::Cl; }
    static bool is_apply(const Sym& s) { return s.op() == Op::Apply; }
    static bool is_s(const Sym& s) { return s.op() == Op::S; }
    static bool is_k(const Sym& s) { return s.op() == Op::K; }
    static bool is_i(const Sym& s) { return s.op() == Op::I; }
    static bool is_c(const Sym& s) { return s.op() == Op::C; }
    static bool is_reify(const Sym& s) { return s.op() == Op::Reify; }
    // (symbol, arity) of a Reify; NotFound otherwise.
    static std::pair<Sym, long> d_reify(const Sym& s);
    static Op get(const Sym& s);
    static void pp(Formatter& fmt, const Sym& s);
  };

  // Creates the fixed symbols and the tables and registers the reset action.
  // Called once by kav::init(), after Tools and before Term.
  static void init();

  struct Node;

 private:
  explicit Sym(Ref<const Node> n) : node_(std::move(n)) {}
  friend struct SymTables;
  Ref<const Node> node_;
};

// The reified symbol of a Reify.
struct SymReified {
  Sym sym;
  long arity;
};

struct Sym::Node : RefCounted {
  Op op;
  long hash;
  unsigned long serial;
  std::variant<std::monostate, Name, Mpa::Q, Bitv, std::array<long, 3>, SymReified> payload;
};

inline Sym::Op Sym::op() const { return node_->op; }
inline long Sym::hash() const { return node_->hash; }
inline unsigned long Sym::serial() const { return node_->serial; }

// The message of an ill-formed application, by the symbol's theory.
[[noreturn]] void sym_ill_formed(const Sym& f);

}  // namespace kav
