/*
 * Tests combinator terms, built from S, K, I, the conditional C and reify constants that turn a
 * theory's symbol into a function term. mk_apply reduces while it builds, and the tests compare
 * its results with terms from flat(), which does not reduce. On top of that, abstract turns a term
 * containing the bound variable into a function, and solve turns an equation into variable
 * bindings. Reduction and solving give up with Exc::Incomplete, while an equation that cannot hold
 * raises Exc::Inconsistent. Fresh variables introduced by the solver are read from the shared list
 * Apply::fresh.
 */
#include "theories/apply.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "foundation/exc.h"
#include "foundation/init.h"
#include "foundation/name.h"
#include "foundation/sym.h"
#include "foundation/term.h"
#include "foundation/tools.h"
#include "foundation/var.h"
#include "theories/arith.h"
#include "theories/bitvector.h"
#include "theories/coproduct.h"
#include "theories/funarr.h"
#include "theories/pprod.h"
#include "theories/product.h"
#include "theories/propset.h"

namespace kav {
namespace {

using Apply::mk_apply;
using Apply::mk_apply2;
using Apply::mk_apply3;

class ApplyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    init_foundation();
    Arith::init();
    Bitvector::init();
    Propset::init();
    Apply::init();
    Tools::do_at_reset();
    // The terms are built here, after the module initialisers and the reset have run, rather than
    // in member initialisers.
    for (const char* n : {"x", "y", "w", "a", "b", "c", "d", "f", "g", "h"}) vars[n] = var(n);
    S = Apply::mk_s();
    K = Apply::mk_k();
    I = Apply::mk_i();
    C = Apply::mk_c();
    zv = Apply::mk_bound();
  }

  static Term var(const std::string& n) {
    return Term::Var::mk_var(Name::of_string(n), Var::Cnstrnt::mk_unconstrained());
  }
  static Sym fun(const std::string& n) { return Sym::Uninterp::make(Name::of_string(n)); }
  static Term app(const std::string& f, std::vector<Term> args) {
    return Term::App::mk_app(fun(f), std::move(args));
  }
  // The flat application term, built without reduction.
  static Term flat(std::vector<Term> args) {
    // The first element is the head and the rest are its arguments, so flat({f, a, b}) stands for
    // (f a) b.
    return Term::App::mk_app(Sym::Cl::apply(), std::move(args));
  }
  static Term num(long n) { return Arith::mk_num(Mpa::Q::of_ints(n, 1)); }
  // at() throws std::out_of_range for a name missing from the list in SetUp, so a new variable has
  // to be added there first.
  Term v(const char* n) { return vars.at(n); }

  std::map<std::string, Term> vars;
  Term S, K, I, C, zv;
};

void expect_eq(const Term& got, const Term& want, const std::string& what) {
  // A non-fatal check, so a loop over a table goes on after a mismatch and reports every failing
  // row by its label.
  EXPECT_TRUE(Term::eq(got, want))
      << what << ": got " << Term::to_string(got) << ", want " << Term::to_string(want);
}

