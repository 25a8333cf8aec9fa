// The memory of a canonizer-only system across calls: interpretations of
// variables (find) and inverses of the terms they interpret to, kept from
// one configuration (partition, solution set) to the next.
//
// A chain of definitions x(i+1) = f(x(i), ...) makes every canonization of
// a term over the newest variable walk the whole chain down and back up; the
// memory answers the part of the walk below the newest names.
//
// Representation and invariants:
// - Every item holds for the configuration of the last `sync`: a find item
//   is the interpretation of one variable as it was met, with the
//   representatives of the variables that its walk met while they were being
//   interpreted below it (`open`): it may stand for a walk only where none of
//   them is being interpreted. An inverse item is the inverse of one term
//   node (kept alive by the item).
// - An item records what its walk read, as keys: the representative of
//   every variable whose class or definitions it read, and every right side
//   it looked up in the inverse index; and the items its walk used. `sync`
//   finds what changed since (differences of the persistent maps, which share
//   what is unchanged), and drops every item that read a changed key and,
//   transitively, every item that used a dropped one.
// - Items depend on the proof mode; a change of mode, or a difference too
//   large to be worth walking, drops them all.
#pragma once

#include <cstddef>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/jst.h"
#include "foundation/term.h"
#include "inference/partition.h"
#include "inference/solution.h"
#include "inference/v.h"

namespace kav {
namespace Can {

class Memo {
 public:
  // When unset, no item is kept or used: every walk is the plain one.
  static inline bool enabled = true;

  // What a walk read, in the order read; a frame's reads are those past its
  // start.
  struct Rec {
    enum class Kind { Key, Item, Open, Taint };
    Kind kind;
    Term t;
    long item = -1;
  };
  using Log = std::vector<Rec>;
  static Rec key(const Term& t) { return {Rec::Kind::Key, t}; }
  static Rec item(long id) { return {Rec::Kind::Item, Term(), id}; }
  static Rec open(const Term& rep) { return {Rec::Kind::Open, rep}; }
  // A read that no item can account for: nothing above it is kept.
  static Rec taint() { return {Rec::Kind::Taint, Term()}; }

  struct Found {
    long id;
    std::pair<Term, Jst> value;
    std::vector<Term> open;
  };
  struct Inverse {
    long id;
    std::optional<std::pair<Term, Jst>> value;
  };

  // Brings the items to the configuration (p, s): those that read what
  // changed since the last sync are dropped.
  void sync(const Partition& p, const Solution::Set& s);
  void clear();

  // The find item of the variable x, or null.
  const Found* find(const Term& x) const;
  // The inverse item of the node t, or null.
  const Inverse* inv(const Term& t) const;
  // t is the interpretation of a find item: its inverse is worth keeping.
  bool wants_inv(const Term& t) const;
  // The item id is still held.
  bool alive(long id) const { return items_.count(id) > 0; }

  // Keeps value as the interpretation of x, read by the records of log from
  // start on, and replaces those records by a link to the new item; -1 (and
  // log untouched) when they cannot be accounted for.
  long add_find(const Term& x, const std::pair<Term, Jst>& value, Log& log, size_t start);
  // Keeps value as the inverse of t, likewise.
  long add_inv(const Term& t, const std::optional<std::pair<Term, Jst>>& value, Log& log,
               size_t start);

  long size() const { return static_cast<long>(items_.size()); }

 private:
  struct Item {
    bool is_find;
    Term subject;
    Found found;
    Inverse inverse;
  };
  // The reads of log from start: keys, used items and open representatives;
  // false when a taint or too many records make them unusable.
  bool gather(const Log& log, size_t start, std::vector<Term>& keys, std::vector<long>& used,
              std::vector<Term>& opens) const;
  long enter(Item it, const std::vector<Term>& keys, const std::vector<long>& used, Log& log,
             size_t start);
  void drop(std::vector<long> work);

  std::unordered_map<long, Item> items_;
  std::unordered_map<Term, long, Term::Hasher, Term::EqFn> finds_;
  std::unordered_map<const void*, long> inverses_;
  // The nodes that find items interpret to, and their items.
  std::unordered_map<const void*, long> values_;
  std::unordered_map<Term, std::vector<long>, Term::Hasher, Term::EqFn> readers_;
  std::unordered_map<long, std::vector<long>> users_;
  long next_ = 0;
  // The records of readers_ and users_, dead items included.
  long links_ = 0;
  V v_;
  Solution::Set s_;
  Jst::Mode mode_ = Jst::Mode::get();
};

}  // namespace Can
}  // namespace kav
