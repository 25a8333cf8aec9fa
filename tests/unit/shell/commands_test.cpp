/*
 * Calls the interactor's commands directly and checks both the state they leave and the exact
 * replies they print. Replies pile up in the fixture's formatter until output() takes them, so
 * each comparison covers everything printed since the previous one. The state is global and is
 * initialized around each test.
 */
#include "shell/commands.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/error.h"
#include "foundation/term.h"
#include "shell/init.h"
#include "shell/istate.h"
#include "theories/arith.h"

namespace kav {
namespace {

// The commands on a fresh interactor state, replies going to a string.
class CommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    init();
    Istate::init();
    Istate::outchannel = Outchannel(&out_, [](Formatter*) {});
  }
  void TearDown() override { Istate::init(); }

  std::string output() {
    out_.flush();
    return out_.take();
  }
  static Atom eq(const char* x, long n) {
    return Atom::mk_equal(Term::Var::mk_var(Name::of_string(x), Var::Cnstrnt::mk_unconstrained()),
                          Arith::mk_num(Mpa::Q(n)));
  }

  Formatter out_;
};

TEST_F(CommandsTest, ProtectPutsTheFourCellsBackAndKeepsWhatWasPrinted) {
  Istate::do_process1(std::nullopt, eq("x", 1));
  Context current = Istate::current, previous = Istate::previous;
  Symtab symtab = Istate::symtab;
  // Compares with the copies taken after the first assertion, when one state name had been used.
  // The symbol table is compared by size only.
  auto unchanged = [&] {
    EXPECT_TRUE(Context::eq(Istate::current, current));
    EXPECT_TRUE(Context::eq(Istate::previous, previous));
    EXPECT_EQ(Istate::symtab.size(), symtab.size());
    EXPECT_EQ(Istate::counter, 1);
  };
  Istate::protect([] { Istate::do_process1(std::nullopt, eq("y", 2)); });
  unchanged();
  // s1 comes from the assertion before protect and s2 from the one inside it: the state is rolled
  // back, the printed text is not.
  EXPECT_EQ(output(), ":ok s1:ok s2");
  // Also when the function raises, after it changed the state.
  EXPECT_THROW(Istate::protect([] {
                 Istate::do_process1(std::nullopt, eq("y", 2));
                 Istate::get_context(Name::of_string("nowhere"));
               }),
               NotFound);
  unchanged();
  EXPECT_EQ(Istate::protect([] { return 7; }), 7);
  Istate::do_save(std::nullopt);
  // The leading reply is from the protected call that raised. The save then uses s2 again, because
  // the counter went back to 1.
  EXPECT_EQ(output(), ":ok s2:name s2");
}

TEST_F(CommandsTest, FreshNamesSkipEveryKindOfBindingAndArityDeclarationsRefuseBoundNames) {
  Istate::do_sgn(Name::of_string("s1"), 3);
  Istate::do_typ({Name::of_string("s2")}, Var::Cnstrnt::mk_unconstrained());
  // s1 is taken by an arity and s2 by a type, so both are skipped although no context bears either
  // name.
  EXPECT_EQ(Name::to_string(Istate::fresh_state_name()), "s3");
  EXPECT_THROW(Istate::do_sgn(Name::of_string("s2"), 4), InvalidArgument);
  Istate::do_symtab(Name::of_string("s1"));
  EXPECT_EQ(output(), ":unit:unit:int 3");
  try {
    Istate::do_load(std::nullopt, "file");
    FAIL();
  } catch (const Failure& f) {
    EXPECT_EQ(f.render(), "Failure(\"Loading of files: next version\")");
  }
}

TEST_F(CommandsTest, AModelOfNamedVariablesLeavesTheOthersOut) {
  Term x = Term::Var::mk_var(Name::of_string("x"), Var::Cnstrnt::mk_unconstrained());
  Term y = Term::Var::mk_var(Name::of_string("y"), Var::Cnstrnt::mk_unconstrained());
  // The equations x + y = 3 and x - y = 1 fix x at 2 and y at 1. The later constraint z - x >= 0
  // brings in z, and neither y nor z may appear in the model asked for x.
  Istate::do_process(std::nullopt, {Atom::mk_equal(Arith::mk_add(x, y), Arith::mk_num(Mpa::Q(3))),
                                    Atom::mk_equal(Arith::mk_sub(x, y), Arith::mk_num(Mpa::Q(1)))});
  Istate::do_process1(
      std::nullopt,
      Atom::of_atom(Atom::Structure::nonneg(Arith::mk_sub(
          Term::Var::mk_var(Name::of_string("z"), Var::Cnstrnt::mk_unconstrained()), x))));
  output();
  Istate::do_model(std::nullopt, {Name::of_string("x")});
  EXPECT_EQ(output(), ":subst [x |-> 2]");
  // An unknown state name gives a reply here, whereas get_context raises NotFound for the same
  // name.
  Istate::do_model(Name::of_string("nowhere"), {});
  EXPECT_EQ(output(), ":none");
}

TEST_F(CommandsTest, ChannelsAndErrorReplies) {
  Formatter other;
  Inchannel in = Lexbuf::of_string("");
  Istate::do_set_inchannel(in);
  EXPECT_EQ(Istate::inchannel, in);
  // The reply to this command already goes to the new channel. The old one therefore holds a
  // single `:unit`, from setting the input channel, and the new one begins with its own.
  Istate::do_set_outchannel(Outchannel(&other, [](Formatter*) {}));
  Istate::do_error("boom");
  Istate::do_parse_error(12);
  EXPECT_EQ(output(), ":unit");
  other.flush();
  EXPECT_EQ(other.take(), ":unit:error boom\n:error Parse error on line 12\n");
}

}  // namespace
}  // namespace kav
