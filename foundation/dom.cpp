/*
 * Decides by case analysis how the three domains compare, meet and combine, falling back to Real
 * when a sum could be either integer or not.
 */
#include "foundation/dom.h"

namespace kav {

namespace {

// The enumerators run Int, Real, Nonint, so their own values cannot supply the order cmp needs.
int rank(Dom d) {
  switch (d) {
    case Dom::Nonint:
      return 0;
    case Dom::Int:
      return 1;
    case Dom::Real:
      return 2;
  }
  return 2;
}

}  // namespace

int Dom::cmp(Dom a, Dom b) {
  int ra = rank(a), rb = rank(b);
  return ra < rb ? -1 : ra > rb ? 1 : 0;
}

Dom Dom::inter(Dom a, Dom b) {
  if (disjoint(a, b)) throw Empty();
  // Past the disjoint test, the two are equal or one is Real, so the other one is the result.
  return a == Real ? b : a;
}

bool Dom::disjoint(Dom a, Dom b) { return (a == Int && b == Nonint) || (a == Nonint && b == Int); }

Dom Dom::of_q(const Mpa::Q& q) { return Mpa::Q::is_integer(q) ? Dom(Int) : Dom(Nonint); }

bool Dom::mem(const Mpa::Q& q, Dom d) {
  switch (d) {
    case Real:
      return true;
    case Int:
      return Mpa::Q::is_integer(q);
    case Nonint:
      return !Mpa::Q::is_integer(q);
  }
  return true;
}

Dom Dom::addl(const std::vector<Dom>& l) {
  for (Dom d : l) {
    // Nonint also gives Real, since 1/2 + 1/2 is an integer.
    if (d != Int) return Real;
  }
  return Int;
}

Dom Dom::expt(long, Dom d) { return d; }

std::string Dom::to_string(Dom d) {
  switch (d) {
    case Int:
      return "int";
    case Real:
      return "real";
    case Nonint:
      return "nonint";
  }
  return "real";
}

void Dom::pp(Formatter& fmt, Dom d) { fmt.printf("%s", to_string(d)); }

const std::optional<Dom>& Dom::inj(Dom d) {
  // Indexed by enumerator value, so the entries must stay in declaration order.
  static const std::optional<Dom> shared[] = {Dom(Int), Dom(Real), Dom(Nonint)};
  return shared[static_cast<int>(static_cast<Value>(d))];
}

}  // namespace kav
