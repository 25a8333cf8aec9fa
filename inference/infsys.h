// The interface of the inference systems, the running state that they share
// while a step runs, the do-nothing system, and the tracing wrapper.
//
// - An inference system is a value `i` of a type I with `typename I::T` (its
//   theory state) and the operations of the concept `Infsys::EQ`: current,
//   initialize, finalize, abstract, merge, propagate, dismerge,
//   propagate_diseq, branch and normalize (`Infsys::ARITH` adds nonneg and
//   pos). Static member functions satisfy it as well as members.
// - Results travel through the process-wide cells `Infsys::g` (the pending
//   input) and `Infsys::p` (the partition): exactly one step runs at a time
//   and every system of that step reads and writes these two. Both are
//   values, so a step that installs a configuration's input and partition
//   in them can never change the configuration itself. `Restore` puts a
//   cell's earlier value back on the way out, also when an exception passes.
// - An inconsistency ends a step as Jst::Inconsistent.
#pragma once

#include <concepts>
#include <exception>
#include <string>
#include <utility>

#include "foundation/error.h"
#include "foundation/formatter.h"
#include "foundation/pretty.h"
#include "foundation/term.h"
#include "foundation/trace.h"
#include "inference/d.h"
#include "inference/fact.h"
#include "inference/g.h"
#include "inference/partition.h"
#include "inference/v.h"

namespace kav {
namespace Infsys {

// The pending input of the step in progress.
inline G g;
// The partition of the step in progress.
inline Partition p;
// Set together with the "showdiff" setting; read by the printers of the
// layers above.
inline bool difference = false;
// While set, the trace wrappers call the wrapped operations directly.
inline bool tracing_disabled = false;

// Saves a cell and puts the saved value back when it goes out of scope.
template <class T>
class Restore {
 public:
  explicit Restore(T& cell) : cell_(cell), saved_(cell) {}
  ~Restore() { cell_ = std::move(saved_); }
  Restore(const Restore&) = delete;
  Restore& operator=(const Restore&) = delete;

 private:
  T& cell_;
  T saved_;
};

template <class I>
concept EQ = requires(I& i, const typename I::T& e, const Term& a, const Fact::Equal& eq,
                      const Fact::Diseq& d) {
  { i.current() } -> std::convertible_to<typename I::T>;
  i.initialize(e);
  { i.finalize() } -> std::convertible_to<typename I::T>;
  i.abstract(a);
  i.merge(eq);
  i.propagate(eq);
  i.dismerge(d);
  i.propagate_diseq(d);
  i.branch();
  i.normalize();
};

template <class I>
concept ARITH = EQ<I> && requires(I& i, const Fact::Nonneg& n, const Fact::Pos& q) {
  i.nonneg(n);
  i.pos(q);
};

// A configuration: pending input, theory state and partition.
template <class E>
struct Config {
  G g;
  E e;
  Partition p;

  // (the empty input, e, the empty partition).
  static Config empty(const E& e) { return {G::empty(), e, Partition::empty()}; }
  // The input is empty, then the state test holds, then the partition is
  // empty, each tried only when the one before held.
  template <class Test>
  static bool is_empty(Test&& is_empty_e, const Config& c) {
    return c.g.is_empty() && is_empty_e(c.e) && c.p.is_empty();
  }
  // "@[(G:" input ",@, E:" state ",@, V:" classes ",@, D:" disequalities
  // ")@]@.", with "{}" for no class and for no disequality.
  template <class PP>
  static void pp(PP&& pp_e, Formatter& fmt, const Config& c) {
    pp_parts(pp_e, fmt, c.g, c.e, c.p);
  }
  template <class PP>
  static void pp_parts(PP&& pp_e, Formatter& fmt, const G& input, const E& e,
                       const Partition& part) {
    fmt.printf("@[(G:");
    G::pp(fmt, input);
    fmt.printf(",@, E:");
    pp_e(fmt, e);
    fmt.printf(",@, V:");
    if (part.v_of().is_empty()) {
      fmt.print_string("{}");
    } else {
      V::pp(fmt, part.v_of());
    }
    fmt.printf(",@, D:");
    if (part.d_of().is_empty()) {
      fmt.print_string("{}");
    } else {
      D::pp(fmt, part.d_of());
    }
    fmt.printf(")@]@.");
  }
  // G::eq of the inputs, then the state equality, then Partition::eq.
  template <class Eq>
  static bool eq(Eq&& eq_e, const Config& a, const Config& b) {
    return G::eq(a.g, b.g) && eq_e(a.e, b.e) && Partition::eq(a.p, b.p);
  }
};

// The inference system with no theory state.
struct Empty {
  struct T {};
  T current() const { return {}; }
  void initialize(const T&) {}
  T finalize() { return {}; }
  // InvalidArgument("Infsys.Empty.abstract").
  void abstract(const Term&) { throw InvalidArgument("Infsys.Empty.abstract"); }
  // InvalidArgument("Infsys.Empty.merge").
  void merge(const Fact::Equal&) { throw InvalidArgument("Infsys.Empty.merge"); }
  void propagate(const Fact::Equal&) {}
  void dismerge(const Fact::Diseq&) {}
  void propagate_diseq(const Fact::Diseq&) {}
  // Adds no case split and returns normally.
  void branch() {}
  void normalize() {}
};

// Wraps the inference system I with call, exit and failure lines on the
// error formatter at the trace level L::level. L is a policy struct:
// `using T` (I's state), `static inline const std::string level`, `eq`,
// `diff` and `pp` (the printer of the state). abstract, merge, dismerge,
// nonneg and pos are traced unless tracing_disabled was set when the
// wrapper was built; propagate, propagate_diseq and normalize test it at
// every call. current, initialize, finalize and branch are never traced.
// Every exception passes through unchanged, after its failure line.
template <class I, class L>
requires EQ<I>
class Trace {
 public:
  using T = typename I::T;