TEST_F(ApplyTest, Reductions) {
  Term x = v("x"), y = v("y"), w = v("w"), a = v("a"), b = v("b"), c = v("c"), d = v("d"),
       g = v("g"), f = v("f");
  struct Case {
    const char* what;
    Term got, want;
  };
  // C p q s t means "if p equals q then s else t". Distinct variables leave it undecided, yet it
  // still collapses when both outcomes agree: in C a b (g a) (g b) the first branch applies only
  // where a equals b, and there g a is g b. Where a label says z, the code passes w, as z is the
  // name of the bound variable.
  const Case cases[] = {
      {"I x", mk_apply(I, x), x},
      {"K x y", mk_apply2(K, x, y), x},
      {"K x", mk_apply(K, x), flat({K, x})},
      {"S x y z", mk_apply3(S, x, y, w), flat({x, w, flat({y, w})})},
      {"S K K x", mk_apply3(S, K, K, x), x},
      {"(f a) b is flat", mk_apply(mk_apply(f, a), b), flat({f, a, b})},
      {"C a a c d", Apply::mk_cases(a, a, c, d), c},
      {"C 1 2 c d", Apply::mk_cases(num(1), num(2), c, d), d},
      {"C 1 1 c d", Apply::mk_cases(num(1), num(1), c, d), c},
      {"C a b c c", Apply::mk_cases(a, b, c, c), c},
      {"C a b b a", Apply::mk_cases(a, b, b, a), a},
      {"C a b (g a) (g b)", Apply::mk_cases(a, b, mk_apply(g, a), mk_apply(g, b)), mk_apply(g, b)},
      {"C a b c d undecided", Apply::mk_cases(a, b, c, d), flat({C, a, b, c, d})},
      {"C a b c d x", mk_apply(Apply::mk_cases(a, b, c, d), x), flat({C, a, b, c, d, x})},
      {"reify(f, 2) x y", mk_apply2(Apply::mk_reify(fun("f"), 2), x, y), app("f", {x, y})},
      {"reify(f, 2) x", mk_apply(Apply::mk_reify(fun("f"), 2), x),
       flat({Apply::mk_reify(fun("f"), 2), x})},
      {"reify f [x; y]", Apply::reify(fun("f"), {x, y}),
       flat({Apply::mk_reify(fun("f"), 2), x, y})},
      {"reify(+, 2) x 1", mk_apply2(Apply::mk_reify(Sym::Arith::mk_add(), 2), x, num(1)),
       Arith::mk_add(x, num(1))},
      {"reify(cl S, 0)", Apply::reflect(Sym::Cl::s(), {}), S},
      {"sigma S [x; y; z]", Apply::sigma(Sym::Cl::s(), {x, y, w}), mk_apply3(S, x, y, w)},
      {"sigma K [x; y]", Apply::sigma(Sym::Cl::k(), {x, y}), x},
      {"sigma I [x]", Apply::sigma(Sym::Cl::i(), {x}), x},
      {"sigma C [a; a; c; d]", Apply::sigma(Sym::Cl::c(), {a, a, c, d}), c},
      {"sigma Apply [I; x]", Apply::sigma(Sym::Cl::apply(), {I, x}), x},
      {"sigma Apply [K; x; y]", Apply::sigma(Sym::Cl::apply(), {K, x, y}), x},
      {"sigma Apply [S; K; K; x]", Apply::sigma(Sym::Cl::apply(), {S, K, K, x}), x},
      {"sigma Apply [C; a; a; c; d]", Apply::sigma(Sym::Cl::apply(), {C, a, a, c, d}), c},
      {"sigma Apply [f; a; b]", Apply::sigma(Sym::Cl::apply(), {f, a, b}), flat({f, a, b})},
  };
  for (const Case& c0 : cases) expect_eq(c0.got, c0.want, c0.what);
  EXPECT_TRUE(Apply::reflection_enabled);
  // A head without an argument is not an application, and sigma asserts on it.
  EXPECT_THROW(Apply::sigma(Sym::Cl::apply(), {f}), AssertFailure);
}

