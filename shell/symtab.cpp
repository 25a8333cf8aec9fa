/*
 * Wraps one immutable ordered map: each change builds a new map and puts it in a new Symtab, so
 * tables already handed out keep their bindings. Selection by kind and printing both look at which
 * variant alternative an entry holds. empty() supplies the reserved binding that remove() then
 * refuses to drop.
 */
#include "shell/symtab.h"

#include "foundation/error.h"
#include "foundation/pretty.h"

namespace kav {

Name Symtab::empty_name() { return Name::of_string("empty"); }

Symtab Symtab::empty() { return Symtab(Map().add(empty_name(), State{Context::empty()})); }

const Symtab::Entry* Symtab::find(Name n) const { return map_.lookup(n); }

const Symtab::Entry& Symtab::lookup(Name n) const { return map_.find(n); }

Symtab Symtab::add(Name n, Entry e) const {
  // Tests the name alone, so adding an entry equal to the bound one throws as well.
  if (map_.mem(n)) throw InvalidArgument("Name " + Name::to_string(n) + " already in table");
  return Symtab(map_.add(n, e));
}

Symtab Symtab::remove(Name n) const {
  if (n == empty_name()) return *this;
  return Symtab(map_.remove(n));
}

Symtab Symtab::filter(const std::function<bool(Name, const Entry&)>& p) const {
  return Symtab(map_.filter(p));
}

Symtab Symtab::state() const {
  return filter([](Name, const Entry& e) { return std::holds_alternative<State>(e); });
}

Symtab Symtab::arity() const {
  return filter([](Name, const Entry& e) { return std::holds_alternative<Arity>(e); });
}

Symtab Symtab::def() const {
  return filter([](Name, const Entry& e) { return std::holds_alternative<Def>(e); });
}

Symtab Symtab::typ() const {
  return filter([](Name, const Entry& e) { return std::holds_alternative<Type>(e); });
}

std::vector<std::pair<Name, Symtab::Entry>> Symtab::bindings() const { return map_.bindings(); }

namespace {

void pp_entry(Formatter& f, const Symtab::Entry& e) {
  if (const auto* d = std::get_if<Symtab::Def>(&e)) {
    if (const Term* t = std::get_if<Term>(&d->defn))
      Term::pp(f, *t);
    else
      Prop::pp(f, std::get<Prop>(d->defn));
  } else if (const auto* a = std::get_if<Symtab::Arity>(&e)) {
    f.print_int(a->arity);
  } else if (const auto* t = std::get_if<Symtab::Type>(&e)) {
    Var::Cnstrnt::pp(f, t->cnstrnt);
  } else {
    // State is the one alternative left here, so std::get cannot throw; a new entry kind needs its
    // own branch above.
    Pretty::list(f, Atom::pp, std::get<Symtab::State>(e).context.ctxt_of().to_vector());
  }
}

}  // namespace

void Symtab::pp(Formatter& f, const Symtab& t) {
  auto entries = t.bindings();
  // bindings() yields the oldest interned name first, hence the copy through reverse iterators.
  std::vector<std::pair<Name, Entry>> newest_first(entries.rbegin(), entries.rend());
  Pretty::map(f, Name::pp, pp_entry, newest_first);
}

}  // namespace kav
