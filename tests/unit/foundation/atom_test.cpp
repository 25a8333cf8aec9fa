/*
 * Interns atoms through the factories of Atom and checks the index, canonical shape, printed text
 * and set or map behaviour that result. Because the atom table outlives each test, the fixture
 * tests compare indexes relative to an atom made in the same test, except for true and false at 0
 * and 1. Absolute first values are checked by a separate function that runs in a child process and
 * reports through its exit code. A small described-atom class feeds the lazy path, where a table
 * entry exists before its structure is built.
 */
#include "foundation/atom.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <memory>

#include "foundation/dynarray.h"
#include "foundation/jst.h"
#include "term_fixture.h"

namespace kav {
namespace {

using testing::app;
using testing::cnst;
using testing::fsym;
using testing::num;
using testing::var;

class AtomTest : public testing::TermTest {};

// The atom table is never reset, so its first indexes can only be seen in a
// process of their own: the death-test runner re-executes this binary for it.
void check_fresh_process_counters() {
  init_foundation();
  bool ok = true;
  // A failed check is printed and remembered but does not stop the run, so one child process
  // reports all mismatches before it exits with 1.
  auto expect = [&ok](bool c, const char* what) {
    if (!c) {
      std::cerr << "failed: " << what << "\n";
      ok = false;
    }
  };
  expect(Name::hash(Name::of_string("first")) == 0, "first name has index 0");
  expect(fsym("f").hash() == 101, "first symbol has hash 101");
  expect(var("x").index() == 0, "first variable has index 0");
  expect(app(fsym("f"), {var("x")}).hash() == 14108, "f(x) hashes to 14108");
  expect(Atom::mk_true().index() == 0 && Atom::mk_false().index() == 1, "true 0, false 1");
  // The arguments are x, y, but the greater term goes left and y is the later variable, so the
  // justification below prints y = x.
  Atom e = Atom::mk_equal(var("x"), var("y"));
  Atom n = Atom::mk_nonneg(var("z"));
  expect(e.index() == 2 && n.index() == 3, "next atoms 2 and 3");
  Jst rho = Jst::dep2(Jst::axiom(e), Jst::axiom(n));
  expect(Jst::to_string(rho) == "{y = x, z >=0}", "justification {y = x, z >=0}");
  // {1, 2, 3} iterates as 2, 1, 3; three elements get a break hint and a
  // second blank after each separator.
  expect(Jst::to_string(Jst::dep2(rho, Jst::axiom(Atom::mk_false()))) == "{y = x,  ff,  z >=0}",
         "justification {y = x,  ff,  z >=0}");
  std::exit(ok ? 0 : 1);
}

TEST(AtomFreshProcess, FirstIndexes) {
  // The style has to be set before EXPECT_EXIT. A merely forked child would inherit the table as
  // earlier tests left it, and the absolute indexes would no longer hold.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(check_fresh_process_counters(), ::testing::ExitedWithCode(0), "");
}

TEST_F(AtomTest, InterningGivesDenseIndexes) {
  EXPECT_EQ(Atom::mk_true().index(), 0);
  EXPECT_EQ(Atom::mk_false().index(), 1);
  Term x = var("x"), y = var("y");
  Atom a = Atom::mk_nonneg(app(fsym("f"), {x, y}));
  // The same term under another kind is a different atom, so it takes the next index. Rebuilding
  // the first one below yields the existing entry instead.
  Atom b = Atom::mk_pos(app(fsym("f"), {x, y}));
  EXPECT_EQ(b.index(), a.index() + 1);
  EXPECT_TRUE(Atom::equal(Atom::mk_nonneg(app(fsym("f"), {x, y})), a));
  EXPECT_TRUE(Atom::equal(Atom::of_index(a.index()), a));
  // The large offset keeps the index beyond the end of the table whatever other tests have
  // interned.
  EXPECT_THROW(Atom::of_index(b.index() + 1000000), Dynarray<Atom>::InvalidArg);
}

// An equality described by a structure it keeps, counting how often it is built.
class Kept : public Atom::Described {
 public:
  // The terms must arrive in canonical order, greater one left, because matches compares a with a
  // and b with b and would miss a swapped equality. The counter is borrowed and has to outlive any
  // call to build().
  Kept(Term a, Term b, int* builds) : s_(Atom::Structure::equal(a, b)), builds_(builds) {}
  size_t hash() const override {
    // The hash must equal the one a built equality gets. Otherwise a lookup by description and a
    // lookup by structure would search under different hashes and give one equality two indexes.
    return Atom::structure_hash(Atom::Kind::Equal, s_.a.hash(), s_.b.hash());
  }
  bool matches(const Atom::Structure& o) const override {
    return o.kind == s_.kind && Term::eq(o.a, s_.a) && Term::eq(o.b, s_.b);
  }
  // Two descriptions are compared by handing this one's structure to the other's structure
  // overload, so neither needs to know the other's concrete class or call build().
  bool matches(const Atom::Described& o) const override { return o.matches(s_); }
  Atom::Structure build() const override {
    ++*builds_;
    return s_;
  }

