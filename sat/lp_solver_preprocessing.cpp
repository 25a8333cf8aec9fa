// Level-0 simplifications before the clause form is built: fixing
// propositions of one polarity, merging literals that imply each other
// through the binary conjuncts of the root, and probing both values of
// heavily shared formulas.
//
// All three walk with explicit stacks: formula depth and implication chains
// grow with the input.
#include <algorithm>
#include <ctime>
#include <iostream>
#include <utility>
#include <vector>

#include "sat/lp_solver.h"
#include "sat/processor_clock.h"

namespace kav {

namespace {

unsigned id_of(int lit) { return static_cast<unsigned>(lit < 0 ? -lit : lit); }
double seconds(std::clock_t ticks) { return static_cast<double>(ticks) / 1000000.0; }

// LPFormulaPolarityForce: 0 none, 1 positive, 2 negative, 3 both.
int flip(int force) { return force == 1 ? 2 : force == 2 ? 1 : force; }

}  // namespace

// --- polarity

void LPSolver::apply_polarity_optimization(int lit) {
  std::clock_t start = processor_clock();
  if (verbose) std::cerr << "    applying polarity based optimization...\n";
  std::vector<int> polarities(num_formulas + 1, 0);
  apply_polarity_optimization_main_loop(lit, 1, polarities);
  // Starts at 2 because id 1 is the constant, which the walk skips. The marks restrict the pass to
  // formulas reached from lit.
  for (unsigned id = 2; id <= num_formulas; ++id) {
    if (!visit_marks[id]) continue;
    visit_marks[id] = 0;
    if (formula(id).kind == LP_PROPOSITION && polarities[id] != 3)
      assign_formula(static_cast<int>(id), polarities[id] == 1 ? 1 : -1, 0);
  }
  visit_marks[1] = 0;
  polarity_time = seconds(processor_clock() - start);
}

// Pushes the required polarity down from the literal and merges it into polarities, where two
// different values become 3.
bool LPSolver::apply_polarity_optimization_main_loop(int lit, int force,
                                                     std::vector<int>& polarities) {
  // Recording is idempotent, so each formula is walked once per force; the
  // result (no atom below) only ever widens an OR's or IFF's own polarity,
  // which fixes nothing, and is kept for the root alone.
  std::vector<std::vector<unsigned char>> walked(4);
  for (auto& w : walked) w.assign(num_formulas + 1, 0);
  bool no_atom = true;
  std::vector<std::pair<int, int>> stack{{lit, force}};
  while (!stack.empty()) {
    auto [l, f] = stack.back();
    stack.pop_back();
    unsigned id = id_of(l);
    if (id == 1) continue;
    visit_marks[id] = 1;
    // From here on f is the polarity of the formula itself rather than of the literal: -5 under
    // force 1 records 2 for formula 5.
    if (l < 0) f = flip(f);
    int& p = polarities[id];
    if (p == 0)
      p = f;
    else if (p != f && p != 3)
      p = 3;
    // Checked after the merge above, and separately per force: a formula first met as positive
    // must be walked again when it turns up as negative, or its arguments would miss that
    // polarity.
    if (walked[f][id]) continue;
    walked[f][id] = 1;
    const LPFormula& r = formula(id);
    switch (r.kind) {
      case LP_OR:
        for (unsigned k = 0; k < r.num_args; ++k) stack.push_back({manager->arg(id, k), f});
        break;
      case LP_IFF:
        // Either value of an argument can make an equivalence true, depending on the other side,
        // so both polarities are needed. The same goes for the condition of an ITE.
        stack.push_back({manager->arg(id, 0), 3});
        stack.push_back({manager->arg(id, 1), 3});
        break;
      case LP_ITE:
        stack.push_back({manager->arg(id, 0), 3});
        stack.push_back({manager->arg(id, 1), f});
        stack.push_back({manager->arg(id, 2), f});
        break;
      case LP_EXISTS:
        lp_not_implemented("LPSolver_polarity_optimization", 95);
      case LP_ATOM:
        no_atom = false;
        break;
      case LP_PROPOSITION:
        break;
    }
  }
  return no_atom;
}

// --- implication graph

unsigned LPSolver::literal2node_id(int lit) const {
  return lit > 0 ? static_cast<unsigned>(lit) : id_of(lit) + num_formulas + 1;
}

int LPSolver::node_id2literal(unsigned node) const {
  return node <= num_formulas ? static_cast<int>(node)
                              : static_cast<int>(num_formulas + 1) - static_cast<int>(node);
}

// Finds literals that imply each other, as strongly connected components of the graph of binary
// conjuncts, and merges them at level 0. Returns false if a merge fails.
bool LPSolver::apply_implication_graph_optimization() {
  std::clock_t start = processor_clock();
  if (verbose) std::cerr << "    applying implication graph optimization..." << std::flush;
  unsigned nodes = 2 * (num_formulas + 1);
  // Successors in the order of the lists they stand for, whose edges are put
  // at the front: the newest first.
  std::vector<std::vector<unsigned>> graph(nodes);
  bool any = false;
  unsigned r = id_of(root);
  if (root < 0 && formula(r).kind == LP_OR) {
    const LPFormula& conj = formula(r);
    for (unsigned k = 0; k < conj.num_args; ++k) {
      int b = manager->arg(r, k);
      const LPFormula& f = formula(id_of(b));
      // Only a negated OR of two arguments is a binary clause here, since the root being a negated
      // OR makes that inner OR true.
      if (b > 0 || f.kind != LP_OR || f.num_args != 2) continue;
      int x = manager->arg(id_of(b), 0), y = manager->arg(id_of(b), 1);
      // The clause x or y says that if x is false y holds, and the reverse, hence two edges.
      graph[literal2node_id(-x)].push_back(literal2node_id(y));
      graph[literal2node_id(-y)].push_back(literal2node_id(x));
      any = true;
    }
  }
  if (!any) {
    if (verbose) std::cerr << " not applicable\n";
    implication_graph_time = seconds(processor_clock() - start);
    return true;
  }
  if (verbose) std::cerr << "\n";
  for (auto& successors : graph) std::reverse(successors.begin(), successors.end());
  std::vector<std::vector<unsigned>> transposed(nodes);
  for (unsigned i = 0; i < nodes; ++i)
    for (unsigned j : graph[i]) transposed[j].insert(transposed[j].begin(), i);
  // First pass: finish order, the last finished first.
  std::vector<unsigned char> color(nodes, 0);
  std::vector<unsigned> finished;
  std::vector<std::pair<unsigned, unsigned>> stack;
  for (unsigned s = 0; s < nodes; ++s) {
    if (color[s] != 0) continue;
    color[s] = 1;
    stack.push_back({s, 0});
    while (!stack.empty()) {
      // Both names refer into the stack. The cursor is advanced before push_back, which may move
      // the elements, and neither name is read after it.
      auto& [n, next] = stack.back();
      if (next < graph[n].size()) {
        unsigned j = graph[n][next++];
        if (color[j] == 0) {
          color[j] = 1;
          stack.push_back({j, 0});
        }
        continue;
      }
      color[n] = 2;
      finished.push_back(n);
      stack.pop_back();
    }
  }
  // Second pass on the transposed graph: each tree is one strongly connected
  // component, and every node in it leads to the node it was reached from.
  std::fill(color.begin(), color.end(), 0);
  std::vector<unsigned> leader(nodes, 0);
  // Taking the last finished node first is what keeps each tree on the transposed graph inside one
  // component.
  for (auto it = finished.rbegin(); it != finished.rend(); ++it) {
    unsigned s = *it;
    if (color[s] != 0) continue;
    color[s] = 1;
    stack.push_back({s, 0});
    while (!stack.empty()) {
      auto& [n, next] = stack.back();
      if (next < transposed[n].size()) {
        unsigned j = transposed[n][next++];
        if (j == n) {
          if (leader[n] == 0) leader[n] = n;
        } else if (color[j] == 0) {
          // Stores the tree parent, not the root of the tree. Zero can mean no leader because node
          // 0 stands for no literal and has no edges.
          leader[j] = n;
          color[j] = 1;
          stack.push_back({j, 0});
        }
        continue;
      }
      color[n] = 2;
      stack.pop_back();
    }
  }
  bool ok = true;
  for (unsigned i = 0; i < nodes && ok; ++i) {
    unsigned c = leader[i];
    if (c == 0 || c == i) continue;
    ++num_implication_graph_assignments;
    // Gives the literal another literal as its value. Following the parents links a whole
    // component: if b was reached from a and c from b, then c takes b and b takes a.
    ok = assign_formula(node_id2literal(i), node_id2literal(c), 0);
  }
  implication_graph_time = seconds(processor_clock() - start);
  return ok;
}

// Prints the two edges of each binary conjunct as signed literals. If the root is not a
// conjunction, only the heading appears.
void LPSolver::dump_implication_graph(std::ostream& os) {
  // The graph is rebuilt from the root, as the optimization builds it.
  os << "Implication graph: \n";
  unsigned r = id_of(root);
  if (root >= 0 || formula(r).kind != LP_OR) return;
  auto edge = [&](int from, int to) {
    os << "  " << from << "[";
    manager->dump_literal(os, from);
    os << "] -> " << to << "[";
    manager->dump_literal(os, to);
    os << "]\n";
  };
  for (unsigned k = 0; k < formula(r).num_args; ++k) {
    int b = manager->arg(r, k);
    const LPFormula& f = formula(id_of(b));
    if (b > 0 || f.kind != LP_OR || f.num_args != 2) continue;
    int x = manager->arg(id_of(b), 0), y = manager->arg(id_of(b), 1);
    edge(-x, y);
    edge(-y, x);
  }
}

// --- lookahead

void LPSolver::open_probe() {
  theory.push();
  probe_trail_size_ = trail.size();
  decision_level = 1;
}

void LPSolver::close_probe() {
  while (trail.size() > probe_trail_size_) unassign_top_of_trail();
  decision_level = 0;
  theory.pop();
  // A probe that ended in a conflict may leave entries queued for assignments that no longer
  // exist.
  propagation_queue.reset();
}

// The resolved value of every id from 2 on, under the current assignment.
static void snapshot(const LPSolver& s, std::vector<int>& out) {
  out.assign(s.num_formulas + 1, 0);
  for (unsigned id = 2; id <= s.num_formulas; ++id) out[id] = s.resolve(static_cast<int>(id));
}

// Keeps what both probes agree on and leaves 0 elsewhere. An agreed value may be 1, -1 or another
// literal, as resolve can return a representative.
void LPSolver::compute_lookahead_intersection(const std::vector<int>& current,
                                              const std::vector<int>& saved,
                                              std::vector<int>& out) const {
  out.assign(num_formulas + 1, 0);
  for (unsigned id = 2; id <= num_formulas; ++id)
    if (current[id] == saved[id]) out[id] = current[id];
}

// Makes the agreed values permanent at level 0 and propagates them. Returns false on a
// contradiction.
bool LPSolver::consume_intersection(const std::vector<int>& out) {
  for (unsigned id = 2; id <= num_formulas; ++id) {
    // A formula that resolves to itself was left open by both probes, so there is nothing to
    // assign.
    if (out[id] == 0 || out[id] == static_cast<int>(id)) continue;
    // An earlier assignment in this loop may already have brought the value about.
    if (resolve(static_cast<int>(id)) == out[id]) continue;
    ++num_lookahead_assignments;
    if (!assign_formula(static_cast<int>(id), out[id], 0)) return false;
  }
  return propagate_rich_constraints() == 0;
}

// Tries both values of every open formula with enough parents. A value that fails forces the other
// one; if both work, whatever they have in common holds regardless.
bool LPSolver::apply_lookahead_optimization() {
  std::clock_t start = processor_clock();
  if (verbose) std::cerr << "    applying lookahead optimization...\n";
  std::vector<int> first, second, common;
  bool ok = true;
  for (unsigned i = 2; i <= num_formulas && ok; ++i) {
    int x = static_cast<int>(i);
    int v = resolve(x);
    if (v == 1 || v == -1) continue;
    const LPFormulaLists& fi = formula_lists[i];
    if (fi.positive_parents.size() + fi.negative_parents.size() < lookahead_min_parents) continue;
    open_probe();
    bool true_ok = assign_formula(x, 1, 0) && propagate_rich_constraints() == 0;
    // The snapshot has to be taken before close_probe undoes the assignments it reads.
    if (true_ok) snapshot(*this, first);
    close_probe();
    bool false_ok = false;
    // If true already failed, the false probe is skipped: x has to be false, and the assignment
    // below does that work at level 0.
    if (true_ok) {
      open_probe();
      false_ok = assign_formula(x, -1, 0) && propagate_rich_constraints() == 0;
      if (false_ok) snapshot(*this, second);
      close_probe();
    }
    if (true_ok && false_ok) {
      compute_lookahead_intersection(first, second, common);
      ok = consume_intersection(common);
      continue;
    }
    ++num_lookahead_assignments;
    // Repeats the surviving value outside the probe, so that it stays and later probes build on
    // it. A failure here means neither value is possible.
    ok = assign_formula(x, true_ok ? 1 : -1, 0) && propagate_rich_constraints() == 0;
  }
  lookahead_time = seconds(processor_clock() - start);
  return ok;
}

}  // namespace kav
