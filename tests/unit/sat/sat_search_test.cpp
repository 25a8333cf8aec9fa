// The search, conflict analysis, theory adapter and driver: answers judged by
// brute force and by an external SAT solver, models read back through
// sat_get_assignment and evaluated, and a mock theory of mutually exclusive
// atoms judged by the solver itself on the formula plus the exclusions.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "sat/kav_interface.h"
#include "sat/lp_solver.h"
#include "sat/sat_api.h"
#include "tests/support/z3.h"
#include "tests/unit/sat/formula_eval.h"
#include "tests/unit/sat/sat_judges.h"

namespace kav {
namespace {

// Literals are signed formula ids, so dropping the sign gives the index used for the `atomic`
// vectors and for `relevant_atoms`. Both 7 and -7 map to 7.
unsigned id_of(int l) { return static_cast<unsigned>(l < 0 ? -l : l); }

// Filled by record_error through the library's error handler and cleared in SetUp. The loops that
// restart the library do not clear it, so an error stays visible until a test looks at it.
std::vector<std::string> errors;
void record_error(const char* function, const char* message) {
  errors.push_back(std::string(function) + ": " + message);
}

// The mock theory: atom k has the engine ids 2k+2 (the atom) and 2k+3 (its
// negation) and belongs to group k % groups; no two atoms of one group are
// true together. An inconsistency is explained by the two clashing atom ids,
// padded with every other id of the context when asked.
struct Mock {
  // The mock-theory test repeats this 3 as a literal, in its call of `exclusions` and in its final
  // check over pairs of atoms. All three places must change together, or the judge and the theory
  // would describe different problems.
  unsigned groups = 3;
  bool padded = false;
  bool offers_explanations = true;
  std::vector<std::vector<int>> saved;
  std::vector<int> current, scratch, explanation;
  unsigned inconsistencies = 0;

  static bool positive(int id) { return id % 2 == 0; }
  // The integer division sends both ids of an atom to the same index: 8 and 9 both give 3, and 3 %
  // 3 is group 0, the group of ids 2 and 3. Ids must be at least 2, because a smaller one could
  // turn negative before the cast.
  unsigned group(int id) const { return static_cast<unsigned>((id - 2) / 2) % groups; }
  // Returns the id of the atom that excludes `id`, or 0 for none; 0 is free for this because
  // engine ids start at 2. Negated atoms never clash, and the `a != id` test lets an atom be
  // asserted twice.
  int clash(const std::vector<int>& context, int id) const {
    if (!positive(id)) return 0;
    for (int a : context)
      if (positive(a) && a != id && group(a) == group(id)) return a;
    return 0;
  }
  // Answers 1 when `id` was added and 0 on a clash. A clashing id is not stored, so every context
  // stays free of clashing pairs. With `explain` false a clash leaves the counter and the
  // explanation alone, which keeps scratch queries from overwriting the explanation of the real
  // context.
  int add(std::vector<int>& context, int id, bool explain) {
    int other = clash(context, id);
    if (other == 0) {
      context.push_back(id);
      return 1;
    }
    if (explain) {
      ++inconsistencies;
      explanation = {other, id};
      // Padding yields a set that is still inconsistent but no longer minimal, so conflict
      // analysis has to cope with ids that play no part in the clash. `other` is skipped because
      // it is already listed, and `id` cannot be in the context, as it was refused.
      if (padded)
        for (int a : context)
          if (a != other) explanation.push_back(a);
    }
    return 0;
  }
};

// Lives at namespace scope so that the captureless lambdas of mock_theory can reach it. Tests
// assign a new Mock to this same object, which works whether or not the callbacks are already
// installed.
Mock mock;

SatTheoryCallbacks mock_theory() {
  SatTheoryCallbacks t;
  // Clears only the asserted context and its saved copies. The scratch context, the explanation
  // and the inconsistency counter survive, so a test can still read the counter after a run.
  t.reset = [] {
    mock.saved.clear();
    mock.current.clear();
  };
  // Each push stores a full copy of the context and each pop puts the latest copy back. A pop
  // without a matching push would read the back of an empty vector, so the solver has to keep the
  // two balanced.
  t.push = [] { mock.saved.push_back(mock.current); };
  t.pop = [] {
    mock.current = mock.saved.back();
    mock.saved.pop_back();
  };
  t.assert_atom = [](int id) { return mock.add(mock.current, id, true); };
  // The scratch context is separate from the asserted one: push and pop do not touch it, and atoms
  // asserted there are checked only against each other.
  t.add_scratch_context = [](int id) { return mock.add(mock.scratch, id, false); };
  t.reset_scratch_context = [] { mock.scratch.clear(); };
  t.is_explained = [] { return mock.offers_explanations ? 1 : 0; };
  t.explain_size = [] { return static_cast<int>(mock.explanation.size()); };
  // Hands out ids from the back: the padding first, then the newly asserted atom, then the one it
  // clashed with. It may be called only while explain_is_empty answers 0, since it reads the last
  // element unchecked.
  t.explain_pop = [] {
    int id = mock.explanation.back();
    mock.explanation.pop_back();
    return id;
  };
  t.explain_is_empty = [] { return mock.explanation.empty() ? 1 : 0; };
  t.is_connected = [](int a, int b) { return mock.group(a) == mock.group(b) ? 1 : 0; };
  return t;
}

class SatSearchTest : public ::testing::Test {
 protected:
  // Options and theory are globals, so they are set to known values before each test. The error
  // handler goes in ahead of sat_initialize, so that errors reported during initialization would
  // be recorded too.
  void SetUp() override {
    errors.clear();
    previous_ = sat_set_error_handler(record_error);
    sat_theory = sat_empty_theory();
    mock = Mock{};
    KAV_EXPLAIN_NUM_REFINEMENTS = 0;
    SAT_validate_counter_example = true;
    sat_initialize();
  }
  // Undoes the global settings that tests change, such as the clause relevance of 7 and the
  // implication graph switch, because later tests in the same process count on the defaults.
  void TearDown() override {
    sat_finalize();
    sat_set_error_handler(previous_);
    sat_theory = sat_empty_theory();
    KAV_EXPLAIN_NUM_REFINEMENTS = 0;
    SAT_validate_counter_example = false;
    SAT_implication_graph_optimization = false;
    SAT_clause_relevance = 100;
  }

