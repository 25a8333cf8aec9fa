/*
 * Creates the symbols, prints them and takes them apart. A constructor looks its payload up in a
 * table of SymTables and makes a node only on a miss, so between two resets equal payloads share
 * one node and identity serves as equality. Symbols without a payload are made once, with the
 * tables, and survive resets. Each node gets a hash, from a fixed list, a counter or its bits, and
 * a unique serial; Sym::cmp orders by the two. Sym::init must run for the tables to be cleared on
 * a reset. Printing goes through to_string for bare symbols and through pp_steps for applications.
 */
#include "foundation/sym.h"

#include <cstdint>
#include <map>
#include <unordered_map>

#include "foundation/tools.h"

namespace kav {

namespace {

// genidx increments before it returns, so the first counter hash is 101.
constexpr long kGenidxStart = 100;

// Creation serials are never reset: they break ties between equal hashes,
// also between a symbol made before a reset and its successor.
unsigned long next_serial = 0;

// Key equality for the rational tables; it has to agree with Mpa::Q::Hasher, as equal keys must
// hash alike.
struct QEq {
  bool operator()(const Mpa::Q& a, const Mpa::Q& b) const { return Mpa::Q::equal(a, b); }
};

// FNV-1a over the length and the bits, reduced to 30 bits so that it mixes
// with the counter hashes in the 32-bit application hash.
long bitv_hash(const Bitv& b) {
  uint32_t h = 2166136261u;
  auto mix = [&h](uint32_t byte) {
    h ^= byte;
    h *= 16777619u;
  };
  const long n = Bitv::length(b);
  // The length goes in first, low byte first, so that 0 and 00 feed different input although both
  // pack into one zero byte.
  for (int s = 0; s < 64; s += 8)
    mix(static_cast<uint32_t>((static_cast<uint64_t>(n) >> s) & 0xff));
  uint32_t acc = 0;
  for (long i = 0; i < n; ++i) {
    if (Bitv::get(b, i)) acc |= 1u << (i % 8);
    // A byte is mixed in when full or at the last bit. With n = 10, bits 0 to 7 go in at i = 7 and
    // bits 8 and 9 at i = 9; an empty vector contributes its length alone.
    if (i % 8 == 7 || i == n - 1) {
      mix(acc);
      acc = 0;
    }
  }
  // The mask also keeps the result non-negative.
  return static_cast<long>(h & 0x3FFFFFFFu);
}

struct BitvHash {
  size_t operator()(const Bitv& b) const { return static_cast<size_t>(bitv_hash(b)); }
};
struct BitvEq {
  bool operator()(const Bitv& a, const Bitv& b) const { return Bitv::equal(a, b); }
};

// Returns a node that has no owner yet; the caller must put it in a Ref at once, as wrap does.
// Each call uses up a serial, so nodes with equal payloads still differ in it.
template <class Payload>
Sym::Node* new_node(Sym::Op op, long hash, Payload payload) {
  auto* n = new Sym::Node();
  n->op = op;
  n->hash = hash;
  n->serial = next_serial++;
  n->payload = std::move(payload);
  return n;
}

}  // namespace

// The interning state. Function-local so that it exists before first use;
// the reset action is registered by Sym::init().
struct SymTables {
  // The counter hash handed out last.
  long genidx = kGenidxStart;
  // Indexed by the value of the op, so an op listed in fixed_hashes must not come after Ite in the
  // enumeration.
  std::array<Sym, static_cast<size_t>(Sym::Op::Ite) + 1> fixed;
  std::unordered_map<long, Sym> uninterp;  // keyed by the name's index
  // Two tables, because the number 2 and the multiplication by 2 are different symbols with the
  // same key.
  std::unordered_map<Mpa::Q, Sym, Mpa::Q::Hasher, QEq> num, multq;
  std::unordered_map<Bitv, Sym, BitvHash, BitvEq> bv_const;
  std::map<std::pair<long, long>, Sym> conc;
  std::map<std::array<long, 3>, Sym> sub;
  std::map<std::pair<unsigned long, long>, Sym> reify;  // keyed by serial and arity
  Sym bit0, bit1;                                       // pinned across resets
  // Not touched by reset(), so that the reset action stays registered just once.
  bool registered = false;

