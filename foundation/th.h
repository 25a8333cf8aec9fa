// The identifiers of the nine theories.
//
// A theory is a group and an index within it: the uninterpreted theory u;
// the six Shostak theories la, p, bv, cop, pset, cl (indexes 0 to 5); the two
// canonizer-only theories nl, arr (indexes 0 and 1). Two orders exist: the
// comparison order of compare (group, then index: u < la < p < bv < cop <
// pset < cl < nl < arr) and the enumeration order of iter, fold, for_all and
// exists (u, la, p, bv, cop, nl, cl, arr, pset). An optional theory is the
// theory of a term, none standing for a variable.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/formatter.h"
#include "foundation/ord_set.h"

namespace kav {

class Th {
 public:
  enum class Group { Uninterpreted, Shostak, Can };

  static const Th u, la, p, bv, cop, pset, cl, nl, arr;
  // The nine theories in enumeration order.
  static const std::array<Th, 9> all;

  constexpr Group group() const { return group_; }
  constexpr int index() const { return index_; }

  // "u", "la", "p", "bv", "cop", "pset", "cl", "nl" or "arr".
  static std::string to_string(Th th);
  // The names of the Shostak and canonizer-only theories by index; throw
  // InvalidArgument for an index outside the group.
  static std::string shostak_to_string(int i);
  static std::string can_to_string(int i);
  // The theory of that exact name; throws InvalidArgument
  // ("<s>: no such theory") for any other text.
  static Th of_string(std::string_view s);
  static bool is_shostak(Th th) { return th.group_ == Group::Shostak; }
  static bool is_can(Th th) { return th.group_ == Group::Can; }
  static bool is_uninterpreted(Th th) { return th.group_ == Group::Uninterpreted; }
  // -1, 0 or 1 in the comparison order.
  static int compare(Th a, Th b);

  // Applies f to every theory in enumeration order.
  template <class F>
  static void iter(F&& f) {
    for (Th th : all) f(th);
  }
  // f(u, ... f(la, f(pset, seed))): pset first, u last.
  template <class A, class F>
  static A fold(F&& f, A seed) {
    for (auto it = all.rbegin(); it != all.rend(); ++it) seed = f(*it, std::move(seed));
    return seed;
  }
  template <class P>
  static bool for_all(P&& pred) {
    for (Th th : all) {
      if (!pred(th)) return false;
    }
    return true;
  }
  template <class P>
  static bool exists(P&& pred) {
    for (Th th : all) {
      if (pred(th)) return true;
    }
    return false;
  }
  // for_all over the eight theories other than excluded.
  template <class P>
  static bool for_all_but(Th excluded, P&& pred) {
    return for_all([&](Th th) { return th == excluded || pred(th); });
  }
  // exists over the eight theories other than excluded.
  template <class P>
  static bool exists_but(Th excluded, P&& pred) {
    return exists([&](Th th) { return th != excluded && pred(th); });
  }
  static bool mem(Th th, const std::vector<Th>& l);

  // The theory as a present optional value, one shared value per theory.
  static const std::optional<Th>& inj(Th th);
  static bool is_none(const std::optional<Th>& o) { return !o.has_value(); }
  // The theory; throws NotFound for none.
  static Th out(const std::optional<Th>& o);
  // "v" for none, the theory's name otherwise.
  static void pp(Formatter& fmt, const std::optional<Th>& o);

  // The comparison order for ordered sets and maps.
  struct Ord {
    using Elt = Th;
    static int compare(const Th& a, const Th& b) { return Th::compare(a, b); }
  };
  // Ordered sets of theories, by compare.
  using Set = OrdSet<Ord>;

  friend constexpr bool operator==(Th a, Th b) {
    return a.group_ == b.group_ && a.index_ == b.index_;
  }

 private:
  constexpr Th(Group g, int i) : group_(g), index_(i) {}

  Group group_;
  int index_;
};

inline constexpr Th Th::u{Th::Group::Uninterpreted, 0};
inline constexpr Th Th::la{Th::Group::Shostak, 0};
inline constexpr Th Th::p{Th::Group::Shostak, 1};
inline constexpr Th Th::bv{Th::Group::Shostak, 2};
inline constexpr Th Th::cop{Th::Group::Shostak, 3};
inline constexpr Th Th::pset{Th::Group::Shostak, 4};
inline constexpr Th Th::cl{Th::Group::Shostak, 5};
inline constexpr Th Th::nl{Th::Group::Can, 0};
inline constexpr Th Th::arr{Th::Group::Can, 1};
inline constexpr std::array<Th, 9> Th::all{Th::u,  Th::la, Th::p,   Th::bv,  Th::cop,
                                           Th::nl, Th::cl, Th::arr, Th::pset};

}  // namespace kav