// A reify constant applied to as many arguments as its arity is the
// canonical term of the symbol's own theory.
TEST_F(ApplyTest, ReflectionIntoEveryTheory) {
  Term x = v("x"), a = v("a"), i = v("w"), j = v("y");
  // The arity is taken from the argument count, so the constant is always fully applied and must
  // turn into the symbol's own term.
  auto full = [](const Sym& f, const std::vector<Term>& args) {
    return Apply::mk_apply_star(Apply::mk_reify(f, static_cast<long>(args.size())), args);
  };
  Term c10 = Bitvector::mk_const(Bitv::from_string("10"));
  Term c01 = Bitvector::mk_const(Bitv::from_string("01"));
  // Reading this array at w gives x outright. Reading it at y depends on whether w equals y, which
  // is unknown for two variables, so that row compares with whatever mk_select builds.
  Term upd = Funarr::mk_update(Term::is_equal, a, i, x);
  struct Case {
    const char* what;
    Term got, want;
  };
  // Some symbols carry parameters of their own: the factor 2 is part of the multq symbol, so 2 * 3
  // has a single argument. A product by a number moves to arithmetic, while mult with three
  // arguments stays a plain application.
  const Case cases[] = {
      {"f(x, a)", full(fun("f"), {x, a}), app("f", {x, a})},
      {"x + 1", full(Sym::Arith::mk_add(), {x, num(1)}), Arith::mk_add(x, num(1))},
      {"2 * 3", full(Sym::Arith::mk_multq(Mpa::Q::of_ints(2, 1)), {num(3)}), num(6)},
      {"cons(x, a)", full(Sym::Product::mk_cons(), {x, a}), Product::mk_cons(x, a)},
      {"car(cons(x, a))", full(Sym::Product::mk_car(), {Product::mk_cons(x, a)}), x},
      {"inl(x)", full(Sym::Coproduct::mk_inl(), {x}), Coproduct::mk_inl(x)},
      {"outl(inl(x))", full(Sym::Coproduct::mk_outl(), {Coproduct::mk_inl(x)}), x},
      {"x * a", full(Sym::Pprod::mk_mult(), {x, a}), Pprod::mk_mult(x, a)},
      {"2 * x", full(Sym::Pprod::mk_mult(), {num(2), x}),
       Arith::mk_multq(Mpa::Q::of_ints(2, 1), x)},
      {"mult(x, a, w)", full(Sym::Pprod::mk_mult(), {x, a, i}),
       Term::App::mk_app(Sym::Pprod::mk_mult(), {x, a, i})},
      {"10 ++ 01", full(Sym::Bv::mk_conc(2, 2), {c10, c01}), Bitvector::mk_conc(2, 2, c10, c01)},
      {"(10 ++ 01)[1:2]",
       full(Sym::Bv::mk_sub(4, 1, 2), {full(Sym::Bv::mk_conc(2, 2), {c10, c01})}),
       Bitvector::mk_sub(4, 1, 2, Bitvector::mk_conc(2, 2, c10, c01))},
      {"update(a, w, x)[w]", full(Sym::Array::mk_select(), {upd, i}), x},
      {"update(a, w, x)[y]", full(Sym::Array::mk_select(), {upd, j}),
       Funarr::mk_select(Term::is_equal, upd, j)},
      {"ite(x, full, empty)",
       full(Sym::Propset::mk_ite(), {x, Propset::mk_full(), Propset::mk_empty()}),
       Propset::mk_ite(x, Propset::mk_full(), Propset::mk_empty())},
      {"ite(x, full, full)",
       full(Sym::Propset::mk_ite(), {x, Propset::mk_full(), Propset::mk_full()}),
       Propset::mk_full()},
  };
  for (const Case& c0 : cases) expect_eq(c0.got, c0.want, c0.what);
}

// A chain applied at once is the left fold of single applications, whatever
// its head: reducing combinators, a conditional past its four arguments, a
// reify constant reaching its arity, a variable, an application, a term of
// another theory.
TEST_F(ApplyTest, ChainIsLeftFoldOfApplications) {
  Term x = v("x"), y = v("y"), a = v("a"), b = v("b"), f = v("f"), g = v("g");
  Term f2 = Apply::mk_reify(fun("f"), 2);
  std::vector<Term> many;
  for (int i = 0; i < 300; ++i) many.push_back(i % 3 == 0 ? mk_apply(g, x) : (i % 3 ? a : K));
  struct Case {
    const char* what;
    Term head;
    std::vector<Term> l;
  };
  // Several rows carry more arguments than the head consumes, so the result of one reduction
  // becomes the head for what is left. K f a b drops a and goes on with f b; S K K f a b first
  // yields f and then applies it to a and b; f2 x y a builds f(x, y) and applies that to a.
  const std::vector<Case> cases = {
      {"empty", f, {}},
      {"variable head", f, {a, b, x, y}},
      {"application head", flat({f, a}), {b, K, x}},
      {"I", I, {x, y}},
      {"K", K, {f, a, b}},
      {"S K K", S, {K, K, f, a, b}},
      {"S with variables", S, {f, g, x, y}},
      {"C decided", C, {a, a, f, g, x}},
      {"C undecided", C, {a, b, f, g, x, y}},
      {"reify at arity", f2, {x, y, a}},
      {"reify below arity", f2, {x}},
      {"number head", num(3), {x, y}},
      {"long variable chain", f, many},
      {"long chain after K", K, many},
  };
  for (const Case& c0 : cases) {
    Term want = c0.head;
    // The expected term feeds the arguments in one at a time; the chain under test gets them all
    // at once.
    for (const Term& t : c0.l) want = mk_apply(want, t);
    expect_eq(Apply::mk_apply_star(c0.head, c0.l), want, c0.what);
  }
  Term sii = mk_apply2(S, I, I);
  // The bound must also hold inside a chain: the first three arguments already start a reduction
  // that does not end, so the trailing x is never reached.
  EXPECT_THROW(Apply::mk_apply_star(S, {I, I, sii, x}), Exc::Incomplete);
}

