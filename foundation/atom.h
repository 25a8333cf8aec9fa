// Atoms: the literals of the logic (true, false, equalities, disequalities,
// and the constraints "non-negative" and "positive" on a term).
//
// Representation and invariants:
// - An `Atom` is a handle to an interned record (structure, index) that lives
//   for the whole process. There is exactly one record per structurally
//   distinct `Atom::Structure` (same kind and `Term::eq` sides, in order), so
//   two atoms are equal exactly when their indices are.
// - Indices are dense and follow the order of first interning: true is 0,
//   false is 1, the next atom 2, ... The intern table and the index table
//   only grow; a reset does not touch them.
// - `Atom::mk_equal` and `Atom::mk_diseq` put the side that `Term::cmp` ranks
//   greater on the left (`Term::orient`), so a variable stands left of an
//   application; `Atom::of_atom` interns a structure unchanged.
// - `Atom::Set` is a Patricia set of indices and `Atom::Map` a Patricia map
//   keyed by index: persistent, shared, and the very same root when an
//   operation changes nothing.
// - The connectivity cache of `Atom::is_connected` is emptied by every reset.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/error.h"
#include "foundation/formatter.h"
#include "foundation/ptmap.h"
#include "foundation/ptset.h"
#include "foundation/term.h"

namespace kav {

class Atom {
 public:
  enum class Kind { TT, Equal, Diseq, Nonneg, Pos, FF };

  // The structure of an atom. Equal and Diseq use both sides, Nonneg and Pos
  // only `a`; TT and FF none.
  struct Structure {
    Kind kind;
    Term a, b;
    static Structure tt() { return {Kind::TT, Term(), Term()}; }
    static Structure ff() { return {Kind::FF, Term(), Term()}; }
    static Structure equal(Term a, Term b) { return {Kind::Equal, std::move(a), std::move(b)}; }
    static Structure diseq(Term a, Term b) { return {Kind::Diseq, std::move(a), std::move(b)}; }
    static Structure nonneg(Term a) { return {Kind::Nonneg, std::move(a), Term()}; }
    static Structure pos(Term a) { return {Kind::Pos, std::move(a), Term()}; }
  };

  // Handles are only made by interning; a default Atom is null.
  Atom() = default;

  const Structure& atom() const { return rec_->s; }
  Kind kind() const { return rec_->s.kind; }
  long index() const { return rec_->index; }

  // The structure and the index of x.
  static const Structure& atom_of(const Atom& x) { return x.atom(); }
  static long index_of(const Atom& x) { return x.index(); }
  // The interned atom of structure a, interned as it is if new.
  static Atom of_atom(const Structure& a);
  // The atom of index i, built first if it was only described; Dynarray::
  // InvalidArg (i, "get", "index") when none.
  static Atom of_index(long i);
  // A structure given by a description instead of by its terms. Naming the
  // sub-terms of a long term one at a time makes one atom per step, each
  // differing from the one before in one place: building every one would
  // cost the whole term per step, and keeping them all the square of its
  // size.
  class Described {
   public:
    virtual ~Described() = default;
    // The hash that `structure_hash` gives the structure described.
    virtual size_t hash() const = 0;
    // The structure described is eq to s: the same kind and eq sides, in order.
    virtual bool matches(const Structure& s) const = 0;
    // The structures described by this and by o are eq.
    virtual bool matches(const Described& o) const = 0;
    // The structure described, built.
    virtual Structure build() const = 0;
  };
  // The index that `of_atom` would give the structure t describes: that of
  // the atom, described or built, that is eq to it, else the next index. A
  // new atom keeps t instead of terms until `of_index` asks for it or an eq
  // structure is interned built; it is built then, once.
  static long of_described(std::unique_ptr<const Described> t);
  // The intern table's hash of a structure of kind k whose sides hash to ha
  // and hb (hb is ignored for the kinds with one side, both for TT and FF).
  static size_t structure_hash(Kind k, long ha, long hb);
  // true (index 0) and false (index 1).
  static Atom mk_true();
  static Atom mk_false();
  // true when eq(a, b); else Equal of the pair oriented by Term::orient.
  static Atom mk_equal(const Term& a, const Term& b);
  // false when eq(a, b); a disequality with a Boolean constant becomes the
  // equality with the other constant; else Diseq of the oriented pair.
  static Atom mk_diseq(const Term& a, const Term& b);
  // a >= 0 and a > 0, interned unchanged.
  static Atom mk_nonneg(const Term& a);
  static Atom mk_pos(const Term& a);
  static bool is_true(const Atom& x) { return x.kind() == Kind::TT; }
  static bool is_false(const Atom& x) { return x.kind() == Kind::FF; }
  // Equal indices.
  static bool equal(const Atom& x, const Atom& y) { return x.index() == y.index(); }
  static bool is_negatable(const Atom&) { return true; }
  // The negation; f negates a term arithmetically (not a >= 0 is f(a) > 0,
  // not a > 0 is f(a) >= 0).
  static Atom negate(const std::function<Term(const Term&)>& f, const Atom& x);
  // The variables of the atom's terms.
  static Term::Set vars_of(const Atom& x);
  // x and y share a variable; cached per ordered pair until the next reset.
  static bool is_connected(const Atom& x, const Atom& y);
  // Prints "tt", "ff", a = b, a <> b, a >=0, a >0 in the current mode.
  static void pp(Formatter& fmt, const Atom& x);
  static std::string to_string(const Atom& x);

  // Equal and Diseq of the pair as given.
  static Atom of_equal(const Term& a, const Term& b);
  static Atom of_diseq(const Term& a, const Term& b);
  // Some variable occurrence in the structure is eq to x (a non-variable x
  // never occurs).
  static bool occurs(const Term& x, const Structure& a);
  // The uncached connectivity test.
  static bool is_connected0(const Atom& x, const Atom& y);

