// Printing modes and printer combinators.
//
// A printer writes one value to a formatter: any callable pp(fmt, x). The
// combinators below build the printed forms of lists, sets, maps, pairs,
// applications and operators in the current mode, Pretty::flag: mixfix,
// prefix or sexpr. The sexpr form of a head h with elements e1 ... en is
// "(h e1 ... en)" followed by a line break and a flush.
//
// Lists of three or more elements get a break hint and one more blank after
// each separator while Pretty::breaks is on; args and infixl switch it off
// while they print, and restore it afterwards, also when a printer throws.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "foundation/formatter.h"
#include "foundation/three.h"

namespace kav {
namespace Pretty {

class Mode {
 public:
  enum Value { Mixfix, Prefix, Sexpr };
  constexpr Mode(Value v) : v_(v) {}
  constexpr operator Value() const { return v_; }

  // "mixfix", "prefix" or "sexpr".
  static std::string to_string(Mode m);
  // The mode of that exact name; throws InvalidArgument
  // ("<s>: no such pretty-printing mode") for any other text.
  static Mode of_string(std::string_view s);

 private:
  Value v_;
};

// The current printing mode.
inline Mode flag = Mode::Mixfix;
// The break switch.
inline bool breaks = true;

// Switches the break switch off for its lifetime, then restores it.
class NoBreaks {
 public:
  NoBreaks() : saved_(breaks) { breaks = false; }
  ~NoBreaks() { breaks = saved_; }
  NoBreaks(const NoBreaks&) = delete;
  NoBreaks& operator=(const NoBreaks&) = delete;

