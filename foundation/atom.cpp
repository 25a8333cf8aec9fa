/*
 * Interns atoms, so that equal structures share one permanent record and can be compared and
 * stored by index. The mk_ constructors simplify and orient their terms, then pass through of_atom
 * to the single AtomTables. An atom may also enter as a description, which reserves an index at
 * once and is built when of_index asks for it or when an equal structure is interned.
 * Connectedness between atoms is computed from shared variables and remembered by index pair; a
 * reset clears that memory but keeps atoms and indices.
 */
#include "foundation/atom.h"

#include <cstdint>
#include <unordered_map>

#include "foundation/bitv.h"
#include "foundation/dynarray.h"
#include "foundation/tools.h"

namespace kav {

namespace {

// Transparent, so that a described structure is looked up without being built.
struct StructureHash {
  using is_transparent = void;
  // Must agree with Described::hash for the same atom: lookups by description in intern, and
  // lookups by structure in described, both depend on it.
  size_t operator()(const Atom::Structure& s) const {
    switch (s.kind) {
      case Atom::Kind::TT:
      case Atom::Kind::FF:
        return Atom::structure_hash(s.kind, 0, 0);
      case Atom::Kind::Equal:
      case Atom::Kind::Diseq:
        return Atom::structure_hash(s.kind, s.a.hash(), s.b.hash());
      case Atom::Kind::Nonneg:
      case Atom::Kind::Pos:
        return Atom::structure_hash(s.kind, s.a.hash(), 0);
    }
    return 0;
  }
  size_t operator()(const Atom::Described& t) const { return t.hash(); }
};

// The order of the sides counts: a = b and b = a hash alike but are different keys. mk_equal and
// mk_diseq orient their terms beforehand for this reason.
struct StructureEq {
  using is_transparent = void;
  bool operator()(const Atom::Structure& x, const Atom::Structure& y) const {
    if (x.kind != y.kind) return false;
    switch (x.kind) {
      case Atom::Kind::TT:
      case Atom::Kind::FF:
        return true;
      case Atom::Kind::Equal:
      case Atom::Kind::Diseq:
        return Term::eq(x.a, y.a) && Term::eq(x.b, y.b);
      case Atom::Kind::Nonneg:
      case Atom::Kind::Pos:
        return Term::eq(x.a, y.a);
    }
    return false;
  }
  bool operator()(const Atom::Structure& x, const Atom::Described& t) const { return t.matches(x); }
  bool operator()(const Atom::Described& t, const Atom::Structure& x) const { return t.matches(x); }
};

// The sum is symmetric, so (1, 2) and (2, 1) both hash to 3 and are told apart by key comparison.
// Adding as unsigned avoids signed overflow.
struct PairHash {
  size_t operator()(const std::pair<long, long>& p) const {
    return static_cast<size_t>((static_cast<uint64_t>(p.first) + static_cast<uint64_t>(p.second)) &
                               0x3FFFFFFFu);
  }
};

}  // namespace

// The interning state. Records are never freed: an atom lives as long as the
// process, and so do its terms. A described atom is in `described` instead of
// `intern` until it is built; no atom, described or built, is eq to another.
struct AtomTables {
  std::unordered_map<Atom::Structure, Atom, StructureHash, StructureEq> intern;
  // Keyed by the description's hash; different descriptions may share one, so each search also
  // checks matches or the record's address.
  std::unordered_multimap<size_t, Atom::Record*> described;
  // An atom's index is its position here, for built and described atoms alike.
  Dynarray<Atom> by_index = Dynarray<Atom>::make(2000);
  std::unordered_map<std::pair<long, long>, bool, PairHash> connected;
  Atom tt, ff;
  Term true_term, false_term;
  bool registered = false;

  // Works on the members directly: a call to tables() from here, for instance through
  // Boolean::mk_true, would re-enter the initialisation of its static variable. tt is interned
  // before ff and so has the smaller index.
  AtomTables() {
    intern.reserve(117);
    connected.reserve(17);
    tt = intern_new(Atom::Structure::tt());
    ff = intern_new(Atom::Structure::ff());
    true_term = Term::App::mk_const(Sym::Bv::mk_const(Bitv::from_string("1")));
    false_term = Term::App::mk_const(Sym::Bv::mk_const(Bitv::from_string("0")));
  }

  // Looks among the built atoms, then among the described ones, and makes a new record only when
  // both fail. A described match is built in place and so keeps the index it was given earlier.
  Atom intern_new(const Atom::Structure& s) {
    auto it = intern.find(s);
    if (it != intern.end()) return it->second;
    if (!described.empty()) {
      auto [lo, hi] = described.equal_range(StructureHash()(s));
      for (auto j = lo; j != hi; ++j)
        if (j->second->described->matches(s)) return build(j, s);
    }
    // The index is the length before the add, which is the position the atom then takes.
    auto* r = new Atom::Record{s, static_cast<long>(by_index.length()), nullptr};
    Atom a(r);
    intern.emplace(s, a);
    by_index.add(a);
    return a;
  }

