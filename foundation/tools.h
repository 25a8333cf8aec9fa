// Process-wide hooks and helpers: the actions run at exit and at reset, the
// input line counter, the profiling switch, timing and accumulation.
//
// Actions run in the order in which they were registered. An action that
// registers another while the list runs does not disturb that run.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kav {
namespace Tools {

// The input line; the lexer counts newlines, the command loop resets it.
inline long linenumber = 0;
// Whether profile() measures.
inline bool profiling = false;

// Registers an action for do_at_exit.
void add_at_exit(std::function<void()> f);
// Runs the at-exit actions, first registered first.
void do_at_exit();
// Registers an action for do_at_reset (the emptying of an interning table,
// the reset of a counter).
void add_at_reset(std::function<void()> f);
// Runs the at-reset actions, first registered first.
void do_at_reset();

// The user processor time of the process so far, in seconds.
double user_time();

// (f(x), the user time f(x) took in seconds).
template <class F, class... A>
auto utime(F&& f, A&&... x) {
  double start = user_time();
  auto y = f(std::forward<A>(x)...);
  return std::make_pair(std::move(y), user_time() - start);
}

// Prints the profile of one operation at exit.
void print_profile(const std::string& name, double time, long calls);

// The timer and call counter of one profiled operation.
struct ProfileStats {
  double time = 0.0;
  long calls = 0;
};

// Adds the user time since start and one call to s, also when the call throws.
class ProfileAccount {
 public:
  explicit ProfileAccount(ProfileStats& s) : s_(s), start_(user_time()) {}
  ~ProfileAccount() {
    s_.time += user_time() - start_;
    ++s_.calls;
  }
  ProfileAccount(const ProfileAccount&) = delete;
  ProfileAccount& operator=(const ProfileAccount&) = delete;

 private:
  ProfileStats& s_;
  double start_;
};

// f unchanged in effect when profiling is off at the time of the call to
// profile; otherwise f measured: one timer and call counter shared by every
// call of the result, printed on standard output at exit as
// "<name>: utime = %f  calls = %d".
template <class F>
auto profile(const std::string& name, F f) {
  std::shared_ptr<ProfileStats> stats;
  if (profiling) {
    stats = std::make_shared<ProfileStats>();
    add_at_exit([name, stats] { print_profile(name, stats->time, stats->calls); });
  }
  return [f = std::move(f), stats](auto&&... x) -> decltype(auto) {
    std::optional<ProfileAccount> account;
    if (stats) account.emplace(*stats);
    return f(std::forward<decltype(x)>(x)...);
  };
}

// Runs f(x...), which gives a pair (a, b); puts b in front of r; returns a.
template <class L, class F, class... A>
auto acc1(L& r, F&& f, A&&... x) {
  auto [a, b] = f(std::forward<A>(x)...);
  r.insert(r.begin(), std::move(b));
  return a;
}

// acc1 with two arguments.
template <class L, class F, class X, class Y>
auto acc2(L& r, F&& f, X&& x, Y&& y) {
  return acc1(r, std::forward<F>(f), std::forward<X>(x), std::forward<Y>(y));
}

// Runs f(x), which gives an optional value: none gives false; some b puts b
// in front of r and gives true.
template <class L, class F, class X>
bool accb(L& r, F&& f, X&& x) {
  auto o = f(std::forward<X>(x));
  if (!o) return false;
  r.insert(r.begin(), std::move(*o));
  return true;
}

}  // namespace Tools
}  // namespace kav