  // Reads the global on each call instead of keeping a reference, because many tests call
  // sat_finalize and sat_initialize between rounds.
  LPFormulaManager& m() { return *sat_formula_manager; }

  std::vector<int> vars(unsigned n) {
    std::vector<int> v;
    for (unsigned i = 0; i < n; ++i) v.push_back(sat_mk_var(("x" + std::to_string(i)).c_str()));
    return v;
  }
  // Clause literals are signed and 1-based while `v` is 0-based: 3 becomes v[2] and -3 becomes
  // -v[2]. A literal 0 would index before the start of the vector, so clauses must not contain
  // one.
  int cnf_formula(const test::Cnf& cnf, const std::vector<int>& v) {
    std::vector<int> conj;
    for (const auto& clause : cnf.clauses) {
      std::vector<int> lits;
      for (int l : clause) lits.push_back(l > 0 ? v[l - 1] : -v[-l - 1]);
      conj.push_back(sat_mk_or(static_cast<unsigned>(lits.size()), lits.data()));
    }
    return sat_mk_and(static_cast<unsigned>(conj.size()), conj.data());
  }

  // f holds under the model read back with sat_get_assignment, whatever value
  // the atoms without one take.
  void expect_model(int f, const std::string& where) {
    // An atom without a value is a claim that its value does not matter. Evaluating once with all
    // such atoms false and once with all true tests that claim at its two extremes, not for every
    // mixture.
    for (char unknown : {0, 1}) {
      std::vector<char> atomic(m().next_id(), 0);
      // Ids start at 2 because 1 is the constant true and -1 the constant false, as
      // ConstantAndFixedRoots shows.
      for (unsigned id = 2; id < m().next_id(); ++id) {
        if (!m().formula(id).is_atomic()) continue;
        int v = sat_get_assignment(static_cast<int>(id));
        atomic[id] = v == 1 ? 1 : v == -1 ? 0 : unknown;
        // Asking for the negated literal must give the opposite answer, and 0 must stay 0 for an
        // atom without a value.
        EXPECT_EQ(sat_get_assignment(-static_cast<int>(id)), -v);
      }
      EXPECT_TRUE(test::evaluate(m(), f, atomic))
          << where << " (unknown atoms " << int(unknown) << ")";
    }
  }

