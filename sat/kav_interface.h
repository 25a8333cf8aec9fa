// The solver's adapter to the theory engine.
//
// KAVInterface turns literals of atom records into the engine's atom ids and
// asserts them, saves and restores the engine's context in step with the
// decision levels, fetches the engine's explanation of an inconsistency, and
// precomputes which atoms share variables. It reaches the engine only through
// the process-wide table of theory callbacks, sat_theory: plain function
// pointers, which the engine side installs and tests replace by a mock. The
// default table is the empty theory, which accepts every assignment and
// offers no case split.
#pragma once

#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "sat/formula_manager.h"

namespace kav {

struct SatTheoryCallbacks {
  void (*reset)();                       // back to the context in which the question was asked
  void (*push)();                        // save the current context
  void (*pop)();                         // restore the context saved by the matching push
  int (*assert_atom)(int atom);          // nonzero while the context stays consistent
  int (*add_scratch_context)(int atom);  // the same for the scratch context
  void (*reset_scratch_context)();
  int (*is_explained)();
  int (*explain_size)();
  int (*explain_pop)();
  int (*explain_is_empty)();
  int (*is_connected)(int atom1, int atom2);  // a variable of atom1 occurs in atom2
  // Asked before a model is reported: -1 the question cannot be settled, 0
  // the assignment is accepted, n > 0 the number of items that split_pop
  // then hands out: solver literals of case splits, 0 after each
  // disjunction. The atoms may be new formulas of the formula manager.
  int (*final_check)() = nullptr;
  int (*split_pop)() = nullptr;
};

// The callbacks in use; the empty theory until replaced.
extern SatTheoryCallbacks sat_theory;
// The empty theory: every assertion succeeds, nothing is connected.
SatTheoryCallbacks sat_empty_theory();

class KAVInterface {
 public:
  KAVInterface(LPFormulaManager* manager, bool explain_mode);

  // Registers the literal of an atom record; repeats are ignored.
  void set_formula(int lit);
  // set_formula of an atom met during the search, with its connections to
  // the registered atoms (both ways) outside explanation mode; false when
  // it was registered already.
  bool add_formula(int lit);
  // Records, for every registered atom, the registered atoms connected to it
  // (nothing in explanation mode).
  void compute_associated_formulas_info();
  void reset() { sat_theory.reset(); }
  void push() { sat_theory.push(); }
  void pop() { sat_theory.pop(); }
  // Asserts the atom of lit (its negation for a negative lit) into the current
  // context, or into the scratch context; true while it stays consistent.
  bool assert_formula(int lit, bool scratch);
  bool is_explained() const { return sat_theory.is_explained() != 0; }
  // The engine's explanation of the last inconsistency: its atom ids and their
  // number, in a buffer that the next call overwrites.
  std::pair<const int*, unsigned> explain();

  // The literal whose truth the engine's atom id stands for, or 0.
  int literal_of_atom(int engine_atom) const;
  // The registered atoms connected to lit, or none.
  const std::vector<int>* associated(int lit) const;
  const std::vector<int>& atoms() const { return atoms_; }

  LPFormulaManager* formula_manager;
  double engine_time = 0;
  unsigned num_engine_calls = 0;
  bool explain_mode;

 private:
  std::vector<int> atoms_;  // in registration order
  std::unordered_set<int> atom_set_;
  std::unordered_map<int, std::vector<int>> associated_formulas_;
  std::unordered_map<int, int> atom_to_literal_;
};

}  // namespace kav
