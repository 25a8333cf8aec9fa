// Decisions, backtracking, conflict analysis and explanations on hand-built
// search states.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "sat/lp_solver.h"
#include "sat/sat_api.h"

namespace kav {
namespace {

// Builds trails by hand instead of running is_satisfiable, so SetUp itself puts the solver into
// the searching state. Tests then assign literals, fill conflict_literals and call one step of the
// search at a time.
class SearchStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* n : {"a", "b", "c", "d"}) v.push_back(m.create_proposition(n));
    // The propositions come first because the solver takes its number of formulas from the manager
    // when it is constructed.
    s = std::make_unique<LPSolver>(&m, false, 16, 16, 16);
    s->branching_mode = 1;
    s->deallocate_activation_mode_arrays();
    s->first_uip = 1;
    s->in_search = true;
  }
  void TearDown() override { sat_theory = sat_empty_theory(); }
  void decide(int lit) {
    // The order matters: the level is raised first so that the decided literal belongs to the new
    // level, and the backtrack point is set once that literal is on the trail.
    ++s->decision_level;
    s->fast_assign_formula(lit, 1, 0);
    s->set_backtrack_point();
  }
  unsigned level(int lit) const { return s->formula_info[lit < 0 ? -lit : lit].level; }

  LPFormulaManager m{16, 16, 16};
  std::vector<int> v;
  std::unique_ptr<LPSolver> s;
};

TEST_F(SearchStateTest, BacktrackKeepsImpliedLiteralsAtOrBelowTheTarget) {
  int a = v[0], b = v[1], c = v[2];
  int lits[2] = {-a, c};
  unsigned k = s->add_clause(lits, 2, 0, 1, true);
  decide(a);
  decide(b);
  // With this flag off, an implied literal takes its level from its clause and not from the
  // current decision level. Here c is implied at decision level 2 by (-a, c), but a was decided at
  // level 1, so c gets level 1.
  s->use_current_level = false;
  // An antecedent that is a clause is passed as the negated clause number; decisions pass 0.
  ASSERT_TRUE(s->fast_assign_formula(c, 1, -static_cast<int>(k)));
  EXPECT_EQ(level(c), 1u);  // the highest level among the clause's other literals
  // Emptied so that whatever is found in the queue below was put there by backtrack.
  s->propagation_queue.reset();
  // The argument is the number of levels to undo, not the level to return to.
  ASSERT_TRUE(s->backtrack(1));
  EXPECT_EQ(s->decision_level, 1u);
  std::vector<unsigned> trail(s->trail.begin(), s->trail.end());
  // c survives because its level is 1. The undone decision b is left on top of the trail, above c,
  // until unassign_top_of_trail removes it; callers need both steps.
  EXPECT_EQ(trail, (std::vector<unsigned>{1u * a, 1u * c, 1u * b}));
  ASSERT_FALSE(s->propagation_queue.empty());
  // The kept literal is queued again, so its consequences are propagated anew after the backtrack.
  EXPECT_EQ(s->propagation_queue.pop(), static_cast<unsigned>(c));
  s->unassign_top_of_trail();
  EXPECT_EQ(s->resolve(b), b);
  EXPECT_EQ(s->resolve(c), 1);
}

TEST_F(SearchStateTest, ConflictAtLevelZeroIsUnsatisfiable) {
  int a = v[0], b = v[1];
  s->fast_assign_formula(a, 1, 0);
  s->fast_assign_formula(b, -1, 0);
  // Opens a level that has no part in the conflict: both conflict literals are false at level 0,
  // so undoing this decision could not help. The call must report failure and leave the trail and
  // level as they were.
  decide(v[2]);
  s->conflict_literals.clear();
  s->conflict_literals.push_back(-a);
  s->conflict_literals.push_back(b);
  unsigned trail = s->trail.size();
  EXPECT_FALSE(s->conflict_resolution_first_uip());
  EXPECT_EQ(s->trail.size(), trail);
  EXPECT_EQ(s->decision_level, 1u);
}

