// The symbol table of the interactor: named definitions, declarations and
// saved logical contexts (states).
//
// A table is an immutable value: every change returns a new table and leaves
// the old one usable. Bindings are ordered by Name::compare (the order in
// which the names were first interned), and a name is bound at most once.
// Every table that the interactor creates binds the reserved name "empty" to
// the state holding the empty context, and no removal takes it away.
//
// The entry kinds are, in their order, definitions (of a term or a
// proposition), arities, variable types and states.
#pragma once

#include <functional>
#include <utility>
#include <variant>
#include <vector>

#include "foundation/formatter.h"
#include "foundation/name.h"
#include "foundation/ord_map.h"
#include "foundation/term.h"
#include "foundation/var.h"
#include "inference/context.h"
#include "sat/prop.h"

namespace kav {

class Symtab {
 public:
  // The definition of a term or of a proposition.
  struct Def {
    std::variant<Term, Prop> defn;
    // The very same definition.
    friend bool operator==(const Def& a, const Def& b) {
      if (a.defn.index() != b.defn.index()) return false;
      if (const Term* t = std::get_if<Term>(&a.defn)) return t->same(std::get<Term>(b.defn));
      return Prop::same(std::get<Prop>(a.defn), std::get<Prop>(b.defn));
    }
  };
  struct Arity {
    long arity;
    friend bool operator==(const Arity& a, const Arity& b) { return a.arity == b.arity; }
  };
  struct Type {
    Var::Cnstrnt cnstrnt;
    friend bool operator==(const Type& a, const Type& b) { return a.cnstrnt == b.cnstrnt; }
  };
  struct State {
    Context context;
    friend bool operator==(const State& a, const State& b) {
      return Context::eq(a.context, b.context);
    }
  };
  using Entry = std::variant<Def, Arity, Type, State>;

  // A table without bindings, not even "empty"; only for cells that are
  // given their value by an initialiser.
  Symtab() = default;

  // The reserved name "empty".
  static Name empty_name();
  // A table with the single binding "empty" -> the state of the empty context.
  static Symtab empty();

  // The entry bound to n; throws NotFound when n is unbound.
  const Entry& lookup(Name n) const;
  // The entry bound to n, or nullptr.
  const Entry* find(Name n) const;
  // The table with n bound to e; throws InvalidArgument("Name <n> already in
  // table") when n is bound (the binding is never replaced).
  Symtab add(Name n, Entry e) const;
  // The table without n; "empty" and unbound names leave it unchanged.
  Symtab remove(Name n) const;
  // The bindings that satisfy p.
  Symtab filter(const std::function<bool(Name, const Entry&)>& p) const;
  // The sub-tables of the state, the definition, the arity and the type
  // entries.
  Symtab state() const;
  Symtab def() const;
  Symtab arity() const;
  Symtab typ() const;

  // The bindings in increasing order of names.
  std::vector<std::pair<Name, Entry>> bindings() const;
  long size() const { return map_.cardinal(); }

  // Prints the table as a map, the most recently interned name first, each
  // entry by its value alone (a state as the list of its asserted atoms).
  static void pp(Formatter& f, const Symtab& t);

 private:
  using Map = OrdMap<Name::Ord, Entry>;
  explicit Symtab(Map m) : map_(std::move(m)) {}

  Map map_;
};

}  // namespace kav
