// The search engine of the satisfiability solver.
//
// LPSolver decides a literal over the formula graph of an LPFormulaManager: a
// depth-first search with two-watched-literal unit propagation over clauses,
// rich propagation over the graph itself at level 0, equivalence classes of
// formulas, first-UIP learning, multi-level backtracking and periodic checks
// of the chosen atoms against the theory engine through its adapter.
//
// Values: values[i] is 0 (unknown), 1 (true), -1 (false) or another literal j
// (formula i equals j). Resolving a literal follows these entries, negating
// when the current literal is negative, until an id with value 0; id 1 is
// never assigned, so a class that is assigned resolves to 1 or -1. The
// representative of a class is its member of smallest id. Equivalences arise
// only at level 0; the search writes constants only, and clauses hold
// representatives.
//
// Clauses are numbered by their position in clauses (0 is a placeholder, so
// -k names clause k as an antecedent); their literals live in literal_pool,
// each clause as a header of kClauseHeader cells followed by its literals. The
// header holds what a watch visit reads besides the literals, so that a visit
// touches one place: the size (with kDeletedBit once deleted), the offsets of
// the two watched literals from the first one, copies of those two literals
// (so that a visit finds them without reading the cells they sit in, which
// for a learned clause is often its last), and last the clause number.
// Watch lists name a clause by the pool position of its first literal;
// clause lists name it by number. A record is reused only when no watch
// list, clause list or antecedent names it any more.
//
// The class has no virtual operations; it is built once per question.
#pragma once

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <memory>
#include <ostream>
#include <unordered_set>
#include <vector>

#include "sat/formula_manager.h"
#include "sat/growable_vector.h"
#include "sat/kav_interface.h"
#include "sat/processor_clock.h"

namespace kav {

using IdList = growable_vector<unsigned, 4>;

// What propagation and conflict analysis read about a formula: a small
// record, so that the records of all formulas stay in the nearest caches.
struct LPInternalFormulaInfo {
  unsigned level = 0;        // decision level of the assignment
  int antecedent = 0;        // 0 decision or none, -k clause k, +f rich constraint of f
  int equivalence_next = 0;  // ring of the class; negative: opposite polarity
};

// The lists of a formula that the clausal search never reads.
struct LPFormulaLists {
  IdList positive_parents;
  IdList negative_parents;
  std::unique_ptr<IdList> positive_clauses;  // kept with remove_subsumed_clauses
  std::unique_ptr<IdList> negative_clauses;
};

// The watched literals are kept in the clause's header in the pool
// (LPSolver::watch1 and watch2 give their positions).
struct LPClause {
  unsigned literals = 0;  // pool position of the first literal
  unsigned size = 0;
  bool permanent = false;
  bool deleted = false;  // also kDeletedBit in the header
  // Kept with remove_subsumed_clauses, beside what the subsumption walk reads
  // of a clause besides: a bit for each of its literals (modulo 64), to rule
  // out most subsumption tests at once.
  std::uint64_t signature = 0;
};

// The header cells before a clause's first literal, from the first: size and
// deletion, offset of the first watch, offset of the second, the first watched
// literal, the second, clause number.
inline constexpr unsigned kClauseHeader = 6;
inline constexpr unsigned kDeletedBit = 0x80000000u;

struct LPBacktrackPoint {
  unsigned trail_size;
  unsigned activated_size;
  unsigned asserted_atoms_size;
  unsigned decision_cursor;
};

class LPSolver {
 public:
  LPSolver(LPFormulaManager* manager, bool explain, unsigned formula_capacity,
           unsigned clause_capacity, unsigned literal_capacity);
  LPSolver(const LPSolver&) = delete;
  LPSolver& operator=(const LPSolver&) = delete;

  void allocate_activation_mode_arrays();
  void deallocate_activation_mode_arrays();
  // Makes room for n formulas created in the manager since construction.
  void add_new_formulas(unsigned n);
  void initialize_solver();

  // --- search (lp_solver_search.cpp)
  // True when lit has a model that the theory accepts; the model is in values.
  bool is_satisfiable(int lit);
  // True when -lit has no model.
  bool prove(int lit);
  // 0 a decision was made, 1 all assigned and accepted, 2 a conflict pending.
  int branch_default();
  int branch_activation_mode();
  void set_backtrack_point();
  // Undoes n levels, keeping implied literals at or below the target level;
  // false when fewer than n levels are open. The decision that opened the
  // lowest undone level is left on top of the trail for the caller.
  bool backtrack(unsigned n);

