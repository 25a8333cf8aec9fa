/*
 * Turns theory identifiers into names and back, orders them, and wraps them as optional values. A
 * theory's group picks a name table and its index picks the entry. Parsing has no table of its
 * own: it prints each theory in turn and compares the text, so a renamed entry is accepted under
 * its new name at once.
 */
#include "foundation/th.h"

#include "foundation/error.h"

namespace kav {

namespace {

constexpr const char* kShostak[] = {"la", "p", "bv", "cop", "pset", "cl"};
constexpr const char* kCan[] = {"nl", "arr"};

}  // namespace

std::string Th::shostak_to_string(int i) {
  if (i < 0 || i >= 6) throw InvalidArgument("Th.shostak_to_string");
  return kShostak[i];
}

std::string Th::can_to_string(int i) {
  if (i < 0 || i >= 2) throw InvalidArgument("Th.can_to_string");
  return kCan[i];
}

std::string Th::to_string(Th th) {
  switch (th.group_) {
    case Group::Uninterpreted:
      return "u";
    case Group::Shostak:
      return shostak_to_string(th.index_);
    case Group::Can:
      return can_to_string(th.index_);
  }
  return "u";
}

Th Th::of_string(std::string_view s) {
  for (Th th : all) {
    if (to_string(th) == s) return th;
  }
  throw InvalidArgument(std::string(s) + ": no such theory");
}

int Th::compare(Th a, Th b) {
  int ga = static_cast<int>(a.group_), gb = static_cast<int>(b.group_);
  if (ga != gb) return ga < gb ? -1 : 1;
  return a.index_ < b.index_ ? -1 : a.index_ > b.index_ ? 1 : 0;
}

bool Th::mem(Th th, const std::vector<Th>& l) {
  for (Th x : l) {
    if (x == th) return true;
  }
  return false;
}

const std::optional<Th>& Th::inj(Th th) {
  // Laid out by group and then index, unlike the enumeration order, because the offsets below rely
  // on it: cl (Shostak, 5) is at 1 + 5 = 6, arr (Can, 1) at 7 + 1 = 8.
  static const std::optional<Th> shared[] = {u, la, p, bv, cop, pset, cl, nl, arr};
  switch (th.group_) {
    case Group::Uninterpreted:
      return shared[0];
    case Group::Shostak:
      return shared[1 + th.index_];
    case Group::Can:
      return shared[7 + th.index_];
  }
  return shared[0];
}

Th Th::out(const std::optional<Th>& o) {
  if (!o) throw NotFound();
  return *o;
}

void Th::pp(Formatter& fmt, const std::optional<Th>& o) {
  fmt.printf("%s", o ? to_string(*o) : std::string("v"));
}

}  // namespace kav
