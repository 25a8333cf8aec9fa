/*
 * Feeds concrete syntax to the grammar with ShellActions and compares the printed form of the
 * terms, atoms and propositions that come out. Declarations are executed through `run` and land in
 * the global Istate, where later parses in the same test find them. Since that state is global, it
 * is initialized again before and after each test.
 */
#include "shell/actions.h"

#include <gtest/gtest.h>

#include <string>

#include "shell/init.h"

namespace kav {
namespace {

class ActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    init();
    Istate::init();
    // Comes after Istate::init so that initialization cannot overwrite it. Replies then collect in
    // the fixture's formatter.
    Istate::outchannel = Outchannel(&out_, [](Formatter*) {});
  }
  void TearDown() override { Istate::init(); }

  // The lexer buffer and the grammar live only for this call, so `entry` must return a finished
  // value and keep no reference to either.
  template <class F>
  auto parse(const std::string& text, F entry) {
    auto lb = Lexbuf::of_string(text);
    Grammar<ShellActions> g(actions_, *lb);
    return entry(g);
  }
  std::string term(const std::string& text) {
    return Term::to_string(parse(text, [](auto& g) { return g.termeof(); }));
  }
  std::string atom(const std::string& text) {
    return Atom::to_string(parse(text, [](auto& g) { return g.atomeof(); }));
  }
  std::string prop(const std::string& text) {
    Prop p = parse(text, [](auto& g) { return g.propeof(); });
    Formatter f;
    Prop::pp(f, p);
    f.flush();
    return f.take();
  }
  void run(const std::string& text) {
    auto lb = Lexbuf::of_string(text);
    try {
      // The loop ends only through EndOfFile. One buffer serves all iterations and keeps the
      // reading position, while any other exception escapes and fails the test.
      for (;;) Grammar<ShellActions>(actions_, *lb).commands();
    } catch (const EndOfFile&) {
    }
  }

  ShellActions actions_;
  Formatter out_;
};

// The grouping shows in the canonical terms that the theories build.
TEST_F(ActionsTest, PrecedenceThroughTheCanonicalTerms) {
  struct Case {
    const char* text;
    const char* printed;
  };
  // Each result tells one grouping from another. In `a ^ 2 ^ 3` six factors mean (a^2)^3, where
  // grouping to the right would give eight. `-a ^ 2` prints a*a because the minus binds tighter
  // than the power, and `lambda x: x $ y` reduces to y because the body ends before the
  // application.
  const Case cases[] = {
      {"a + b * c", "a + b*c"},
      {"(a + b) * c", "b*c + a*c"},
      {"a * b :: c", "inr(cons(b, c))*a"},
      {"a :: b ^ 2", "inr(cons(a, b))*inr(cons(a, b))"},
      {"a ^ 0", "1"},
      {"-a ^ 2", "a*a"},
      {"a ^ 2 ^ 3", "a*a*a*a*a*a"},
      {"2 * a * 3", "6 * a"},
      {"a - b - c", "-1 * c + -1 * b + a"},
      {"a - (b - c)", "c + -1 * b + a"},
      {"a + b[i]", "a + b[i]"},
      {"-a[i]", "-1 * a[i]"},
      {"a union b inter c", "ite(a, full, ite(b, ite(c, full, empty), empty))"},
      {"(a union b) inter c", "ite(a, ite(c, full, empty), ite(b, ite(c, full, empty), empty))"},
      {"a $ b $ c", "(a $ b $ c)"},
      {"a $ (b $ c)", "(a $ (b $ c))"},
      {"lambda x: x $ y", "y"},
      {"lambda x: (x $ y)", "(S $ I $ (K $ y))"},
      {"a :: b :: c", "inr(cons(a, inr(cons(b, c))))"},
      {"[]", "inl(0b)"},
      {"hd(a :: b)", "a"},
      {"tl(a :: b)", "b"},
      {"x - 1/2", "-1/2 + x"},
      {"2/4", "1/2"},
      {"-2", "-2"},
      {"f() + f", "f + f()"},
      {"car(cons(a, b))", "a"},
      {"a[i := x][i]", "x"},
      {"true ++ false ++ 0b1", "0b101"},
      {"inl(a) + out[1](b)", "outr(b) + inl(a)"},
      {"create(0)[j]", "0"},
      {"-(a + b)", "-1 * b + -1 * a"},
  };
  for (const Case& c : cases) EXPECT_EQ(term(c.text), c.printed) << c.text;
}

TEST_F(ActionsTest, AtomsPropositionsAndNameResolution) {
  run("def a := 5. sig b : bitvector[2]. prop p := x = y. def q := 1.");
  EXPECT_EQ(atom("a < 3"), atom("3 - 5 > 0"));  // interned without folding
  EXPECT_EQ(atom("a sub c"), atom("a inter c = a"));
  EXPECT_EQ(term("b ++ b"), "b{bitvector[2]} ++ b{bitvector[2]}");
  EXPECT_EQ(prop("p & z"), "~(~(y = x) | ~(z))");
  // q was defined as a term, so in proposition position the name is not expanded and remains a
  // variable.
  EXPECT_EQ(prop("q"), "q");
  EXPECT_EQ(prop("tt | ff"), "tt | ff");
  EXPECT_EQ(prop("x = x"), "tt");
  EXPECT_EQ(prop("~ x = y"), "~(y = x)");
  EXPECT_EQ(prop("p # p => if q then tt else x <> y end"),
            "~(y = x  <=>  ~(y = x) | ifqthenttelsey <> xend)");
  // Widths come from the bit-vector theory, else from an arity entry.
  Istate::symtab = Istate::symtab.add(Name::of_string("w"), Symtab::Arity{3});
  EXPECT_EQ(
      Istate::width_of(Term::Var::mk_var(Name::of_string("w"), Var::Cnstrnt::mk_unconstrained())),
      3);
  EXPECT_EQ(
      Istate::width_of(Term::Var::mk_var(Name::of_string("b"), Var::Cnstrnt::mk_unconstrained())),
      std::nullopt);  // a type entry is no arity
  // One reply for each of the four declarations; parsing terms, atoms and propositions adds none.
  EXPECT_EQ(out_.take(), ":unit:unit:unit:unit");
}

}  // namespace
}  // namespace kav