 private:
  bool saved_;
};

// "()".
void unit(Formatter& fmt);
// s unchanged.
void string(Formatter& fmt, std::string_view s);
// The integer, as "%d".
void number(Formatter& fmt, long n);
// ":true" or ":false" (bool is a keyword).
void bool_(Formatter& fmt, bool b);
// ":yes", ":no" or ":x".
void three(Formatter& fmt, Three t);

// "(" head, " " and each element, ")", then a line break and a flush.
template <class PP, class Range>
void sexpr(Formatter& fmt, std::string_view head, PP&& pp, const Range& l) {
  fmt.print_string("(");
  fmt.print_string(head);
  for (const auto& x : l) {
    fmt.print_string(" ");
    pp(fmt, x);
  }
  fmt.print_string(")");
  fmt.print_newline();
}

template <class PP, class A>
void sexpr1(Formatter& fmt, std::string_view head, PP&& pp, const A& a) {
  fmt.print_string("(");
  fmt.print_string(head);
  fmt.print_string(" ");
  pp(fmt, a);
  fmt.print_string(")");
  fmt.print_newline();
}

template <class PP1, class PP2, class A, class B>
void sexpr2(Formatter& fmt, std::string_view head, PP1&& pp1, PP2&& pp2, const A& a, const B& b) {
  fmt.print_string("(");
  fmt.print_string(head);
  fmt.print_string(" ");
  pp1(fmt, a);
  fmt.print_string(" ");
  pp2(fmt, b);
  fmt.print_string(")");
  fmt.print_newline();
}

template <class PP1, class PP2, class PP3, class A, class B, class C>
void sexpr3(Formatter& fmt, std::string_view head, PP1&& pp1, PP2&& pp2, PP3&& pp3, const A& a,
            const B& b, const C& c) {
  fmt.print_string("(");
  fmt.print_string(head);
  fmt.print_string(" ");
  pp1(fmt, a);
  fmt.print_string(" ");
  pp2(fmt, b);
  fmt.print_string(" ");
  pp3(fmt, c);
  fmt.print_string(")");
  fmt.print_newline();
}

// The general list printer: open, the elements separated by sep (with a
// break hint and a blank after each separator for three or more elements
// while breaks is on), close, then a flush. In sexpr mode the sexpr form of
// ":list", whatever the delimiters.
template <class PP, class Range>
void list_with(Formatter& fmt, std::string_view open, std::string_view sep, std::string_view close,
               PP&& pp, const Range& l) {
  if (flag == Mode::Sexpr) {
    sexpr(fmt, ":list", pp, l);
    return;
  }
  std::size_t n = 0;
  for (auto it = std::begin(l); it != std::end(l); ++it) ++n;
  const bool hint = breaks && n >= 3;
  fmt.print_string(open);
  std::size_t i = 0;
  for (const auto& x : l) {
    pp(fmt, x);
    if (++i < n) {
      fmt.print_string(sep);
      if (hint) {
        fmt.print_cut();
        fmt.print_string(" ");
      }
    }
  }
  fmt.print_string(close);
  fmt.flush();
}

// none: ":none"; some x: ":some(" x ")" (sexpr: (:some x)).
template <class PP, class T>
void option(Formatter& fmt, PP&& pp, const std::optional<T>& o) {
  if (!o) {
    fmt.print_string(":none");
  } else if (flag == Mode::Sexpr) {
    sexpr1(fmt, ":some", pp, *o);
  } else {
    fmt.print_string(":some(");
    pp(fmt, *o);
    fmt.print_string(")");
  }
}

// "[a; b]" (sexpr: (:list a b)).
template <class PP, class Range>
void list(Formatter& fmt, PP&& pp, const Range& l) {
  list_with(fmt, "[", "; ", "]", pp, l);
}

// "{a, b}" (sexpr: (:set a b)).
template <class PP, class Range>
void set(Formatter& fmt, PP&& pp, const Range& l) {
  if (flag == Mode::Sexpr) {
    sexpr(fmt, ":set", pp, l);
  } else {
    list_with(fmt, "{", ", ", "}", pp, l);
  }
}

// "(a,b)" (sexpr: (:pair a b)).
template <class PP1, class PP2, class A, class B>
void pair(Formatter& fmt, PP1&& pp1, PP2&& pp2, const A& a, const B& b) {
  if (flag == Mode::Sexpr) {
    sexpr2(fmt, ":pair", pp1, pp2, a, b);
    return;
  }
  fmt.print_string("(");
  pp1(fmt, a);
  fmt.print_string(",");
  pp2(fmt, b);
  fmt.print_string(")");
}

// "(a,b,c)" (sexpr: (:triple a b c)).
template <class PP1, class PP2, class PP3, class A, class B, class C>
void triple(Formatter& fmt, PP1&& pp1, PP2&& pp2, PP3&& pp3, const A& a, const B& b, const C& c) {
  if (flag == Mode::Sexpr) {
    sexpr3(fmt, ":triple", pp1, pp2, pp3, a, b, c);
    return;
  }
  fmt.print_string("(");
  pp1(fmt, a);
  fmt.print_string(",");
  pp2(fmt, b);
  fmt.print_string(",");
  pp3(fmt, c);
  fmt.print_string(")");
}

// "x |-> y" in one box (sexpr: (:assign x y)).
template <class PP1, class PP2, class A, class B>
void assign(Formatter& fmt, PP1&& pp1, PP2&& pp2, const A& x, const B& y) {
  if (flag == Mode::Sexpr) {
    sexpr2(fmt, ":assign", pp1, pp2, x, y);
    return;
  }
  fmt.open_box();
  pp1(fmt, x);
  fmt.print_string(" |-> ");
  pp2(fmt, y);
  fmt.close_box();
}

// "[x |-> y; ...]" over a range of pairs (sexpr: (:map (:assign x y) ...)).
template <class PP1, class PP2, class Range>
void map(Formatter& fmt, PP1&& pp1, PP2&& pp2, const Range& l) {
  auto entry = [&](Formatter& f, const auto& kv) { assign(f, pp1, pp2, kv.first, kv.second); };
  if (flag == Mode::Sexpr) {
    sexpr(fmt, ":map", entry, l);
  } else {
    list_with(fmt, "[", "; ", "]", entry, l);
  }
}

// "(a, b)" without break hints (sexpr: (:list a b)).
template <class PP, class Range>
void args(Formatter& fmt, PP&& pp, const Range& l) {
  NoBreaks guard;
  list_with(fmt, "(", ", ", ")", pp, l);
}

// "op(a, b)" (sexpr: (op a b)).
template <class PP, class Range>
void apply(Formatter& fmt, PP&& pp, std::string_view op, const Range& l) {
  if (flag == Mode::Sexpr) {
    sexpr(fmt, op, pp, l);
    return;
  }
  fmt.print_string(op);
  args(fmt, pp, l);
}

// Mixfix "a op b", prefix "op(a,b)", sexpr (op a b).
template <class PP1, class PP2, class A, class B>
void infix(Formatter& fmt, PP1&& pp1, std::string_view op, PP2&& pp2, const A& a, const B& b) {
  switch (flag) {
    case Mode::Mixfix:
      pp1(fmt, a);
      fmt.print_string(" ");
      fmt.print_string(op);
      fmt.print_string(" ");
      pp2(fmt, b);
      return;
    case Mode::Prefix:
      fmt.print_string(op);
      pair(fmt, pp1, pp2, a, b);
      return;
    case Mode::Sexpr:
      sexpr2(fmt, op, pp1, pp2, a, b);
      return;
  }
}

// The elements separated by op, no delimiters, no break hints (sexpr: (op ...)).
template <class PP, class Range>
void infixl(Formatter& fmt, PP&& pp, std::string_view op, const Range& l) {
  if (flag == Mode::Sexpr) {
    sexpr(fmt, op, pp, l);
    return;
  }
  NoBreaks guard;
  list_with(fmt, "", op, "", pp, l);
}

// "x op" (sexpr: (op x)).
template <class PP, class A>
void post(Formatter& fmt, PP&& pp, const A& x, std::string_view op) {
  if (flag == Mode::Sexpr) {
    sexpr1(fmt, op, pp, x);
    return;
  }
  pp(fmt, x);
  fmt.print_string(" ");
  fmt.print_string(op);
}

// s1 a s2 b s3 c s4 (sexpr: (s1__s2__s3__s4 a b c)).
template <class PP1, class PP2, class PP3, class A, class B, class C>
void mixfix(Formatter& fmt, std::string_view s1, PP1&& pp1, std::string_view s2, PP2&& pp2,
            std::string_view s3, PP3&& pp3, std::string_view s4, const A& a, const B& b,
            const C& c) {
  if (flag == Mode::Sexpr) {
    std::string head =
        std::string(s1) + "__" + std::string(s2) + "__" + std::string(s3) + "__" + std::string(s4);
    sexpr3(fmt, head, pp1, pp2, pp3, a, b, c);
    return;
  }
  fmt.print_string(s1);
  pp1(fmt, a);
  fmt.print_string(s2);
  pp2(fmt, b);
  fmt.print_string(s3);
  pp3(fmt, c);
  fmt.print_string(s4);
}

// Prints pp(fmt, x...) on standard output, then flushes.
template <class PP, class... T>
void to_stdout(PP&& pp, const T&... x) {
  Formatter& fmt = Formatter::std_formatter();
  pp(fmt, x...);
  fmt.flush();
}

// Prints pp(fmt, x...) on standard error, then flushes.
template <class PP, class... T>
void to_stderr(PP&& pp, const T&... x) {
  Formatter& fmt = Formatter::err_formatter();
  pp(fmt, x...);
  fmt.flush();
}

// The text that pp(fmt, x...) prints.
template <class PP, class... T>
std::string to_string(PP&& pp, const T&... x) {
  Formatter fmt;
  pp(fmt, x...);
  return fmt.take();
}

// Resets the mode and the break switch; called once at start-up.
void init();

}  // namespace Pretty
}  // namespace kav
