/*
 * Implements set operations on three-valued answers by direct comparison, with X as the full set;
 * disjointness is derived from the intersection.
 */
#include "foundation/three.h"

namespace kav {

bool Three::is_sub(Three a, Three b) { return b == X || a == b; }

std::optional<Three> Three::inter(Three a, Three b) {
  if (a == X) return b;
  if (b == X || a == b) return a;
  // Only Yes against No gets here.
  return std::nullopt;
}

Three Three::union_(Three a, Three b) { return a == b ? a : Three(X); }

bool Three::is_disjoint(Three a, Three b) { return !inter(a, b).has_value(); }

void Three::pp(Formatter& fmt, Three a) {
  const char* s = "X";
  switch (a) {
    case Yes:
      s = "Yes";
      break;
    case No:
      s = "No";
      break;
    case X:
      break;
  }
  fmt.printf("%s", s);
}

}  // namespace kav
