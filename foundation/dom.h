// Numeric domains of arithmetic variables and terms: the integers (Int), all
// rationals (Real, the top domain) and the rationals that are not integers
// (Nonint).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "foundation/formatter.h"
#include "foundation/mpa.h"

namespace kav {

class Dom {
 public:
  enum Value { Int, Real, Nonint };
  constexpr Dom(Value v) : v_(v) {}
  constexpr operator Value() const { return v_; }

  // The intersection of two domains is empty.
  class Empty : public NamedError {
   public:
    Empty() : NamedError("Dom.Empty") {}
  };

  static bool eq(Dom a, Dom b) { return a.v_ == b.v_; }
  // -1, 0 or 1 in the order Nonint < Int < Real.
  static int cmp(Dom a, Dom b);
  // Inclusion: b is Real or a equals b.
  static bool sub(Dom a, Dom b) { return b == Real || a == b; }
  // The intersection; throws Empty for Int and Nonint.
  static Dom inter(Dom a, Dom b);
  // a when equal, otherwise Real.
  static Dom union_(Dom a, Dom b) { return a == b ? a : Dom(Real); }
  // True only for Int and Nonint, in either order.
  static bool disjoint(Dom a, Dom b);
  // Int for an integer, otherwise Nonint.
  static Dom of_q(const Mpa::Q& q);
  static bool mem(const Mpa::Q& q, Dom d);
  // Int when both are Int, otherwise Real.
  static Dom add(Dom a, Dom b) { return a == Int && b == Int ? Dom(Int) : Dom(Real); }
  static Dom mult(Dom a, Dom b) { return add(a, b); }
  // Int when every element is Int (also for none), otherwise Real.
  static Dom addl(const std::vector<Dom>& l);
  static Dom multl(const std::vector<Dom>& l) { return addl(l); }
  // mult(of_q(q), d).
  static Dom multq(const Mpa::Q& q, Dom d) { return mult(of_q(q), d); }
  // The domain of a power: d itself.
  static Dom expt(long n, Dom d);
  static bool is_int(Dom d) { return d == Int; }
  // "int", "real" or "nonint".
  static std::string to_string(Dom d);
  static void pp(Formatter& fmt, Dom d);
  // The domain as a present optional value, one shared value per domain.
  static const std::optional<Dom>& inj(Dom d);

 private:
  Value v_;
};

}  // namespace kav
