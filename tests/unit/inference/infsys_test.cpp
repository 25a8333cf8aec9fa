/*
 * Tests the inference-system layer: the printed form of a configuration, the behaviour of the
 * empty system, and the wrapper that traces each rule. A counting system stands in for a real one
 * and is wrapped by the tracer, so a test can compare captured stderr with the number of rules
 * run. The facts, the partition, the tracing switch and the counter are all static, so the fixture
 * resets them around each test. Tracing output needs both an active level, added by the test, and
 * tracing not disabled.
 */
#include "inference/infsys.h"

#include <gtest/gtest.h>

#include <string>

#include "fixture.h"

namespace kav::testing {
namespace {

// A small inference system: its state counts the operations it ran, merge
// writes into the shared partition, and an equality whose left side is
// `bad` raises an inconsistency.
struct Counter {
  using T = long;
  // Static, so tests can read and reset the count without going through the wrapper.
  static inline long state = 0;
  // Null means that no equality fails; a test sets it to choose the failing left side.
  static inline Term bad;
  T current() const { return state; }
  void initialize(const T& e) { state = e; }
  T finalize() { return state; }
  void abstract(const Term&) { ++state; }
  void merge(const Fact::Equal& e) {
    // Thrown before the count and the partition change, so a failed merge leaves both as they
    // were.
    if (!bad.is_null() && e.lhs.same(bad)) throw Jst::Inconsistent(e.rho);
    ++state;
    Infsys::p.merge(e);
  }
  void propagate(const Fact::Equal&) { ++state; }
  void dismerge(const Fact::Diseq&) { ++state; }
  void propagate_diseq(const Fact::Diseq&) { ++state; }
  void branch() { ++state; }
  void normalize() { ++state; }
  void nonneg(const Fact::Nonneg&) { ++state; }
  void pos(const Fact::Pos&) { ++state; }
};

struct CounterLevel {
  using T = long;
  // Must match the name given to Trace::add, or the wrapper prints nothing.
  static inline const std::string level = "u";
  static bool eq(const T& a, const T& b) { return a == b; }
  // Returns the first state whole instead of subtracting, in keeping with the running totals (E:2,
  // E:3, ...) that the tests expect on Exit lines.
  static T diff(const T& a, const T&) { return a; }
  static void pp(Formatter& fmt, const T& n) { fmt.printf("%d", n); }
};

using Traced = Infsys::TraceArith<Counter, CounterLevel>;

static_assert(Infsys::EQ<Infsys::Empty>);
static_assert(!Infsys::ARITH<Infsys::Empty>);
static_assert(Infsys::ARITH<Traced>);
static_assert(Infsys::EQ<Infsys::Trace<Infsys::Empty, CounterLevel>>);

// Clears the shared state on both sides of a test; the terms held in statics are dropped before
// the base fixture is torn down.
class InfsysTest : public InferenceTest {
 protected:
  void SetUp() override {
    InferenceTest::SetUp();
    Infsys::g = G();
    Infsys::p = Partition();
    Infsys::tracing_disabled = false;
    Counter::state = 0;
    Counter::bad = Term();
  }
  void TearDown() override {
    Infsys::g = G();
    Infsys::p = Partition();
    Infsys::tracing_disabled = false;
    Counter::bad = Term();
    InferenceTest::TearDown();
  }
};

auto pp_unit = [](Formatter& fmt, const Infsys::Empty::T&) { fmt.print_string("e"); };

TEST_F(InfsysTest, Configurations) {
  using C = Infsys::Config<Infsys::Empty::T>;
  C c = C::empty({});
  EXPECT_EQ(print([](Formatter& f, const C& cfg) { C::pp(pp_unit, f, cfg); }, c),
            "(G:{}, E:e, V:{}, D:{})\n");
  auto yes = [](const Infsys::Empty::T&) { return true; };
  EXPECT_TRUE(C::is_empty(yes, c));
  EXPECT_TRUE(C::eq([](const auto&, const auto&) { return true; }, c, C::empty({})));
  // Names no other test makes, so that their order is this test's own.
  Term x = var("cf_x"), y = var("cf_y"), z = var("cf_z");
  c.p.merge({x, y, Jst()});
  c.p.dismerge({z, y, Jst()});
  // Given as x, z but expected to print as cf_z = cf_x: the printed orientation is not the
  // argument order.
  c.g.put(Fact::of_equal({x, z, Jst()}));
  EXPECT_EQ(print([](Formatter& f, const C& cfg) { C::pp(pp_unit, f, cfg); }, c),
            "(G:{cf_z = cf_x}, E:e, V:[cf_y |-> [cf_x]], D:[cf_z <> cf_y])\n");
  // The predicate still accepts E, so the answer must come from the other components.
  EXPECT_FALSE(C::is_empty(yes, c));
  EXPECT_TRUE(G::empty().is_empty() && Partition::empty().is_empty());
}

TEST_F(InfsysTest, TheEmptySystem) {
  Infsys::Empty i;
  Term x = var("x");
  try {
    i.abstract(x);
    FAIL();
  } catch (const InvalidArgument& e) {
    EXPECT_EQ(e.render(), "Invalid_argument(\"Infsys.Empty.abstract\")");
  }
  try {
    i.merge({x, x, Jst()});
    FAIL();
  } catch (const InvalidArgument& e) {
    EXPECT_EQ(e.message(), "Infsys.Empty.merge");
  }
  // Unlike abstract and merge, these rules are accepted and must leave the facts and the partition
  // untouched.
  i.branch();
  i.propagate({x, x, Jst()});
  i.dismerge({x, x, Jst()});
  i.normalize();
  EXPECT_TRUE(Infsys::g.is_empty() && Infsys::p.is_empty());
}

TEST_F(InfsysTest, TracedRules) {
  Term x = var("x"), y = var("y");
  Traced t;
  // Inactive level: nothing printed, the depth unchanged.
  EXPECT_EQ(stderr_of([&] { t.merge({x, y, Jst()}); }), "");
  EXPECT_EQ(Trace::indent, 0);
  EXPECT_EQ(Counter::state, 1);
  Trace::add("u");
  Term z = var("z");
  // The earlier untraced merge still ran, hence E:2 and x already in the class of y.
  std::string out = stderr_of([&] { t.merge({z, y, Jst()}); });
  EXPECT_EQ(out,
            "\nCall(1): merge(z = y)\n\nExit(1): merge ==> (G:{}, E:2, V:[y |-> [x; z]], D:{})"
            "\n\n");
  EXPECT_EQ(Trace::indent, 0);
  out = stderr_of([&] {
    t.normalize();
    t.nonneg({x, Jst()});
    t.propagate_diseq({x, y, Jst()});
  });
  // propagate_diseq is traced under the name propagate; only the <> in its argument tells it
  // apart.
  EXPECT_EQ(out,
            "\nCall(1): normalize(())\n\nExit(1): normalize ==> (G:{}, E:3, V:[y |-> [x; z]], "
            "D:{})\n\n"
            "\nCall(1): nonneg(x >=0)\n\nExit(1): nonneg ==> (G:{}, E:4, V:[y |-> [x; z]], "
            "D:{})\n\n"
            "\nCall(1): propagate(x <> y)\n\nExit(1): propagate ==> (G:{}, E:5, V:[y |-> [x; "
            "z]], D:{})\n\n");
  // current, initialize, finalize and branch are never traced.
  EXPECT_EQ(stderr_of([&] {
              t.initialize(t.current());
              t.branch();
              t.finalize();
            }),
            "");
}

TEST_F(InfsysTest, FailingRulePrintsCallAndFailOnly) {
  Term x = var("x"), y = var("y");
  Counter::bad = x;
  Traced t;
  Trace::add("u");
  // A nonzero starting depth shows that the call prints depth 4 and that the exception path brings
  // it back to 3.
  Trace::indent = 3;
  std::string out;
  Partition before = Infsys::p;
  {
    // The extra merge below gives this guard something to undo; the block ends before the
    // comparison so that the partition is restored by then.
    Infsys::Restore<Partition> keep(Infsys::p);
    Infsys::p.merge({y, var("w"), Jst()});
    // The exception is caught inside the lambda, so it does not escape the stderr capture.
    out = stderr_of([&] { EXPECT_THROW(t.merge({x, y, ax_eq(x, y)}), Jst::Inconsistent); });
  }
  EXPECT_EQ(out, "\nCall(4): merge(x = y)\n\nFail merge: Jst.Inconsistent\n");
  EXPECT_EQ(Trace::indent, 3);
  EXPECT_TRUE(Partition::eq(Infsys::p, before));
}

TEST_F(InfsysTest, DisablingTracing) {
  Term x = var("x"), y = var("y");
  Trace::add("u");
  Infsys::tracing_disabled = true;
  Traced built_disabled;
  EXPECT_EQ(stderr_of([&] {
              built_disabled.merge({x, y, Jst()});
              built_disabled.pos({x, Jst()});
            }),
            "");
  // Enabled only while t is built, then disabled again, to separate rules that check the switch
  // per call from those fixed at construction.
  Infsys::tracing_disabled = false;
  Traced t;
  Infsys::tracing_disabled = true;
  // Decided at every call: off now.
  EXPECT_EQ(stderr_of([&] {
              t.propagate({x, y, Jst()});
              t.propagate_diseq({x, y, Jst()});
              t.normalize();
            }),
            "");
  // Decided when the wrapper was built: still traced.
  std::string out = stderr_of([&] { t.abstract(x); });
  // The Call text is 23 characters with its newlines; the Exit part after it is not compared.
  EXPECT_EQ(out.substr(0, 23), "\nCall(1): abstract(x)\n\n");
}

}  // namespace
}  // namespace kav::testing
