/*
 * Checks the symbol table and the shell's reply printer by comparing rendered text and looked-up
 * entries. The table tests chain add and remove, which hand back a table to go on from, so an
 * earlier table can still be examined afterwards. The reply tests send the shell's output channel
 * into a Formatter owned by the fixture, call Out functions and compare what output() drains. The
 * flags that steer the replies live in the global Istate, so an assignment stays in force for the
 * calls that follow it.
 */
#include "shell/symtab.h"

#include <gtest/gtest.h>

#include <string>

#include "shell/init.h"
#include "shell/istate.h"
#include "shell/out.h"

namespace kav {
namespace {

std::string text(const Symtab& t) {
  Formatter f;
  Symtab::pp(f, t);
  f.flush();
  return f.take();
}

Name n(const char* s) { return Name::of_string(s); }

class SymtabTest : public ::testing::Test {
 protected:
  void SetUp() override { init(); }
};

TEST_F(SymtabTest, AFreshTableBindsOnlyEmptyToTheEmptyContext) {
  Symtab t = Symtab::empty();
  ASSERT_EQ(t.size(), 1);
  EXPECT_EQ(Name::to_string(Symtab::empty_name()), "empty");
  EXPECT_TRUE(std::holds_alternative<Symtab::State>(t.lookup(Symtab::empty_name())));
  EXPECT_THROW(t.lookup(n("nothing")), NotFound);
  EXPECT_EQ(text(t), "[empty |-> []]");
}

TEST_F(SymtabTest, ANameIsBoundOnceUntilRemoved) {
  Symtab t = Symtab::empty().add(n("x"), Symtab::Arity{2});
  try {
    t.add(n("x"), Symtab::Arity{3});
    // ADD_FAILURE records the missing exception but lets the test go on to the lookups below.
    ADD_FAILURE();
  } catch (const InvalidArgument& e) {
    EXPECT_EQ(e.render(), "Invalid_argument(\"Name x already in table\")");
  }
  EXPECT_EQ(std::get<Symtab::Arity>(t.lookup(n("x"))).arity, 2);
  // Removing x from t leaves t itself alone: the size checks below still count x and "empty" in
  // it.
  Symtab u = t.remove(n("x")).add(n("x"), Symtab::Arity{3});
  EXPECT_EQ(std::get<Symtab::Arity>(u.lookup(n("x"))).arity, 3);
  // "empty" and unbound names are never removed.
  EXPECT_EQ(t.remove(Symtab::empty_name()).size(), 2);
  EXPECT_EQ(t.remove(n("unbound")).size(), 2);
}

TEST_F(SymtabTest, SubTablesByKind) {
  Symtab t =
      Symtab::empty()
          .add(n("d"), Symtab::Def{Term::Var::mk_var(n("y"), Var::Cnstrnt::mk_unconstrained())})
          .add(n("k"), Symtab::Type{Var::Cnstrnt::mk_real(Dom::Int)})
          .add(n("s1"), Symtab::State{Context::empty()});
  EXPECT_EQ(t.state().size(), 2);  // s1 and empty
  EXPECT_FALSE(t.state().find(n("d")));
  EXPECT_EQ(t.def().size(), 1);
  EXPECT_EQ(t.typ().size(), 1);
  EXPECT_EQ(t.arity().size(), 0);
}

TEST_F(SymtabTest, PrintsTheMostRecentlyInternedNameFirstWhateverItsText) {
  Name a = n("sym_zz"), b = n("sym_mm"), c = n("sym_aa");  // interned in this order
  Symtab t =
      Symtab::empty().add(c, Symtab::Arity{3}).add(a, Symtab::Arity{1}).add(b, Symtab::Arity{2});
  // The order is the reverse of interning, not of adding: c was added first and interned last, and
  // it leads. The three names must not have been interned earlier in the same process, or their
  // order here could differ.
  EXPECT_EQ(text(t), "[sym_aa |-> 3;  sym_mm |-> 2;  sym_zz |-> 1;  empty |-> []]");
}

// The replies and their batch silencing.
class OutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    init();
    Istate::init();
    // The channel is given the address of out_, which dies with the fixture; TearDown runs
    // Istate::init() before that happens.
    Istate::outchannel = Outchannel(&out_, [](Formatter*) {});
  }
  void TearDown() override { Istate::init(); }
  std::string output() { return out_.take(); }
  Formatter out_;
};

TEST_F(OutTest, SilencedRepliesPrintNothingInBatchModeAndTheOthersAlways) {
  auto all = [] {
    Out::unit();
    Out::none();
    Out::symtab_all();
    Out::symtab1(Symtab::empty_name());
    Out::ok(Name::of_string("s1"));
    Out::prop_unsat();
    Out::inconsistent();
    Out::invalid("x");
    Out::cnstrnt0(Var::Cnstrnt::mk_bitvector(3));
  };
  all();
  EXPECT_EQ(output(),
            ":unit:none:symtab [empty |-> []]:state :ok s1:unsat:unsat:invalid x cnstrnt "
            "bitvector[3]");
  Istate::batch = true;
  all();
  // Of the nine calls, batch mode lets through :ok and one of the two that print :unsat.
  EXPECT_EQ(output(), ":ok s1:unsat");
  Istate::diff = true;
  // Batch mode has to be off again here, since symtab1 prints nothing under it; diff then turns
  // its ":state " into ":diff ".
  Istate::batch = false;
  Out::symtab1(Symtab::empty_name());
  EXPECT_EQ(output(), ":diff ");
}

TEST_F(OutTest, ErrorsGoToStandardErrorInBatchModeAndTheEndMarkerOnlyWhenSet) {
  Out::error("m");
  EXPECT_EQ(output(), ":error m\n");
  Istate::batch = true;
  Out::error("m");
  EXPECT_EQ(output(), "");
  Out::endmarker();
  EXPECT_EQ(output(), "");
  Istate::set_eot("<EOT>");
  Out::endmarker();
  EXPECT_EQ(output(), "\n<EOT>");
  Istate::print_prompt();
  EXPECT_EQ(output(), "\nkav>  ");
}

}  // namespace
}  // namespace kav
