// Tracing: an indented log of calls, returns, failures and messages on
// standard error, filtered by named levels that the user switches on.
//
// The depth counts the traced calls that have been entered and not yet left;
// it changes only through call, exit and fail, and never drops below 0. A
// traced call lowers it exactly once on the way out, by its return line or by
// its failure line, whichever comes first, so a printer that throws does not
// make it drift. Every trace line ends with a line break and a flush.
#pragma once

#include <exception>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/formatter.h"
#include "foundation/pretty.h"

namespace kav {
namespace Trace {

// The registered levels with their descriptions, in list order.
inline std::vector<std::pair<std::string, std::string>> registered;
// The active levels, in string order.
inline std::set<std::string> levels;
// The depth of traced calls.
inline int indent = 0;

// Whether name is a registered level.
bool is_registered(const std::string& name);
// "\nTrace levels: " and then "\n%s : %s" for each registered level.
void pp(Formatter& fmt);
// No level is active any more.
void reset();
void add(const std::string& name);
void remove(const std::string& name);
// The active levels in ascending order.
std::vector<std::string> get();
// False when no level is active; otherwise whether name or "all" is.
bool is_active(const std::string& name);
// When level is active: n, n-1, ..., 1, each followed by a blank.
void whitespace(const std::string& level, int n);
// The text of the exception being handled: render() for the engine's own.
std::string current_exception_text();

// The trace formatter: standard error.
inline Formatter& out() { return Formatter::err_formatter(); }

// When level is active: the indentation, the depth raised by one, then
// "<level>: <op> <-- " and x.
template <class PP, class T>
void call(const std::string& level, const std::string& op, PP&& pp, const T& x) {
  if (!is_active(level)) return;
  int d = indent++;
  whitespace(level, d);
  out().printf("%s: %s <-- ", level, op);
  pp(out(), x);
  out().printf("@.");
}

// When level is active: the depth lowered by one, the indentation, then
// "<level>: <op> --> " and x.
template <class PP, class T>
void exit(const std::string& level, const std::string& op, PP&& pp, const T& x) {
  if (!is_active(level)) return;
  if (indent > 0) --indent;
  whitespace(level, indent);
  out().printf("%s: %s --> ", level, op);
  pp(out(), x);
  out().printf("@.");
}

// Called from a handler: the depth lowered by one (unless `lowered` says the
// traced call already did), the indentation and, when level is active,
// "Exit <op>: <exception>"; then the exception is raised again.
[[noreturn]] void fail(const std::string& level, const std::string& op, bool lowered = false);

// When level is active: "<level>: <op>\t" and x; the depth is unchanged.
template <class PP, class T>
void msg(const std::string& level, const std::string& op, PP&& pp, const T& x) {
  if (!is_active(level)) return;
  out().printf("%s: %s\t", level, op);
  pp(out(), x);
  out().printf("@.");
}

// f(x), traced when level is active: the call line with x, the return line
// with the result (printed by pp_res(fmt) when f returns nothing); an
// exception from any step goes through fail.
template <class PPA, class PPR, class F, class T>
auto func(const std::string& level, const std::string& op, PPA&& pp_arg, PPR&& pp_res, F&& f,
          const T& x) -> decltype(f(x)) {
  if (!is_active(level)) return f(x);
  // The call line raised the depth; exactly one of the return line and the
  // failure lowers it again, even if f switches the level off meanwhile.
  int d = indent++;
  bool lowered = false;
  auto leave = [&] {
    lowered = true;
    if (indent > 0) --indent;
    whitespace(level, indent);
    return is_active(level);
  };
  try {
    whitespace(level, d);
    out().printf("%s: %s <-- ", level, op);
    pp_arg(out(), x);
    out().printf("@.");
    if constexpr (std::is_void_v<decltype(f(x))>) {
      f(x);
      if (leave()) {
        out().printf("%s: %s --> ", level, op);
        pp_res(out());
        out().printf("@.");
      }
    } else {
      decltype(auto) y = f(x);
      if (leave()) {
        out().printf("%s: %s --> ", level, op);
        pp_res(out(), y);
        out().printf("@.");
      }
      return y;
    }
  } catch (...) {
    fail(level, op, lowered);
  }
}

// func on the pair (x, y), printed with Pretty::pair, calling f(x, y).
template <class PP1, class PP2, class PPR, class F, class X, class Y>
auto func2(const std::string& level, const std::string& op, PP1&& pp1, PP2&& pp2, PPR&& pp_res,
           F&& f, const X& x, const Y& y) -> decltype(f(x, y)) {
  auto pp_pair = [&](Formatter& fmt, const std::pair<const X*, const Y*>& p) {
    Pretty::pair(fmt, pp1, pp2, *p.first, *p.second);
  };
  return func(
      level, op, pp_pair, pp_res, [&](const std::pair<const X*, const Y*>&) { return f(x, y); },
      std::pair<const X*, const Y*>(&x, &y));
}

// func of an operation without result, whose return line shows "()".
template <class PP, class F, class T>
void proc(const std::string& level, const std::string& op, PP&& pp, F&& f, const T& x) {
  func(level, op, pp, Pretty::unit, f, x);
}

// Registers the levels and the reset action; called once at start-up.
void init();

}  // namespace Trace
}  // namespace kav