  sat_error_handler previous_ = nullptr;
};

TEST_F(SatSearchTest, Random3CnfAgainstBruteForceAndMinisat) {
  bool external = !test::external_solver().empty();
  std::mt19937 rng(2024);
  struct Size {
    unsigned vars;
    double ratio;
    unsigned rounds;
  };
  std::vector<Size> sizes = {{6, 4.5, 40},   {10, 3.5, 30}, {12, 4.26, 30}, {12, 5.0, 30},
                             {20, 4.26, 20}, {50, 3.5, 6},  {50, 4.26, 8},  {100, 4.26, 4},
                             {100, 5.0, 4},  {200, 3.5, 3}, {200, 4.26, 0}, {200, 5.0, 0}};
  for (const Size& size : sizes)
    for (unsigned round = 0; round < test::scaled(size.rounds); ++round) {
      // The fixture has already initialized the library, so a round first closes the previous
      // session and then opens its own. TearDown closes the last one, which keeps the calls
      // paired.
      sat_finalize();
      sat_initialize();
      // The cast truncates: 12 variables at ratio 4.26 give 51.12, hence 51 clauses.
      unsigned num_clauses = static_cast<unsigned>(size.vars * size.ratio);
      test::Cnf cnf = test::random_3cnf(rng, size.vars, num_clauses);
      std::vector<int> v = vars(size.vars);
      int f = cnf_formula(cnf, v);
      std::string where = std::to_string(size.vars) + " vars, ratio " + std::to_string(size.ratio) +
                          ", round " + std::to_string(round);
      bool answer = kav_sat(f, false) == 1;
      // Must come before the answer is judged, because a run that ends in an error also returns 0
      // and would otherwise pass for unsatisfiable.
      ASSERT_TRUE(errors.empty()) << errors.front();
      // Twelve variables mean at most 4096 assignments. Larger instances are judged by the
      // external solver if there is one; without it, only the satisfiable answers are checked,
      // through their models.
      if (size.vars <= 12) {
        EXPECT_EQ(answer, test::brute_force(cnf)) << where;
      }
      if (external) {
        EXPECT_EQ(answer, *test::external_sat(cnf)) << where;
      }
      // After an unsatisfiable answer no variable may still carry a value from the search, so each
      // must read 0.
      if (answer)
        expect_model(f, where);
      else
        for (int x : v) EXPECT_EQ(sat_get_assignment(x), 0);
    }
}

TEST_F(SatSearchTest, RandomFormulasWithSharedSubformulas) {
  bool external = !test::external_solver().empty();
  bool z3 = testing::z3_available();
  std::mt19937 rng(99);
  unsigned sat_count = 0, unsat_count = 0;
  for (unsigned round = 0; round < test::scaled(300); ++round) {
    sat_finalize();
    sat_initialize();
    // Two rounds out of three get 3 to 12 variables, few enough for the exhaustive check below;
    // the third gets 20 to 39. Round 4 has 7 variables and round 5 has 25.
    unsigned n = round % 3 != 2 ? 3 + round % 10 : 20 + round % 20;
    std::vector<int> v = vars(n);
    int f = test::random_formula(m(), rng, v, 2 * n + rng() % (3 * n), 2 + rng() % 5);
    std::string where = "round " + std::to_string(round);
    bool answer = kav_sat(f, false) == 1;
    ASSERT_TRUE(errors.empty()) << errors.front();
    (answer ? sat_count : unsat_count) += 1;
    if (n <= 12) {
      bool any = false;
      // Bit i of `bits` is the value of v[i], so the loop walks all 2^n assignments and stops at
      // the first that satisfies the formula. The shift is why n has to stay small.
      for (unsigned bits = 0; bits < (1u << n) && !any; ++bits) {
        std::vector<char> atomic(m().next_id(), 0);
        for (unsigned i = 0; i < n; ++i) atomic[id_of(v[i])] = (bits >> i) & 1;
        any = test::evaluate(m(), f, atomic);
      }
      EXPECT_EQ(answer, any) << where;
    }
    if (external) {
      EXPECT_EQ(answer, *test::external_sat(test::clause_form(m(), f))) << where;
    }
    if (z3 && n > 12) {
      testing::Verdict verdict = testing::z3_check(test::smt_script(m(), f));
      EXPECT_EQ(verdict, answer ? testing::Verdict::Sat : testing::Verdict::Unsat) << where;
    }
    if (answer) expect_model(f, where);
  }
  // Guards the test itself: if the generator drifted towards formulas with one kind of answer, the
  // comparisons above would prove little.
  EXPECT_GT(sat_count, 30u);
  EXPECT_GT(unsat_count, 30u);
}

// -------------------------------------------------------------------------
// Solver modes that the driver does not select, on the solver object itself.

struct Mode {
  const char* name;
  // Value 0 selects the activation modes and is the only one for which solve_in_mode keeps the
  // activation arrays allocated.
  int branching_mode;
  int first_uip;
  bool subsume;
  unsigned cleanup_period;
  unsigned clause_relevance;
  bool polarity, implication_graph, lookahead;
};

// MockTheoryAgreesWithExclusionClauses picks entries 0, 2, 4 and 10 by position, so a row inserted
// in the middle silently changes which modes that test runs. The values follow the field order of
// Mode.
const std::vector<Mode> modes = {
    {"default", 1, 1, true, 4000, 100, false, false, false},
    {"no subsumption", 1, 1, false, 4000, 100, false, false, false},
    {"decisions only", 1, 0, true, 4000, 100, false, false, false},
    {"atomic decisions", 2, 1, true, 4000, 100, false, false, false},
    {"activation", 0, 1, true, 4000, 100, false, false, false},
    {"activation, decisions only", 0, 0, false, 4000, 100, false, false, false},
    {"eager cleanup", 1, 1, true, 3, 1, false, false, false},
    {"polarity", 1, 1, true, 4000, 100, true, false, false},
    {"implication graph", 1, 1, true, 4000, 100, false, true, false},
    {"lookahead", 1, 1, true, 4000, 100, false, false, true},
    {"all preprocessing", 1, 1, true, 4000, 100, true, true, true},
};

// Runs a solver in the given mode as the driver would; the model, when there
// is one, is checked against the formula by the solver and returned through
// value.
std::unique_ptr<LPSolver> last_solver;

// The solver stays in `last_solver` after the return, because the function stored in `value`
// queries it and callers read its counters. The next call replaces it, so a `value` from an
// earlier call then speaks about the new solver. On an unsatisfiable answer `value` is not
// written, and calling it while empty would throw.
bool solve_in_mode(const Mode& mode, int f, bool explain, std::function<int(int)>* value) {
  LPFormulaManager& m = *sat_formula_manager;
  int normal = m.normalize_formula(f);
  std::unique_ptr<LPSolver>& s = last_solver;
  s = std::make_unique<LPSolver>(&m, explain, 1024, 1024, 64);
  s->branching_mode = mode.branching_mode;
  // The arrays are released only when the chosen mode does not branch on activation, and before
  // the search starts.
  if (mode.branching_mode != 0) s->deallocate_activation_mode_arrays();
  s->first_uip = mode.first_uip;
  s->remove_subsumed_clauses = mode.subsume;
  s->cleanup_period = mode.cleanup_period;
  s->clause_relevance = mode.clause_relevance;
  s->polarity_optimization = mode.polarity;
  s->implication_graph_optimization = mode.implication_graph;
  s->lookahead_optimization = mode.lookahead;
  s->lookahead_min_parents = 1;
  bool answer = s->is_satisfiable(normal);
  if (answer) {
    // Has to run before any use of `value`, which looks atoms up in `relevant_atoms`.
    s->compute_relevant_atoms(normal);
    EXPECT_TRUE(s->check_assignment(normal)) << mode.name;
    *value = [](int l) {
      const std::unique_ptr<LPSolver>& t = last_solver;
      // An atom outside the relevant set reads as 0 even if the search happened to assign it.
      // Callers can therefore give it either value and the formula must still hold.
      if (t->relevant_atoms.count(id_of(l)) == 0) return 0;
      int r = t->resolve(l);
      return r == 1 || r == -1 ? r : 0;
    };
  }
  return answer;
}

TEST_F(SatSearchTest, EveryModeAgreesWithBruteForce) {
  std::mt19937 rng(5);
  // Totals over all rounds and modes, required to be positive at the end. Without them the
  // preprocessing modes could agree with brute force simply because their optimizations never
  // fired.
  unsigned merged = 0, probed = 0;
  for (unsigned round = 0; round < test::scaled(120); ++round) {
    sat_finalize();
    sat_initialize();
    unsigned n = 4 + round % 9;
    std::vector<int> v = vars(n);
    int f;
    if (round % 3 == 0) {
      f = test::random_formula(m(), rng, v, 2 * n + rng() % (2 * n), 2 + rng() % 4);
    } else if (round % 3 == 1) {
      test::Cnf cnf = test::random_3cnf(rng, n, static_cast<unsigned>(n * 4.5));
      f = cnf_formula(cnf, v);
    } else {
      // Binary clauses whose implications form cycles, and a few longer ones.
      test::Cnf cnf = test::random_3cnf(rng, n, n / 2);
      // A clause (x or y) means that not x implies y and not y implies x, so many of them over few
      // variables tend to close cycles. Draws with x equal to y are dropped: for n = 8 there are
      // 12 draws and at most 12 clauses.
      for (unsigned c = 0; c < n + n / 2; ++c) {
        int x = static_cast<int>(1 + rng() % n), y = static_cast<int>(1 + rng() % n);
        if (x != y) cnf.clauses.push_back({rng() % 2 ? x : -x, rng() % 2 ? y : -y});
      }
      f = cnf_formula(cnf, v);
    }
    bool any = false;
    for (unsigned bits = 0; bits < (1u << n) && !any; ++bits) {
      std::vector<char> atomic(m().next_id(), 0);
      for (unsigned i = 0; i < n; ++i) atomic[id_of(v[i])] = (bits >> i) & 1;
      any = test::evaluate(m(), f, atomic);
    }
    for (const Mode& mode : modes) {
      std::function<int(int)> value;
      bool answer = solve_in_mode(mode, f, false, &value);
      ASSERT_EQ(answer, any) << mode.name << ", round " << round;
      // Read here because the next mode replaces the solver and its counters.
      merged += last_solver->num_implication_graph_assignments;
      probed += last_solver->num_lookahead_assignments;
      if (!answer) continue;
      for (char unknown : {0, 1}) {
        std::vector<char> atomic(m().next_id(), 0);
        for (int x : v) atomic[id_of(x)] = value(x) == 1 ? 1 : value(x) == -1 ? 0 : unknown;
        EXPECT_TRUE(test::evaluate(m(), f, atomic)) << mode.name << ", round " << round;
      }
    }
  }
  EXPECT_GT(merged, 0u);
  EXPECT_GT(probed, 0u);
}

TEST_F(SatSearchTest, ConstantAndFixedRoots) {
  EXPECT_EQ(kav_sat(-1, false), 0);
  EXPECT_EQ(kav_sat(1, false), 1);
  std::vector<int> v = vars(2);
  // Both conjuncts are single literals, so the root alone determines them and no case split is
  // needed.
  int both[2] = {v[0], -v[1]};
  int f = sat_mk_and(2, both);
  EXPECT_EQ(kav_sat(f, false), 1);
  EXPECT_EQ(sat_solver->num_splits, 0u);  // everything fixed before the search
  EXPECT_EQ(sat_get_assignment(v[0]), 1);
  EXPECT_EQ(sat_get_assignment(v[1]), -1);
  EXPECT_EQ(sat_get_assignment(-v[1]), 1);
  EXPECT_EQ(sat_get_assignment(f), 0);  // not an atom
}

// -------------------------------------------------------------------------
// The mock theory

struct TheoryProblem {
  // Entry k is the atom with engine ids 2k+2 and 2k+3, so its position modulo the group count
  // equals what Mock::group computes. `exclusions` relies on this: atoms[3] has id 8, which is
  // group 0 like atoms[0].
  std::vector<int> atoms;
  int formula;
};

// A random formula over propositions and atoms, some propositions tied to
// atoms by top-level equivalences (so that level-0 merging makes atoms
// non-representatives of their classes).
TheoryProblem random_theory_problem(LPFormulaManager& m, std::mt19937& rng, unsigned num_atoms,
                                    unsigned num_props) {
  TheoryProblem p;
  std::vector<int> props;
  for (unsigned i = 0; i < num_props; ++i)
    props.push_back(m.create_proposition(("p" + std::to_string(i)).c_str()));
  for (unsigned k = 0; k < num_atoms; ++k)
    p.atoms.push_back(m.create_atom(static_cast<int>(2 * k + 2), static_cast<int>(2 * k + 3)));
  std::vector<int> leaves = props;
  leaves.insert(leaves.end(), p.atoms.begin(), p.atoms.end());
  std::vector<int> top;
  // About half of the propositions are tied to the atom of the same index, to it or to its
  // negation with equal chance.
  for (unsigned i = 0; i < num_props && i < num_atoms; ++i)
    if (rng() % 2) top.push_back(m.create_iff(props[i], rng() % 2 ? p.atoms[i] : -p.atoms[i]));
  top.push_back(
      test::random_formula(m, rng, leaves, num_atoms + num_props + rng() % 8, 2 + rng() % 3));
  p.formula = m.create_and(static_cast<unsigned>(top.size()), top.data());
  return p;
}

// States the theory as plain clauses: for each pair in a group, at least one atom is false. Nine
// atoms in three groups give three pairs per group, so nine clauses. Three atoms give no pair at
// all, and the result is the constant true instead of an empty conjunction.
int exclusions(LPFormulaManager& m, const std::vector<int>& atoms, unsigned groups) {
  std::vector<int> conj;
  for (unsigned a = 0; a < atoms.size(); ++a)
    for (unsigned b = a + 1; b < atoms.size(); ++b)
      if (a % groups == b % groups) conj.push_back(m.create_or(-atoms[a], -atoms[b]));
  if (conj.empty()) return 1;
  return m.create_and(static_cast<unsigned>(conj.size()), conj.data());
}

TEST_F(SatSearchTest, MockTheoryAgreesWithExclusionClauses) {
  std::mt19937 rng(31);
  struct Setting {
    bool explain;
    bool padded;
    unsigned refinements;
  };
  // The first two rows let the theory explain its conflicts. The others run without explanations
  // and vary the refinement count, and the padding flag is tried on both sides.
  std::vector<Setting> settings = {{true, false, 0},  {true, true, 0},   {false, false, 0},
                                   {false, false, 1}, {false, false, 3}, {false, true, 3}};
  unsigned theory_conflicts = 0, sat_count = 0, unsat_count = 0;
  for (unsigned round = 0; round < test::scaled(150); ++round) {
    sat_finalize();
    sat_initialize();
    unsigned num_atoms = 3 + round % 7, num_props = 1 + round % 4;
    TheoryProblem p = random_theory_problem(m(), rng, num_atoms, num_props);
    int both[2] = {p.formula, exclusions(m(), p.atoms, 3)};
    int judge_formula = m().create_and(2, both);
    // The previous round left the mock installed. It has to go before the judging run, in which
    // the exclusion clauses alone must stand for the theory.
    sat_theory = sat_empty_theory();
    bool expected = kav_sat(judge_formula, false) == 1;
    if (round % 5 == 0 && testing::z3_available()) {
      EXPECT_EQ(testing::z3_check(test::smt_script(m(), judge_formula)),
                expected ? testing::Verdict::Sat : testing::Verdict::Unsat)
          << "round " << round;
    }
    (expected ? sat_count : unsat_count) += 1;
    for (const Setting& st : settings)
      for (const Mode& mode : {modes[0], modes[2], modes[4], modes[10]}) {
        std::string where = "round " + std::to_string(round) + ", " + mode.name +
                            (st.explain ? ", explained" : ", refined ") +
                            std::to_string(st.refinements) + (st.padded ? ", padded" : "");
        // A new mock for each run starts with an empty scratch context and a zero counter, so the
        // counter added up below belongs to this run alone.
        mock = Mock{};
        mock.padded = st.padded;
        sat_theory = mock_theory();
        KAV_EXPLAIN_NUM_REFINEMENTS = st.refinements;
        std::function<int(int)> value;
        bool answer = solve_in_mode(mode, p.formula, st.explain, &value);
        ASSERT_EQ(answer, expected) << where;
        theory_conflicts += mock.inconsistencies;
        if (!answer) continue;
        std::vector<char> atomic(m().next_id(), 0);
        // Atoms without a value count as false here. That suits the exclusion check, since a false
        // atom cannot violate it, and the formula has to hold under this choice too.
        for (unsigned id = 2; id < m().next_id(); ++id)
          if (m().formula(id).is_atomic()) atomic[id] = value(static_cast<int>(id)) == 1;
        EXPECT_TRUE(test::evaluate(m(), p.formula, atomic)) << where;
        for (unsigned a = 0; a < p.atoms.size(); ++a)
          for (unsigned b = a + 1; b < p.atoms.size(); ++b)
            if (a % 3 == b % 3) {
              EXPECT_FALSE(atomic[id_of(p.atoms[a])] && atomic[id_of(p.atoms[b])]) << where;
            }
      }
  }
  // Requires that the theory really objected many times. If the propositional part decided
  // everything, agreement would say nothing about the adapter.
  EXPECT_GT(theory_conflicts, 100u);
  EXPECT_GT(sat_count, 20u);
  EXPECT_GT(unsat_count, 20u);
}

// Level-0 merging makes atoms a and b members of the classes of p and q; the
// theory's conflict names the atoms, and only their classes' representatives
// carry the decision levels. Learning from the atoms' own ids would drop them
// as level-0 facts and answer unsatisfiable.
TEST_F(SatSearchTest, TheoryConflictOnMergedAtoms) {
  for (bool explain : {true, false}) {
    sat_finalize();
    sat_initialize();
    std::vector<int> v = vars(6);
    int p = v[0], q = v[1];
    int a = sat_mk_atom(2, 3), b = sat_mk_atom(8, 9);  // atoms 0 and 3: one group
    // p and q occur mostly positively, so both are decided true first.
    int conj[7] = {sat_mk_iff(p, a),       sat_mk_iff(q, b),       m().create_or(p, q),
                   m().create_or(p, v[2]), m().create_or(p, v[3]), m().create_or(q, v[4]),
                   m().create_or(q, v[5])};
    int f = sat_mk_and(7, conj);
    mock = Mock{};
    sat_theory = mock_theory();
    // With p and q both true, a and b are true and clash. Making q false forces b false and v[4]
    // and v[5] true, which satisfies all seven conjuncts, so the right answer is 1.
    ASSERT_EQ(kav_sat(f, explain), 1) << explain;
    // Proves that the search ran into the clash at all; otherwise the right answer could come from
    // a path that never consulted the explanation.
    EXPECT_GE(mock.inconsistencies, 1u);
    EXPECT_FALSE(sat_get_assignment(a) == 1 && sat_get_assignment(b) == 1);
    expect_model(f, "merged atoms");
  }
}

// Both atoms are fixed true at level 0 and clash in the theory, which offers
// no explanation.
TEST_F(SatSearchTest, MissingExplanationIsAnErrorInTheLibrary) {
  int both[2] = {sat_mk_atom(2, 3), sat_mk_atom(8, 9)};
  int f = sat_mk_and(2, both);
  mock = Mock{};
  mock.offers_explanations = false;
  sat_theory = mock_theory();
  EXPECT_EQ(kav_sat(f, true), 0);
  // Stops the test before `errors[0]` is read from an empty vector.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "kav_sat: Error: there isn't an explanation in KAV...");
  mock.offers_explanations = true;
  errors.clear();
  // The formula is unsatisfiable in the theory, so the result is 0 here as well. Only the recorded
  // error tells a failed run from a real answer. This second run also shows that the session
  // remains usable after the error.
  EXPECT_EQ(kav_sat(f, true), 0);
  EXPECT_TRUE(errors.empty());
}

TEST_F(SatSearchTest, MissingExplanationEndsTheProgram) {
  int both[2] = {sat_mk_atom(2, 3), sat_mk_atom(8, 9)};
  int f = sat_mk_and(2, both);
  mock = Mock{};
  mock.offers_explanations = false;
  sat_theory = mock_theory();
  // The block runs in a child process, so `sat_exit_on_fatal` stays unchanged in the test process
  // and needs no reset. The anchored pattern expects the message to be the child's entire error
  // output.
  EXPECT_EXIT(
      {
        sat_exit_on_fatal = true;
        kav_sat(f, true);
      },
      ::testing::ExitedWithCode(255), "^Error: there isn't an explanation in KAV\\.\\.\\.\n$");
}

// -------------------------------------------------------------------------
// The driver's report and options

TEST_F(SatSearchTest, StatisticsLines) {
  ::testing::internal::CaptureStderr();
  sat_print_statistics();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");  // no run yet

  // The eight clauses over three variables: unsatisfiable.
  std::vector<int> v = vars(3);
  // Each value of `bits` gives one sign pattern, and each clause rules out exactly one assignment:
  // 5 gives {1, -2, 3}, false only for false, true, false. Together the eight rule out all
  // assignments.
  test::Cnf cnf{3, {}};
  for (int bits = 0; bits < 8; ++bits)
    cnf.clauses.push_back({bits & 1 ? 1 : -1, bits & 2 ? 2 : -2, bits & 4 ? 3 : -3});
  int f = cnf_formula(cnf, v);
  ASSERT_EQ(kav_sat(f, false), 0);
  // Switched on only after the run, so the expected report has the implication graph lines while
  // the number of assignments they count is 0.
  SAT_implication_graph_optimization = true;
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  sat_print_statistics();
  std::string out = ::testing::internal::GetCapturedStdout();
  std::string err = ::testing::internal::GetCapturedStderr();
  // Times vary between runs, so each is replaced by T before the comparison. The character class
  // also accepts exponents such as 1e-05. Counts are left as printed and must match exactly.
  std::regex time(" [0-9.e+-]+ secs\n");
  err = std::regex_replace(err, time, " T secs\n");
  const LPSolver& s = *sat_solver;
  std::ostringstream want;
  want << "Statistics...\n"
       << "  number of formulas: " << m().num_formulas() << "\n"
       << "  total solver time: T secs\n"
       << "    preprocessor time: T secs\n"
       << "      formula association time: T secs\n"
       << "      implication graph optimization time: T secs\n"
       << "    (main loop) solver time: T secs\n"
       << "      branching/activation time: T secs\n"
       << "      constraint propagation time: T secs\n"
       << "      conflict resolution time: T secs\n"
       << "      heuristic statistics update time: T secs\n"
       << "      KAV time: T secs\n"
       << "      KAV explain function time: T secs\n"
       << "  number of backtracks: " << s.num_backtracks << "\n"
       << "    number of non-chronological backtrackings: " << s.num_nonchronological_backtracks
       << "\n"
       << "  number of inconsistencies detected by KAV: 0\n"
       << "  number of case splits: " << s.num_splits << "\n"
       << "  number of deductions: " << s.num_deductions << "\n"
       << "  maximum decision level: " << s.max_decision_level << "\n"
       << "  number of calls to KAV: 0\n"
       << "  conflict clauses statistics:\n"
       << "    [1,  10]   = " << s.learned_clause_sizes[0] << "\n"
       << "    (10, 30]   = 0\n"
       << "    (30, 50]   = 0\n"
       << "    (50, 100]  = 0\n"
       << "    (100, inf) = 0\n"
       << "  number of deleted clauses: 0\n"
       << "  number of subsumed clauses: " << s.num_subsumed_clauses << "\n"
       << "  number of assignments produced by implication graph optimization: 0\n";
  EXPECT_EQ(err, want.str());
  // Eight clauses over three variables need at least two conflicts; every
  // conflict backtracks once.
  EXPECT_GE(s.num_backtracks, 2u);
  EXPECT_GE(s.num_splits, 2u);
  EXPECT_LE(s.max_decision_level, 3u);
  // The report itself goes to standard error; this text is looked for on standard output, which is
  // why both streams are captured.
  EXPECT_NE(out.find("Formula"), std::string::npos);
}

TEST_F(SatSearchTest, OptionsTakeEffectAtTheNextRun) {
  std::vector<int> v = vars(2);
  int f = sat_mk_or(2, v.data());
  ASSERT_EQ(kav_sat(f, false), 1);
  // Kept to show that setting an option neither replaces the solver nor changes the relevance it
  // already holds; the new value appears only after the next kav_sat.
  const LPSolver* first = sat_solver;
  sat_set_clause_relevance(7);
  EXPECT_EQ(sat_solver, first);
  EXPECT_EQ(sat_solver->clause_relevance, 100u);
  ASSERT_EQ(kav_sat(f, false), 1);
  EXPECT_EQ(sat_solver->clause_relevance, 7u);
  sat_set_assertion_frequency(9);
  EXPECT_EQ(sat_get_assertion_frequency(), 9);
  // TearDown does not cover this option, so the test sets it again itself.
  sat_set_assertion_frequency(3);
  // A successful validation is silent without verbose.
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(kav_sat(f, false), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace kav