TEST_F(SearchStateTest, SingleLiteralConflictBecomesALevelZeroFact) {
  int a = v[0];
  decide(a);
  decide(v[1]);
  decide(v[2]);
  s->conflict_literals.clear();
  s->conflict_literals.push_back(-a);
  unsigned clauses = s->clauses.size();
  // The conflict clause is just -a. It is not stored but asserted as a fact, which means going
  // from level 3 straight to level 0; this counts as one non-chronological backtrack.
  ASSERT_TRUE(s->conflict_resolution_first_uip());
  EXPECT_EQ(s->clauses.size(), clauses);  // nothing stored
  EXPECT_EQ(s->decision_level, 0u);
  EXPECT_EQ(s->resolve(a), -1);
  EXPECT_EQ(level(a), 0u);
  EXPECT_EQ(s->num_nonchronological_backtracks, 1u);
  EXPECT_TRUE(s->backtrack_points.empty());
}

TEST_F(SearchStateTest, FirstUipLearnsAndJumpsBack) {
  int a = v[0], c = v[2];
  decide(a);
  decide(v[1]);
  decide(c);
  s->conflict_literals.clear();
  s->conflict_literals.push_back(-a);
  s->conflict_literals.push_back(-c);
  s->use_current_level = false;
  // The conflict is (-a, -c), with a decided at level 1 and c at level 3. Only c's own level is
  // undone, which leaves decision level 2, yet -c is recorded with level 1, the level of a, so it
  // will survive a later backtrack over level 2.
  ASSERT_TRUE(s->conflict_resolution_first_uip());
  unsigned k = s->clauses.size() - 1;
  EXPECT_FALSE(s->clauses[k].permanent);
  // The literal asserted by the learned clause takes the second watch, the one from the lower
  // level the first.
  EXPECT_EQ(s->literal_pool[s->watch1(k)], -a);
  EXPECT_EQ(s->literal_pool[s->watch2(k)], -c);
  EXPECT_EQ(s->decision_level, 2u);
  EXPECT_EQ(s->resolve(c), -1);
  EXPECT_EQ(level(c), 1u);
  EXPECT_EQ(s->formula_info[c].antecedent, -static_cast<int>(k));
  EXPECT_EQ(s->learned_clause_sizes[0], 1u);
}

TEST_F(SearchStateTest, AnalysisOverDecisionsOnly) {
  int a = v[0], b = v[1], c = v[2];
  int lits[2] = {-b, c};
  unsigned k = s->add_clause(lits, 2, 0, 1, true);
  decide(a);
  decide(b);
  ASSERT_EQ(s->propagate_clausal_constraints(), 0);
  ASSERT_EQ(s->resolve(c), 1);
  s->conflict_literals.clear();
  s->conflict_literals.push_back(-a);
  s->conflict_literals.push_back(-c);  // c is implied by the decision b
  s->use_current_level = false;
  // Implied literals are traced back to the decisions behind them: -c is false because (-b, c) and
  // the decision b made c true, so -b takes its place. The learned clause (-a, -b) then forces b
  // false once level 2 is undone.
  ASSERT_TRUE(s->conflict_resolution_only_decided());
  unsigned learned = s->clauses.size() - 1;
  ASSERT_NE(learned, k);
  std::vector<int> got(s->clause_literals(learned), s->clause_literals(learned) + 2);
  EXPECT_EQ(got, (std::vector<int>{-a, -b}));
  EXPECT_EQ(s->decision_level, 1u);
  EXPECT_EQ(s->resolve(b), -1);
}

TEST_F(SearchStateTest, DecisionPolarityFollowsOccurrences) {
  int a = v[0], b = v[1];
  s->decision_order.push_back(static_cast<unsigned>(a));
  s->decision_order.push_back(static_cast<unsigned>(b));
  s->assertion_threshold = 3;
  s->root = a;
  s->positive_occurrences[b] = 2;
  s->negative_occurrences[b] = 1;
  // A return of 0 means that a decision was made. The first open entry of decision_order is taken,
  // and a has no occurrences on either side, which is the tie case.
  EXPECT_EQ(s->branch_default(), 0);
  EXPECT_EQ(s->resolve(a), -1);  // equal counts: false
  EXPECT_EQ(s->branch_default(), 0);
  // Two positive occurrences against one negative make b true.
  EXPECT_EQ(s->resolve(b), 1);
  EXPECT_EQ(s->max_decision_level, 2u);
  EXPECT_EQ(s->branch_default(), 1);  // nothing left, the empty theory agrees
}