 private:
  Atom::Structure s_;
  int* builds_;
};

// A described atom takes the index that interning the structure built would
// give, is found by the built structure and by another description of it, and
// is built once, when asked for by index.
TEST_F(AtomTest, DescribedAtomsTakeTheIndexesOfBuiltOnes) {
  Sym f = fsym("f");
  Term x = var("tx"), y = var("ty");
  int builds = 0;
  auto described = [&builds](Term a, Term b) {
    return Atom::of_described(std::make_unique<Kept>(std::move(a), std::move(b), &builds));
  };
  // The offsets below need this atom to be new, so that the indexes after it are free. The
  // variables tx and ty appear in no other test of this file for that reason.
  const long first = Atom::mk_nonneg(x).index();
  // x = f(y) and y = f(x) have the same hash.
  const long i = described(x, app(f, {y}));
  // With equal hashes, only matches can tell this description from the previous one. A table
  // trusting the hash alone would return i here.
  const long j = described(y, app(f, {x}));
  EXPECT_EQ(i, first + 1);
  EXPECT_EQ(j, first + 2);
  EXPECT_EQ(described(x, app(f, {y})), i);
  // The repeated description took no index: nonneg is at first, the two equalities at first + 1
  // and first + 2, so this atom lands on first + 3.
  EXPECT_EQ(Atom::mk_pos(x).index(), first + 3);
  EXPECT_EQ(builds, 0);

  // Interned built, the described atom keeps its index and has the structure.
  Atom a = Atom::mk_equal(x, app(f, {y}));
  EXPECT_EQ(a.index(), i);
  EXPECT_EQ(Atom::to_string(a), "tx = f(ty)");
  EXPECT_EQ(described(x, app(f, {y})), i);
  // The entry received its structure from mk_equal, so build() was not needed for it.
  EXPECT_EQ(builds, 0);

  // Asked for by index, the other one is built, once.
  Atom b = Atom::of_index(j);
  EXPECT_EQ(Atom::to_string(b), "ty = f(tx)");
  EXPECT_TRUE(Atom::equal(Atom::of_index(j), b));
  EXPECT_TRUE(Atom::equal(Atom::mk_equal(y, app(f, {x})), b));
  EXPECT_EQ(described(y, app(f, {x})), j);
  // Only of_index(j) had to build. The second of_index, the built equality and the repeated
  // description all reuse that result, so the counter stays at 1.
  EXPECT_EQ(builds, 1);

  // An atom interned built first is found by its description.
  Atom c = Atom::mk_equal(y, app(f, {y}));
  // Neither mk_equal above used up an index, as both met existing described entries. The next free
  // one is therefore first + 4.
  EXPECT_EQ(c.index(), first + 4);
  EXPECT_EQ(described(y, app(f, {y})), c.index());
  EXPECT_EQ(builds, 1);
}

TEST_F(AtomTest, CanonicalEqualitiesAndDisequalities) {
  Term x = var("x"), y = var("y"), c = cnst(fsym("c"));
  EXPECT_TRUE(Atom::is_true(Atom::mk_equal(x, x)));
  EXPECT_TRUE(Atom::is_false(Atom::mk_diseq(x, x)));
  EXPECT_TRUE(Atom::equal(Atom::mk_equal(x, y), Atom::mk_equal(y, x)));
  EXPECT_TRUE(Atom::equal(Atom::mk_diseq(x, y), Atom::mk_diseq(y, x)));
  // of_equal keeps the order it is given, so the swapped pair is two atoms. Only the mk_ forms
  // orient their arguments.
  EXPECT_FALSE(Atom::equal(Atom::of_equal(x, y), Atom::of_equal(y, x)));
  // The greater term (a variable) goes left.
  Atom e = Atom::mk_equal(c, x);
  EXPECT_TRUE(e.atom().a.same(x));
  EXPECT_TRUE(Atom::mk_diseq(c, x).atom().a.same(x));
  // Nothing else is folded.
  EXPECT_EQ(Atom::mk_equal(num(1), num(2)).kind(), Atom::Kind::Equal);

  Term tt = Atom::Boolean::mk_true(), ff = Atom::Boolean::mk_false();
  // A disequality with a Boolean constant turns into an equality with the opposite one, whichever
  // side the constant is on: c <> tt becomes c = ff.
  EXPECT_TRUE(Atom::equal(Atom::mk_diseq(c, tt), Atom::mk_equal(c, ff)));
  EXPECT_TRUE(Atom::equal(Atom::mk_diseq(tt, c), Atom::mk_equal(c, ff)));
  EXPECT_TRUE(Atom::equal(Atom::mk_diseq(c, ff), Atom::mk_equal(c, tt)));
  EXPECT_TRUE(Atom::equal(Atom::mk_diseq(ff, c), Atom::mk_equal(c, tt)));
}

TEST_F(AtomTest, BooleanConstantsSurviveResets) {
  // Taken before the reset, so that the comparison below is between a symbol from before it and
  // one made after it.
  Sym tt = Atom::Boolean::tt();
  Tools::do_at_reset();
  fsym("f");  // the counter moves on
  Sym again = Sym::Bv::mk_const(Bitv::from_string("1"));
  EXPECT_TRUE(Sym::eq(again, tt));
  Term t = cnst(again);
  EXPECT_TRUE(Atom::Boolean::is_true(t));
  EXPECT_FALSE(Atom::Boolean::is_false(t));
  Term c = cnst(fsym("c"));
  // The rewriting of disequalities must also recognise a constant rebuilt after the reset, not
  // just the one mk_true returns.
  EXPECT_TRUE(Atom::equal(Atom::mk_diseq(c, t), Atom::mk_equal(c, Atom::Boolean::mk_false())));
  EXPECT_EQ(Term::is_equal(t, Atom::Boolean::mk_true()), Three::Yes);
  EXPECT_EQ(Term::is_equal(cnst(Sym::Bv::mk_const(Bitv::from_string("0"))), t), Three::No);
}

TEST_F(AtomTest, NegationVariablesAndConnectivity) {
  Term x = var("x"), y = var("y"), z = var("z");
  Sym minus = fsym("minus");
  // Negation of an inequality needs a term-level minus, which the caller supplies. This one merely
  // wraps its argument in an application, so nothing cancels and each step stays visible.
  auto neg = [&](const Term& a) { return app(minus, {a}); };
  Atom nn = Atom::mk_nonneg(x);
  // The negation of x >= 0 is -x > 0: the sign flips and the bound becomes strict. Negating again
  // gives -(-x) >= 0, not the original atom, since this minus does not simplify.
  Atom p = Atom::negate(neg, nn);
  EXPECT_EQ(p.kind(), Atom::Kind::Pos);
  EXPECT_TRUE(Term::eq(p.atom().a, neg(x)));
  Atom back = Atom::negate(neg, p);
  EXPECT_EQ(back.kind(), Atom::Kind::Nonneg);
  EXPECT_TRUE(Term::eq(back.atom().a, neg(neg(x))));
  EXPECT_TRUE(Atom::equal(Atom::negate(neg, Atom::mk_equal(x, y)), Atom::mk_diseq(x, y)));
  EXPECT_TRUE(Atom::equal(Atom::negate(neg, Atom::mk_diseq(x, y)), Atom::mk_equal(x, y)));
  EXPECT_TRUE(Atom::equal(Atom::negate(neg, Atom::mk_true()), Atom::mk_false()));

  // x occurs on both sides of f(x, y) = x but counts once, hence two variables.
  EXPECT_EQ(Atom::vars_of(Atom::mk_equal(app(fsym("f"), {x, y}), x)).cardinal(), 2);
  EXPECT_TRUE(Atom::vars_of(Atom::mk_true()).is_empty());

  Atom exy = Atom::mk_equal(x, y);
  // Connected means sharing a variable, in either argument order. True has no variables, so it is
  // connected to nothing here.
  EXPECT_TRUE(Atom::is_connected(nn, exy));
  EXPECT_TRUE(Atom::is_connected(exy, nn));
  EXPECT_FALSE(Atom::is_connected(Atom::mk_nonneg(z), exy));
  EXPECT_FALSE(Atom::is_connected(Atom::mk_true(), exy));
  EXPECT_FALSE(Atom::is_connected(exy, Atom::mk_true()));
  // The constant c is the right-hand side of this equality, yet occurs answers false for it.
  EXPECT_FALSE(Atom::occurs(cnst(fsym("c")), Atom::mk_equal(x, cnst(fsym("c"))).atom()));
}

TEST_F(AtomTest, PrintsInEveryMode) {
  Term x = var("x"), y = var("y");
  struct Case {
    Atom a;
    const char* mixfix;
    const char* prefix;
    const char* sexpr;
  };
  const Case cases[] = {
      {Atom::mk_true(), "tt", "tt", "tt"},
      {Atom::mk_false(), "ff", "ff", "ff"},
      {Atom::of_equal(x, y), "x = y", "=(x,y)", "(= x y)\n"},
      {Atom::of_diseq(x, y), "x <> y", "<>(x,y)", "(<> x y)\n"},
      {Atom::mk_nonneg(x), "x >=0", "x >=0", "(>=0 x)\n"},
      {Atom::mk_pos(app(fsym("f"), {x})), "f(x) >0", "f(x) >0", "(>0 (f x)\n)\n"},
  };
  for (const Case& c : cases) {
    const std::pair<Pretty::Mode, const char*> modes[] = {{Pretty::Mode::Mixfix, c.mixfix},
                                                          {Pretty::Mode::Prefix, c.prefix},
                                                          {Pretty::Mode::Sexpr, c.sexpr}};
    for (auto [mode, text] : modes) {
      // The mode is global state that Atom::to_string reads, so it has to be set before each
      // conversion.
      Pretty::flag = mode;
      EXPECT_EQ(Atom::to_string(c.a), text) << Pretty::Mode::to_string(mode);
    }
  }
}

TEST_F(AtomTest, SetsAndMaps) {
  Term x = var("x");
  Atom a = Atom::mk_nonneg(x), b = Atom::mk_pos(x), c = Atom::mk_equal(x, var("y"));
  Atom::Set s = Atom::Set::empty().add(a).add(b);
  // Adding a member gives back the very same set, not merely an equal one, which lets callers
  // detect "no change" by identity.
  EXPECT_TRUE(s.add(a).same(s));
  EXPECT_TRUE(s.mem(a) && !s.mem(c));
  EXPECT_EQ(Atom::Set::union_(s, Atom::Set::singleton(c)).cardinal(), 3);
  EXPECT_TRUE(Atom::equal(s.min_elt(), a));
  EXPECT_TRUE(Atom::equal(s.max_elt(), b));
  EXPECT_THROW(Atom::Set().choose(), NotFound);
  std::vector<long> iterated;
  s.iter([&](const Atom& t) { iterated.push_back(t.index()); });
  std::vector<long> listed;
  for (const Atom& t : s.elements()) listed.push_back(t.index());
  // Only agreement between the two traversals is checked. Iteration need not follow ascending
  // indexes, and the indexes depend on which tests ran before.
  EXPECT_EQ(listed, iterated);

  Atom::Map<int> m = Atom::Map<int>::empty().add(a, 1).add(c, 3);
  EXPECT_EQ(m.find(c), 3);
  EXPECT_THROW(m.find(b), NotFound);
  Atom::Map<std::string> doubled = m.map([](int v) { return std::to_string(2 * v); });
  EXPECT_EQ(doubled.find(a), "2");
  EXPECT_EQ(doubled.find(c), "6");
  Atom::Map<long> keyed = m.mapi([](const Atom& k, int v) { return k.index() * 10 + v; });
  EXPECT_EQ(keyed.find(c), c.index() * 10 + 3);
  // Mapping every value to itself must preserve the identity of the map, even though a fresh
  // function is applied to each entry.
  EXPECT_TRUE(m.map([](int v) { return v; }).same(m));
  int sum = m.fold([](const Atom&, int v, int acc) { return acc + v; }, 0);
  EXPECT_EQ(sum, 4);
}

}  // namespace
}  // namespace kav
