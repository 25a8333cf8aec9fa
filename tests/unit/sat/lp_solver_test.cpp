// The search engine's data model, assignment and propagation, internalization
// and clause database, judged by brute force over small formulas.
#include "sat/lp_solver.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/unit/sat/formula_eval.h"
#include "tests/unit/sat/sat_judges.h"

namespace kav {
namespace {

// Literals carry their sign, while the solver's per-formula arrays are indexed by the unsigned id.
unsigned id_of(int l) { return static_cast<unsigned>(l < 0 ? -l : l); }

// The prefix lets a second batch in the same manager carry names that do not repeat the first.
std::vector<int> make_vars(LPFormulaManager& m, unsigned n, const char* prefix = "v") {
  std::vector<int> vs;
  for (unsigned i = 0; i < n; ++i)
    vs.push_back(m.create_proposition((prefix + std::to_string(i)).c_str()));
  return vs;
}

// Call this only after all formulas of the test exist: the solver takes their number from the
// manager when it is built. Formulas created later need add_new_formulas.
std::unique_ptr<LPSolver> make_solver(LPFormulaManager& m, bool subsume = false) {
  auto s = std::make_unique<LPSolver>(&m, false, 16, 16, 16);
  s->branching_mode = 1;
  s->deallocate_activation_mode_arrays();
  s->first_uip = 1;
  s->remove_subsumed_clauses = subsume;
  return s;
}

const IdList& watch_list(const LPSolver& s, int l) { return s.watches_of(l); }

// Watch lists name a clause by the pool position of its first literal, which
// follows the clause's number.
unsigned count_in(const LPSolver& s, const IdList& watches, unsigned k) {
  unsigned n = 0;
  for (unsigned at : watches) n += static_cast<unsigned>(s.literal_pool[at - 1]) == k;
  return n;
}

// Every list entry that names a live clause names one that watches (or, for
// clause lists, contains) that literal; every live clause is in the watch
// lists of both of its watched literals.
void expect_lists_consistent(const LPSolver& s) {
  // Ids start at 2 because 1 is the constant true and -1 the constant false, which have no lists
  // worth judging.
  for (unsigned id = 2; id <= s.num_formulas; ++id)
    for (int l : {static_cast<int>(id), -static_cast<int>(id)}) {
      for (unsigned at : watch_list(s, l)) {
        unsigned k = static_cast<unsigned>(s.literal_pool[at - 1]);
        const LPClause& c = s.clauses[k];
        // Lists may go on naming a deleted clause, so only entries for live clauses are held to
        // the rules.
        if (c.deleted) continue;
        // Compaction can move a clause within the pool. An entry that does not match the clause's
        // present start was left behind by such a move.
        ASSERT_EQ(c.literals, at) << "watch list of " << l << " names a moved clause " << k;
        ASSERT_TRUE(s.literal_pool[s.watch1(k)] == l || s.literal_pool[s.watch2(k)] == l)
            << "watch list of " << l << " names clause " << k;
      }
      const LPFormulaLists& fi = s.formula_lists[id];
      const auto& cl = l > 0 ? fi.positive_clauses : fi.negative_clauses;
      // The clause lists are held through pointers that can be null, unlike the watch lists.
      if (!cl) continue;
      for (unsigned k : *cl) {
        const LPClause& c = s.clauses[k];
        if (c.deleted) continue;
        bool has = false;
        for (unsigned p = 0; p < c.size; ++p) has = has || s.clause_literals(k)[p] == l;
        ASSERT_TRUE(has) << "clause list of " << l << " names clause " << k;
      }
    }
  // Clause numbers start at 1. That leaves 0 free as the result for "nothing stored" and lets a
  // negated number stand for a clause antecedent.
  for (unsigned k = 1; k < s.clauses.size(); ++k) {
    const LPClause& c = s.clauses[k];
    if (c.deleted) continue;
    ASSERT_GE(s.watch1(k), c.literals);
    ASSERT_LT(s.watch1(k), c.literals + c.size);
    ASSERT_GE(s.watch2(k), c.literals);
    ASSERT_LT(s.watch2(k), c.literals + c.size);
    // Two watches on one position would notice only one literal turning false, so they must
    // differ. This makes the check usable only for clauses of two or more literals.
    ASSERT_NE(s.watch1(k), s.watch2(k));
    // Each clause carries a header in the pool ahead of its literals: its number directly before
    // the first one, and its size kClauseHeader places before it. Watch entries find their clause
    // through that number, so a wrong header breaks propagation.
    ASSERT_EQ(s.literal_pool[c.literals - 1], static_cast<int>(k));
    ASSERT_EQ(static_cast<unsigned>(s.literal_pool[c.literals - kClauseHeader]), c.size)
        << "header of clause " << k;
    // Together with the loop above this checks both directions: entries name the right clauses,
    // and each live clause can be reached from both of its watched literals.
    ASSERT_GE(count_in(s, watch_list(s, s.literal_pool[s.watch1(k)]), k), 1u);
    ASSERT_GE(count_in(s, watch_list(s, s.literal_pool[s.watch2(k)]), k), 1u);
  }
}

// -------------------------------------------------------------------------
// Data model

TEST(LPSolverModel, ConstructionEdges) {
  LPFormulaManager empty(4, 4, 4);
  // With no formulas made, only the constant with id 1 exists. Capacities of zero must still be
  // raised to hold it.
  LPSolver only_true(&empty, false, 0, 0, 0);
  EXPECT_EQ(only_true.num_formulas, 1u);
  EXPECT_GE(only_true.formula_capacity, empty.next_id());

  LPFormulaManager m(16, 16, 16);
  std::vector<int> v = make_vars(m, 3);
  int f = m.create_or(v[0], m.create_iff(v[1], v[2]));
  // The requested capacities are smaller than the number of formulas the manager already has, so
  // the constructor has to exceed them.
  LPSolver s(&m, false, 1, 1, 1);
  EXPECT_GE(s.formula_capacity, m.next_id());
  EXPECT_EQ(s.num_formulas, m.next_id() - 1);
  for (unsigned id = 1; id <= s.num_formulas; ++id) {
    // Each formula starts as the sole member of its equivalence ring, linked to itself, and so
    // resolves to itself.
    EXPECT_EQ(s.formula_info[id].equivalence_next, static_cast<int>(id));
    EXPECT_EQ(s.resolve(static_cast<int>(id)), static_cast<int>(id));
  }
  EXPECT_EQ(s.resolve(1), 1);
  EXPECT_EQ(s.resolve(-1), -1);
  (void)f;
}

TEST(LPSolverModel, AddNewFormulasGrowsEveryArray) {
  LPFormulaManager m(16, 16, 16);
  make_vars(m, 2);
  LPSolver s(&m, false, 4, 4, 4);
  std::vector<int> more = make_vars(m, 40, "w");
  // The 40 propositions were made after the solver was built with capacity 4, so its arrays must
  // grow before any of the new ids is used.
  s.add_new_formulas(40);
  EXPECT_EQ(s.num_formulas, m.next_id() - 1);
  EXPECT_GT(s.formula_capacity, s.num_formulas + 1);
  EXPECT_TRUE(s.assign_formula(more.back(), 1, 0));
  EXPECT_EQ(s.resolve(more.back()), 1);
  // This neighbour was never assigned, so its link to itself can only come from the growth step
  // initializing the new entries.
  EXPECT_EQ(s.formula_info[id_of(more.back()) - 1].equivalence_next,
            static_cast<int>(id_of(more.back()) - 1));
}

TEST(LPSolverModel, ProveTautologyAndNonTautology) {
  LPFormulaManager m(16, 16, 16);
  std::vector<int> v = make_vars(m, 2);
  // If v1 is true the first disjunction holds; if it is false the second one does. The formula is
  // therefore true under all assignments.
  int tautology = m.create_or(m.create_or(-v[0], v[1]), m.create_or(-v[1], v[0]));
  int plain = m.create_or(v[0], v[1]);
  EXPECT_TRUE(make_solver(m)->prove(m.normalize_formula(tautology)));
  EXPECT_FALSE(make_solver(m)->prove(m.normalize_formula(plain)));
}

// -------------------------------------------------------------------------
// Assignment

TEST(LPSolverAssign, EquivalencesKeepTheSmallestRepresentative) {
  LPFormulaManager m(16, 16, 16);
  std::vector<int> v = make_vars(m, 3);
  auto s = make_solver(m);
  // Equating a literal with itself succeeds without leaving anything on the trail.
  EXPECT_TRUE(s->assign_formula(v[0], v[0], 0));
  EXPECT_TRUE(s->trail.empty());
  EXPECT_TRUE(s->assign_formula(v[0], -v[2], 0));  // records on the larger id
  // The value slot holds either a constant or another literal: v2 now points to -v0, while 0 in
  // v0's slot means that it is still open.
  EXPECT_EQ(s->values[id_of(v[2])], -v[0]);
  EXPECT_EQ(s->values[id_of(v[0])], 0);
  EXPECT_EQ(s->resolve(v[2]), -v[0]);
  EXPECT_FALSE(s->assign_formula(v[2], v[0], 0));  // v2 = -v0
  // v2 has the larger id, but it already resolves to -v0, so it is v1 that joins the class under
  // the same representative.
  EXPECT_TRUE(s->assign_formula(v[1], v[2], 0));
  EXPECT_EQ(s->resolve(v[2]), -v[0]);
  EXPECT_EQ(s->resolve(v[1]), -v[0]);
  // -v1 true means v1 false. As v1 = -v0 this makes v0 true, and v2 = -v0 false, all through one
  // assignment.
  EXPECT_TRUE(s->assign_formula(-v[1], 1, 0));
  EXPECT_EQ(s->resolve(v[0]), 1);
  EXPECT_EQ(s->resolve(v[2]), -1);
  // Assigning a value that already holds must succeed and add nothing to the trail.
  unsigned before = s->trail.size();
  EXPECT_TRUE(s->assign_formula(v[0], 1, 0));
  EXPECT_EQ(s->trail.size(), before);
  // The ring holds all three, with v2 and v1 of opposite polarity to v0.
  std::vector<int> ring;
  int m0 = s->formula_info[id_of(v[0])].equivalence_next;
  int sign = 1;
  // The walk stops on the id and ignores the sign, since the link that closes the ring may be a
  // negated one.
  while (id_of(m0) != id_of(v[0])) {
    // A link's sign is relative to the member it leaves, so the polarity towards v0 is the product
    // of the signs passed so far; a second negative link restores the first polarity.
    sign = m0 < 0 ? -sign : sign;
    ring.push_back(sign * static_cast<int>(id_of(m0)));
    m0 = s->formula_info[id_of(m0)].equivalence_next;
  }
  std::sort(ring.begin(), ring.end());
  EXPECT_EQ(ring,
            (std::vector<int>{-static_cast<int>(id_of(v[2])), -static_cast<int>(id_of(v[1]))}));
}

// Rich propagation over one node of each kind: for every partial assignment
// of the node and its leaves, and every single equivalence between two of
// them, each value and equivalence derived must hold in every model of the
// starting facts, and a conflict only arises where there is no model.
TEST(LPSolverAssign, RichPropagationIsSound) {
  using Build = std::function<int(LPFormulaManager&, int, int, int)>;
  std::vector<std::pair<const char*, Build>> nodes = {
      {"or2", [](LPFormulaManager& m, int a, int b, int) { return m.create_or(a, b); }},
      {"or2n", [](LPFormulaManager& m, int a, int b, int) { return m.create_or(-a, b); }},
      {"or3",
       [](LPFormulaManager& m, int a, int b, int c) {
         int l[3] = {a, -b, c};
         return m.create_or(3, l);
       }},
      {"iff", [](LPFormulaManager& m, int a, int b, int) { return m.create_iff(a, b); }},
      {"iffn", [](LPFormulaManager& m, int a, int b, int) { return m.create_iff(-a, b); }},
      {"ite", [](LPFormulaManager& m, int a, int b, int c) { return m.create_ite(a, b, c); }},
      {"iten", [](LPFormulaManager& m, int a, int b, int c) { return m.create_ite(-a, b, -c); }},
      {"ite2", [](LPFormulaManager& m, int a, int b, int c) { return m.create_ite(a, -b, c); }},
  };
  for (const auto& [name, build] : nodes) {
    LPFormulaManager m(16, 16, 16);
    std::vector<int> v = make_vars(m, 3);
    // The manager may return a negated literal for a node, while internalize_formula takes the
    // bare id.
    int node = static_cast<int>(id_of(build(m, v[0], v[1], v[2])));
    std::vector<int> subjects = {v[0], v[1], v[2], node};
    // Models over the leaves.
    std::vector<std::vector<char>> worlds;
    for (unsigned bits = 0; bits < 8; ++bits) {
      std::vector<char> atomic(m.next_id(), 0);
      // Bit i of bits is the value of v[i], so the 8 rounds cover all leaf assignments;
      // evaluate_all then works out the node's own value in each.
      for (unsigned i = 0; i < 3; ++i) atomic[id_of(v[i])] = (bits >> i) & 1;
      worlds.push_back(test::evaluate_all(m, atomic));
    }
    // The constants 1 and -1 are answered without the table; a negative literal reads its id's
    // entry and inverts it.
    auto val = [](const std::vector<char>& w, int l) -> int {
      if (l == 1) return 1;
      if (l == -1) return 0;
      return l > 0 ? w[l] : !w[-l];
    };
    // The pair {0, 0} stands for no equivalence. Four subjects give 6 pairs with two signs each,
    // so there are 13 choices in all, each combined with 81 partial assignments.
    std::vector<std::pair<int, int>> equivs = {{0, 0}};
    for (unsigned i = 0; i < 4; ++i)
      for (unsigned j = i + 1; j < 4; ++j) {
        equivs.push_back({subjects[i], subjects[j]});
        equivs.push_back({subjects[i], -subjects[j]});
      }
    for (auto [ea, eb] : equivs)
      for (unsigned code = 0; code < 81; ++code) {
        // Facts stay in a solver once assigned, so each combination needs a fresh one.
        auto s = make_solver(m);
        s->internalize_formula(id_of(node));
        std::vector<std::pair<int, int>> facts;
        if (ea != 0) facts.push_back({ea, eb});
        // The code is read in base 3, one digit for each subject: 0 leaves it open, 1 makes it
        // true, 2 false. Code 5 is 2 + 1*3, so v[0] is false, v[1] true and the rest open.
        unsigned c = code;
        for (int subject : subjects) {
          if (c % 3 == 1) facts.push_back({subject, 1});
          if (c % 3 == 2) facts.push_back({subject, -1});
          c /= 3;
        }
        bool setup_ok = true;
        for (auto [x, y] : facts) setup_ok = setup_ok && s->assign_formula(x, y, 0);
        std::vector<const std::vector<char>*> models;
        for (const auto& w : worlds) {
          bool ok = true;
          // Values and equivalences are judged by the same comparison, because a value is a fact
          // whose right side is the constant 1 or -1.
          for (auto [x, y] : facts) ok = ok && val(w, x) == val(w, y);
          if (ok) models.push_back(&w);
        }
        std::string where = std::string(name) + " facts code " + std::to_string(code) + " equiv " +
                            std::to_string(ea) + "=" + std::to_string(eb);
        // A refused fact is right only when no world satisfies all facts. The converse is not
        // demanded: propagation may miss a contradiction, but it may not invent one.
        if (!setup_ok) {
          EXPECT_TRUE(models.empty()) << where;
          continue;
        }
        int failed = s->propagate_rich_constraints();
        if (failed != 0) {
          EXPECT_TRUE(models.empty()) << where;
          continue;
        }
        for (int subject : subjects) {
          // An open subject resolves to itself and passes trivially. One resolved to a constant or
          // to another literal must agree with it in each remaining model.
          int r = s->resolve(subject);
          for (const auto* w : models)
            ASSERT_EQ(val(*w, subject), val(*w, r))
                << where << ": " << subject << " resolved to " << r;
        }
      }
  }
}

// The same judgement over random formulas with shared subformulas and random
// level-0 facts on any of their subformulas.
TEST(LPSolverAssign, RichPropagationIsSoundOnRandomFormulas) {
  // The seed is fixed, so a failure can be repeated from the round number in its message.
  std::mt19937 rng(7);
  for (unsigned round = 0; round < 300; ++round) {
    LPFormulaManager m(64, 64, 64);
    std::vector<int> v = make_vars(m, 4);
    int root = m.normalize_formula(test::random_formula(m, rng, v, 6, 2));
    // A formula that normalizes to a constant has no node to internalize.
    if (root == 1 || root == -1) continue;
    auto s = make_solver(m);
    s->internalize_formula(id_of(root));
    std::vector<std::pair<int, int>> facts = {{root, 1}};
    unsigned n = m.next_id() - 1;
    // Adds at most two extra facts. 2 + rng() % (n - 1) yields ids from 2 to n, which skips the
    // constant; the other side is either a constant or another id, with a random sign.
    for (unsigned k = rng() % 3; k > 0; --k) {
      int x = static_cast<int>(2 + rng() % (n - 1));
      int y = rng() % 2 ? 1 : static_cast<int>(2 + rng() % (n - 1));
      facts.push_back({x, rng() % 2 ? y : -y});
    }
    std::vector<std::vector<char>> models;
    for (unsigned bits = 0; bits < 16; ++bits) {
      std::vector<char> atomic(m.next_id(), 0);
      for (unsigned i = 0; i < 4; ++i) atomic[id_of(v[i])] = (bits >> i) & 1;
      std::vector<char> w = test::evaluate_all(m, atomic);
      auto val = [&](int l) -> int { return l == 1 ? 1 : l == -1 ? 0 : l > 0 ? w[l] : !w[-l]; };
      bool ok = true;
      for (auto [x, y] : facts) ok = ok && val(x) == val(y);
      // Only worlds that satisfy the facts are kept, and those include the root being true.
      if (ok) models.push_back(w);
    }
    bool setup_ok = true;
    for (auto [x, y] : facts) setup_ok = setup_ok && s->assign_formula(x, y, 0);
    // Propagation runs only if all facts were accepted; either kind of failure requires that no
    // model exists.
    if (!setup_ok || s->propagate_rich_constraints() != 0) {
      EXPECT_TRUE(models.empty()) << "round " << round;
      continue;
    }
    // All ids are checked, not just the variables, so values derived for inner nodes are judged
    // too.
    for (unsigned id = 2; id <= n; ++id) {
      int r = s->resolve(static_cast<int>(id));
      for (const auto& w : models) {
        auto val = [&](int l) -> int { return l == 1 ? 1 : l == -1 ? 0 : l > 0 ? w[l] : !w[-l]; };
        ASSERT_EQ(val(static_cast<int>(id)), val(r)) << "round " << round << " id " << id;
      }
    }
  }
}

// Random decisions, unit propagation and backtracks over random clauses: the
// lists stay consistent, and whenever propagation reaches its fixpoint no
// clause is false and none is unit without its literal assigned.
TEST(LPSolverAssign, WatchInvariantsUnderAssignmentsAndBacktracks) {
  std::mt19937 rng(11);
  for (unsigned round = 0; round < 60; ++round) {
    LPFormulaManager m(64, 64, 64);
    std::vector<int> v = make_vars(m, 14);
    // Odd rounds turn subsumption on, so the same invariants are tested with and without it.
    auto s = make_solver(m, round % 2 == 1);
    for (unsigned c = 0; c < 40; ++c) {
      std::vector<int> lits;
      unsigned size = 2 + rng() % 4;
      while (lits.size() < size) {
        int x = v[rng() % v.size()];
        bool fresh = true;
        // Literals are compared by id, so a clause never holds a variable twice, with either sign.
        // This overload of add_clause is given the watch positions outright, here the first and
        // the last literal, and sizes run from 2 to 5.
        for (int l : lits) fresh = fresh && id_of(l) != id_of(x);
        if (fresh) lits.push_back(rng() % 2 ? x : -x);
      }
      s->add_clause(lits.data(), size, 0, size - 1, rng() % 3 != 0);
    }
    s->in_search = true;
    // Propagates until nothing is left to derive. After a conflict it undoes a random number of
    // levels, at least one, and drops the undone decision left on top of the trail. Each conflict
    // lowers the level, so the loop ends, at the latest with a conflict at level 0.
    auto settle = [&]() -> bool {  // false when level 0 is in conflict
      while (s->propagate_clausal_constraints() != 0) {
        if (s->decision_level == 0) return false;
        unsigned back = 1 + rng() % s->decision_level;
        EXPECT_TRUE(s->backtrack(back));
        s->unassign_top_of_trail();
      }
      return true;
    };
    for (unsigned step = 0; step < 80; ++step) {
      // About a quarter of the steps backtrack without a conflict, which tests watches left behind
      // by undone assignments.
      if (rng() % 4 == 0 && s->decision_level > 0) {
        EXPECT_TRUE(s->backtrack(1 + rng() % s->decision_level));
        s->unassign_top_of_trail();
      } else {
        std::vector<int> open;
        for (int x : v)
          if (s->values[id_of(x)] == 0) open.push_back(x);
        if (open.empty()) break;
        ++s->decision_level;
        s->fast_assign_formula(open[rng() % open.size()], rng() % 2 ? 1 : -1, 0);
        s->set_backtrack_point();
      }
      if (!settle()) break;
      // Switched at random so that the levels of implied literals are computed both ways within
      // one round.
      s->use_current_level = rng() % 2;
      expect_lists_consistent(*s);
      for (unsigned k = 1; k < s->clauses.size(); ++k) {
        if (s->clauses[k].deleted) continue;
        unsigned unknown = 0;
        bool sat = false;
        for (unsigned p = 0; p < s->clauses[k].size; ++p) {
          int r = s->resolve(s->clause_literals(k)[p]);
          sat = sat || r == 1;
          unknown += r != 1 && r != -1;
        }
        // A clause that is not satisfied must have two open literals. With none open it would be a
        // missed conflict, and with one open a missed implication.
        ASSERT_TRUE(sat || unknown >= 2)
            << "round " << round << " step " << step << " clause " << k;
      }
      std::vector<char> on_trail(s->num_formulas + 1, 0);
      for (unsigned id : s->trail) on_trail[id] = 1;
      for (int x : v) {
        // The trail and the value slots must describe the same set: an id is on the trail exactly
        // when its slot is non-zero.
        ASSERT_EQ(on_trail[id_of(x)], s->values[id_of(x)] != 0);
        ASSERT_LE(s->formula_info[id_of(x)].level, s->decision_level);
      }
    }
  }
}

TEST(LPSolverAssign, BacktrackBeyondOpenLevelsChangesNothing) {
  LPFormulaManager m(16, 16, 16);
  std::vector<int> v = make_vars(m, 2);
  auto s = make_solver(m);
  s->in_search = true;
  ++s->decision_level;
  s->fast_assign_formula(v[0], 1, 0);
  s->set_backtrack_point();
  // One level is open and two are asked for, so the request is refused as a whole and not carried
  // out in part.
  EXPECT_FALSE(s->backtrack(2));
  EXPECT_EQ(s->decision_level, 1u);
  EXPECT_EQ(s->resolve(v[0]), 1);
  EXPECT_EQ(s->trail.size(), 1u);
}

// -------------------------------------------------------------------------
// Clause database

TEST(LPSolverClauses, SimplifyingAddClause) {
  LPFormulaManager m(16, 16, 16);
  std::vector<int> v = make_vars(m, 3);
  int a = v[0], b = v[1], c = v[2];
  // The three-argument add_clause simplifies against the level-0 facts before it stores anything,
  // and each row describes one outcome. In "representatives", c = -b turns (a, c) into the stored
  // clause (a, -b).
  struct Case {
    const char* name;
    std::vector<int> lits;
    std::vector<std::pair<int, int>> facts;  // level-0 values before
    std::vector<int> stored;                 // the clause kept, or none
    std::vector<std::pair<int, int>> after;  // values after
    bool unsat;
  };
  std::vector<Case> cases = {
      {"tautology", {a, b, -a}, {}, {}, {}, false},
      {"tautology through an equivalence", {a, -b}, {{b, a}}, {}, {}, false},
      {"satisfied", {a, b}, {{b, 1}}, {}, {}, false},
      {"duplicates", {a, b, a, b, c}, {}, {a, b, c}, {}, false},
      {"representatives", {a, c}, {{c, -b}}, {a, -b}, {}, false},
      {"false literals stay", {a, b, c}, {{b, -1}}, {a, b, c}, {}, false},
      {"one unknown is a fact", {a, b, c}, {{b, -1}, {c, -1}}, {}, {{a, 1}}, false},
      {"no unknown is unsat", {a, b}, {{a, -1}, {b, -1}}, {}, {}, true},
  };
  for (const Case& k : cases) {
    auto s = make_solver(m);
    for (auto [x, y] : k.facts) ASSERT_TRUE(s->assign_formula(x, y, 0)) << k.name;
    std::vector<int> lits = k.lits;
    bool unsat = false;
    unsigned id = s->add_clause(lits.data(), static_cast<unsigned>(lits.size()), &unsat);
    EXPECT_EQ(unsat, k.unsat) << k.name;
    // A result of 0 covers several outcomes: the clause was already true, it became a fact, or no
    // literal was left open. Only the last sets the unsat flag, so callers need both to tell them
    // apart.
    if (k.stored.empty()) {
      EXPECT_EQ(id, 0u) << k.name;
    } else {
      ASSERT_NE(id, 0u) << k.name;
      std::vector<int> got(s->clause_literals(id), s->clause_literals(id) + s->clauses[id].size);
      EXPECT_EQ(got, k.stored) << k.name;
      EXPECT_TRUE(s->clauses[id].permanent);
      std::vector<int> unknown;
      for (int l : got)
        if (s->resolve(l) != -1) unknown.push_back(l);
      // The watches go to the first and last literals that are not false. In "false literals
      // stay", b is false and (a, b, c) is watched on a and c.
      EXPECT_EQ(s->literal_pool[s->watch1(id)], unknown.front()) << k.name;
      EXPECT_EQ(s->literal_pool[s->watch2(id)], unknown.back()) << k.name;
    }
    for (auto [x, y] : k.after) {
      EXPECT_EQ(s->resolve(x), y) << k.name;
      // A clause reduced to one open literal yields a fact that no backtrack may undo, hence level
      // 0.
      EXPECT_EQ(s->formula_info[id_of(x)].level, 0u) << k.name;
    }
  }
}

TEST(LPSolverClauses, WatchesOnFirstAndLastUnknown) {
  LPFormulaManager m(16, 16, 16);
  std::vector<int> v = make_vars(m, 4);
  auto s = make_solver(m);
  ASSERT_TRUE(s->assign_formula(v[0], -1, 0));
  ASSERT_TRUE(s->assign_formula(v[3], -1, 0));
  int lits[4] = {v[0], v[1], v[2], v[3]};
  // Both ends of the clause are false, so the watches have to move inwards to positions 1 and 2.
  // The caller passes null instead of an unsat flag.
  unsigned k = s->add_clause(lits, 4, nullptr);
  ASSERT_NE(k, 0u);
  EXPECT_EQ(s->literal_pool[s->watch1(k)], v[1]);
  EXPECT_EQ(s->literal_pool[s->watch2(k)], v[2]);
}

TEST(LPSolverClauses, LearnedSizeBuckets) {
  LPFormulaManager m(256, 256, 256);
  std::vector<int> v = make_vars(m, 120);
  auto s = make_solver(m);
  // The sizes sit on both sides of the bucket limits 10, 30, 50 and 100, so the five buckets
  // receive two clauses each, for example 11 and 30 in the second.
  for (unsigned size : {1u, 10u, 11u, 30u, 31u, 50u, 51u, 100u, 101u, 120u})
    s->add_clause(v.data(), size, 0, size - 1, false);
  // A permanent clause of size 5 must not be counted, or the first bucket would read 3.
  s->add_clause(v.data(), 5, 0, 4, true);
  EXPECT_EQ(std::vector<unsigned>(s->learned_clause_sizes, s->learned_clause_sizes + 5),
            (std::vector<unsigned>{2, 2, 2, 2, 2}));
}

TEST(LPSolverClauses, BackwardSubsumption) {
  LPFormulaManager m(16, 16, 16);
  std::vector<int> v = make_vars(m, 5);
  auto s = make_solver(m, true);
  int big[3] = {v[2], -v[0], v[1]};
  // Watched at positions 0 and 2, that is on v[2] and v[1]. Sorting moves these literals to
  // positions 2 and 1, and the watches must go on pointing to them.
  unsigned learned = s->add_clause(big, 3, 0, 2, false);
  int perm[4] = {v[3], v[1], -v[0], v[2]};
  unsigned permanent = s->add_clause(perm, 4, 0, 3, true);
  int other[3] = {v[4], v[1], v[2]};
  // Lacks -v[0], so the short clause added below does not subsume it.
  unsigned unrelated = s->add_clause(other, 3, 0, 2, false);
  // Sorted by absolute id, the watches following their literals.
  std::vector<int> sorted(s->clause_literals(learned), s->clause_literals(learned) + 3);
  EXPECT_EQ(sorted, (std::vector<int>{-v[0], v[1], v[2]}));
  EXPECT_EQ(s->literal_pool[s->watch1(learned)], v[2]);
  EXPECT_EQ(s->literal_pool[s->watch2(learned)], v[1]);
  int small[2] = {v[2], -v[0]};
  // (v[2], -v[0]) is contained in both the learned and the permanent clause, but only the learned
  // one may be deleted. The new clause is the fourth one added, which gives it the number 4 used
  // below.
  s->add_clause(small, 2, 0, 1, false);
  EXPECT_TRUE(s->clauses[learned].deleted);
  EXPECT_FALSE(s->clauses[permanent].deleted);
  EXPECT_FALSE(s->clauses[unrelated].deleted);
  EXPECT_EQ(s->num_subsumed_clauses, 1u);
  // Being permanent protects a clause from deletion but does not change the subsumption test
  // itself.
  EXPECT_TRUE(s->subsumes(4, permanent));
  EXPECT_FALSE(s->subsumes(4, unrelated));
  EXPECT_FALSE(s->subsumes(4, learned));    // deleted
  EXPECT_FALSE(s->subsumes(permanent, 4));  // shorter
}

TEST(LPSolverClauses, CleanupByRelevance) {
  LPFormulaManager m(256, 256, 256);
  std::vector<int> v = make_vars(m, 102);
  auto s = make_solver(m);
  ASSERT_TRUE(s->assign_formula(v[101], -1, 0));
  // All 101 literals are open, one more than in the next clause, and that difference decides
  // between deletion and survival.
  unsigned k101 = s->add_clause(v.data(), 101, 0, 100, false);
  unsigned k100 = s->add_clause(v.data() + 1, 101, 0, 100, false);  // v101 is false
  // Has 101 open literals as well, but permanent clauses are exempt from the cleanup.
  unsigned kperm = s->add_clause(v.data(), 102, 0, 101, true);
  s->remove_irrelevant_clauses();
  EXPECT_TRUE(s->clauses[k101].deleted);
  EXPECT_FALSE(s->clauses[k100].deleted);
  EXPECT_FALSE(s->clauses[kperm].deleted);
  EXPECT_EQ(s->num_deleted_clauses, 1u);
}

TEST(LPSolverClauses, PoolGrowsUntilTheRequestFits) {
  LPFormulaManager m(256, 256, 256);
  std::vector<int> v = make_vars(m, 200);
  // A pool of 2 cannot hold 200 literals even after one doubling, so growth has to go on until the
  // request fits. The second clause then checks that the first kept its contents.
  LPSolver s(&m, false, 16, 16, 2);
  unsigned k = s.add_clause(v.data(), 200, 0, 199, true);
  unsigned j = s.add_clause(v.data() + 3, 7, 0, 6, true);
  EXPECT_EQ(std::vector<int>(s.clause_literals(k), s.clause_literals(k) + 200), v);
  EXPECT_EQ(std::vector<int>(s.clause_literals(j), s.clause_literals(j) + 7),
            std::vector<int>(v.begin() + 3, v.begin() + 10));
  expect_lists_consistent(s);
}

// Deleted clauses are recycled by compaction; a recycled record must not be
// reached through the watch and clause lists that named the deleted clause.
TEST(LPSolverClauses, RecycledRecordsAreNotNamedByStaleLists) {
  LPFormulaManager m(64, 64, 64);
  std::vector<int> v = make_vars(m, 12);
  // Each clause counts here as its literals plus its number: the six below take 6 * 4 = 24 of the
  // 26 places, and the next one needs 3 more.
  LPSolver s(&m, false, 16, 16, 26);
  s.branching_mode = 1;
  s.remove_subsumed_clauses = true;
  // Clauses with more than two open literals become removable, which makes all six below eligible.
  s.clause_relevance = 2;
  std::vector<unsigned> doomed;
  for (unsigned i = 0; i < 6; ++i) {
    int lits[3] = {v[i], v[i + 1], v[i + 2]};
    doomed.push_back(s.add_clause(lits, 3, 0, 2, false));
  }
  s.remove_irrelevant_clauses();  // three unknown literals each: all deleted
  for (unsigned k : doomed) ASSERT_TRUE(s.clauses[k].deleted);
  // The pool is nearly full, so the next clauses compact it and take the
  // records back.
  std::vector<unsigned> fresh;
  for (unsigned i = 0; i < 6; ++i) {
    // Gives (-v11, v0), (-v10, v1) and so on down to (-v6, v5), all permanent so that no later
    // cleanup removes them.
    int lits[2] = {-v[11 - i], v[i]};
    fresh.push_back(s.add_clause(lits, 2, 0, 1, true));
  }
  bool reused = false;
  // The doomed numbers were handed out in rising order, so a new clause numbered no higher than
  // the last of them has taken over an old record.
  for (unsigned k : fresh) reused = reused || k <= doomed.back();
  EXPECT_TRUE(reused);
  expect_lists_consistent(s);
  // Propagation over the old watch lists still sees only real clauses.
  s.in_search = true;
  ++s.decision_level;
  // v2 stood in three of the deleted clauses, so a stale entry in its watch list would now lead to
  // an unrelated clause that took over the record.
  s.fast_assign_formula(v[2], -1, 0);
  s.set_backtrack_point();
  EXPECT_EQ(s.propagate_clausal_constraints(), 0);
  ++s.decision_level;
  s.fast_assign_formula(v[11], 1, 0);
  s.set_backtrack_point();
  EXPECT_EQ(s.propagate_clausal_constraints(), 0);
  EXPECT_EQ(s.resolve(v[0]), 1);  // (-v11, v0)
  expect_lists_consistent(s);
}

// Compaction moves the live clauses that follow a recycled one; their watch
// entries follow them, and propagation through them still sees their own
// literals and watches.
TEST(LPSolverClauses, CompactionMovesLiveClausesWithTheirWatches) {
  LPFormulaManager m(64, 64, 64);
  std::vector<int> v = make_vars(m, 8);
  // Room for the four clauses below (each counts as its literals and its
  // number) and little more.
  LPSolver s(&m, false, 16, 16, 20);
  s.branching_mode = 1;
  s.remove_subsumed_clauses = true;
  s.clause_relevance = 2;
  int doomed_lits[3][3] = {{v[5], v[6], v[7]}, {v[4], v[5], v[6]}, {v[4], v[6], v[7]}};
  std::vector<unsigned> doomed;
  // Two removable clauses lie before the live one and a third after it, so compaction has a gap to
  // close by moving the live clause down.
  for (int i = 0; i < 2; ++i) doomed.push_back(s.add_clause(doomed_lits[i], 3, 0, 2, false));
  int live_lits[4] = {v[0], v[1], v[2], v[3]};
  unsigned live = s.add_clause(live_lits, 4, 0, 3, true);
  doomed.push_back(s.add_clause(doomed_lits[2], 3, 0, 2, false));
  // Keeps the pool position, since only a changed position proves that the clause was moved.
  unsigned before = s.clauses[live].literals;
  s.remove_irrelevant_clauses();
  for (unsigned k : doomed) ASSERT_TRUE(s.clauses[k].deleted);
  ASSERT_FALSE(s.clauses[live].deleted);
  // The pool is full and most records are deleted: the next clause compacts
  // it, moving the live one down.
  int more[4] = {v[4], v[5], v[6], v[7]};
  // Watches the two middle literals, v5 and v6, and not the ends.
  s.add_clause(more, 4, 1, 2, true);
  EXPECT_LT(s.clauses[live].literals, before);
  EXPECT_EQ(std::vector<int>(s.clause_literals(live), s.clause_literals(live) + 4),
            std::vector<int>(live_lits, live_lits + 4));
  expect_lists_consistent(s);
  // v0, v3 and v1 false in turn leave v2 as the only open literal of the
  // moved clause.
  s.in_search = true;
  // v0 and v3 are the two watched literals of the live clause, so making them false first forces
  // both watches to move on to v1 and v2. Only then does v1 false make the clause unit.
  for (int x : {v[0], v[3], v[1]}) {
    ++s.decision_level;
    s.fast_assign_formula(x, -1, 0);
    s.set_backtrack_point();
    ASSERT_EQ(s.propagate_clausal_constraints(), 0);
  }
  EXPECT_EQ(s.resolve(v[2]), 1);
  // The clause keeps its number when it moves, so antecedents stay valid; only its position in the
  // pool changes.
  EXPECT_EQ(s.formula_info[id_of(v[2])].antecedent, -static_cast<int>(live));
  expect_lists_consistent(s);
}

TEST(LPSolverClauses, HeuristicUpdate) {
  LPFormulaManager m(16, 16, 16);
  std::vector<int> v = make_vars(m, 5);
  auto s = make_solver(m);
  for (int x : v) s->decision_order.push_back(id_of(x));
  unsigned pos[5] = {3, 8, 1, 8, 0}, neg[5] = {4, 2, 9, 1, 3};
  for (unsigned i = 0; i < 5; ++i) {
    s->positive_occurrences[id_of(v[i])] = pos[i];
    s->negative_occurrences[id_of(v[i])] = neg[i];
  }
  // A non-zero start shows that the update sends the cursor back to the front of the new order.
  s->decision_cursor = 3;
  s->update_heuristics_info();
  // Maxima 4, 8, 9, 8, 3: larger first, equal ones in their former order.
  std::vector<unsigned> want = {id_of(v[2]), id_of(v[1]), id_of(v[3]), id_of(v[0]), id_of(v[4])};
  EXPECT_EQ(std::vector<unsigned>(s->decision_order.begin(), s->decision_order.end()), want);
  // decision_rank is the inverse of decision_order and must be rebuilt whenever the order changes.
  for (unsigned j = 0; j < want.size(); ++j) EXPECT_EQ(s->decision_rank[want[j]], j);
  for (unsigned i = 0; i < 5; ++i) {
    // The counts are halved with integer division after they have been used for sorting, 9
    // becoming 4 and 3 becoming 1, so older occurrences weigh less at the next update.
    EXPECT_EQ(s->positive_occurrences[id_of(v[i])], pos[i] / 2);
    EXPECT_EQ(s->negative_occurrences[id_of(v[i])], neg[i] / 2);
  }
  EXPECT_EQ(s->decision_cursor, 0u);
}

// -------------------------------------------------------------------------
// Internalization

TEST(LPSolverInternalize, ClausesPerNodeKind) {
  // A node is defined by clauses tying its value to its children. A disjunction of n literals
  // needs one clause for the node implying some literal, and n for each literal implying the node,
  // so four literals give 5.
  struct Case {
    const char* name;
    std::function<int(LPFormulaManager&, const std::vector<int>&)> build;
    unsigned clauses;
  };
  std::vector<Case> cases = {
      {"ite",
       [](LPFormulaManager& m, const std::vector<int>& v) {
         return m.create_ite(v[0], v[1], v[2]);
       },
       5},
      {"iff",
       [](LPFormulaManager& m, const std::vector<int>& v) { return m.create_iff(v[0], v[1]); }, 4},
      {"or4",
       [](LPFormulaManager& m, const std::vector<int>& v) {
         int l[4] = {v[0], -v[1], v[2], v[3]};
         return m.create_or(4, l);
       },
       5},
  };
  for (const Case& c : cases) {
    LPFormulaManager m(16, 16, 16);
    std::vector<int> v = make_vars(m, 4);
    int root = c.build(m, v);
    auto s = make_solver(m);
    ASSERT_TRUE(s->internalize_formula_as_clauses(root));
    // One is taken off because record 0 is not a clause.
    EXPECT_EQ(s->clauses.size() - 1, c.clauses) << c.name;
    EXPECT_EQ(s->assertion_threshold, 3u);
  }
}

TEST(LPSolverInternalize, ConjunctionThreshold) {
  // The two sizes lie far enough apart to give different values of assertion_threshold. Thirty
  // variables offer 435 pairs, enough for 250 distinct disjunctions.
  for (auto [conjuncts, threshold] : {std::pair{250u, 5u}, std::pair{99u, 3u}}) {
    LPFormulaManager m(1024, 1024, 1024);
    std::vector<int> v = make_vars(m, 30);
    std::vector<int> ors;
    for (unsigned i = 0; i < 30 && ors.size() < conjuncts; ++i)
      for (unsigned j = i + 1; j < 30 && ors.size() < conjuncts; ++j)
        ors.push_back(m.create_or(v[i], v[j]));
    int root = m.normalize_formula(m.create_and(static_cast<unsigned>(ors.size()), ors.data()));
    auto s = make_solver(m);
    ASSERT_TRUE(s->internalize_formula_as_clauses(root));
    EXPECT_EQ(s->assertion_threshold, threshold);
    EXPECT_EQ(s->clauses.size() - 1, conjuncts);  // one clause per conjunct
  }
}

TEST(LPSolverInternalize, AtomRootAndSharedSubformulas) {
  LPFormulaManager m(16, 16, 16);
  int atom = m.create_atom(10, 11);
  auto s = make_solver(m);
  ASSERT_TRUE(s->internalize_formula_as_clauses(atom));
  s->setup_kav(id_of(atom));
  // An atom has no children to be tied to, so no clause is added and only record 0 remains.
  EXPECT_EQ(s->clauses.size(), 1u);
  EXPECT_EQ(s->assertion_threshold, 3u);
  EXPECT_EQ(s->theory.atoms(), std::vector<int>{atom});

  LPFormulaManager m2(16, 16, 16);
  std::vector<int> v = make_vars(m2, 3);
  int shared = m2.create_iff(v[0], v[1]);
  int p1 = m2.create_or(shared, v[2]);
  // The same IFF node is used negated here and unnegated in p1, so it has one parent of each
  // polarity.
  int p2 = m2.create_ite(v[2], -shared, v[0]);
  int root = m2.create_iff(p1, p2);
  auto t = make_solver(m2);
  t->internalize_formula(id_of(root));
  EXPECT_EQ(t->formula_lists[id_of(shared)].positive_parents.size(), 1u);
  EXPECT_EQ(t->formula_lists[id_of(shared)].negative_parents.size(), 1u);
  EXPECT_EQ(t->decision_order[0], id_of(root));
  // The seven are the root, p1, p2, the shared node and the three variables.
  EXPECT_EQ(t->decision_order.size(), 7u);  // every subformula once
  ASSERT_TRUE(t->internalize_formula_as_clauses(root));
  // root 4, p1 3, p2 5, shared 4: the shared node is defined once.
  EXPECT_EQ(t->clauses.size() - 1, 16u);
  for (unsigned char mark : t->visit_marks) EXPECT_EQ(mark, 0);
}

// A definition clause that level-0 propagation has left with one unknown
// literal becomes a level-0 fact; one with none ends the run as unsatisfiable.
TEST(LPSolverInternalize, DefinitionClausesWithFewUnknowns) {
  LPFormulaManager m(16, 16, 16);
  std::vector<int> v = make_vars(m, 3);
  int ite = m.create_ite(v[0], v[1], v[2]);
  {
    auto s = make_solver(m);
    // With the node and its condition both true, the literals -x and -c of the definition clause
    // are false, and only the then-branch is open.
    ASSERT_TRUE(s->assign_formula(ite, 1, 0));
    ASSERT_TRUE(s->assign_formula(v[0], 1, 0));
    // (-x, -c, t) has t as its only unknown literal.
    ASSERT_TRUE(s->internalize_formula_as_clauses(ite));
    EXPECT_EQ(s->resolve(v[1]), 1);
    EXPECT_EQ(s->formula_info[id_of(v[1])].level, 0u);
  }
  {
    auto s = make_solver(m);
    ASSERT_TRUE(s->assign_formula(ite, 1, 0));
    ASSERT_TRUE(s->assign_formula(v[0], 1, 0));
    // The then-branch is false as well now, so the same clause has no open literal and the call
    // must report failure.
    ASSERT_TRUE(s->assign_formula(v[1], -1, 0));
    EXPECT_FALSE(s->internalize_formula_as_clauses(ite));
  }
}

}  // namespace
}  // namespace kav