  // Runs while the static in tables() is being initialised. Nothing called from here may go
  // through tables(), and so neither through genidx() nor mk_const: re-entering that
  // initialisation is undefined behaviour.
  SymTables() {
    // Because cmp looks at the hash first, these numbers fix the order of the symbols: Add comes
    // before Cons, and Ite with 18 before any symbol hashed by the counter.
    const std::pair<Sym::Op, long> fixed_hashes[] = {
        {Sym::Op::Add, 0},    {Sym::Op::Cons, 1},    {Sym::Op::Car, 2},     {Sym::Op::Cdr, 3},
        {Sym::Op::InLeft, 4}, {Sym::Op::InRight, 5}, {Sym::Op::OutLeft, 6}, {Sym::Op::OutRight, 7},
        {Sym::Op::Mult, 8},   {Sym::Op::Create, 9},  {Sym::Op::Update, 10}, {Sym::Op::Select, 11},
        {Sym::Op::Empty, 16}, {Sym::Op::Full, 17},   {Sym::Op::Ite, 18},    {Sym::Op::C, 108},
        {Sym::Op::I, 109},    {Sym::Op::K, 110},     {Sym::Op::S, 111},     {Sym::Op::Apply, 112},
    };
    for (auto [op, h] : fixed_hashes)
      fixed[static_cast<size_t>(op)] = Sym(Ref<const Sym::Node>(new_node(op, h, std::monostate{})));
    bit0 = make_const(Bitv::from_string("0"));
    bit1 = make_const(Bitv::from_string("1"));
    seed();
  }

  static Sym wrap(Sym::Node* n) { return Sym(Ref<const Sym::Node>(n)); }

  // Makes a new node without a lookup. Two calls with equal bits give two symbols that compare as
  // different, so outside the constructor the way in is mk_const.
  Sym make_const(const Bitv& b) { return wrap(new_node(Sym::Op::Const, bitv_hash(b), Bitv(b))); }

  // Files the two pinned constants under their own bits, so that mk_const finds these nodes and
  // doesn't make rivals to them.
  void seed() {
    bv_const.emplace(Sym::Bv::d_const(bit0), bit0);
    bv_const.emplace(Sym::Bv::d_const(bit1), bit1);
  }