  // --- assignment and propagation (lp_solver_propagation.cpp)
  // Follows the class of lit to its root: 1 or -1 once assigned.
  int resolve(int lit) const {
    int v = lit;
    for (;;) {
      int next = values[static_cast<unsigned>(v < 0 ? -v : v)];
      if (next == 0) return v;
      v = v > 0 ? next : -next;
    }
  }
  bool assign_formula(int a, int b, int antecedent);
  bool fast_assign_formula(int lit, int value, int antecedent);
  void add_equivalence_class_to_queue(unsigned id);
  unsigned get_max_decision_level_of(int antecedent) const;
  int propagate_rich_constraints();
  int propagate_logic_constraint_downward(unsigned node);
  int propagate_logic_constraint_upward(unsigned child, unsigned parent, bool negated);
  int propagate_clausal_constraints();
  // Unassigns the top trail entry, which must be above the current level.
  void unassign_top_of_trail();

  // --- internalization (lp_solver_internalization.cpp)
  void internalize_formula(unsigned root);
  // False when a definition clause is already false at level 0.
  bool internalize_formula_as_clauses(int root);
  void setup_kav(unsigned root);

  // --- clause database, heuristics, model checks (lp_solver_clauses.cpp)
  unsigned add_clause(const int* lits, unsigned n, unsigned w1, unsigned w2, bool permanent);
  // The simplifying form: 0 when nothing was stored. Rewrites lits in place.
  // A clause with one unknown literal asserts it at level 0; *unsat is set when
  // every literal is false.
  unsigned add_clause(int* lits, unsigned n, bool* unsat);
  void request_more_literals(unsigned n);
  void expand_literals(unsigned n);
  void compact_literals();
  void remove_irrelevant_clauses();
  bool subsumes(unsigned clause, unsigned other) const;
  void update_heuristics_info();
  unsigned update_heuristics_in_activation_mode(int id);
  // Pushes the formula of lit on work_queue unless visit_marks has it.
  void queue_once(int lit);
  // Unmarks everything work_queue has held and empties it.
  void clear_queue_marks();
  // Queues the arguments of the connective id whose values justify its value
  // (is_true: the connective holds); false, queuing nothing, for a formula that
  // is no OR, IFF or ITE.
  bool queue_justifying_args(unsigned id, bool is_true);
  void compute_relevant_atoms(int lit);
  bool check_assignment(int lit);
  bool check_counter_example_main_loop(int lit);
  bool is_clause_satisfiable(unsigned k) const;
  bool is_clause_unsatisfiable(unsigned k) const;
  unsigned get_clause_num_unknowns(unsigned k) const;
  const int* clause_literals(unsigned k) const { return literal_pool.data() + clauses[k].literals; }
  // Pool positions of the two watched literals of clause k.
  unsigned watch1(unsigned k) const {
    return clauses[k].literals +
           static_cast<unsigned>(clause_literals(k)[1 - static_cast<int>(kClauseHeader)]);
  }
  unsigned watch2(unsigned k) const {
    return clauses[k].literals +
           static_cast<unsigned>(clause_literals(k)[2 - static_cast<int>(kClauseHeader)]);
  }
  // Marks clause k deleted, in its record and its header.
  void mark_deleted(unsigned k);

  // --- conflicts and the theory (lp_solver_conflict.cpp)
  void set_conflict_point(int antecedent);
  bool process_complex_constraints();
  void explain_kav_inconsistency(unsigned atom);
  bool conflict_resolution_first_uip();
  bool conflict_resolution_only_decided();

  // --- splitting on demand (lp_solver_splits.cpp)
  // The final theory check of a full assignment that the theory found
  // consistent: 1 the theory accepts it, 0 case splits were added for the
  // search to decide first, 2 a split clause is false (the pending
  // conflict), 3 the theory cannot settle the question (incomplete is then
  // set), 4 a split clause implied a literal, to propagate first.
  int final_theory_check();
  // Asserts the assigned split atoms that the theory has not been given on
  // this path; false after an inconsistency, explained in conflict_literals.
  bool assert_split_atoms();
  // The theory could not settle the last question.
  bool incomplete = false;
  // Goes over the split clauses: 1 none is false or unit, 0 the literal of
  // a unit one was implied, 2 a false one is the pending conflict.
  int settle_split_clauses();

