// Chains of pairs and injections: the atoms that naming their runs makes,
// one per step of the combination loop, and their indices.
#include "inference/chain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inference/context.h"
#include "tests/unit/inference/context_support.h"
#include "theories/coproduct.h"
#include "theories/product.h"

namespace kav {
namespace {

using context_test::ContextTest;
using context_test::var;

// a :: b = inr(cons(a, b)).
Term list_cell(const Term& a, const Term& b) { return Coproduct::mk_inr(Product::mk_cons(a, b)); }

Term rename(long k) {
  return Term::Var::mk_rename(Name::of_string("v"), k, Var::Cnstrnt::mk_unconstrained());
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

}  // namespace
}  // namespace kav
