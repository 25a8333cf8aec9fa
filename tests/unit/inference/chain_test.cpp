// Chains of pairs, injections and array writes: the atoms that naming
// their slots and runs makes, one per step of the combination loop, and
// their indices.
#include "inference/chain.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "inference/context.h"
#include "tests/unit/inference/context_support.h"
#include "theories/coproduct.h"
#include "theories/funarr.h"
#include "theories/product.h"

namespace kav {
namespace {

using context_test::ContextTest;
using context_test::num;
using context_test::var;

// a :: b = inr(cons(a, b)).
Term list_cell(const Term& a, const Term& b) { return Coproduct::mk_inr(Product::mk_cons(a, b)); }

Term rename(long k) {
  return Term::Var::mk_rename(Name::of_string("v"), k, Var::Cnstrnt::mk_unconstrained());
}

// The atoms made while atom is added to the empty context, in index order;
// no variable was named after tag before.
std::vector<std::string> made_by(const Atom& atom, const std::string& tag) {
  const long from = Atom::mk_nonneg(var("from " + tag)).index() + 1;
  EXPECT_EQ(Context::add(Context::empty(), atom).kind(), Context::Status::Kind::Ok);
  const long to = Atom::mk_nonneg(var("to " + tag)).index();
  std::vector<std::string> made;
  for (long i = from; i < to; ++i) made.push_back(Atom::to_string(Atom::of_index(i)));
  return made;
}

// The loop names cons(b, c), then inr(v!1), then cons(a, v!2), rebuilding
// the equality each time: y = inr(cons(a, inr(v!1))), y = inr(cons(a,
// v!2)), y = inr(v!3). Those atoms take the next indices, are found again
// when the same equality is processed again and when an equal structure is
// interned built, and print as the loop's atoms would.
TEST_F(ContextTest, ChainStepsMakeTheAtomsOfTheLoop) {
  Term y = var("y"), a = var("a"), b = var("b"), c = var("c");
  const long before = Atom::mk_nonneg(var("before")).index();
  const Atom eq = Atom::mk_equal(y, list_cell(a, list_cell(b, c)));
  ASSERT_EQ(eq.index(), before + 1);
  const Context::Status st = Context::add(Context::empty(), eq);
  ASSERT_EQ(st.kind(), Context::Status::Kind::Ok);
  const long after = Atom::mk_nonneg(var("after")).index();
  EXPECT_EQ(after, before + 5);

  Term first = list_cell(a, Coproduct::mk_inr(rename(1)));
  EXPECT_EQ(Atom::mk_equal(y, first).index(), before + 2);
  EXPECT_EQ(Context::add(Context::empty(), eq).kind(), Context::Status::Kind::Ok);
  EXPECT_EQ(Atom::mk_nonneg(var("again")).index(), after + 1);

  std::vector<std::string> made;
  for (long i = before + 2; i < after; ++i) made.push_back(Atom::to_string(Atom::of_index(i)));
  EXPECT_EQ(made, (std::vector<std::string>{"y = inr(cons(a, inr(v!1)))", "y = inr(cons(a, v!2))",
                                            "y = inr(v!3)"}));
}

// Slots are named where the loop's scan meets them: list elements on the
// way down, write indices from the innermost write up (a constant names all
// of its places at once), the runs of a list from the bottom up once its
// elements are names. Zero is named by a zero slack k0, a positive numeral
// by a non-negative slack k, a negative one by a rename v.
TEST_F(ContextTest, SlotsAreNamedInTheOrderOfTheLoop) {
  Term y = var("y"), a = var("a"), b = var("b"), i = var("i"), x = var("x"), z = var("z");
  struct Case {
    const char* what;
    std::function<Atom()> atom;
    std::vector<std::string> steps;
  };
  const std::vector<Case> cases = {
      {"a numeral twice in a list",
       [&] {
         return Atom::mk_equal(y, list_cell(num(0), list_cell(num(1), list_cell(num(0), b))));
       },
       {"y = inr(cons(k0!1{int}, inr(cons(1, inr(cons(k0!1{int}, b))))))",
        "y = inr(cons(k0!1{int}, inr(cons(k!2{int}, inr(cons(k0!1{int}, b))))))",
        "y = inr(cons(k0!1{int}, inr(cons(k!2{int}, inr(v!3)))))",
        "y = inr(cons(k0!1{int}, inr(cons(k!2{int}, v!4))))", "y = inr(cons(k0!1{int}, inr(v!5)))",
        "y = inr(cons(k0!1{int}, v!6))", "y = inr(v!7)"}},
      {"a disequality with a list",
       [&] { return Atom::mk_diseq(y, list_cell(num(-1), list_cell(a, b))); },
       {"y <> inr(cons(v!1{int}, inr(cons(a, b))))", "y <> inr(cons(v!1{int}, inr(v!2)))",
        "y <> inr(cons(v!1{int}, v!3))", "y <> inr(v!4)"}},
      {"writes at numerals and at a variable",
       [&] {
         using Funarr::update;
         return Atom::mk_equal(b, update(update(update(a, num(0), x), i, num(0)), num(1), z));
       },
       {"b = a[k0!1{int} := x][i := k0!1{int}][1 := z]",
        "b = a[k0!1{int} := x][i := k0!1{int}][k!2{int} := z]"}},
  };
  for (const Case& c : cases) {
    Tools::do_at_reset();
    const Atom atom = c.atom();
    EXPECT_EQ(made_by(atom, c.what), c.steps) << c.what;
    // After a reset the names are new variables printed alike: new atoms
    // again, printed alike.
    Tools::do_at_reset();
    EXPECT_EQ(made_by(atom, std::string("again ") + c.what), c.steps) << c.what;
  }
  // A step interned built is the atom it describes.
  Tools::do_at_reset();
  const Atom d = Atom::mk_diseq(y, list_cell(num(-1), list_cell(a, b)));
  ASSERT_EQ(made_by(d, "built").size(), 4u);
  const Term v1 = Term::Var::mk_rename(Name::of_string("v"), 1, Var::Cnstrnt::mk_real(Dom::Int));
  const Atom first = Atom::mk_diseq(y, list_cell(v1, list_cell(a, b)));
  EXPECT_EQ(first.index(), Atom::mk_nonneg(var("from built")).index() + 1);
}

}  // namespace
}  // namespace kav