  // --- preprocessing at level 0 (lp_solver_preprocessing.cpp)
  // Fixes the propositions below lit that occur with one polarity only.
  void apply_polarity_optimization(int lit);
  // Records the polarities below l reached with force (1 positive, 2
  // negative, 3 both), marking the formulas in visit_marks; true when no atom
  // is below l.
  bool apply_polarity_optimization_main_loop(int l, int force, std::vector<int>& polarities);
  // Merges the literals that imply each other through the binary conjuncts of
  // the root; false when a literal is merged with its negation.
  bool apply_implication_graph_optimization();
  // Probes both values of every unassigned formula with at least
  // lookahead_min_parents parents and keeps what both probes agree on; false
  // when the formula is found unsatisfiable.
  bool apply_lookahead_optimization();
  void compute_lookahead_intersection(const std::vector<int>& current,
                                      const std::vector<int>& saved, std::vector<int>& out) const;
  // Assigns the values of out that differ from the current ones, and
  // propagates; false on a conflict.
  bool consume_intersection(const std::vector<int>& out);
  unsigned literal2node_id(int lit) const;
  int node_id2literal(unsigned node) const;
  void dump_implication_graph(std::ostream& os);

  // --- debug output
  void dump_internal_info(std::ostream& os) const;
  void dump_clause(std::ostream& os, unsigned k) const;
  void dump_clauses(std::ostream& os) const;
  void dump_to_check_vector(std::ostream& os) const;
  void dump_atomic_formula_values(std::ostream& os, int lit);

  const LPFormula& formula(unsigned id) const { return manager->formula(id); }
  bool is_atomic(unsigned id) const { return id == 1 || manager->formula(id).is_atomic(); }

  unsigned num_formulas;
  unsigned formula_capacity;
  std::vector<LPInternalFormulaInfo> formula_info;
  std::vector<LPFormulaLists> formula_lists;
  // The watch lists, by literal: index 2 id for id, 2 id + 1 for -id.
  std::vector<IdList> watch_lists;
  IdList& watches_of(int lit) { return watch_lists[watch_index(lit)]; }
  const IdList& watches_of(int lit) const { return watch_lists[watch_index(lit)]; }
  static unsigned watch_index(int lit) {
    return lit < 0 ? 2 * static_cast<unsigned>(-lit) + 1 : 2 * static_cast<unsigned>(lit);
  }
  std::vector<int> values;
  std::vector<unsigned char> activated_marks;  // empty outside activation mode
  std::vector<unsigned char> asserted_marks;
  std::vector<unsigned char> visit_marks;
  std::vector<int> literal_marks;
  bool in_search = false;
  unsigned decision_level = 0;
  int root = 0;
  LPFormulaManager* manager;
  growable_vector<unsigned> trail;
  growable_vector<unsigned> activated;
  growable_vector<unsigned> asserted_atoms;
  growable_vector<LPBacktrackPoint> backtrack_points;
  std::vector<int> literal_pool;
  unsigned literal_pool_used = 0;
  unsigned literal_capacity;
  growable_vector<LPClause> clauses;
  growable_vector<unsigned> free_clauses;
  unsigned clause_relevance = 100;
  bool remove_subsumed_clauses = false;
  unsigned num_deleted_clauses = 0;
  unsigned cleanup_period = 4000;
  unsigned conflicts_since_cleanup = 0;
  std::vector<unsigned> positive_occurrences;
  std::vector<unsigned> negative_occurrences;
  std::unordered_set<unsigned> relevant_atoms;
  growable_queue<unsigned> propagation_queue;
  growable_vector<unsigned> decision_order;
  growable_vector<unsigned> decision_rank;
  unsigned decision_cursor = 0;
  int activation_budget = 0;
  int running_activation_budget = 0;
  bool verbose = false;
  // Whether the phase times below (branching, propagation, conflict
  // resolution, heuristics, explanations) are measured: each measurement reads
  // the processor clock, a system call, around every event of the search.
  // Preprocessing and search times are measured either way.
  bool phase_timing = true;
  int progress_count = 0;
  int branching_mode = 0;
  int first_uip = 0;
  unsigned assertion_threshold = 0;
  int assertion_frequency = 3;
  unsigned atoms_assigned_since_check = 0;
  bool polarity_optimization = false;
  bool implication_graph_optimization = false;
  bool lookahead_optimization = false;
  unsigned lookahead_min_parents = 5;
  bool update_activation_heuristics = false;
  KAVInterface theory;
  double preprocess_time = 0, search_time = 0, explain_time = 0, branching_time = 0,
         conflict_resolution_time = 0, propagation_time = 0, polarity_time = 0,
         implication_graph_time = 0, lookahead_time = 0, heuristics_time = 0;
  unsigned num_subsumed_clauses = 0, num_backtracks = 0, num_engine_inconsistencies = 0,
           num_splits = 0, num_deductions = 0, max_decision_level = 0,
           num_nonchronological_backtracks = 0;
  unsigned learned_clause_sizes[5] = {0, 0, 0, 0, 0};
  unsigned num_implication_graph_assignments = 0, num_lookahead_assignments = 0;
  bool use_current_level = true;
  growable_vector<int> conflict_literals;
  growable_queue<unsigned> work_queue;
  growable_queue<int> activation_queue;