// Atoms a-b and b-c share variables; d shares none. With no refinement the
// explanation is the failing atom and every asserted atom reached through
// shared variables.
TEST(Explanations, ConnectedAssertedAtomsWithoutRefinement) {
  // The search for an explanation walks is_connected from the failing atom a: it reaches b, then c
  // through b, and never d.
  SatTheoryCallbacks t = sat_empty_theory();
  t.is_connected = [](int x, int y) -> int {
    return (x == 10 && y == 20) || (x == 20 && y == 10) || (x == 20 && y == 30) ||
           (x == 30 && y == 20);
  };
  sat_theory = t;
  LPFormulaManager m(16, 16, 16);
  int a = m.create_atom(10, 11), b = m.create_atom(20, 21), c = m.create_atom(30, 31),
      d = m.create_atom(40, 41);
  LPSolver s(&m, false, 16, 16, 16);
  for (int l : {a, b, c, d}) s.theory.set_formula(l);
  s.theory.compute_associated_formulas_info();
  s.in_search = true;
  s.fast_assign_formula(a, 1, 0);
  // b is false, so the explanation must name it as -b, the literal that holds.
  s.fast_assign_formula(b, -1, 0);
  s.fast_assign_formula(c, 1, 0);
  s.fast_assign_formula(d, 1, 0);
  // Only the atoms asserted earlier are marked and listed; a is the one that fails now and is
  // passed to the call instead.
  for (int l : {b, c, d}) {
    s.asserted_marks[static_cast<unsigned>(l)] = 1;
    s.asserted_atoms.push_back(static_cast<unsigned>(l));
  }
  KAV_EXPLAIN_NUM_REFINEMENTS = 0;
  s.explain_kav_inconsistency(static_cast<unsigned>(a));
  std::vector<int> got(s.conflict_literals.begin(), s.conflict_literals.end());
  EXPECT_EQ(got, (std::vector<int>{a, -b, c}));
  EXPECT_EQ(s.num_engine_inconsistencies, 1u);
  // The marks are shared scratch space, so the walk must leave them all zero for the next user.
  for (unsigned char mark : s.visit_marks) EXPECT_EQ(mark, 0);
  sat_theory = sat_empty_theory();
}

TEST(SearchLoop, VerbosePhasesAndCleanups) {
  LPFormulaManager m(64, 64, 64);
  std::vector<int> x;
  for (const char* n : {"p", "q", "r", "s"}) x.push_back(m.create_proposition(n));
  // Every clause over four variables: unsatisfiable, with several conflicts.
  std::vector<int> conj;
  // Each of the 16 assignments falsifies exactly one clause. With bits = 0 the clause is (-p, -q,
  // -r, -s), which fails only when all four are true.
  for (int bits = 0; bits < 16; ++bits) {
    int lits[4];
    for (int i = 0; i < 4; ++i) lits[i] = (bits >> i) & 1 ? x[i] : -x[i];
    conj.push_back(m.create_or(4, lits));
  }
  int f = m.normalize_formula(m.create_and(static_cast<unsigned>(conj.size()), conj.data()));
  LPSolver s(&m, false, 1024, 1024, 4096);
  s.branching_mode = 1;
  s.deallocate_activation_mode_arrays();
  s.first_uip = 1;
  s.verbose = true;
  s.cleanup_period = 1;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(s.is_satisfiable(f));
  std::string err = testing::internal::GetCapturedStderr();
  // The pattern fixes the phase lines and their order but accepts one or more # marks, so the test
  // does not depend on how many are printed.
  EXPECT_TRUE(std::regex_match(err, std::regex("  preprocessing\\.\\.\\.\n"
                                               "    internalizing formula\\.\\.\\.\n"
                                               "    propagating extended constraints\\.\\.\\.\n"
                                               "    preparing depth first search\\.\\.\\.\n"
                                               "  branching \\(depth first search\\)\\.\\.\\.\n"
                                               "  #+\n")))
      << err;
}

// -------------------------------------------------------------------------
// Preprocessing

class PreprocessingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* n : {"a", "b", "c", "d"}) v.push_back(m.create_proposition(n));
  }
  // Prepares a solver on which one preprocessing step can be called alone, which is why root is
  // set here by hand. Build the formula before calling it, since the solver sizes itself from the
  // manager at construction.
  std::unique_ptr<LPSolver> solver(int root) {
    auto s = std::make_unique<LPSolver>(&m, false, 64, 64, 64);
    s->branching_mode = 1;
    s->deallocate_activation_mode_arrays();
    s->first_uip = 1;
    s->root = root;
    return s;
  }
  LPFormulaManager m{64, 64, 64};
  std::vector<int> v;
};