TEST_F(ApplyTest, ReductionWithoutNormalFormIsIncomplete) {
  Term sii = mk_apply2(S, I, I);
  EXPECT_THROW(mk_apply(sii, sii), Exc::Incomplete);
  // The bound leaves the module usable.
  expect_eq(mk_apply(I, v("x")), v("x"), "I x afterwards");
}

TEST_F(ApplyTest, Queries) {
  Term x = v("x"), y = v("y");
  // A term is functional while it still waits for arguments: S takes three, so S x y qualifies,
  // and so does a reify constant of arity 2 holding one. A variable does not, nor does a reify
  // constant of arity 0.
  EXPECT_TRUE(Apply::is_functional(S));
  EXPECT_TRUE(Apply::is_functional(mk_apply(S, x)));
  EXPECT_TRUE(Apply::is_functional(mk_apply2(S, x, y)));
  EXPECT_FALSE(Apply::is_functional(x));
  EXPECT_TRUE(Apply::is_functional(mk_apply(Apply::mk_reify(fun("f"), 2), x)));
  EXPECT_FALSE(Apply::is_functional(Apply::mk_reify(fun("c"), 0)));
  EXPECT_EQ(Apply::arity(C), 4);
  EXPECT_THROW(Apply::arity(x), NotFound);
  // arity answers for the bare constant only; a partial application throws instead of reporting
  // how many arguments remain.
  EXPECT_THROW(Apply::arity(mk_apply(S, x)), NotFound);

  // disapply assumes that x and y differ, so the conditional on them takes its else branch d. The
  // pair matches in either order, here y, x. A conditional on another pair, such as x and w below,
  // comes back as the same term.
  expect_eq(Apply::disapply({x, y}, flat({C, y, x, v("c"), v("d")})), v("d"), "disapply");
  Term kept = flat({C, x, v("w"), v("c"), v("d")});
  EXPECT_TRUE(Apply::disapply({x, y}, kept).same(kept));

  Term f = Apply::mk_fresh();
  // Combinators and fresh variables keep a term pure; an ordinary variable such as x does not.
  EXPECT_TRUE(Apply::is_pure(mk_apply2(S, f, K)));
  EXPECT_FALSE(Apply::is_pure(mk_apply2(S, x, K)));
  // S and g(x) count as first-order applications. S x does not, because its top symbol is the
  // application operator, and neither does a variable.
  EXPECT_TRUE(Apply::is_fo_app(S));
  EXPECT_TRUE(Apply::is_fo_app(app("g", {x})));
  EXPECT_FALSE(Apply::is_fo_app(mk_apply(S, x)));
  EXPECT_FALSE(Apply::is_fo_app(x));
  EXPECT_TRUE(Apply::is_flexible(x));
  EXPECT_TRUE(Apply::is_flexible(Apply::mk_reify(fun("f"), 1)));
  EXPECT_FALSE(Apply::is_flexible(Apply::mk_reify(fun("c"), 0)));

  // The binary view peels off the last argument: f x y is read as (f x) applied to y.
  auto [g, last] = Apply::d_binary_apply(flat({v("f"), x, y}));
  expect_eq(g, flat({v("f"), x}), "binary view, function");
  expect_eq(last, y, "binary view, argument");
  EXPECT_THROW(Apply::d_binary_apply(x), NotFound);

  Term t = flat({v("f"), x, app("g", {y})});
  // w does not occur in t, so the substitution returns t itself. Putting K in place of the head f
  // triggers a reduction: K x g(y) becomes x.
  EXPECT_TRUE(Apply::apply({v("w"), y}, t).same(t));
  expect_eq(Apply::apply({v("f"), K}, t), x, "K substituted for the head");
}

