/*
 * Converts printing modes to and from their names, writes basic values as text that does not
 * depend on the current mode, and resets the two globals the header's combinators read.
 */
#include "foundation/pretty.h"

#include "foundation/error.h"

namespace kav {
namespace Pretty {

std::string Mode::to_string(Mode m) {
  switch (m) {
    case Mixfix:
      return "mixfix";
    case Prefix:
      return "prefix";
    case Sexpr:
      return "sexpr";
  }
  return "mixfix";
}

// Matching is case-sensitive: "prefix" converts, "Prefix" throws.
Mode Mode::of_string(std::string_view s) {
  if (s == "mixfix") return Mixfix;
  if (s == "prefix") return Prefix;
  if (s == "sexpr") return Sexpr;
  throw InvalidArgument(std::string(s) + ": no such pretty-printing mode");
}

void unit(Formatter& fmt) { fmt.print_string("()"); }

void string(Formatter& fmt, std::string_view s) { fmt.print_string(s); }

void number(Formatter& fmt, long n) { fmt.printf("%d", n); }

void bool_(Formatter& fmt, bool b) { fmt.print_string(b ? ":true" : ":false"); }

void three(Formatter& fmt, Three t) {
  switch (t) {
    case Three::Yes:
      fmt.print_string(":yes");
      return;
    case Three::No:
      fmt.print_string(":no");
      return;
    case Three::X:
      fmt.print_string(":x");
      return;
  }
}

// A NoBreaks alive during this call still puts its own saved value back into breaks when
// destroyed, undoing the reset.
void init() {
  flag = Mode::Mixfix;
  breaks = true;
}

}  // namespace Pretty
}  // namespace kav