TEST_F(PreprocessingTest, PolarityFixesOnePolarityPropositionsOnly) {
  int a = v[0], b = v[1], c = v[2], d = v[3];
  int atom = m.create_atom(10, 11);
  // (-a or b) and (c iff d) and (atom or b)
  int conj[3] = {m.create_or(-a, b), m.create_iff(c, d), m.create_or(atom, b)};
  int f = m.normalize_formula(m.create_and(3, conj));
  auto s = solver(f);
  s->apply_polarity_optimization(f);
  // a occurs only negated and b only unnegated, so making a false and b true can only help to
  // satisfy the formula.
  EXPECT_EQ(s->resolve(a), -1);
  EXPECT_EQ(s->resolve(b), 1);
  EXPECT_EQ(s->resolve(c), c);  // under an IFF: both polarities
  EXPECT_EQ(s->resolve(d), d);
  EXPECT_EQ(s->resolve(atom), atom);  // atoms are never fixed
  for (unsigned char mark : s->visit_marks) EXPECT_EQ(mark, 0);
}

TEST_F(PreprocessingTest, ImplicationGraphMergesAndRefutes) {
  int a = v[0], b = v[1], c = v[2];
  auto run = [&](std::vector<int> conj, bool* ok) {
    int f = m.normalize_formula(m.create_and(static_cast<unsigned>(conj.size()), conj.data()));
    auto s = solver(f);
    s->verbose = true;
    testing::internal::CaptureStderr();
    *ok = s->apply_implication_graph_optimization();
    std::string err = testing::internal::GetCapturedStderr();
    return std::make_pair(std::move(s), err);
  };
  bool ok = false;
  // The IFF conjunct is outside what the graph handles. The step then does nothing and still
  // reports success, because nothing was refuted.
  auto [none, err0] = run({m.create_iff(a, b), c}, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(err0, "    applying implication graph optimization... not applicable\n");
  EXPECT_EQ(none->num_implication_graph_assignments, 0u);

  // The first two clauses are the implications a to b and b to a, so the two are equivalent and b
  // resolves to a, the smaller id.
  auto [merged, err1] = run({m.create_or(-a, b), m.create_or(-b, a), m.create_or(b, c)}, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(err1, "    applying implication graph optimization...\n");
  EXPECT_EQ(merged->resolve(b), a);
  EXPECT_EQ(merged->resolve(-a), -a);
  EXPECT_GT(merged->num_implication_graph_assignments, 0u);

  // The first two clauses again make a and b equal. The third then fails when both are false and
  // the fourth when both are true, so no assignment is left.
  auto [refuted, err2] =
      run({m.create_or(-a, b), m.create_or(-b, a), m.create_or(a, b), m.create_or(-a, -b)}, &ok);
  EXPECT_FALSE(ok);
}

TEST_F(PreprocessingTest, LookaheadKeepsWhatBothProbesAgreeOn) {
  int a = v[0], b = v[1], c = v[2];
  // a or b, and -a or b: b holds either way; a has both parents.
  int conj[2] = {m.create_or(a, b), m.create_or(-a, b)};
  int f = m.normalize_formula(m.create_and(2, conj));
  auto s = solver(f);
  // Set to 2 so that a, which has exactly the two disjunctions as parents, qualifies for probing.
  s->lookahead_min_parents = 2;
  s->internalize_formula(static_cast<unsigned>(f < 0 ? -f : f));
  ASSERT_TRUE(s->assign_formula(f, 1, 0));
  ASSERT_EQ(s->propagate_rich_constraints(), 0);
  // b must still be open at this point; otherwise the value checked below could have come from
  // plain propagation.
  ASSERT_EQ(s->resolve(b), b);
  // Probing a true forces b through (-a, b), and probing a false forces b through (a, b). b
  // becomes a fact, while both trial values of a are undone, which leaves a open at level 0.
  ASSERT_TRUE(s->apply_lookahead_optimization());
  EXPECT_EQ(s->resolve(b), 1);
  EXPECT_EQ(s->resolve(a), a);
  EXPECT_EQ(s->decision_level, 0u);
  EXPECT_GE(s->num_lookahead_assignments, 1u);
  (void)c;
}

}  // namespace
}  // namespace kav