TEST_F(ApplyTest, AbstractionEdgeCases) {
  Name z = Apply::z();
  Term x = v("x");
  expect_eq(Apply::abstract(z, zv), I, "z");
  expect_eq(Apply::abstract(z, x), mk_apply(K, x), "x");
  // Abstracting z from f z gives f itself rather than a longer combinator term, and by the same
  // shortcut g(z) becomes the bare reify constant of g.
  expect_eq(Apply::abstract(z, mk_apply(v("f"), zv)), v("f"), "f z");
  expect_eq(Apply::abstract(z, app("g", {zv})), Apply::mk_reify(fun("g"), 1), "g(z)");
  Term deep = zv;
  // Nesting three times deeper than the limit makes abstract stop with Incomplete instead of
  // recursing to the bottom.
  for (int i = 0; i < 3 * Apply::kMaxDepth; ++i) deep = app("g", {deep, x});
  EXPECT_THROW(Apply::abstract(z, deep), Exc::Incomplete);
}

// Substitution rebuilt by the canonizers of the test's term language.
Term substitute(const Term& t, const Term& x, const Term& u) {
  if (Term::eq(t, x)) return u;
  // Returning early for terms without arguments also guards args[0] below: a bare S or K has a
  // combinator symbol but no head to pick out.
  if (t.is_var() || t.args().empty()) return t;
  std::vector<Term> args;
  for (const Term& a : t.args()) args.push_back(substitute(a, x, u));
  const Sym& f = t.sym();
  if (Sym::Cl::is(f)) {
    // Putting u in may create something reducible, so the application is rebuilt by the reducing
    // constructor. The branches cover the symbols that the random generator below produces; a new
    // kind of term there needs its own canonizer here.
    return Apply::mk_apply_star(args[0], std::vector<Term>(args.begin() + 1, args.end()));
  }
  if (Sym::Arith::is(f)) return Arith::sigma(f, args);
  return Term::App::mk_app(f, args);
}

TEST_F(ApplyTest, AbstractionAppliedIsSubstitution) {
  std::mt19937 rng(2125);
  // zv is listed twice so that the bound variable turns up in 2 of the 9 leaf choices.
  std::vector<Term> leaves = {v("x"), v("y"), zv, zv, num(1), num(3), S, K, I};
  // The lambda receives itself as a parameter because it cannot name itself. C++ leaves the
  // evaluation order of two function arguments open, so the same seed may give different terms
  // with different compilers.
  auto gen = [&](auto& self, int depth) -> Term {
    if (depth == 0 || rng() % 4 == 0) return leaves[rng() % leaves.size()];
    switch (rng() % 6) {
      case 0:
      case 1:
        return mk_apply(self(self, depth - 1), self(self, depth - 1));
      case 2:
        return app("f", {self(self, depth - 1)});
      case 3:
        return app("g", {self(self, depth - 1), self(self, depth - 1)});
      case 4:
        return Arith::mk_add(self(self, depth - 1), Arith::mk_multq(Mpa::Q::of_ints(2, 1), zv));
      default:
        return Apply::mk_cases(self(self, depth - 1), self(self, depth - 1), v("x"),
                               self(self, depth - 1));
    }
  };
  int checked = 0;
  for (int i = 0; i < 400; ++i) {
    Term t, u;
    try {
      t = gen(gen, 4);
      u = gen(gen, 2);
    } catch (const Exc::Incomplete&) {
      // A random application may have no normal form; such a pair is skipped, not counted as a
      // failure.
      continue;
    }
    if (Term::occurs(zv, u)) continue;
    Term lam = Apply::abstract(Apply::z(), t);
    // The result of abstract must be closed in z: the variable is gone, and applying the result
    // puts u wherever z stood.
    EXPECT_FALSE(Term::occurs(zv, lam)) << Term::to_string(lam);
    expect_eq(mk_apply(lam, u), substitute(t, zv, u),
              "(abstract z " + Term::to_string(t) + ") " + Term::to_string(u));
    ++checked;
  }
  // Rounds can be skipped, so this keeps the test from passing with next to nothing checked.
  EXPECT_GT(checked, 100);
}

