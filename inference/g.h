// The pending input of a configuration: the facts and the clauses that are
// still to be processed, each most recently added first.
//
// A `G` is a value of two persistent lists: copying it is O(1), and an
// operation changes only the value it is called on, never a copy taken
// earlier, so the shared empty input (`G::empty`) can never be changed
// through another value. Operations that change nothing keep the identical
// lists (`G::eq`).
#pragma once

#include "foundation/formatter.h"
#include "inference/clause.h"
#include "inference/fact.h"
#include "inference/plist.h"

namespace kav {

class G {
 public:
  // No pending fact or clause.
  G() = default;
  static const G& empty();

  bool is_empty() const { return facts_.is_empty() && clauses_.is_empty(); }
  // The same two lists (an independent value: later changes to either one
  // leave the other as it is).
  G copy() const { return *this; }
  // Both lists of a and b are the identical lists.
  static bool eq(const G& a, const G& b) {
    return a.facts_.same(b.facts_) && a.clauses_.same(b.clauses_);
  }
  // The facts as a set and, when there are clauses, "\nDisjunctions: \n"
  // and the clauses joined by "\n AND ".
  static void pp(Formatter& fmt, const G& g);

  const PList<Fact>& facts() const { return facts_; }
  const PList<Clause>& clauses() const { return clauses_; }
  // Replaces the list of pending facts.
  void set_facts(PList<Fact> facts) { facts_ = std::move(facts); }

  // Some pending fact has the atom of fct.
  bool mem(const Fact& fct) const;
  // fct in front of the facts unless mem holds (the first justification
  // stays).
  void put(const Fact& fct);
  // Removes and returns the first fact; NotFound when there is none.
  Fact get();
  // A one-atom clause is put as its fact; any other clause goes in front of
  // the clauses, with no test for an equal one.
  void put_clause(const Clause& cl);
  // Removes and returns the first clause; NotFound when there is none.
  Clause get_clause();
  // Every pending fact replaced by Fact::replace of e, in the same order;
  // the facts keep their identical list when no fact changed.
  void replace(const Fact::Equal& e);

 private:
  PList<Fact> facts_;
  PList<Clause> clauses_;
};

}  // namespace kav