  explicit Trace(I inner = I()) : inner_(std::move(inner)), traced_(!tracing_disabled) {}

  I& inner() { return inner_; }

  T current() { return inner_.current(); }
  void initialize(const T& e) { inner_.initialize(e); }
  T finalize() { return inner_.finalize(); }
  void branch() { inner_.branch(); }

  void abstract(const Term& a) {
    if (!traced_) return inner_.abstract(a);
    rule("abstract", Term::pp, a, [this](const Term& x) { inner_.abstract(x); });
  }
  void merge(const Fact::Equal& e) {
    if (!traced_) return inner_.merge(e);
    rule("merge", Fact::Equal::pp, e, [this](const Fact::Equal& x) { inner_.merge(x); });
  }
  void dismerge(const Fact::Diseq& d) {
    if (!traced_) return inner_.dismerge(d);
    rule("dismerge", Fact::Diseq::pp, d, [this](const Fact::Diseq& x) { inner_.dismerge(x); });
  }
  void propagate(const Fact::Equal& e) {
    if (tracing_disabled) return inner_.propagate(e);
    rule("propagate", Fact::Equal::pp, e, [this](const Fact::Equal& x) { inner_.propagate(x); });
  }
  void propagate_diseq(const Fact::Diseq& d) {
    if (tracing_disabled) return inner_.propagate_diseq(d);
    rule("propagate", Fact::Diseq::pp, d,
         [this](const Fact::Diseq& x) { inner_.propagate_diseq(x); });
  }
  void normalize() {
    if (tracing_disabled) return inner_.normalize();
    auto pp_unit = [](Formatter& fmt, const Unit&) { Pretty::unit(fmt); };
    rule("normalize", pp_unit, Unit{}, [this](const Unit&) { inner_.normalize(); });
  }
  void nonneg(const Fact::Nonneg& c) requires ARITH<I> {
    if (!traced_) return inner_.nonneg(c);
    rule("nonneg", Fact::Nonneg::pp, c, [this](const Fact::Nonneg& x) { inner_.nonneg(x); });
  }
  void pos(const Fact::Pos& c) requires ARITH<I> {
    if (!traced_) return inner_.pos(c);
    rule("pos", Fact::Pos::pp, c, [this](const Fact::Pos& x) { inner_.pos(x); });
  }

 private:
  struct Unit {};

  // The call line, the operation, the exit line with the configuration; on
  // an exception the failure line. The depth rises once at the call line
  // and falls exactly once, at the exit line or at the failure line.
  template <class PP, class A, class Op>
  void rule(const char* name, PP&& pp, const A& a, Op&& op) {
    Formatter& fmt = kav::Trace::out();
    const bool active = kav::Trace::is_active(L::level);
    bool raised = false;
    try {
      if (active) {
        raised = true;
        ++kav::Trace::indent;
        std::string arg = Pretty::to_string(pp, a);
        fmt.printf("\nCall(%d): %s(%s)@.", kav::Trace::indent, name, arg);
      }
      op(a);
      if (active) {
        fmt.printf("\nExit(%d): %s ==> ", kav::Trace::indent, name);
        raised = false;
        --kav::Trace::indent;
        Config<T>::pp_parts(L::pp, fmt, g, inner_.current(), p);
        fmt.printf("@.");
      }
    } catch (...) {
      if (active) {
        if (raised) --kav::Trace::indent;
        std::string text = kav::Trace::current_exception_text();
        fmt.printf("\nFail %s: %s@.", name, text);
      }
      throw;
    }
  }

  I inner_;
  bool traced_;
};

// The wrapper of the arithmetic systems: Trace, whose nonneg and pos exist
// exactly when I has them.
template <class I, class L>
requires ARITH<I>
using TraceArith = Trace<I, L>;

}  // namespace Infsys
}  // namespace kav