TEST_F(ApplyTest, SolverExamples) {
  Term x = v("x"), y = v("y"), a = v("a"), b = v("b"), c = v("c"), f = v("f");
  Apply::Solution sl = Apply::solve({x, y});
  ASSERT_EQ(sl.size(), 1u);
  expect_eq(sl[0].first, x, "x = y, left");
  expect_eq(sl[0].second, y, "x = y, right");

  // K x and K y are equal as functions only if they agree at every argument, where they give x and
  // y, so the equation comes down to x = y.
  sl = Apply::solve({mk_apply(K, x), mk_apply(K, y)});
  ASSERT_EQ(sl.size(), 1u);
  expect_eq(sl[0].first, x, "K x = K y, left");
  expect_eq(sl[0].second, y, "K x = K y, right");

  // f a = c: f behaves like c at a and like a fresh function elsewhere.
  sl = Apply::solve({mk_apply(f, a), c});
  ASSERT_EQ(sl.size(), 1u);
  expect_eq(sl[0].first, f, "f a = c, left");
  Term lam = sl[0].second;
  EXPECT_FALSE(Term::occurs(zv, lam));
  expect_eq(mk_apply(lam, a), c, "solution at a");
  ASSERT_EQ(Apply::fresh.size(), 1u);
  Term g = Apply::fresh[0];
  // At b the solution is C b a c (g b), with g the fresh function. Taking a for b gives C a a c (g
  // a), which reduces to c, as checked above.
  expect_eq(mk_apply(lam, b), Apply::mk_cases(b, a, c, mk_apply(g, b)), "solution at b");

  EXPECT_THROW(Apply::solve({flat({f, a, b}), c}), Exc::Incomplete);
  EXPECT_THROW(Apply::solve({S, K}), Exc::Inconsistent);
  EXPECT_THROW(Apply::solve({num(1), num(2)}), Exc::Inconsistent);
  EXPECT_THROW(Apply::solve({Bitvector::mk_const(Bitv::from_string("10")),
                             Bitvector::mk_const(Bitv::from_string("01"))}),
               Exc::Inconsistent);
  EXPECT_THROW(Apply::solve({Propset::mk_empty(), Propset::mk_full()}), Exc::Inconsistent);
  EXPECT_THROW(Apply::solve({Coproduct::mk_inl(x), Coproduct::mk_inr(y)}), Exc::Inconsistent);
  for (const Apply::Equation& e :
       {Apply::Equation{Product::mk_cons(x, y), a}, Apply::Equation{b, Coproduct::mk_inl(c)}}) {
    Apply::Solution got = Apply::solve(e);
    // The expected answer comes from the solver of the side that is an application: cons(x, y) on
    // the left selects products, and inl(c) on the right selects coproducts.
    Apply::Solution want =
        Sym::theory_of(e.first.is_app() ? e.first.sym() : e.second.sym()) == Th::p
            ? Product::solve(e)
            : Coproduct::solve(e);
    ASSERT_EQ(got.size(), want.size()) << Term::to_string(e.first);
    for (size_t i = 0; i < got.size(); ++i) {
      expect_eq(got[i].first, want[i].first, "first-order solution, left");
      expect_eq(got[i].second, want[i].second, "first-order solution, right");
    }
  }
  // K x y is reduced to x while the equation is built, so both sides are equal and nothing has to
  // be bound.
  EXPECT_TRUE(Apply::solve({mk_apply2(K, x, y), x}).empty());

  Term lhs = Arith::mk_add(x, num(1));
  sl = Apply::solve({lhs, y});
  // The combinator solver must give the same bindings, in the same order, as arithmetic's own
  // solver.
  Apply::Solution la = Arith::solve({lhs, y});
  ASSERT_EQ(sl.size(), la.size());
  for (size_t i = 0; i < sl.size(); ++i) {
    expect_eq(sl[i].first, la[i].first, "arith, left");
    expect_eq(sl[i].second, la[i].second, "arith, right");
  }

  try {
    Apply::solve({app("h", {x}), mk_apply(f, y)});
    ADD_FAILURE() << "no error";
  } catch (const InvalidArgument& e) {
    EXPECT_EQ(e.message(), "no solving for CL terms");
  }
  EXPECT_THROW(Apply::solve({Apply::mk_reify(fun("k"), 0), x}), InvalidArgument);
}

