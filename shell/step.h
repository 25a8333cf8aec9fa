// Steps of a parse that nests without using the native stack.
//
// A nonterminal that can reach itself again (a term inside parentheses, a
// formula inside brackets) is a Step: a coroutine whose frame lives on the
// heap. Awaiting a step from another step does not run the callee on the
// native stack: the callee is pushed onto the explicit stack of the driver
// in Step::run, and the driver loop always resumes the step on top. So the
// native stack stays a few frames deep however deeply the input nests, and
// the depth costs heap memory only.
//
// A step starts when it is awaited (or run) and ends with co_return; an
// exception that leaves it is kept and rethrown where it was awaited, so
// steps throw and unwind as ordinary calls do.
#pragma once

#include <coroutine>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace kav {

// The explicit stack of the steps in progress: the innermost on top.
struct StepDriver {
  std::vector<std::coroutine_handle<>> stack;
};

struct StepPromiseBase {
  StepDriver* driver = nullptr;
  std::exception_ptr error;
  std::suspend_always initial_suspend() noexcept { return {}; }
  std::suspend_always final_suspend() noexcept { return {}; }
  void unhandled_exception() noexcept { error = std::current_exception(); }
};

template <class T>
struct StepPromiseValue : StepPromiseBase {
  std::optional<T> value;
  void return_value(T v) { value.emplace(std::move(v)); }
};

struct StepPromiseVoid : StepPromiseBase {
  void return_void() noexcept {}
};

template <class T>
class [[nodiscard]] Step {
 public:
  struct promise_type
      : std::conditional_t<std::is_void_v<T>, StepPromiseVoid, StepPromiseValue<T>> {
    Step get_return_object() { return Step(Handle::from_promise(*this)); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Step(Step&& s) noexcept : h_(std::exchange(s.h_, {})) {}
  Step(const Step&) = delete;
  Step& operator=(const Step&) = delete;
  Step& operator=(Step&&) = delete;
  ~Step() {
    if (h_) h_.destroy();
  }

  // Runs s to its end on a driver of its own and gives its result or
  // rethrows its exception.
  static T run(Step s) {
    StepDriver d;
    s.h_.promise().driver = &d;
    d.stack.push_back(s.h_);
    while (!d.stack.empty()) {
      std::coroutine_handle<> h = d.stack.back();
      if (h.done()) {
        d.stack.pop_back();
        continue;
      }
      h.resume();
    }
    return s.await_resume();
  }

  // Awaiting from another step: the callee goes on top of the caller's
  // driver, and the driver resumes the caller once the callee is done.
  bool await_ready() const noexcept { return false; }
  template <class P>
  void await_suspend(std::coroutine_handle<P> caller) {
    StepDriver* d = caller.promise().driver;
    h_.promise().driver = d;
    d->stack.push_back(h_);
  }
  T await_resume() {
    promise_type& p = h_.promise();
    if (p.error) std::rethrow_exception(p.error);
    if constexpr (!std::is_void_v<T>) return std::move(*p.value);
  }

 private:
  explicit Step(Handle h) : h_(h) {}
  Handle h_;
};

}  // namespace kav