  // The Boolean constants as terms: the one-bit constants 0b1 (true) and 0b0
  // (false), the same objects for the life of the process.
  struct Boolean {
    static Sym tt();
    static Sym ff();
    static Term mk_true();
    static Term mk_false();
    // t is an application without arguments of tt (of ff).
    static bool is_true(const Term& t);
    static bool is_false(const Term& t);
  };

  // Sets of atoms, by index.
  class Set {
   public:
    Set() = default;
    static Set empty() { return Set(); }
    bool is_empty() const { return s_.is_empty(); }
    bool mem(const Atom& a) const { return s_.mem(a.index()); }
    // The same set (same()) when a is already there.
    Set add(const Atom& a) const { return Set(s_.add(a.index())); }
    static Set singleton(const Atom& a) { return Set(Ptset::singleton(a.index())); }
    Set remove(const Atom& a) const { return Set(s_.remove(a.index())); }
    static Set union_(const Set& s, const Set& t) { return Set(Ptset::union_(s.s_, t.s_)); }
    static Set inter(const Set& s, const Set& t) { return Set(Ptset::inter(s.s_, t.s_)); }
    static Set diff(const Set& s, const Set& t) { return Set(Ptset::diff(s.s_, t.s_)); }
    static int compare(const Set& s, const Set& t) { return Ptset::compare(s.s_, t.s_); }
    static bool equal(const Set& s, const Set& t) { return Ptset::equal(s.s_, t.s_); }
    static bool subset(const Set& s, const Set& t) { return Ptset::subset(s.s_, t.s_); }
    // f(atom) in the index set's iter order.
    template <class F>
    void iter(F&& f) const {
      s_.iter([&f](long i) { f(of_index(i)); });
    }
    // f(atom, acc) in the order of elements().
    template <class F, class A>
    A fold(F&& f, A acc) const {
      return s_.fold([&f](long i, A a) { return f(of_index(i), std::move(a)); }, std::move(acc));
    }
    template <class P>
    bool for_all(P&& p) const {
      return s_.for_all([&p](long i) { return p(of_index(i)); });
    }
    template <class P>
    bool exists(P&& p) const {
      return s_.exists([&p](long i) { return p(of_index(i)); });
    }
    template <class P>
    Set filter(P&& p) const {
      return Set(s_.filter([&p](long i) { return p(of_index(i)); }));
    }
    template <class P>
    std::pair<Set, Set> partition(P&& p) const {
      auto [a, b] = s_.partition([&p](long i) { return p(of_index(i)); });
      return {Set(std::move(a)), Set(std::move(b))};
    }
    long cardinal() const { return s_.cardinal(); }
    // The atoms, consed while folding over the indices: the iter order of
    // the index set (the order in which justifications print).
    std::vector<Atom> elements() const;
    // Atoms of smallest and largest index, the leftmost one; NotFound when
    // empty.
    Atom min_elt() const { return of_index(s_.min_elt()); }
    Atom max_elt() const { return of_index(s_.max_elt()); }
    Atom choose() const { return of_index(s_.choose()); }

    // The same root: "unchanged".
    bool same(const Set& t) const { return s_.same(t.s_); }
    const Ptset& indices() const { return s_; }

   private:
    explicit Set(Ptset s) : s_(std::move(s)) {}
    Ptset s_;
  };

  // Maps keyed by atoms, by index.
  template <class V>
  class Map {
   public:
    Map() = default;
    static Map empty() { return Map(); }
    Map add(const Atom& k, V x) const { return Map(m_.add(k.index(), std::move(x))); }
    // The value bound to k; NotFound when none.
    const V& find(const Atom& k) const { return m_.find(k.index()); }
    Map remove(const Atom& k) const { return Map(m_.remove(k.index())); }
    bool mem(const Atom& k) const { return m_.mem(k.index()); }
    // f(atom, value), in the index map's iter order.
    template <class F>
    void iter(F&& f) const {
      m_.iter([&f](long i, const V& x) { f(of_index(i), x); });
    }
    // The map of f(value) (mapi: f(atom, value)) over the same keys.
    template <class F>
    auto map(F&& f) const {
      using U = std::decay_t<std::invoke_result_t<F&, const V&>>;
      return Map<U>(m_.map(f));
    }
    template <class F>
    auto mapi(F&& f) const {
      using U = std::decay_t<std::invoke_result_t<F&, const Atom&, const V&>>;
      return Map<U>(m_.mapi([&f](long i, const V& x) { return f(of_index(i), x); }));
    }
    // f(atom, value, acc), right subtree before left.
    template <class F, class A>
    A fold(F&& f, A acc) const {
      return m_.fold([&f](long i, const V& x, A a) { return f(of_index(i), x, std::move(a)); },
                     std::move(acc));
    }
    bool is_empty() const { return m_.is_empty(); }
    bool same(const Map& o) const { return m_.same(o.m_); }

   private:
    template <class>
    friend class Map;
    explicit Map(Ptmap<V> m) : m_(std::move(m)) {}
    Ptmap<V> m_;
  };

  // Creates the table with true and false, and registers the reset action of
  // the connectivity cache. Called once by kav::init(), after Term.
  static void init();

  struct Record {
    Structure s;
    long index;
    // Set while the atom is only described; s is then a placeholder.
    std::unique_ptr<const Described> described;
  };

 private:
  explicit Atom(const Record* r) : rec_(r) {}
  friend struct AtomTables;
  const Record* rec_ = nullptr;
};

}  // namespace kav
