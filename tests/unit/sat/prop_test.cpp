/*
 * Tests BasicProp over two string atom types, from its constructors and destructors to printing
 * and the freeing of long chains. TextAtoms serves the tests with fixed expected strings, which go
 * through text(). MarkedAtoms serves a comparison of the printer with reference_pp, a recursive
 * second printer, on formulas that random_formula draws from a fixed seed. The print mode and the
 * break switch are global state in Pretty, so code that changes them has to put them back before
 * other tests print.
 */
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
  // The two-character sign is looked for first because '=' is the fallback. For "x=y" the sign is
  // at 1, so the parts are "x" and "y" and the result is "x<>y". An atom other than "tt" and "ff"
  // must contain one of the signs.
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

// Prints p in the given mode and then puts the caller's mode back, so one test can print the same
// formula in several modes in turn.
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
  // A conjunction is the negated disjunction of the negated members. With one member no " | " is
  // printed, which leaves just the two negations.
  EXPECT_EQ(text(P::mk_conj({var("p")})), "~(~(p))");
  EXPECT_EQ(text(P::mk_conj({var("p"), var("q")})), "~(~(p) | ~(q))");
  EXPECT_EQ(P::mk_poslit("tt").kind(), K::True);
  EXPECT_EQ(P::mk_poslit("ff").kind(), K::False);
  EXPECT_EQ(P::mk_neglit("tt").kind(), K::False);
  // A negative literal is an atom holding the complement, not a negation around the atom.
  EXPECT_EQ(P::d_atom(P::mk_neglit("x=y")), "x<>y");
  P nn = P::mk_neg(P::mk_neg(var("p")));
  EXPECT_EQ(text(nn), "~(~(p))");
  EXPECT_TRUE(P::is_neg(P::d_neg(nn)));
  // A one-member disjunction stays a disjunction; nothing is flattened.
  P d = P::mk_disj({P::mk_disj({var("a"), var("b")}), P::mk_false()});
  // The printer puts no brackets around an inner disjunction, so the text would look the same if
  // the members were flattened. Only the member count of 2 shows the nesting.
  EXPECT_EQ(P::d_disj(d).size(), 2u);
  EXPECT_EQ(text(d), "a | b | ff");
}

TEST(PropTest, RecognisersAndDestructors) {
  // The order must follow the enumerators of Kind, because the loop below compares each kind with
  // its index. The empty disjunction at index 4 comes from disj, since mk_disj gives False for an
  // empty list.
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
    // Each recogniser must accept the formula at its own index and reject the other eight.
    for (int j = 0; j < 9; ++j) EXPECT_EQ(is[j](all[i]), i == j) << i << " " << j;
  }
  EXPECT_EQ(Name::to_string(P::d_var(all[2])), "v");
  EXPECT_EQ(P::d_atom(all[3]), "x=y");
  EXPECT_TRUE(P::d_disj(all[4]).empty());
  EXPECT_EQ(text(P::d_iff(all[5]).second), "b");
  EXPECT_EQ(text(std::get<0>(P::d_ite(all[6]))), "c");
  EXPECT_EQ(Name::to_string(std::get<0>(P::d_let(all[8]))), "x");
  // A destructor applied to the wrong kind must throw; ADD_FAILURE is reached only when d_neg
  // returns.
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
  // The keywords of if and let carry no spaces, so they run into their arguments. Prefix mode
  // differs from mixfix here only for <=>, which moves in front of a bracketed pair. An empty
  // disjunction prints nothing except in Sexpr mode.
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

// Atoms that print the break switch they see: "x^" while it is on, "x_"
// while it is off.
struct MarkedAtoms {
  using Atom = std::string;
  static bool is_true(const Atom&) { return false; }
  static bool is_false(const Atom&) { return false; }
  static Atom negate(const Atom& a) { return "-" + a; }
  static void pp(Formatter& f, const Atom& a) {
    f.print_string(a);
    // The mark puts the state of the switch into the output, so a printer that sets it differently
    // around an atom yields different text.
    f.print_string(Pretty::breaks ? "^" : "_");
  }
};

using M = BasicProp<MarkedAtoms>;

// The printer as the combinators of Pretty compose it, recursively: the judge
// of the printer on formulas of modest depth.
void reference_pp(Formatter& f, const M& p) {
  switch (p.kind()) {
    case M::Kind::True:
      return Pretty::string(f, "tt");
    case M::Kind::False:
      return Pretty::string(f, "ff");
    case M::Kind::Var:
      return Name::pp(f, M::d_var(p));
    case M::Kind::Atom:
      return MarkedAtoms::pp(f, M::d_atom(p));
    case M::Kind::Disj:
      return Pretty::infixl(f, reference_pp, " | ", M::d_disj(p));
    case M::Kind::Iff: {
      auto [a, b] = M::d_iff(p);
      return Pretty::infix(f, reference_pp, " <=> ", reference_pp, a, b);
    }
    case M::Kind::Ite: {
      auto [c, a, b] = M::d_ite(p);
      return Pretty::mixfix(f, "if", reference_pp, "then", reference_pp, "else", reference_pp,
                            "end", c, a, b);
    }
    case M::Kind::Neg:
      Pretty::string(f, "~(");
      reference_pp(f, M::d_neg(p));
      return Pretty::string(f, ")");
    case M::Kind::Let: {
      auto [x, a, b] = M::d_let(p);
      return Pretty::mixfix(f, "let", Name::pp, ":=", reference_pp, "in", reference_pp, "end", x, a,
                            b);
    }
  }
}