  // Empties the tables but leaves fixed, bit0, bit1 and the serials alone. A symbol still held
  // elsewhere stays alive, yet making it again yields a new node that differs from it under cmp.
  void reset() {
    uninterp.clear();
    num.clear();
    multq.clear();
    bv_const.clear();
    conc.clear();
    sub.clear();
    reify.clear();
    // Hashes start over at 101, so the same sequence of creations after a reset gets the same
    // hashes again.
    genidx = kGenidxStart;
    // Has to follow the clearing of bv_const, which would drop the two entries again.
    seed();
  }
};

namespace {
SymTables& tables() {
  static SymTables* t = new SymTables();  // never destroyed: symbols outlive static teardown
  return *t;
}
Sym fixed(Sym::Op op) { return tables().fixed[static_cast<size_t>(op)]; }

[[noreturn]] void not_found() { throw NotFound(); }
}  // namespace

// May be called repeatedly; calls after the first return without adding a second reset action.
void Sym::init() {
  SymTables& t = tables();
  if (t.registered) return;
  t.registered = true;
  Tools::add_at_reset([] { tables().reset(); });
}

// The constructors below call this only after a failed lookup, so a counter hash reflects the
// order in which symbols were first made.
long Sym::genidx() { return ++tables().genidx; }

Sym::Kind Sym::kind() const {
  switch (op()) {
    case Op::Uninterp:
      return Kind::Uninterp;
    case Op::Num:
    case Op::Add:
    case Op::Multq:
      return Kind::Arith;
    case Op::Cons:
    case Op::Car:
    case Op::Cdr:
      return Kind::Product;
    case Op::InLeft:
    case Op::InRight:
    case Op::OutLeft:
    case Op::OutRight:
      return Kind::Coproduct;
    case Op::Const:
    case Op::Conc:
    case Op::Sub:
      return Kind::Bv;
    case Op::Mult:
      return Kind::Pp;
    case Op::Apply:
    case Op::S:
    case Op::K:
    case Op::I:
    case Op::C:
    case Op::Reify:
      return Kind::Cl;
    case Op::Create:
    case Op::Select:
    case Op::Update:
      return Kind::Arrays;
    case Op::Empty:
    case Op::Full:
    case Op::Ite:
      return Kind::Propset;
  }
  // Reached only for an op value that no case lists; a new op needs a case above.
  throw AssertFailure(__FILE__, __LINE__);
}

Th Sym::theory_of(const Sym& s) {
  switch (s.kind()) {
    case Kind::Uninterp:
      return Th::u;
    case Kind::Arith:
      return Th::la;
    case Kind::Product:
      return Th::p;
    case Kind::Coproduct:
      return Th::cop;
    case Kind::Bv:
      return Th::bv;
    case Kind::Pp:
      return Th::nl;
    case Kind::Cl:
      return Th::cl;
    case Kind::Arrays:
      return Th::arr;
    case Kind::Propset:
      return Th::pset;
  }
  throw AssertFailure(__FILE__, __LINE__);
}

// A total order that is 0 for the very same node alone. Hashes can tie: the eighth counter hash,
// 108, is also that of Op::C. The serial then decides, and Op::C comes first because it was made
// with the tables. No address enters the order, so it repeats for the same sequence of creations.
int Sym::cmp(const Sym& a, const Sym& b) {
  if (a.node_ == b.node_) return 0;
  if (a.hash() != b.hash()) return a.hash() < b.hash() ? -1 : 1;
  return a.serial() < b.serial() ? -1 : 1;
}

std::string Sym::to_string(const Sym& s) {
  switch (s.kind()) {
    case Kind::Uninterp:
      return Name::to_string(Uninterp::get(s));
    case Kind::Arith:
      return Arith::to_string(s);
    case Kind::Product:
      return Product::to_string(s);
    case Kind::Coproduct:
      return Coproduct::to_string(s);
    case Kind::Bv:
      return Bv::to_string(s);
    case Kind::Pp:
      return Pprod::to_string(s);
    case Kind::Cl:
      // Symbols of this kind have text only through Cl::pp, so callers must branch before coming
      // here.
      throw InvalidArgument("Reified combinatory logic symbol");
    case Kind::Arrays:
      return Array::to_string(s);
    case Kind::Propset:
      return Propset::to_string(s);
  }
  throw AssertFailure(__FILE__, __LINE__);
}

// Every path throws, so code after a call may take the arity as right. The last three kinds have
// no message of their own, as pp_steps checks no arity for them.
void sym_ill_formed(const Sym& f) {
  switch (f.kind()) {
    case Sym::Kind::Arith:
      throw InvalidArgument("Ill-formed application in linear arithmetic");
    case Sym::Kind::Product:
      throw InvalidArgument("Ill-formed application in product theory");
    case Sym::Kind::Bv:
      throw InvalidArgument("Ill-formed application in bitvector theory");
    case Sym::Kind::Arrays:
      throw InvalidArgument("Ill-formed application in theory of arrays");
    case Sym::Kind::Propset:
      throw InvalidArgument("Ill-formed application in theory of propositional sets");
    case Sym::Kind::Cl:
      throw InvalidArgument("Ill-formed application in theory of functions");
    case Sym::Kind::Uninterp:
    case Sym::Kind::Coproduct:
    case Sym::Kind::Pp:
      break;
  }
  throw AssertFailure(__FILE__, __LINE__);
}

// Uninterpreted symbols.

Sym Sym::Uninterp::make(const Name& n) {
  SymTables& t = tables();
  // The hash of the name is the whole key and the name itself is not compared, so this relies on
  // different names having different hashes.
  auto it = t.uninterp.find(Name::hash(n));
  if (it != t.uninterp.end()) return it->second;
  Sym s = SymTables::wrap(new_node(Op::Uninterp, genidx(), n));
  t.uninterp.emplace(Name::hash(n), s);
  return s;
}

Name Sym::Uninterp::get(const Sym& s) {
  // Asking for the payload of another kind of symbol raises NotFound; the other accessors in the
  // file follow the same pattern.
  if (!is(s)) not_found();
  return std::get<Name>(s.node_->payload);
}

void Sym::Uninterp::pp(Formatter& fmt, const Sym& s) { Name::pp(fmt, get(s)); }

// Arithmetic.

namespace {
// The table and the op must belong together. Asking for the number 2 and then for the factor 2
// right after a reset gives two symbols, with hashes 101 and 102.
Sym intern_q(std::unordered_map<Mpa::Q, Sym, Mpa::Q::Hasher, QEq>& table, Sym::Op op,
             const Mpa::Q& q) {
  auto it = table.find(q);
  if (it != table.end()) return it->second;
  Sym s = SymTables::wrap(new_node(op, Sym::genidx(), q));
  table.emplace(q, s);
  return s;
}
}  // namespace

Sym Sym::Arith::mk_num(const Mpa::Q& q) { return intern_q(tables().num, Op::Num, q); }
Sym Sym::Arith::mk_multq(const Mpa::Q& q) { return intern_q(tables().multq, Op::Multq, q); }
Sym Sym::Arith::mk_add() { return fixed(Op::Add); }

// The reference points into the node, so it is good only while some symbol keeps that node alive.
const Mpa::Q& Sym::Arith::d_num(const Sym& s) {
  if (!is_num(s)) not_found();
  return std::get<Mpa::Q>(s.node_->payload);
}

const Mpa::Q& Sym::Arith::d_multq(const Sym& s) {
  if (!is_multq(s)) not_found();
  return std::get<Mpa::Q>(s.node_->payload);
}

Sym::Op Sym::Arith::get(const Sym& s) {
  if (!is(s)) not_found();
  return s.op();
}

std::string Sym::Arith::to_string(const Sym& s) {
  switch (get(s)) {
    case Op::Num:
      return Mpa::Q::to_string(d_num(s));
    case Op::Multq:
      return Mpa::Q::to_string(d_multq(s)) + "*";
    // Only Add is left, since get has turned away symbols of other kinds.
    default:
      return "+";
  }
}

void Sym::Arith::pp(Formatter& fmt, const Sym& s) { Pretty::string(fmt, to_string(s)); }

// Products.

Sym Sym::Product::mk_cons() { return fixed(Op::Cons); }
Sym Sym::Product::mk_car() { return fixed(Op::Car); }
Sym Sym::Product::mk_cdr() { return fixed(Op::Cdr); }

Sym::Op Sym::Product::get(const Sym& s) {
  if (!is(s)) not_found();
  return s.op();
}

std::string Sym::Product::to_string(const Sym& s) {
  switch (get(s)) {
    case Op::Cons:
      return "cons";
    case Op::Car:
      return "car";
    default:
      return "cdr";
  }
}

void Sym::Product::pp(Formatter& fmt, const Sym& s) { Pretty::string(fmt, to_string(s)); }

// Coproducts.

Sym Sym::Coproduct::mk_inl() { return fixed(Op::InLeft); }
Sym Sym::Coproduct::mk_inr() { return fixed(Op::InRight); }
Sym Sym::Coproduct::mk_outl() { return fixed(Op::OutLeft); }
Sym Sym::Coproduct::mk_outr() { return fixed(Op::OutRight); }

Sym::Op Sym::Coproduct::get(const Sym& s) {
  if (!is(s)) not_found();
  return s.op();
}

std::string Sym::Coproduct::to_string(const Sym& s) {
  switch (get(s)) {
    case Op::InLeft:
      return "inl";
    case Op::InRight:
      return "inr";
    case Op::OutLeft:
      return "outl";
    default:
      return "outr";
  }
}

void Sym::Coproduct::pp(Formatter& fmt, const Sym& s) { Pretty::string(fmt, to_string(s)); }

// Power products.

Sym Sym::Pprod::mk_mult() { return fixed(Op::Mult); }

Sym::Op Sym::Pprod::get(const Sym& s) {
  if (!is(s)) not_found();
  return s.op();
}

// The result of get is dropped; the call is there to reject symbols of other kinds.
std::string Sym::Pprod::to_string(const Sym& s) {
  get(s);
  return "*";
}

void Sym::Pprod::pp(Formatter& fmt, const Sym& s) { Pretty::string(fmt, to_string(s)); }

// Bit vectors.

Sym Sym::Bv::mk_const(const Bitv& b) {
  SymTables& t = tables();
  // The hash of a constant comes from its bits and not from the counter, so it stays the same
  // across resets.
  auto it = t.bv_const.find(b);
  if (it != t.bv_const.end()) return it->second;
  Sym s = t.make_const(b);
  t.bv_const.emplace(b, s);
  return s;
}

namespace {

[[noreturn]] void too_wide(const std::string& what) {
  throw InvalidArgument(what + ": width beyond the bound of " + std::to_string(Sym::Bv::max_width) +
                        " bits");
}

}  // namespace

long Sym::Bv::checked_width(long n, const std::string& what) {
  // Both 0 and max_width itself are accepted.
  if (n < 0 || n > max_width) too_wide(what);
  return n;
}

long Sym::Bv::conc_width(long n, long m) {
  const std::string what = "conc[" + std::to_string(n) + "," + std::to_string(m) + "]";
  checked_width(n, what);
  checked_width(m, what);
  // Comparing with the difference avoids overflow in n + m; the two checks above make sure that
  // max_width - m is not negative. Were the bound 100, n = 60 and m = 50 would be refused because
  // 60 > 50.
  if (n > max_width - m) too_wide(what);
  return n + m;
}

Sym Sym::Bv::mk_conc(long n, long m) {
  // Called for its check alone, and before the lookup, so a refused pair neither enters the table
  // nor uses up a hash.
  conc_width(n, m);
  SymTables& t = tables();
  auto key = std::make_pair(n, m);
  auto it = t.conc.find(key);
  if (it != t.conc.end()) return it->second;
  // The third slot is filler: Conc shares its payload type with Sub, and d_conc reads just the
  // first two.
  Sym s = SymTables::wrap(new_node(Op::Conc, genidx(), std::array<long, 3>{n, m, 0}));
  t.conc.emplace(key, s);
  return s;
}

Sym Sym::Bv::mk_sub(long n, long i, long j) {
  // Checks n alone; i and j are stored as given, and width computes from them.
  checked_width(
      n, "sub[" + std::to_string(n) + "," + std::to_string(i) + "," + std::to_string(j) + "]");
  SymTables& t = tables();
  std::array<long, 3> key{n, i, j};
  auto it = t.sub.find(key);
  if (it != t.sub.end()) return it->second;
  Sym s = SymTables::wrap(new_node(Op::Sub, genidx(), key));
  t.sub.emplace(key, s);
  return s;
}

const Bitv& Sym::Bv::d_const(const Sym& s) {
  if (!is_const(s)) not_found();
  return std::get<Bitv>(s.node_->payload);
}

std::pair<long, long> Sym::Bv::d_conc(const Sym& s) {
  if (!is_conc(s)) not_found();
  const auto& a = std::get<std::array<long, 3>>(s.node_->payload);
  return {a[0], a[1]};
}

std::array<long, 3> Sym::Bv::d_sub(const Sym& s) {
  if (!is_sub(s)) not_found();
  return std::get<std::array<long, 3>>(s.node_->payload);
}

// For conc[3,5] the width is 3 + 5 = 8. For sub[8,2,5] it is 5 - 2 + 1 = 4, as both end positions
// count.
long Sym::Bv::width(const Sym& s) {
  switch (get(s)) {
    case Op::Const:
      return Bitv::length(d_const(s));
    case Op::Conc: {
      auto [n, m] = d_conc(s);
      return n + m;
    }
    default: {
      auto a = d_sub(s);
      return a[2] - a[1] + 1;
    }
  }
}

Sym::Op Sym::Bv::get(const Sym& s) {
  if (!is(s)) not_found();
  return s.op();
}

std::string Sym::Bv::to_string(const Sym& s) {
  switch (get(s)) {
    case Op::Const:
      return "0b" + Bitv::to_string(d_const(s));
    case Op::Conc: {
      auto [n, m] = d_conc(s);
      return "conc[" + std::to_string(n) + "," + std::to_string(m) + "]";
    }
    default: {
      auto a = d_sub(s);
      return "sub[" + std::to_string(a[0]) + "," + std::to_string(a[1]) + "," +
             std::to_string(a[2]) + "]";
    }
  }
}

void Sym::Bv::pp(Formatter& fmt, const Sym& s) { Pretty::string(fmt, to_string(s)); }

// Arrays.

Sym Sym::Array::mk_create() { return fixed(Op::Create); }
Sym Sym::Array::mk_select() { return fixed(Op::Select); }
Sym Sym::Array::mk_update() { return fixed(Op::Update); }

Sym::Op Sym::Array::get(const Sym& s) {
  if (!is(s)) not_found();
  return s.op();
}

std::string Sym::Array::to_string(const Sym& s) {
  switch (get(s)) {
    case Op::Create:
      return "create";
    case Op::Select:
      return "select";
    default:
      return "update";
  }
}

void Sym::Array::pp(Formatter& fmt, const Sym& s) { Pretty::string(fmt, to_string(s)); }

// Propositional sets.

Sym Sym::Propset::mk_empty() { return fixed(Op::Empty); }
Sym Sym::Propset::mk_full() { return fixed(Op::Full); }
Sym Sym::Propset::mk_ite() { return fixed(Op::Ite); }

Sym::Op Sym::Propset::get(const Sym& s) {
  if (!is(s)) not_found();
  return s.op();
}

std::string Sym::Propset::to_string(const Sym& s) {
  switch (get(s)) {
    case Op::Empty:
      return "empty";
    case Op::Full:
      return "full";
    default:
      return "ite";
  }
}

void Sym::Propset::pp(Formatter& fmt, const Sym& s) { Pretty::string(fmt, to_string(s)); }

// Combinatory logic.

Sym Sym::Cl::apply() { return fixed(Op::Apply); }
Sym Sym::Cl::s() { return fixed(Op::S); }
Sym Sym::Cl::k() { return fixed(Op::K); }
Sym Sym::Cl::i() { return fixed(Op::I); }
Sym Sym::Cl::c() { return fixed(Op::C); }

Sym Sym::Cl::mk_reify(const Sym& f, long n) {
  SymTables& t = tables();
  // Keyed by the serial because hashes can tie, while a serial is never given out twice. The same
  // symbol with arities 2 and 3 gives two entries.
  auto key = std::make_pair(f.serial(), n);
  auto it = t.reify.find(key);
  if (it != t.reify.end()) return it->second;
  Sym s = SymTables::wrap(new_node(Op::Reify, genidx(), SymReified{f, n}));
  t.reify.emplace(key, s);
  return s;
}

std::pair<Sym, long> Sym::Cl::d_reify(const Sym& s) {
  if (!is_reify(s)) not_found();
  const auto& r = std::get<SymReified>(s.node_->payload);
  return {r.sym, r.arity};
}

Sym::Op Sym::Cl::get(const Sym& s) {
  if (!is(s)) not_found();
  return s.op();
}

void Sym::Cl::pp(Formatter& fmt, const Sym& s) {
  switch (get(s)) {
    case Op::S:
      Pretty::string(fmt, "S");
      return;
    case Op::K:
      Pretty::string(fmt, "K");
      return;
    case Op::I:
      Pretty::string(fmt, "I");
      return;
    case Op::C:
      Pretty::string(fmt, "C");
      return;
    case Op::Reify:
      // The inner name comes from Sym::to_string, which throws when the reified symbol is itself
      // of kind Cl.
      Pretty::string(fmt, "'" + Sym::to_string(d_reify(s).first) + "'");
      return;
    // Apply is the only op of this kind left.
    default:
      Pretty::string(fmt, "$");
      return;
  }
}

// Printing: the printed forms of the combinators of Pretty, as steps.

namespace {

// The steps of one application while they are collected; breaks is the break
// switch at its start, which the argument lists of apply and infixl turn off
// for their elements. Literal texts are kept as views.
struct PpSteps {
  using Kind = Sym::PpStep::Kind;
  // The caller's vector; steps are appended behind whatever it already holds.
  std::vector<Sym::PpStep>& v;
  bool sexpr = Pretty::flag == Pretty::Mode::Sexpr;
  bool breaks = Pretty::breaks;