  // Gives the index of the atom that t describes, without building it. If the atom is known
  // already, built or not, t is simply discarded.
  long intern_described(std::unique_ptr<const Atom::Described> t) {
    auto it = intern.find(*t);
    if (it != intern.end()) return it->second.index();
    const size_t h = t->hash();
    auto [lo, hi] = described.equal_range(h);
    for (auto j = lo; j != hi; ++j)
      if (j->second->described->matches(*t)) return j->second->index;
    // The tt structure is a filler; a non-null described field marks the record as unbuilt, and
    // build replaces both.
    auto* r =
        new Atom::Record{Atom::Structure::tt(), static_cast<long>(by_index.length()), std::move(t)};
    described.emplace(h, r);
    by_index.add(Atom(r));
    return r->index;
  }

  // The described atom at j, given its structure s (eq to the one described).
  Atom build(std::unordered_multimap<size_t, Atom::Record*>::iterator j, const Atom::Structure& s) {
    // The record is fetched first, since erasing invalidates j.
    Atom::Record* r = j->second;
    described.erase(j);
    // The record is filled in place, so the entry in by_index and the index already given out stay
    // valid.
    r->s = s;
    r->described.reset();
    Atom a(r);
    intern.emplace(s, a);
    return a;
  }

  Atom of_index(long i) {
    Atom a = by_index.get(i);
    if (!a.rec_->described) return a;
    // The hash narrows the search and the record's address decides. Failing to find it would break
    // the rule that an unbuilt record is listed in described.
    auto [lo, hi] = described.equal_range(a.rec_->described->hash());
    for (auto j = lo; j != hi; ++j)
      if (j->second == a.rec_) return build(j, a.rec_->described->build());
    throw AssertFailure(__FILE__, __LINE__);
  }
};

namespace {
// Made at first use and never destroyed, so atoms remain usable while other static objects are
// being torn down.
AtomTables& tables() {
  static AtomTables* t = new AtomTables();
  return *t;
}
}  // namespace

void Atom::init() {
  AtomTables& t = tables();
  // Keeps a repeated init from adding the reset hook twice.
  if (t.registered) return;
  t.registered = true;
  Tools::add_at_reset([] { tables().connected.clear(); });
}

// Interns the structure as given, without orienting or simplifying it.
Atom Atom::of_atom(const Structure& a) { return tables().intern_new(a); }

Atom Atom::of_index(long i) { return tables().of_index(i); }

long Atom::of_described(std::unique_ptr<const Described> t) {
  return tables().intern_described(std::move(t));
}

// The offsets separate equalities from disequalities over the same terms: hashes 100 and 200 give
// 317 and 931. Nonneg and Pos share the term's own hash, and StructureEq separates them by kind.
size_t Atom::structure_hash(Kind k, long ha, long hb) {
  auto mask = [](uint64_t h) { return static_cast<size_t>(h & 0x3FFFFFFFu); };
  switch (k) {
    case Kind::TT:
      return 0;
    case Kind::FF:
      return 1;
    case Kind::Equal:
      return mask(static_cast<uint64_t>(ha) + static_cast<uint64_t>(hb) + 17);
    case Kind::Diseq:
      return mask(static_cast<uint64_t>(ha) + static_cast<uint64_t>(hb) + 631);
    case Kind::Nonneg:
    case Kind::Pos:
      return static_cast<size_t>(ha);
  }
  return 0;
}

Atom Atom::mk_true() { return tables().tt; }
Atom Atom::mk_false() { return tables().ff; }

Atom Atom::of_equal(const Term& a, const Term& b) { return of_atom(Structure::equal(a, b)); }
Atom Atom::of_diseq(const Term& a, const Term& b) { return of_atom(Structure::diseq(a, b)); }

Atom Atom::mk_equal(const Term& a, const Term& b) {
  if (Term::eq(a, b)) return mk_true();
  // Interning respects order, so orienting here is what lets both argument orders reach the same
  // atom.
  auto [l, r] = Term::orient(a, b);
  return of_equal(l, r);
}

// A disequality with a Boolean constant becomes an equality with the other one: x <> true turns
// into x = false. For true <> false the second test calls mk_equal(false, false), which yields tt.
Atom Atom::mk_diseq(const Term& a, const Term& b) {
  if (Term::eq(a, b)) return mk_false();
  if (Boolean::is_true(a)) return mk_equal(b, Boolean::mk_false());
  if (Boolean::is_false(a)) return mk_equal(b, Boolean::mk_true());
  if (Boolean::is_true(b)) return mk_equal(a, Boolean::mk_false());
  if (Boolean::is_false(b)) return mk_equal(a, Boolean::mk_true());
  auto [l, r] = Term::orient(a, b);
  return of_diseq(l, r);
}

Atom Atom::mk_nonneg(const Term& a) { return of_atom(Structure::nonneg(a)); }
Atom Atom::mk_pos(const Term& a) { return of_atom(Structure::pos(a)); }

// f must negate an arithmetic term, because not (a >= 0) is expressed as -a > 0: for a = x - 3 the
// result is 3 - x > 0. It is applied to the two inequality kinds only.
Atom Atom::negate(const std::function<Term(const Term&)>& f, const Atom& x) {
  const Structure& s = x.atom();
  switch (s.kind) {
    case Kind::TT:
      return mk_false();
    case Kind::FF:
      return mk_true();
    case Kind::Equal:
      // Going through mk_diseq keeps the Boolean simplification, so negating x = true gives x =
      // false.
      return mk_diseq(s.a, s.b);
    case Kind::Diseq:
      return mk_equal(s.a, s.b);
    case Kind::Nonneg:
      return mk_pos(f(s.a));
    case Kind::Pos:
      return mk_nonneg(f(s.a));
  }
  throw AssertFailure(__FILE__, __LINE__);
}

Term::Set Atom::vars_of(const Atom& x) {
  const Structure& s = x.atom();
  switch (s.kind) {
    case Kind::TT:
    case Kind::FF:
      return Term::Set();
    case Kind::Nonneg:
    case Kind::Pos:
      return Term::vars_of(s.a);
    case Kind::Equal:
    case Kind::Diseq:
      return Term::Set::union_(Term::vars_of(s.a), Term::vars_of(s.b));
  }
  throw AssertFailure(__FILE__, __LINE__);
}

bool Atom::occurs(const Term& x, const Structure& a) {
  // A term that is no variable counts as not occurring, even where it is a subterm.
  if (!x.is_var()) return false;
  switch (a.kind) {
    case Kind::TT:
    case Kind::FF:
      return false;
    case Kind::Nonneg:
    case Kind::Pos:
      return Term::subterm(x, a.a);
    case Kind::Equal:
    case Kind::Diseq:
      return Term::subterm(x, a.a) || Term::subterm(x, a.b);
  }
  return false;
}

// True when a variable of x also occurs in y. The constants have no variables, and s.b is
// consulted only for the two-sided kinds.
bool Atom::is_connected0(const Atom& x, const Atom& y) {
  const Structure& s = x.atom();
  if (s.kind == Kind::TT || s.kind == Kind::FF) return false;
  const Structure& t = y.atom();
  auto shares = [&t](const Term& side) {
    bool found = false;
    Term::for_all(
        [&](const Term& v) {
          if (v.is_var() && occurs(v, t)) found = true;
          // Answering false after the first hit tells for_all that the search is over; the verdict
          // itself is carried by found.
          return !found;
        },
        side);
    return found;
  };
  if (shares(s.a)) return true;
  return (s.kind == Kind::Equal || s.kind == Kind::Diseq) && shares(s.b);
}

bool Atom::is_connected(const Atom& x, const Atom& y) {
  auto& cache = tables().connected;
  // The key is ordered, so (x, y) and (y, x) are cached separately. Indices are never reused, so
  // an entry cannot come to mean another pair.
  auto key = std::make_pair(x.index(), y.index());
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  bool r = is_connected0(x, y);
  cache.emplace(key, r);
  return r;
}

void Atom::pp(Formatter& fmt, const Atom& x) {
  const Structure& s = x.atom();
  auto term = [](Formatter& f, const Term& t) { Term::pp(f, t); };
  switch (s.kind) {
    case Kind::TT:
      Pretty::string(fmt, "tt");
      return;
    case Kind::FF:
      Pretty::string(fmt, "ff");
      return;
    case Kind::Equal:
      Pretty::infix(fmt, term, "=", term, s.a, s.b);
      return;
    case Kind::Diseq:
      Pretty::infix(fmt, term, "<>", term, s.a, s.b);
      return;
    case Kind::Nonneg:
      Pretty::post(fmt, term, s.a, ">=0");
      return;
    case Kind::Pos:
      Pretty::post(fmt, term, s.a, ">0");
      return;
  }
}

std::string Atom::to_string(const Atom& x) {
  return Pretty::to_string([](Formatter& f, const Atom& a) { Atom::pp(f, a); }, x);
}

std::vector<Atom> Atom::Set::elements() const {
  // Consing while folding reverses the fold order, which is that of
  // Ptset::elements: the result follows the index set's iter order.
  std::vector<Atom> out;
  // The set holds indices, and of_index may build a described atom on the way, so listing a set
  // can change the tables.
  s_.iter([&out](long i) { out.push_back(of_index(i)); });
  return out;
}

Sym Atom::Boolean::tt() { return tables().true_term.sym(); }
Sym Atom::Boolean::ff() { return tables().false_term.sym(); }
Term Atom::Boolean::mk_true() { return tables().true_term; }
Term Atom::Boolean::mk_false() { return tables().false_term; }

// Truth values are the one-digit bitvector constants made in AtomTables; any other constant is
// neither true nor false.
bool Atom::Boolean::is_true(const Term& t) { return t.is_const() && Sym::eq(t.sym(), tt()); }
bool Atom::Boolean::is_false(const Term& t) { return t.is_const() && Sym::eq(t.sym(), ff()); }

}  // namespace kav