// A formula of every connective up to the given depth, drawn from seed.
M random_formula(unsigned& seed, int depth) {
  // A linear congruential step that wraps modulo 2^32 with 32-bit unsigned. The result is taken
  // from the upper half, as the low bits of such a generator repeat quickly. From seed 7 the state
  // becomes 3429651764, its upper half is 52332, and next(4) gives 0.
  auto next = [&seed](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  const char* names[] = {"p", "q", "r"};
  const char* atoms[] = {"x=y", "f(a, b, c)>0"};
  // Cases 0 to 3 are the leaves, so depth 0 ends the recursion. At greater depths a leaf can still
  // be drawn, which gives branches of uneven length.
  unsigned k = depth == 0 ? next(4) : next(9);
  auto sub = [&] { return random_formula(seed, depth - 1); };
  switch (k) {
    case 0:
      return M::mk_true();
    case 1:
      return M::mk_false();
    case 2:
      return M::mk_var(Name::of_string(names[next(3)]));
    case 3:
      return M::mk_poslit(atoms[next(2)]);
    case 4: {
      std::vector<M> l;
      // Draws 0 to 4 members, so empty and one-member disjunctions are covered too; disj keeps the
      // empty one as a disjunction.
      for (unsigned n = next(5); n > 0; --n) l.push_back(sub());
      return M::disj(std::move(l));
    }
    case 5:
      return M::mk_iff(sub(), sub());
    case 6:
      return M::mk_ite(sub(), sub(), sub());
    case 7:
      return M::mk_neg(sub());
    default:
      return M::mk_let(Name::of_string(names[next(3)]), sub(), sub());
  }
}

TEST(PropTest, PrintsAsTheCombinatorsDoInEachModeAndBreakSwitch) {
  unsigned seed = 7;
  for (int i = 0; i < 300; ++i) {
    // The depth cycles through 0 to 6, which keeps the recursion of reference_pp shallow.
    M p = random_formula(seed, i % 7);
    for (Pretty::Mode mode : {Pretty::Mode::Mixfix, Pretty::Mode::Prefix, Pretty::Mode::Sexpr}) {
      for (bool breaks : {true, false}) {
        Pretty::Mode saved = Pretty::flag;
        Pretty::flag = mode;
        Pretty::breaks = breaks;
        Formatter expected, got;
        reference_pp(expected, p);
        // Each printer must leave the switch as it found it; otherwise the second would start from
        // another state than the first.
        EXPECT_EQ(Pretty::breaks, breaks);
        M::pp(got, p);
        EXPECT_EQ(Pretty::breaks, breaks);
        expected.flush();
        got.flush();
        // The globals are reset before the assertion, because a failing ASSERT_EQ returns from the
        // test at once and would leave them changed for later tests.
        Pretty::flag = saved;
        Pretty::breaks = true;
        ASSERT_EQ(got.take(), expected.take()) << i << " " << Pretty::Mode::to_string(mode);
      }
    }
  }
}

TEST(PropTest, PrintsDeepFormulasWhole) {
  // A printer using a call frame per level could run out of stack at this depth, so the expected
  // text is built by repetition and not by reference_pp.
  const int n = 20000;
  auto repeat = [](const std::string& s, int k) {
    std::string r;
    for (int i = 0; i < k; ++i) r += s;
    return r;
  };
  struct Case {
    P (*step)(P);
    const char* mixfix[2];  // before and after the inner formula, per level
    const char* prefix[2];
    const char* sexpr[2];
  };
  // Each pair holds what one level prints before and after the inner formula. Two levels of <=> in
  // prefix mode give " <=> ( <=> (x,y),y)".
  const Case cases[] = {
      {[](P p) { return P::mk_neg(p); }, {"~(", ")"}, {"~(", ")"}, {"~(", ")"}},
      {[](P p) {
         return P::mk_disj({var("y"), p});
       },
       {"y | ", ""},
       {"y | ", ""},
       {"( |  y ", ")\n"}},
      {[](P p) { return P::mk_iff(p, var("y")); },
       {"", "  <=>  y"},
       {" <=> (", ",y)"},
       {"( <=>  ", " y)\n"}},
      {[](P p) { return P::mk_ite(var("c"), var("y"), p); },
       {"ifcthenyelse", "end"},
       {"ifcthenyelse", "end"},
       {"(if__then__else__end c y ", ")\n"}},
      {[](P p) { return P::mk_let(Name::of_string("v"), p, var("v")); },
       {"letv:=", "invend"},
       {"letv:=", "invend"},
       {"(let__:=__in__end v ", " v)\n"}},
  };
  for (const Case& c : cases) {
    P p = var("x");
    for (int i = 0; i < n; ++i) p = c.step(p);
    EXPECT_EQ(text(p), repeat(c.mixfix[0], n) + "x" + repeat(c.mixfix[1], n));
    EXPECT_EQ(text(p, Pretty::Mode::Prefix), repeat(c.prefix[0], n) + "x" + repeat(c.prefix[1], n));
    EXPECT_EQ(text(p, Pretty::Mode::Sexpr), repeat(c.sexpr[0], n) + "x" + repeat(c.sexpr[1], n));
  }
}

TEST(PropTest, LongChainsAreFreedWithoutRecursion) {
  P p = var("x");
  // Each round adds a negation and a disjunction, so the chain ends up 200000 connectives deep.
  for (int i = 0; i < 100000; ++i) p = P::mk_neg(P::mk_disj({var("y"), p}));
  P shared = P::d_neg(p);  // part of the chain outlives the rest
  // This releases only the outermost negation, since shared still holds the disjunction below it.
  // The rest of the chain goes when shared leaves scope.
  p = P::mk_true();
  EXPECT_TRUE(P::is_disj(shared));
}

}  // namespace
}  // namespace kav