 private:
  unsigned deleted_records_ = 0;
  // The atoms of case splits, in the order met; marked in split_marks_.
  growable_vector<unsigned> split_atoms_;
  std::vector<unsigned char> split_marks_;
  // The clauses of the splits of more than one atom.
  growable_vector<unsigned> split_clauses_;
  // Stores the disjunction lits (rewritten in place) as a permanent split
  // clause; nothing for one that holds fewer than two literals.
  void store_split_clause(growable_vector<int>& lits);
  // Makes the atom of lit a split atom, a registered atom and a decision
  // candidate; true when that leaves the search something to do (it is
  // unassigned, or assigned but not yet given to the theory).
  bool adopt_split_atom(int lit);
  // The pool's fill as literal_capacity bounds it: each clause counts as its
  // literals and its number, so that the pool grows and compacts when a pool
  // without the rest of the headers would.
  unsigned counted_cells_ = 0;
  unsigned probe_trail_size_ = 0;
  void open_probe();
  void close_probe();  // deleted clauses whose records are not yet recycled
  void init_formula(unsigned id);
  void expand_formula_capacity();
  IdList& clauses_of(int lit);
  // The value of lit read directly, without following equivalences.
  int direct_value(int lit) const {
    int v = values[static_cast<unsigned>(lit < 0 ? -lit : lit)];
    return lit < 0 ? -v : v;
  }
  // The values again, by literal and in a byte each, for the watch walk: at
  // literal_values_[literal_offset_ + lit], the direct value of lit when it
  // is 1, -1 or 0, and 2 when the formula equals another literal.
  std::vector<signed char> literal_values_;
  unsigned literal_offset_ = 0;
  // Writes values[id] and its two bytes in literal_values_.
  void set_value(unsigned id, int value) {
    values[id] = value;
    signed char code =
        value == 0 || value == 1 || value == -1 ? static_cast<signed char>(value) : 2;
    literal_values_[literal_offset_ + id] = code;
    literal_values_[literal_offset_ - id] = code == 2 ? 2 : static_cast<signed char>(-code);
  }
  // Rebuilds literal_values_ from values, which has grown.
  void rebuild_literal_values();
  unsigned level_for(int antecedent) const;
  // The processor clock when phase_timing is on, else 0, so that a phase's
  // time stays 0.
  std::clock_t phase_clock() const { return phase_timing ? processor_clock() : 0; }
  void set_assignment(unsigned id, int value, int antecedent);
  int propagate_watches(unsigned id);
  // The assigned representative of lit's class, keeping the sign.
  int assigned_representative(int lit) const;
  bool clause_is_reason(unsigned k) const;
  // Removes the clauses marked in freed (by number) from every watch and
  // clause list, and makes the watch lists name the others by number.
  void name_watches_by_number(const std::vector<unsigned char>& freed);
  // Makes the watch lists name clauses by the position of their literals again.
  void name_watches_by_position();
  void lower_cursor_to(unsigned id);
  void unlink_from_ring(unsigned id, int value);
  // Activation mode: marks lit's formula active, lowering the cursor to it.
  void activate(int lit);
  // Activation mode: the formula's activation is done until backtracking.
  void justify(unsigned id);
  // Opens a level and assigns lit to value there.
  void decide(int lit, int value);
  // Adds a learned clause of the literals in lits; returns its number, or 0
  // when it has a single literal.
  unsigned learn(growable_vector<int>& lits, unsigned w1, unsigned w2);
};

// Orders formula ids by their larger occurrence count, the larger first.
struct LPIdxClausalOccursLt {
  const LPSolver* solver;
  bool operator()(unsigned a, unsigned b) const {
    return std::max(solver->positive_occurrences[a], solver->negative_occurrences[a]) >
           std::max(solver->positive_occurrences[b], solver->negative_occurrences[b]);
  }
};

// Ends the current operation for a formula kind the solver does not support,
// as a fatal condition "feature not implemented yet at [unit, line]".
[[noreturn]] void lp_not_implemented(const char* unit, int line);

}  // namespace kav