TEST_F(ApplyTest, EqualVariableHeadsAreNotDecomposed) {
  Term x = v("x"), a = v("a"), b = v("b"), c = v("c");
  // With x = K c both sides are c, so a = b does not follow.
  expect_eq(mk_apply(mk_apply(K, c), a), mk_apply(mk_apply(K, c), b), "x = K c");
  EXPECT_THROW(Apply::solve({mk_apply(x, a), mk_apply(x, b)}), Exc::Incomplete);
  // A first-order head may stand for K c as well.
  Term h = app("h", {c});
  EXPECT_THROW(Apply::solve({mk_apply(h, a), mk_apply(h, b)}), Exc::Incomplete);
}

// The variable that extensionality applies both sides to stands for every
// argument: a solution may not keep it as if it were one unknown.
TEST_F(ApplyTest, ExtensionalityArgumentsStayUniversal) {
  Term x = v("x"), y = v("y"), w = v("w");
  // x = K y: x applied to anything is y, not only at one point.
  Apply::Solution sl = Apply::solve({x, mk_apply(K, y)});
  ASSERT_EQ(sl.size(), 1u);
  expect_eq(sl[0].first, x, "x = K y, left");
  expect_eq(mk_apply(sl[0].second, w), y, "the solution applied to w");
  // The solution must be free of fresh variables: one left over from applying both sides would pin
  // x down at a single point.
  for (const Term& f : Apply::fresh) EXPECT_FALSE(Term::occurs(f, sl[0].second));

  // x = S K: x applied to w and then c is c.
  sl = Apply::solve({x, mk_apply(S, K)});
  ASSERT_EQ(sl.size(), 1u);
  // By the rules, S K w c becomes K c (w c), which is c whatever w is.
  expect_eq(mk_apply2(sl[0].second, w, v("c")), v("c"), "x = S K at w, c");

  // (x +) = (y +) gives x = y: the argument cancels.
  Term plus = Apply::mk_reify(Sym::Arith::mk_add(), 2);
  sl = Apply::solve({mk_apply(plus, x), mk_apply(plus, y)});
  ASSERT_EQ(sl.size(), 1u);
  // Either variable may end up on the left, so both orientations are accepted.
  EXPECT_TRUE((Term::eq(sl[0].first, x) && Term::eq(sl[0].second, y)) ||
              (Term::eq(sl[0].first, y) && Term::eq(sl[0].second, x)));

  // (x +) = K y holds for no x, y; a solution in terms of the argument
  // would be wrong, so the solver gives up.
  EXPECT_THROW(Apply::solve({mk_apply(plus, x), mk_apply(K, y)}), Exc::Incomplete);
}

TEST_F(ApplyTest, FirstOrderSidesWithoutSolverAreIncomplete) {
  Term x = v("x"), y = v("y");
  // f(x) = y: neither side has a solvable theory; not dropped as not found.
  EXPECT_THROW(Apply::solve({app("f", {x}), y}), Exc::Incomplete);
  // Swapping the sides must not change the outcome.
  EXPECT_THROW(Apply::solve({y, app("f", {x})}), Exc::Incomplete);
}

}  // namespace
}  // namespace kav
