/*
 * Passes literals to whichever engine sat_theory points at and carries its answers back.
 * Registration through set_formula or add_formula comes first; in explanation mode it also fills
 * the map from engine ids to literals, otherwise atoms are linked by pairwise is_connected
 * queries. During a search assert_formula sends single atoms, and explain drains the engine's ids,
 * which literal_of_atom maps back to literals.
 */
#include "sat/kav_interface.h"

#include <ctime>

#include "sat/processor_clock.h"
#include "sat/sat_api.h"

namespace kav {

namespace {

void no_op() {}
int accept(int) { return 1; }
int no() { return 0; }
int zero_size() { return 0; }
int empty() { return 1; }
int unconnected(int, int) { return 0; }

double seconds(std::clock_t ticks) { return static_cast<double>(ticks) / 1000000.0; }

// Shared by all adapters: explanations cost no allocation in the steady state.
std::vector<int>& result_buffer() {
  static std::vector<int> result;
  return result;
}

}  // namespace

SatTheoryCallbacks sat_empty_theory() {
  // The values follow the field order of SatTheoryCallbacks. The emptiness test answers 1, which
  // ends the draining loop in explain at once; the last two callbacks are null, so a caller must
  // test them first.
  return SatTheoryCallbacks{no_op,     no_op, no_op, accept,      accept,  no_op,  no,
                            zero_size, no,    empty, unconnected, nullptr, nullptr};
}

SatTheoryCallbacks sat_theory = sat_empty_theory();

KAVInterface::KAVInterface(LPFormulaManager* manager, bool explain)
    : formula_manager(manager), explain_mode(explain) {}

void KAVInterface::set_formula(int lit) {
  if (atom_set_.insert(lit).second) atoms_.push_back(lit);
  if (explain_mode) {
    const LPFormula& r = formula_manager->formula(static_cast<unsigned>(lit < 0 ? -lit : lit));
    // Both fields are union members, so the record must be an atom. For literal 7 with atom 12 and
    // negated atom 13, 12 maps to 7 and 13 to -7.
    atom_to_literal_[r.atom] = lit;
    atom_to_literal_[r.negated_atom] = -lit;
  }
}

// Ordered pairs are asked about, so n atoms cost n * (n - 1) calls. The lists are only appended
// to: a second run would repeat entries.
void KAVInterface::compute_associated_formulas_info() {
  if (explain_mode) {
    SAT_associated_formulas_time = 0;
    return;
  }
  std::clock_t start = processor_clock();
  auto atom_of = [this](int l) {
    return formula_manager->formula(static_cast<unsigned>(l < 0 ? -l : l)).atom;
  };
  for (int x : atoms_)
    for (int y : atoms_)
      if (x != y && sat_theory.is_connected(atom_of(x), atom_of(y)) != 0)
        associated_formulas_[x].push_back(y);
  SAT_associated_formulas_time = seconds(processor_clock() - start);
}

bool KAVInterface::add_formula(int lit) {
  if (atom_set_.count(lit) != 0) return false;
  set_formula(lit);
  if (explain_mode) return true;
  auto atom_of = [this](int l) {
    return formula_manager->formula(static_cast<unsigned>(l < 0 ? -l : l)).atom;
  };
  for (int y : atoms_) {
    // set_formula has just appended lit itself to atoms_.
    if (y == lit) continue;
    if (sat_theory.is_connected(atom_of(lit), atom_of(y)) != 0)
      associated_formulas_[lit].push_back(y);
    if (sat_theory.is_connected(atom_of(y), atom_of(lit)) != 0)
      associated_formulas_[y].push_back(lit);
  }
  return true;
}

bool KAVInterface::assert_formula(int lit, bool scratch) {
  ++num_engine_calls;
  const LPFormula& r = formula_manager->formula(static_cast<unsigned>(lit < 0 ? -lit : lit));
  int id = lit > 0 ? r.atom : r.negated_atom;
  std::clock_t start = processor_clock();
  int answer = scratch ? sat_theory.add_scratch_context(id) : sat_theory.assert_atom(id);
  engine_time += seconds(processor_clock() - start);
  return answer != 0;
}

std::pair<const int*, unsigned> KAVInterface::explain() {
  int n = sat_theory.explain_size();
  std::vector<int>& result = result_buffer();
  // The announced size only guides allocation: with an empty buffer, 100 gives 200 slots. The loop
  // stops on explain_is_empty and grows the buffer if more ids arrive.
  if (n > 0 && static_cast<std::size_t>(n) > result.size())
    result.resize(2 * static_cast<std::size_t>(n));
  unsigned count = 0;
  while (sat_theory.explain_is_empty() == 0) {
    int id = sat_theory.explain_pop();
    if (count == result.size()) result.resize(result.empty() ? 64 : 2 * result.size());
    result[count++] = id;
  }
  return {result.data(), count};
}

int KAVInterface::literal_of_atom(int engine_atom) const {
  auto found = atom_to_literal_.find(engine_atom);
  // No literal is 0, so 0 can mean not found; outside explanation mode the map stays empty.
  return found == atom_to_literal_.end() ? 0 : found->second;
}

const std::vector<int>* KAVInterface::associated(int lit) const {
  auto found = associated_formulas_.find(lit);
  return found == associated_formulas_.end() ? nullptr : &found->second;
}

}  // namespace kav
