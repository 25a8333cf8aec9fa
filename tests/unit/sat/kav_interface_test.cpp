// The theory adapter against a recording theory.
#include "sat/kav_interface.h"

#include <gtest/gtest.h>

#include <vector>

#include "sat/sat_api.h"

namespace kav {
namespace {

// The lambdas below capture nothing, so whatever they record must live at namespace scope, and
// SetUp clears it before each test.
std::vector<int> asserted, scratch_asserted, pending;
unsigned pushes = 0, pops = 0, resets = 0;

SatTheoryCallbacks recording_theory() {
  SatTheoryCallbacks t = sat_empty_theory();
  t.reset = [] { ++resets; };
  t.push = [] { ++pushes; };
  t.pop = [] { ++pops; };
  t.assert_atom = [](int id) {
    asserted.push_back(id);
    // Id 99 is the one atom id this theory refuses, which lets a test see assert_formula return
    // false.
    return id == 99 ? 0 : 1;
  };
  t.add_scratch_context = [](int id) {
    scratch_asserted.push_back(id);
    return 1;
  };
  t.is_explained = [] { return 1; };
  t.explain_size = [] { return static_cast<int>(pending.size()); };
  t.explain_pop = [] {
    // Ids leave from the back, so a pending list of {10, 21, 30} is handed out as 30, 21, 10.
    int id = pending.back();
    pending.pop_back();
    return id;
  };
  t.explain_is_empty = [] { return pending.empty() ? 1 : 0; };
  // Atoms 10 and 20 share a variable, and so do 20 and 30.
  t.is_connected = [](int a, int b) -> int {
    return (a == 10 && b == 20) || (a == 20 && b == 10) || (a == 20 && b == 30) ||
           (a == 30 && b == 20);
  };
  return t;
}

class KAVInterfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    asserted.clear();
    scratch_asserted.clear();
    pending.clear();
    pushes = pops = resets = 0;
    sat_theory = recording_theory();
    a = m.create_atom(10, 11);
    b = m.create_atom(20, 21);
    c = m.create_atom(30, 31);
  }
  // The callback table is a global; without this, a later test would still call into the recorder.
  void TearDown() override { sat_theory = sat_empty_theory(); }
  LPFormulaManager m{16, 16, 16};
  int a = 0, b = 0, c = 0;
};

TEST_F(KAVInterfaceTest, ExplanationModeMapsBothIdsAndComputesNoAssociations) {
  KAVInterface t(&m, true);
  t.set_formula(a);
  t.set_formula(b);
  // Registering the same literal twice must leave a single entry in atoms().
  t.set_formula(a);
  EXPECT_EQ(t.atoms(), (std::vector<int>{a, b}));
  EXPECT_EQ(t.literal_of_atom(10), a);
  EXPECT_EQ(t.literal_of_atom(11), -a);
  EXPECT_EQ(t.literal_of_atom(21), -b);
  EXPECT_EQ(t.literal_of_atom(77), 0);
  // A non-zero start value shows that the call itself writes the zero.
  SAT_associated_formulas_time = 5;
  t.compute_associated_formulas_info();
  EXPECT_EQ(SAT_associated_formulas_time, 0);
  EXPECT_EQ(t.associated(a), nullptr);
  EXPECT_EQ(t.associated(b), nullptr);
}

TEST_F(KAVInterfaceTest, AssociatedFormulasFollowSharedVariables) {
  KAVInterface t(&m, false);
  for (int l : {a, b, c}) t.set_formula(l);
  t.compute_associated_formulas_info();
  ASSERT_NE(t.associated(a), nullptr);
  EXPECT_EQ(*t.associated(a), std::vector<int>{b});
  // Connection is taken pair by pair and not followed further: a and c both list b but not each
  // other.
  EXPECT_EQ(*t.associated(b), (std::vector<int>{a, c}));
  EXPECT_EQ(*t.associated(c), std::vector<int>{b});
  EXPECT_EQ(t.literal_of_atom(10), 0);  // no map without explanations
}

TEST_F(KAVInterfaceTest, AssertionsPassTheSignedIdAndCount) {
  KAVInterface t(&m, false);
  EXPECT_TRUE(t.assert_formula(a, false));
  EXPECT_TRUE(t.assert_formula(-b, false));
  // The flag sends the id to add_scratch_context instead of assert_atom, and the call still counts
  // towards num_engine_calls. The literal is negative, so the atom's second id, 31, is passed.
  EXPECT_TRUE(t.assert_formula(-c, true));
  EXPECT_EQ(asserted, (std::vector<int>{10, 21}));
  EXPECT_EQ(scratch_asserted, std::vector<int>{31});
  EXPECT_EQ(t.num_engine_calls, 3u);
  EXPECT_GE(t.engine_time, 0);
  int bad = m.create_atom(99, 98);
  EXPECT_FALSE(t.assert_formula(bad, false));
  t.reset();
  t.push();
  t.push();
  t.pop();
  EXPECT_EQ(resets, 1u);
  EXPECT_EQ(pushes, 2u);
  EXPECT_EQ(pops, 1u);
}

TEST_F(KAVInterfaceTest, Explanations) {
  KAVInterface t(&m, true);
  EXPECT_TRUE(t.is_explained());
  // pending is still empty here, so the count is 0 and the pointer goes unread.
  auto [none, n0] = t.explain();
  EXPECT_EQ(n0, 0u);
  (void)none;
  pending = {10, 21, 30};
  auto [ids, n] = t.explain();
  ASSERT_EQ(n, 3u);
  EXPECT_EQ(std::vector<int>(ids, ids + n), (std::vector<int>{30, 21, 10}));
  // An explanation much longer than the previous one must come back whole, up to its last element.
  pending.assign(200, 11);
  auto [many, big] = t.explain();
  EXPECT_EQ(big, 200u);
  EXPECT_EQ(many[199], 11);
}

}  // namespace
}  // namespace kav