  // Stores just a view, so the characters must outlive the collected steps; string literals do.
  void text(std::string_view s) { v.push_back({Kind::Text, s, {}}); }
  // For text built on the spot: the step takes the string over, where a view would dangle.
  void owned(std::string s) { v.push_back({Kind::Text, {}, std::move(s)}); }
  // The printed name of f, a view when it is a name's own text.
  void name(const Sym& f) {
    // The name's own string is kept as a view and must outlive the steps. Other symbols have their
    // text built by Sym::to_string, hence the owned copy.
    if (f.kind() == Sym::Kind::Uninterp)
      text(Name::to_string(Sym::Uninterp::get(f)));
    else
      owned(Sym::to_string(f));
  }
  // Marks the place of argument k and the break switch to print it under; the argument itself
  // isn't printed here.
  void arg(std::size_t k, bool b) { v.push_back({Kind::Arg, {}, {}, k, b}); }
  void flush() { v.push_back({Kind::Flush, {}, {}}); }
  void newline() { v.push_back({Kind::Newline, {}, {}}); }

  // Pretty::sexpr; the head is pushed by the caller.
  template <class Head>
  void sexpr_of(Head head, std::size_t n) {
    // The head goes inside the parentheses and each argument after a blank, so f with a and b
    // gives (f a b), and no arguments give (f).
    text("(");
    head();
    for (std::size_t k = 0; k < n; ++k) {
      text(" ");
      arg(k, breaks);
    }
    text(")");
    newline();
  }
  // Pretty::list_with with the break switch off, as args and infixl call it:
  // no break hints.
  void list(std::string_view open, std::string_view sep, std::string_view close, std::size_t n) {
    text(open);
    for (std::size_t k = 0; k < n; ++k) {
      arg(k, false);
      // A separator stands between arguments only: three arguments get two. With n = 0 the opening
      // and closing texts are still pushed, so apply gives f().
      if (k + 1 < n) text(sep);
    }
    text(close);
    flush();
  }
  // Pretty::apply with the head that head() pushes.
  template <class Head>
  void apply_with(Head head, std::size_t n) {
    // The modes differ in where the head goes: inside the parentheses here, in front of them
    // otherwise.
    if (sexpr) return sexpr_of(head, n);
    head();
    list("(", ", ", ")", n);
  }
  void apply(std::string_view op, std::size_t n) {
    apply_with([&] { text(op); }, n);
  }
  void apply_named(const Sym& f, std::size_t n) {
    apply_with([&] { name(f); }, n);
  }
  // Pretty::infixl.
  void infixl(std::string_view op, std::size_t n) {
    // The operator is pushed as given, blanks included, so " + " over a and b comes out as ( +  a
    // b) in this mode.
    if (sexpr) return sexpr_of([&] { text(op); }, n);
    list("", op, "", n);
  }
  // Pretty::infix of argument 0 (or, when first is given, that text) and
  // argument 1 (or 0).
  void infix(std::string* first, std::string_view op) {
    // When the left side is a given text, the one real argument is number 0 and stands on the
    // right.
    std::size_t second = first ? 0 : 1;
    // Moves the text out of first, so it may run only once; each mode below calls it exactly once.
    auto lhs = [&] { first ? owned(std::move(*first)) : arg(0, breaks); };
    // For the factor 2 and an argument x the modes give 2 * x, *(2,x) and (* 2 x), the last
    // followed by a newline.
    switch (Pretty::flag) {
      case Pretty::Mode::Mixfix:
        lhs();
        text(" ");
        text(op);
        text(" ");
        arg(second, breaks);
        return;
      case Pretty::Mode::Prefix:
        text(op);
        text("(");
        lhs();
        text(",");
        arg(second, breaks);
        text(")");
        return;
      case Pretty::Mode::Sexpr:
        text("(");
        text(op);
        text(" ");
        lhs();
        text(" ");
        arg(second, breaks);
        text(")");
        newline();
        return;
    }
  }
};

}  // namespace

// Appends the steps that print f applied to n arguments, which appear as numbered placeholders.
// The arity is checked before a case pushes anything, so an ill-formed application throws with out
// unchanged.
void Sym::pp_steps(const Sym& f, std::size_t n, std::vector<PpStep>& out) {
  const bool mixfix = Pretty::flag == Pretty::Mode::Mixfix;
  PpSteps s{out};
  // Doesn't return on a mismatch, because sym_ill_formed throws; the cases then use their argument
  // numbers without further checks.
  auto arity = [&f, n](std::size_t k) {
    if (n != k) sym_ill_formed(f);
  };
  switch (f.op()) {
    case Op::Uninterp:
      s.apply_named(f, n);
      break;
    case Op::Add:
      // An empty sum prints as its neutral element. Outside Sexpr mode a single argument prints
      // alone, with no operator.
      if (n == 0)
        s.text("0");
      else
        s.infixl(" + ", n);
      break;
    case Op::Multq: {
      arity(1);
      // A named local because infix takes a pointer to the string and moves its contents into the
      // step.
      std::string q = Mpa::Q::to_string(Arith::d_multq(f));
      s.infix(&q, "*");
      break;
    }
    case Op::Num:
      arity(0);
      s.owned(Mpa::Q::to_string(Arith::d_num(f)));
      break;
    case Op::Cons:
      arity(2);
      s.apply("cons", n);
      break;
    case Op::Car:
    case Op::Cdr:
      arity(1);
      s.apply_named(f, n);
      break;
    case Op::InLeft:
    case Op::InRight:
    case Op::OutLeft:
    case Op::OutRight:
      s.apply_named(f, n);
      break;
    case Op::Mult:
      // The neutral element of the product stands for no arguments, as 0 does for the sum.
      if (n == 0)
        s.text("1");
      else
        s.infixl("*", n);
      break;
    case Op::Const:
    case Op::Empty:
    case Op::Full:
      arity(0);
      // The text is a temporary, so the step must own it.
      s.owned(to_string(f));
      break;
    case Op::Conc:
      arity(2);
      // Mixfix prints a ++ b without the widths; the other modes keep them in the head, as in
      // conc[3,5](a,  b) with the list separator of apply.
      if (mixfix)
        s.infix(nullptr, "++");
      else
        s.apply_named(f, n);
      break;
    case Op::Sub:
      arity(1);
      if (mixfix) {
        // The first entry is the argument's width, which this form leaves out: sub[8,2,5] of x
        // prints as x[2:5].
        auto ij = Bv::d_sub(f);
        s.arg(0, s.breaks);
        s.owned("[" + std::to_string(ij[1]) + ":" + std::to_string(ij[2]) + "]");
      } else {
        s.apply_named(f, n);
      }
      break;
    case Op::Create:
      arity(1);
      s.apply("create", n);
      break;
    case Op::Select:
      arity(2);
      // Mixfix gives a[i], the other modes select applied to both arguments.
      if (mixfix) {
        s.arg(0, s.breaks);
        s.text("[");
        s.arg(1, s.breaks);
        s.text("]");
      } else {
        s.apply("select", n);
      }
      break;
    case Op::Update:
      arity(3);
      // Mixfix gives a[i := v], with the arguments in their stored order.
      if (mixfix) {
        s.arg(0, s.breaks);
        s.text("[");
        s.arg(1, s.breaks);
        s.text(" := ");
        s.arg(2, s.breaks);
        s.text("]");
      } else {
        s.apply("update", n);
      }
      break;
    case Op::Ite:
      arity(3);
      s.apply("ite", n);
      break;
    case Op::Apply:
      // These parentheses are pushed in every mode; in Sexpr mode infixl adds its own pair inside
      // them.
      s.text("(");
      s.infixl(" $ ", n);
      s.text(")");
      break;
    case Op::S:
    case Op::K:
    case Op::I:
    case Op::C:
    case Op::Reify:
      arity(0);
      // Goes through Cl::pp because Sym::to_string throws for this kind.
      s.owned(Pretty::to_string(Cl::pp, f));
      break;
  }
}

}  // namespace kav
