// Assignment, rich propagation over the formula graph, and two-watched-literal
// propagation over the clauses.
#include <algorithm>
#include <ctime>

#include "sat/lp_solver.h"
#include "sat/processor_clock.h"

namespace kav {

namespace {

unsigned id_of(int lit) { return static_cast<unsigned>(lit < 0 ? -lit : lit); }
double seconds(std::clock_t ticks) { return static_cast<double>(ticks) / 1000000.0; }

}  // namespace

// Follows values from literal to literal and returns the last one in the chain, not the truth
// value stored there. A negative literal flips the sign of the link: with values[5] = -3 and
// values[3] = 0, literal 5 yields -3 and -5 yields 3.
int LPSolver::assigned_representative(int lit) const {
  int v = lit;
  for (;;) {
    int next = values[id_of(v)];
    if (next == 0 || next == 1 || next == -1) return v;
    v = v > 0 ? next : -next;
  }
}

// The sign of antecedent picks the reason: -k is clause k, a positive number is a formula, scanned
// together with its direct arguments. Undoing an assignment resets its level to 0, so unassigned
// entries cannot raise the result.
unsigned LPSolver::get_max_decision_level_of(int antecedent) const {
  unsigned best = 0;
  if (antecedent < 0) {
    unsigned k = static_cast<unsigned>(-antecedent);
    const int* l = clause_literals(k);
    for (unsigned i = 0; i < clauses[k].size; ++i) {
      unsigned lv = formula_info[id_of(l[i])].level;
      if (lv > best) best = lv;
    }
    return best;
  }
  unsigned f = static_cast<unsigned>(antecedent);
  best = formula_info[f].level;
  const LPFormula& r = formula(f);
  switch (r.kind) {
    case LP_OR:
    case LP_IFF:
    case LP_ITE:
      for (unsigned i = 0; i < r.num_args; ++i) {
        unsigned lv = formula_info[id_of(manager->arg(f, i))].level;
        if (lv > best) best = lv;
      }
      break;
    case LP_EXISTS:
      lp_not_implemented("LPSolver", 1170);
    case LP_PROPOSITION:
    case LP_ATOM:
      break;
  }
  return best;
}

// A decision has no antecedent and takes the current level. While use_current_level is set,
// implied literals take it too, without a scan; is_satisfiable clears the flag on a conflict, and
// levels then come from the antecedents.
unsigned LPSolver::level_for(int antecedent) const {
  if (antecedent == 0 || use_current_level) return decision_level;
  return get_max_decision_level_of(antecedent);
}

void LPSolver::set_assignment(unsigned id, int value, int antecedent) {
  unsigned level = level_for(antecedent);
  trail.push_back(id);
  formula_info[id].level = level;
  formula_info[id].antecedent = antecedent;
  set_value(id, value);
}

// equivalence_next links a class in a ring of signed literals, and a formula on its own points at
// itself, so the walk ends back at id.
void LPSolver::add_equivalence_class_to_queue(unsigned id) {
  propagation_queue.push(id);
  for (int m = formula_info[id].equivalence_next; id_of(m) != id;
       m = formula_info[id_of(m)].equivalence_next)
    propagation_queue.push(id_of(m));
}

// Makes two literals equal, where b may be the constant 1 or -1, and returns false on
// contradiction. Both are resolved first, so an already bound formula is not bound again.
bool LPSolver::assign_formula(int a, int b, int antecedent) {
  a = resolve(a);
  b = resolve(b);
  if (a == b) return true;
  if (a == -b) {
    if (in_search) set_conflict_point(antecedent);
    return false;
  }
  if (antecedent != 0) ++num_deductions;
  int x = a, y = b;
  // The larger id is bound to the smaller, so the constant, id 1, is not bound to another formula.
  // Both a = 7, b = -4 and a = -7, b = 4 end in values[7] = -4.
  if (id_of(a) < id_of(b)) x = b, y = a;
  unsigned i = id_of(x);
  // Clause propagation skips formulas without a truth value, so the search queues just the bound
  // one. Rich propagation also uses equivalences, so there the parents of every member need a
  // visit.
  if (in_search)
    propagation_queue.push(i);
  else
    add_equivalence_class_to_queue(i);
  int value = x > 0 ? y : -y;
  if (y == 1 || y == -1) {
    set_assignment(i, value, antecedent);
    return true;
  }
  unsigned j = id_of(y);
  add_equivalence_class_to_queue(j);
  set_assignment(i, value, antecedent);
  int& next_i = formula_info[i].equivalence_next;
  int& next_j = formula_info[j].equivalence_next;
  // Exchanging the successors of one node in each ring joins the two rings. Opposite signs negate
  // the links: binding lone 7 to -4 leaves next of 7 as -4 and next of 4 as -7.
  if ((x > 0) == (y > 0)) {
    std::swap(next_i, next_j);
  } else {
    int old_i = next_i;
    next_i = -next_j;
    next_j = -old_i;
  }
  return true;
}

// Both cells must still hold what that merge left in them, so later merges through them have to be
// undone first. With next of 7 = -4 and next of 4 = -7, value -4 makes both lone again.
void LPSolver::unlink_from_ring(unsigned f, int value) {
  // The inverse of the exchange that merged f into the class of value.
  unsigned j = id_of(value);
  int& next_f = formula_info[f].equivalence_next;
  int& next_j = formula_info[j].equivalence_next;
  if (value > 0) {
    std::swap(next_f, next_j);
  } else {
    int old_f = next_f;
    next_f = -next_j;
    next_j = -old_f;
  }
}

bool LPSolver::fast_assign_formula(int lit, int value, int antecedent) {
  unsigned id = id_of(lit);
  if (lit < 0) value = -value;
  if (values[id] == value) return true;
  if (values[id] == -value) {
    set_conflict_point(antecedent);
    return false;
  }
  if (antecedent != 0) ++num_deductions;
  if (formula(id).kind == LP_ATOM) ++atoms_assigned_since_check;
  propagation_queue.push(id);
  set_assignment(id, value, antecedent);
  return true;
}

// The cursor has passed entries that were assigned, so one that loses its value must pull it back
// to be decided again. With the cursor at 9, rank 4 moves it to 4 and rank 12 leaves it. In mode
// 0, backtrack restores the cursor instead.
void LPSolver::lower_cursor_to(unsigned id) {
  if (branching_mode == 1 || (branching_mode == 2 && is_atomic(id))) {
    if (id < decision_rank.size()) {
      unsigned rank = decision_rank[id];
      if (rank < decision_order.size() && decision_order[rank] == id && rank < decision_cursor)
        decision_cursor = rank;
    }
  }
}

void LPSolver::unassign_top_of_trail() {
  unsigned t = trail.back();
  trail.pop_back();
  int v = values[t];
  if (v != 0 && v != 1 && v != -1) unlink_from_ring(t, v);
  set_value(t, 0);
  formula_info[t].level = 0;
  formula_info[t].antecedent = 0;
  lower_cursor_to(t);
}

// --- rich propagation

int LPSolver::propagate_rich_constraints() {
  while (!propagation_queue.empty()) {
    unsigned i = propagation_queue.pop();
    // A representative has value 0 yet may have gained members that its parents can use. Just a
    // formula both unassigned and alone in its ring has nothing to pass on.
    if (values[i] == 0 && formula_info[i].equivalence_next == static_cast<int>(i)) continue;
    if (!is_atomic(i)) {
      int failed = propagate_logic_constraint_downward(i);
      if (failed != 0) return failed;
    }
    const IdList& pos = formula_lists[i].positive_parents;
    for (unsigned k = 0; k < pos.size(); ++k) {
      int failed = propagate_logic_constraint_upward(i, pos[k], false);
      if (failed != 0) return failed;
    }
    const IdList& neg = formula_lists[i].negative_parents;
    for (unsigned k = 0; k < neg.size(); ++k) {
      int failed = propagate_logic_constraint_upward(i, neg[k], true);
      if (failed != 0) return failed;
    }
  }
  propagation_queue.reset();
  return 0;
}

int LPSolver::propagate_logic_constraint_downward(unsigned node) {
  const LPFormula& f = formula(node);
  int x = static_cast<int>(node);
  auto assign = [&](int a, int b) { return assign_formula(a, b, 0); };
  switch (f.kind) {
    case LP_OR: {
      unsigned n = f.num_args;
      // Read the arguments first: the manager is not touched here, but keep
      // the rule independent of the record's storage.
      int c = resolve(x);
      if (c == -1) {
        for (unsigned k = 0; k < n; ++k)
          if (!assign(manager->arg(node, k), -1)) return x;
        return 0;
      }
      bool all_false = true, unit = true, any_true = false;
      int e = 0;
      for (unsigned k = 0; k < n; ++k) {
        int v = resolve(manager->arg(node, k));
        if (v == -c && c != 1) {
          // The argument is the negation of x: x cannot be false.
          if (!assign(v, -1)) return x;
          // all_false is left as it was, since this argument is now false. If the others are false
          // too, making x false below fails and reports the contradiction.
          c = 1;
          continue;
        }
        if (v == 1) {
          all_false = false;
          unit = false;
          any_true = true;
        } else if (v == -1) {
          continue;
        } else {
          all_false = false;
          // e is the one distinct undecided literal, so repeats keep the unit case: with x true,
          // arguments -1, 5, 5 force 5 true, while 5, -5 clear unit.
          if (e == 0 || v == e)
            e = v;
          else
            unit = false;
        }
      }
      if (all_false && !assign(x, -1)) return x;
      if (c == 1 && unit && !any_true && e != 0 && !assign(e, 1)) return x;
      return 0;
    }
    case LP_IFF: {
      int a = manager->arg(node, 0), b = manager->arg(node, 1);
      int vx = resolve(x);
      if (vx == 1) return assign(b, a) ? 0 : x;
      if (vx == -1) return assign(b, -a) ? 0 : x;
      // With x undecided, an argument tied to x settles the other one: a = (a iff b) holds just
      // when b is true. A known argument is left to the upward step.
      int va = resolve(a);
      if (va == vx) return assign(b, 1) ? 0 : x;
      if (va == -vx) return assign(b, -1) ? 0 : x;
      int vb = resolve(b);
      if (vb == vx) return assign(a, 1) ? 0 : x;
      if (vb == -vx) return assign(a, -1) ? 0 : x;
      return 0;
    }
    case LP_ITE: {
      int c = manager->arg(node, 0), t = manager->arg(node, 1), e = manager->arg(node, 2);
      int vx = resolve(x);
      // x stands for c ? t : e. When x differs from one branch, c must choose the other, which
      // then equals x: x true and t false give c false and e true.
      if (vx == 1) {
        if (resolve(t) == -1) return assign(c, -1) && assign(e, 1) ? 0 : x;
        if (resolve(e) == -1) return assign(c, 1) && assign(t, 1) ? 0 : x;
      } else if (vx == -1) {
        if (resolve(e) == 1) return assign(c, 1) && assign(t, -1) ? 0 : x;
        if (resolve(t) == 1) return assign(c, -1) && assign(e, -1) ? 0 : x;
      }
      return 0;
    }
    case LP_EXISTS:
      lp_not_implemented("LPSolver_constraint_propagation", 308);
    case LP_PROPOSITION:
    case LP_ATOM:
      return 0;
  }
  return 0;
}

int LPSolver::propagate_logic_constraint_upward(unsigned child, unsigned parent, bool negated) {
  const LPFormula& f = formula(parent);
  int x = static_cast<int>(parent);
  auto assign = [&](int a, int b) { return assign_formula(a, b, 0); };
  switch (f.kind) {
    case LP_OR: {
      int o = negated ? -static_cast<int>(child) : static_cast<int>(child);
      int v = resolve(o);
      unsigned n = f.num_args;
      if (v == 1) return assign(x, 1) ? 0 : x;
      if (v == -1) {
        if (resolve(x) == -1) return 0;
        int u = 0;
        for (unsigned k = 0; k < n; ++k) {
          int va = resolve(manager->arg(parent, k));
          if (va == 1) return 0;
          if (va == -1) continue;
          if (u == 0)
            u = va;
          else if (va != u)
            return 0;
        }
        // u is the single distinct literal that is not false. Arguments -1, 5, 5 tie x to 5, or
        // make 5 true if x already is; with none left, x is false.
        return assign(x, u == 0 ? -1 : u) ? 0 : x;
      }
      for (unsigned k = 0; k < n; ++k) {
        int va = resolve(manager->arg(parent, k));
        if (va != v) {
          if (va == -v) return assign(x, 1) ? 0 : x;
          return 0;
        }
      }
      return assign(x, v) ? 0 : x;
    }
    case LP_IFF: {
      int a = manager->arg(parent, 0), b = manager->arg(parent, 1);
      // Read once for the whole case. The assignments below only add facts, so a relation found
      // here still holds when it is tested at the end.
      int va = resolve(a), vb = resolve(b), vx = resolve(x);
      if (id_of(a) == child) {
        if (va == 1) {
          if (!assign(x, b)) return x;
        } else if (va == -1) {
          if (!assign(x, -b)) return x;
        } else if (va == vx) {
          if (!assign(b, 1)) return x;
        } else if (va == -vx) {
          if (!assign(b, -1)) return x;
        }
      }
      if (id_of(b) == child) {
        if (vb == 1) {
          if (!assign(x, a)) return x;
        } else if (vb == -1) {
          if (!assign(x, -a)) return x;
        } else if (vb == vx) {
          if (!assign(a, 1)) return x;
        } else if (vb == -vx) {
          if (!assign(a, -1)) return x;
        }
      }
      if (va == vb) return assign(x, 1) ? 0 : x;
      if (va == -vb) return assign(x, -1) ? 0 : x;
      return 0;
    }
    case LP_ITE: {
      int c = manager->arg(parent, 0), t = manager->arg(parent, 1), e = manager->arg(parent, 2);
      if (id_of(c) == child) {
        int vc = resolve(c);
        if (vc == 1 && !assign(x, t)) return x;
        if (vc == -1 && !assign(x, e)) return x;
      }
      if (id_of(t) != child && id_of(e) != child) return 0;
      int vt = resolve(t), ve = resolve(e), vx = resolve(x);
      if (id_of(t) == child && vx == 1 && vt == -1) {
        if (!assign(c, -1) || !assign(e, 1)) return x;
      }
      if (id_of(e) == child && vx == 1 && ve == -1) {
        if (!assign(c, 1) || !assign(t, 1)) return x;
      }
      // Equal branches fix x whatever c is, as the last return does. With different ones, a false
      // x excludes a true branch: t true gives c false and e false.
      if (vt != ve) {
        if (vx == -1 && vt == 1) return assign(c, -1) && assign(e, -1) ? 0 : x;
        if (vx == -1 && ve == 1) return assign(c, 1) && assign(t, -1) ? 0 : x;
        return 0;
      }
      return assign(x, t) ? 0 : x;
    }
    case LP_EXISTS:
      lp_not_implemented("LPSolver_constraint_propagation", 574);
    case LP_PROPOSITION:
    case LP_ATOM:
      return 0;
  }
  return 0;
}

// --- clausal propagation

int LPSolver::propagate_clausal_constraints() {
  std::clock_t start = phase_clock();
  int result = 0;
  while (!propagation_queue.empty()) {
    unsigned i = propagation_queue.pop();
    if (values[i] == 0) continue;
    result = propagate_watches(i);
    if (result != 0) break;
  }
  if (result == 0) propagation_queue.reset();
  propagation_time += seconds(phase_clock() - start);
  return result;
}

// Visits the clauses watching the literal of i that is now false, and moves the watch, implies the
// other watched literal or returns the negated clause number. The list is compacted in place: r
// reads, w writes, and an entry not copied back leaves it.
int LPSolver::propagate_watches(unsigned i) {
  int v = resolve(static_cast<int>(i));
  if (v != 1 && v != -1) return 0;
  // List 2 * i belongs to literal i and 2 * i + 1 to -i: when 6 becomes true, list 13 gives the
  // clauses watching -6.
  IdList& list = watch_lists[v == 1 ? 2 * i + 1 : 2 * i];
  const unsigned i_level = formula_info[i].level;
  // Raw views of what the walk reads: the compiler cannot tell that pushing on
  // another literal's list leaves these in place, and would reload them.
  int* const pool = literal_pool.data();
  const signed char* const lv = literal_values_.data() + literal_offset_;
  const LPInternalFormulaInfo* const info = formula_info.data();
  IdList* const lists = watch_lists.data();
  unsigned* const entries = list.data();
  // 1 when the literal is true or unknown (its value read directly: an
  // equivalent literal is neither).
  auto open = [lv](int lit) -> unsigned {
    return static_cast<unsigned char>(lv[lit]) <= 1 ? 1u : 0u;
  };
  // Bit k for the open literal among the four at l.
  auto open4 = [&open](const int* l) -> unsigned {
    return open(l[0]) | open(l[1]) << 1 | open(l[2]) << 2 | open(l[3]) << 3;
  };
  const unsigned n = list.size();
  unsigned w = 0, r = 0;
  int conflict = 0;
  for (; r < n; ++r) {
    // A visit reads one clause, header and literals together, at a place the
    // list gives: ask for it a few entries ahead.
    {
      // Near the end of the list the last entry is asked for again, which
      // costs less than a branch that the end of every list mispredicts.
      const int* ahead = pool + entries[r + 16 < n ? r + 16 : n - 1];
      __builtin_prefetch(ahead - kClauseHeader);
      __builtin_prefetch(ahead + 7);
    }
    // An entry is the pool offset of the clause's first literal. Just before it lies the header:
    // size with the deleted bit, two watched positions, two watched literals, and the clause
    // number last.
    const unsigned at = entries[r];
    int* const lits = pool + at;
    int* const header = lits - kClauseHeader;
    const unsigned size = static_cast<unsigned>(header[0]);
    if (size & kDeletedBit) continue;
    const int ante = -header[kClauseHeader - 1];
    if (size == 2) {
      entries[w++] = at;
      int other = id_of(lits[0]) == i ? lits[1] : lits[0];
      if (!fast_assign_formula(other, 1, ante)) {
        conflict = ante;
        ++r;
        break;
      }
      continue;
    }
    // Selections below are arithmetic where they can be: which watch is i's,
    // and where the first open literal lies, follow no pattern a branch could
    // learn.
    const unsigned w1 = static_cast<unsigned>(header[1]), w2 = static_cast<unsigned>(header[2]);
    const int l1 = header[3], l2 = header[4];
    // A mask of all ones or all zeros: a ^ ((a ^ b) & mask) yields b or a. With w1 = 0 and w2 = 3,
    // o is 3 if the first watch is i's, else 0.
    const unsigned first_is_i = id_of(l1) == i ? ~0u : 0u;
    const unsigned o = w1 ^ ((w1 ^ w2) & first_is_i);
    const int olit = l1 ^ ((l1 ^ l2) & static_cast<int>(first_is_i));
    const int ov = lv[olit];
    // The first literal other than o's that is true or unknown takes the
    // watch; failing that, the first false one of the highest level above
    // i's. The cell watching i is false at i's level, so it is neither. Most
    // visits find it among the first four cells. A clause of three literals
    // reads its last one twice, the copy masked off.
    const unsigned more = static_cast<unsigned>(size > 3);
    unsigned found = open(lits[0]) | open(lits[1]) << 1 | open(lits[2]) << 2 |
                     (open(lits[2 + more]) & more) << 3;
    // Drops the other watch's position, which cannot serve twice. With o = 1 and open literals at
    // 1 and 3, found goes from binary 1010 to 1000, so target is 3. The & 31 keeps the shift
    // defined for large o, where the mask is zero anyway.
    found &= ~((1u << (o & 31)) & (0u - static_cast<unsigned>(o < 4)));
    unsigned target = size;
    if (found != 0) {
      target = static_cast<unsigned>(__builtin_ctz(found));
    } else {
      unsigned p = 4;
      for (; p + 4 <= size; p += 4) {
        unsigned m = open4(lits + p);
        // o - p is unsigned, so an o below p wraps to a large number and clears nothing. For o = 6
        // and p = 4, bit 2 is cleared.
        m &= ~((1u << ((o - p) & 31)) & (0u - static_cast<unsigned>(o - p < 4)));
        if (m != 0) {
          target = p + static_cast<unsigned>(__builtin_ctz(m));
          break;
        }
      }
      if (target == size)
        for (; p < size; ++p)
          if (p != o && open(lits[p])) {
            target = p;
            break;
          }
    }
    const bool candidate = target != size;
    if (!candidate) {
      // Backtracking frees the highest levels first. If the watch stayed on a lower one, another
      // literal could become unknown while the watch remained false, and a later implication would
      // be missed. On a tie the present watch stays.
      unsigned best_level = i_level;
      for (unsigned p = 0; p < size; ++p) {
        if (p == o || lv[lits[p]] != -1) continue;
        unsigned level = info[id_of(lits[p])].level;
        if (level > best_level) {
          best_level = level;
          target = p;
        }
      }
    }
    if (target != size) {
      const int moved = lits[target];
      const unsigned slot = first_is_i ? 1 : 2;
      header[slot] = static_cast<int>(target);
      header[slot + 2] = moved;
      // moved is never the literal whose list is being walked, so this push cannot reallocate
      // entries under the loop.
      lists[watch_index(moved)].push_back(at);
      // The other watch is false as well, so its formula is queued again and its list gets another
      // walk with the new watch in place.
      if (ov == -1) propagation_queue.push(id_of(olit));
    } else {
      entries[w++] = at;
    }
    if (!candidate && ov != 1) {
      if (!fast_assign_formula(olit, 1, ante)) {
        conflict = ante;
        ++r;
        break;
      }
    }
  }
  // After a conflict the unvisited entries must stay, or their clauses would lose a watch.
  // Otherwise nothing is left to copy.
  for (; r < n; ++r) entries[w++] = entries[r];
  list.truncate(w);
  return conflict;
}

}  // namespace kav
