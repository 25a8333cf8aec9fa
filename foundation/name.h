// Names: interned identifiers.
//
// For each distinct string there is exactly one name record, created on first
// use and kept for the life of the process, so two names are equal exactly
// when they are the same record. A name's index numbers the names in the
// order they were first interned, from 0; it is the name's hash and its sort
// key, so names are ordered by first use, not alphabetically.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

#include "foundation/formatter.h"
#include "foundation/ord_map.h"
#include "foundation/ord_set.h"

namespace kav {

class Name {
 public:
  // The interned name of s, created with the next index when s is new.
  static Name of_string(std::string_view s);
  // Its text.
  static const std::string& to_string(const Name& n) { return n.rec_->text; }
  // Identity.
  static bool eq(const Name& a, const Name& b) { return a.rec_ == b.rec_; }
  // -1, 0 or 1 by index.
  static int compare(const Name& a, const Name& b) {
    return a.rec_->index < b.rec_->index ? -1 : a.rec_->index > b.rec_->index ? 1 : 0;
  }
  // Its index.
  static long hash(const Name& n) { return n.rec_->index; }
  // Prints the text.
  static void pp(Formatter& fmt, const Name& n);

  // The order of names for ordered sets and maps.
  struct Ord {
    using Elt = Name;
    static int compare(const Name& a, const Name& b) { return Name::compare(a, b); }
  };
  // Ordered sets and maps of names, by compare.
  using Set = OrdSet<Ord>;
  template <class V>
  using Map = OrdMap<Ord, V>;
  struct Hasher {
    std::size_t operator()(const Name& n) const { return static_cast<std::size_t>(hash(n)); }
  };
  // A hash table keyed by names.
  template <class V>
  using Hash = std::unordered_map<Name, V, Hasher>;

  friend bool operator==(const Name& a, const Name& b) { return eq(a, b); }
  friend bool operator<(const Name& a, const Name& b) { return compare(a, b) < 0; }

 private:
  struct Rec {
    std::string text;
    long index;
  };
  explicit Name(const Rec* rec) : rec_(rec) {}

  const Rec* rec_;
};

}  // namespace kav
