// Three-valued answers to questions that may be undecided.
//
// Read as sets of truth values: Yes is {true}, No is {false} and X is
// {true, false}, the undetermined answer.
#pragma once

#include <optional>

#include "foundation/formatter.h"

namespace kav {

class Three {
 public:
  enum Value { Yes, No, X };
  constexpr Three(Value v) : v_(v) {}
  constexpr operator Value() const { return v_; }

  // True when b is X or a equals b.
  static bool is_sub(Three a, Three b);
  // The common answers of a and b; none for Yes and No.
  static std::optional<Three> inter(Three a, Three b);
  // a when a equals b, otherwise X.
  static Three union_(Three a, Three b);
  // True when inter(a, b) is none.
  static bool is_disjoint(Three a, Three b);
  // Prints "Yes", "No" or "X".
  static void pp(Formatter& fmt, Three a);

 private:
  Value v_;
};

}  // namespace kav
