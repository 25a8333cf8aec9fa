#include "sat/prop.h"

#include <gtest/gtest.h>

#include <string>

namespace kav {
namespace {

// Atoms for the test: a text, where "tt" and "ff" are the trivial atoms and
// the complement of "x=y" is "x<>y" and back.
struct TextAtoms {
  using Atom = std::string;
  static bool is_true(const Atom& a) { return a == "tt"; }
  static bool is_false(const Atom& a) { return a == "ff"; }
  static Atom negate(const Atom& a) {
    if (is_true(a)) return "ff";
    if (is_false(a)) return "tt";
    auto i = a.find("<>");
    if (i != std::string::npos) return a.substr(0, i) + "=" + a.substr(i + 2);
    i = a.find('=');
    return a.substr(0, i) + "<>" + a.substr(i + 1);
  }
  static void pp(Formatter& f, const Atom& a) { f.print_string(a); }
};

using P = BasicProp<TextAtoms>;
using K = P::Kind;

std::string text(const P& p, Pretty::Mode mode = Pretty::Mode::Mixfix) {
  Pretty::Mode saved = Pretty::flag;
  Pretty::flag = mode;
  Formatter f;
  P::pp(f, p);
  f.flush();
  Pretty::flag = saved;
  return f.take();
}

P var(const char* x) { return P::mk_var(Name::of_string(x)); }

TEST(PropTest, ConstructorsSimplifyOnlyAsDocumented) {
  EXPECT_EQ(P::mk_disj({}).kind(), K::False);
  EXPECT_EQ(P::mk_conj({}).kind(), K::True);
  EXPECT_EQ(text(P::mk_conj({var("p")})), "~(~(p))");
  EXPECT_EQ(text(P::mk_conj({var("p"), var("q")})), "~(~(p) | ~(q))");
  EXPECT_EQ(P::mk_poslit("tt").kind(), K::True);
  EXPECT_EQ(P::mk_poslit("ff").kind(), K::False);
  EXPECT_EQ(P::mk_neglit("tt").kind(), K::False);
  EXPECT_EQ(P::d_atom(P::mk_neglit("x=y")), "x<>y");
  P nn = P::mk_neg(P::mk_neg(var("p")));
  EXPECT_EQ(text(nn), "~(~(p))");
  EXPECT_TRUE(P::is_neg(P::d_neg(nn)));
  // A one-member disjunction stays a disjunction; nothing is flattened.
  P d = P::mk_disj({P::mk_disj({var("a"), var("b")}), P::mk_false()});
  EXPECT_EQ(P::d_disj(d).size(), 2u);
  EXPECT_EQ(text(d), "a | b | ff");
}

TEST(PropTest, RecognisersAndDestructors) {
  const P all[] = {P::mk_true(),
                   P::mk_false(),
                   var("v"),
                   P::mk_poslit("x=y"),
                   P::disj({}),
                   P::mk_iff(var("a"), var("b")),
                   P::mk_ite(var("c"), var("a"), var("b")),
                   P::mk_neg(var("a")),
                   P::mk_let(Name::of_string("x"), var("a"), var("x"))};
  bool (*const is[])(const P&) = {P::is_true, P::is_false, P::is_var, P::is_atom, P::is_disj,
                                  P::is_iff,  P::is_ite,   P::is_neg, P::is_let};
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(static_cast<int>(all[i].kind()), i);
    for (int j = 0; j < 9; ++j) EXPECT_EQ(is[j](all[i]), i == j) << i << " " << j;
  }
  EXPECT_EQ(Name::to_string(P::d_var(all[2])), "v");
  EXPECT_EQ(P::d_atom(all[3]), "x=y");
  EXPECT_TRUE(P::d_disj(all[4]).empty());
  EXPECT_EQ(text(P::d_iff(all[5]).second), "b");
  EXPECT_EQ(text(std::get<0>(P::d_ite(all[6]))), "c");
  EXPECT_EQ(Name::to_string(std::get<0>(P::d_let(all[8]))), "x");
  for (const P& p : {all[0], all[2]}) {
    try {
      P::d_neg(p);
      ADD_FAILURE();
    } catch (const InvalidArgument& e) {
      EXPECT_EQ(e.render(), "Invalid_argument(\"wrong propositional argument\")");
    }
  }
  EXPECT_THROW(P::d_atom(var("v")), InvalidArgument);
}

TEST(PropTest, PrintsInEachMode) {
  struct Case {
    P p;
    const char* mixfix;
    const char* prefix;
    const char* sexpr;
  };
  const Case cases[] = {
      {P::mk_neg(var("p")), "~(p)", "~(p)", "~(p)"},
      {P::mk_ite(var("a"), var("b"), var("c")), "ifathenbelsecend", "ifathenbelsecend",
       "(if__then__else__end a b c)\n"},
      {P::mk_iff(P::mk_disj({var("a"), var("b")}), var("c")), "a | b  <=>  c", " <=> (a | b,c)",
       "( <=>  ( |  a b)\n c)\n"},
      {P::mk_let(Name::of_string("x"), P::mk_true(), var("x")), "letx:=ttinxend", "letx:=ttinxend",
       "(let__:=__in__end x tt x)\n"},
      {P::mk_poslit("x=y"), "x=y", "x=y", "x=y"},
      {P::disj({}), "", "", "( | )\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text(c.p), c.mixfix);
    EXPECT_EQ(text(c.p, Pretty::Mode::Prefix), c.prefix);
    EXPECT_EQ(text(c.p, Pretty::Mode::Sexpr), c.sexpr);
  }
}

TEST(PropTest, PrintingADeepFormulaFailsInsteadOfOverflowing) {
  auto chain = [](int n) {
    P p = var("x");
    for (int i = 0; i < n; ++i) p = P::mk_disj({var("y"), p});
    return p;
  };
  std::string s = text(chain(P::max_print_depth - 1));
  EXPECT_EQ(s.size(), 4u * (P::max_print_depth - 1) + 1);
  EXPECT_THROW(text(chain(100000)), Failure);
  EXPECT_EQ(text(P::mk_neg(var("z"))), "~(z)");  // and printing goes on
}

TEST(PropTest, LongChainsAreFreedWithoutRecursion) {
  P p = var("x");
  for (int i = 0; i < 100000; ++i) p = P::mk_neg(P::mk_disj({var("y"), p}));
  P shared = P::d_neg(p);  // part of the chain outlives the rest
  p = P::mk_true();
  EXPECT_TRUE(P::is_disj(shared));
}

}  // namespace
}  // namespace kav
