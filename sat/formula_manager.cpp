/*
 * Stores propositional formulas, shares equal ones and names them by signed ints: a negative id is
 * the negation, 1 is true and -1 false. A creator simplifies its input, writes a candidate record
 * at next_id_ with its arguments past args_pool_used_, and intern_candidate returns an equal
 * earlier id or commits the slot. The hash set holds ids and reads the records through the
 * manager, so a candidate must be filled in before a lookup. normalize_formula rebuilds a formula
 * through the same creators.
 */
#include "sat/formula_manager.h"

#include <climits>
#include <cstdlib>
#include <iostream>

#include "foundation/error.h"
#include "sat/sort_fcn.h"
#include "sat/ustring.h"

namespace kav {

namespace {

// INT_MIN has no positive counterpart, so lit must not be INT_MIN; is_valid tests for it before
// calling.
unsigned abs_id(int lit) {
  return lit < 0 ? static_cast<unsigned>(-lit) : static_cast<unsigned>(lit);
}

}  // namespace

// Hashes the content, so that equal records under different ids meet. The kind is left out and
// LPFormulaIdEqualTo tells kinds apart; arguments 2 and 4 give 3 * 2 + 4 = 10.
std::size_t LPFormulaIdHashFcn::operator()(unsigned id) const {
  const LPFormula& f = manager->formulas_[id];
  std::uint32_t h = 0;
  switch (f.kind) {
    case LP_PROPOSITION:
      for (const char* c = f.name; *c != '\0'; ++c)
        h = 5 * h + static_cast<std::uint32_t>(static_cast<signed char>(*c));
      break;
    case LP_ATOM:
      h = static_cast<std::uint32_t>(f.atom);
      break;
    case LP_OR:
    case LP_IFF:
    case LP_ITE:
    case LP_EXISTS: {
      const int* a = manager->args_pool_.data() + f.args;
      for (unsigned i = 0; i < f.num_args; ++i) h = 3 * h + static_cast<std::uint32_t>(a[i]);
      break;
    }
  }
  return h;
}

bool LPFormulaIdEqualTo::operator()(unsigned a, unsigned b) const {
  const LPFormula& x = manager->formulas_[a];
  const LPFormula& y = manager->formulas_[b];
  if (x.kind != y.kind) return false;
  switch (x.kind) {
    case LP_PROPOSITION:
      return x.name == y.name;
    case LP_ATOM:
      return x.atom == y.atom;
    case LP_OR:
    case LP_IFF:
    case LP_ITE:
    case LP_EXISTS: {
      if (x.num_args != y.num_args) return false;
      const int* p = manager->args_pool_.data();
      for (unsigned i = 0; i < x.num_args; ++i)
        if (p[x.args + i] != p[y.args + i]) return false;
      return true;
    }
  }
  return false;
}

LPFormulaManager::LPFormulaManager(unsigned formulas_size, unsigned args_pool_size,
                                   unsigned buckets)
    : formula_set_(buckets, LPFormulaIdHashFcn{this}, LPFormulaIdEqualTo{this}),
      formulas_size_(formulas_size < 2 ? 2 : formulas_size),
      args_pool_size_(args_pool_size < 1 ? 1 : args_pool_size) {
  // Slot 0 stays unused because 0 cannot carry a sign. The lower limits on both sizes keep the
  // later doubling from sticking at 0.
  formulas_.resize(2);
  formulas_[1].kind = LP_PROPOSITION;
  formulas_[1].name = UString::uniqueString("true");
  formulas_[1].args = 0;
}

bool LPFormulaManager::is_valid(int lit) const {
  return lit != 0 && lit != INT_MIN && abs_id(lit) < next_id_;
}

void LPFormulaManager::reserve_formula() {
  if (next_id_ >= static_cast<unsigned>(INT_MAX))
    throw Failure("LPFormulaManager: too many formulas");
  while (next_id_ >= formulas_size_) formulas_size_ *= 2;
  // formulas_size_ is only a doubled count; the vector itself grows here, which can move it and
  // invalidate references into formulas_.
  if (formulas_.size() <= next_id_) formulas_.resize(next_id_ + 1);
}

void LPFormulaManager::reserve_args(unsigned k) {
  if (static_cast<unsigned long>(args_pool_used_) + k >= UINT_MAX / 2)
    throw Failure("LPFormulaManager: argument pool exhausted");
  while (args_pool_used_ + k >= args_pool_size_) args_pool_size_ *= 2;
  if (args_pool_.size() < args_pool_used_ + k + 1) args_pool_.resize(args_pool_used_ + k + 1);
}

// The candidate is looked up by its own id, so its content is compared with the stored records. On
// a match neither counter moves, and the next creator overwrites the slot and its arguments.
int LPFormulaManager::intern_candidate(unsigned k) {
  auto found = formula_set_.find(next_id_);
  if (found != formula_set_.end()) return static_cast<int>(*found);
  args_pool_used_ += k;
  formula_set_.insert(next_id_);
  return static_cast<int>(next_id_++);
}

int LPFormulaManager::build_record(LPFormulaKind kind, unsigned k, const int* lits) {
  reserve_formula();
  reserve_args(k);
  for (unsigned i = 0; i < k; ++i) args_pool_[args_pool_used_ + i] = lits[i];
  LPFormula& f = formulas_[next_id_];
  f.kind = kind;
  f.num_args = k;
  f.args = args_pool_used_;
  return intern_candidate(k);
}

int LPFormulaManager::create_proposition(const char* name) {
  const char* interned = UString::uniqueString(name);
  reserve_formula();
  LPFormula& f = formulas_[next_id_];
  f.kind = LP_PROPOSITION;
  f.name = interned;
  f.args = 0;
  return intern_candidate(0);
}

int LPFormulaManager::create_atom(int atom, int negated_atom) {
  reserve_formula();
  LPFormula& f = formulas_[next_id_];
  f.kind = LP_ATOM;
  f.atom = atom;
  f.negated_atom = negated_atom;
  auto found = formula_set_.find(next_id_);
  if (found != formula_set_.end()) return static_cast<int>(*found);
  // The opposite atom may already be stored, and then its negation is the answer: if
  // create_atom(7, 8) gave id n, create_atom(8, 7) finds 7 after the swap and returns -n.
  f.atom = negated_atom;
  f.negated_atom = atom;
  found = formula_set_.find(next_id_);
  if (found != formula_set_.end()) return -static_cast<int>(*found);
  f.atom = atom;
  f.negated_atom = negated_atom;
  return intern_candidate(0);
}

// Orders the pair by id, so swapped arguments share one record and a constant, having the smallest
// id, lands in x. For example, create_iff(5, -1) puts -1 in x and returns -5.
int LPFormulaManager::create_iff(int a, int b) {
  if (a == b) return 1;
  if (a == -b) return -1;
  int x = a, y = b;
  if (abs_id(b) < abs_id(a)) x = b, y = a;
  if (x == 1) return y;
  if (x == -1) return -y;
  int lits[2] = {x, y};
  return build_record(LP_IFF, 2, lits);
}

int LPFormulaManager::create_ite(int c, int t, int e) {
  if (t == e) return e;
  if (c == 1) return t;
  if (c == -1) return e;
  if (t == 1) return create_or(c, e);
  // A false then-branch leaves (not c) and e, which is the negation of (c or not e); the other
  // constant branches turn into disjunctions in the same way.
  if (t == -1) return -create_or(c, -e);
  if (e == 1) return create_or(-c, t);
  if (e == -1) return -create_or(-c, -t);
  int lits[3] = {c, t, e};
  return build_record(LP_ITE, 3, lits);
}

int LPFormulaManager::create_or(int a, int b) {
  static int TmpArguments[2];
  TmpArguments[0] = a;
  TmpArguments[1] = b;
  return create_or(2, TmpArguments);
}

// Uses the free end of the pool as scratch space, so an early return commits nothing and the
// survivors are already in place for the record. lits must not point into the pool, which
// reserve_args can move.
int LPFormulaManager::create_or(unsigned n, const int* lits) {
  if (n == 0) return -1;
  reserve_args(n);
  int* p = args_pool_.data() + args_pool_used_;
  for (unsigned i = 0; i < n; ++i) p[i] = lits[i];
  static sortFcn<int, LPFormulaIdLt> sortFn;
  sortFn.set_array(p);
  sortFn.sort(n);
  unsigned i = 0;
  // Relies on the sort putting constants first and equal or opposite literals side by side. Sorted
  // as -1, 2, 4, 4, the false constant is skipped, one 4 is dropped and kept ends at 2; 2 beside
  // -2 makes the disjunction true.
  for (; i < n && (p[i] == 1 || p[i] == -1); ++i)
    if (p[i] == 1) return 1;
  if (i == n) return -1;
  unsigned kept = 1;
  p[0] = p[i];
  for (++i; i < n; ++i) {
    int last = p[kept - 1];
    if (p[i] == last) continue;
    if (p[i] == -last) return 1;
    p[kept++] = p[i];
  }
  if (kept == 1) return p[0];
  reserve_formula();
  LPFormula& f = formulas_[next_id_];
  f.kind = LP_OR;
  f.num_args = kept;
  f.args = args_pool_used_;
  return intern_candidate(kept);
}

// By De Morgan, the negated disjunction of the negated literals. The caller's array is left
// negated, and n == 0 gives true.
int LPFormulaManager::create_and(unsigned n, int* lits) {
  for (unsigned i = 0; i < n; ++i) lits[i] = -lits[i];
  return -create_or(n, lits);
}

namespace {

// Scratch state of one normalisation: the memo of results by id, and stamps
// that keep a flattening from expanding one disjunction twice.
struct Normalizer {
  std::vector<int> memo;
  std::vector<unsigned> stamp;
  unsigned current = 0;
};

}  // namespace

void LPFormulaManager::children_of(unsigned id, std::vector<int>& out) const {
  out.clear();
  const LPFormula& f = formulas_[id];
  const int* a = args_pool_.data() + f.args;
  out.assign(a, a + f.num_args);
}

int LPFormulaManager::normalize_formula(int f) {
  auto atomic_or_const = [this](unsigned id) { return id == 1 || formulas_[id].is_atomic(); };
  if (atomic_or_const(abs_id(f))) return f;
  Normalizer st;
  // Sized once: the creators may add ids during the walk, but only ids reachable from f index
  // these arrays.
  st.memo.assign(next_id_, 0);
  st.stamp.assign(next_id_, 0);
  static std::vector<int> to_do;
  std::vector<int> leaves;
  std::vector<unsigned> stack{abs_id(f)};
  auto norm_of = [&](int lit) {
    unsigned id = abs_id(lit);
    if (atomic_or_const(id)) return lit;
    return lit > 0 ? st.memo[id] : -st.memo[id];
  };
  while (!stack.empty()) {
    unsigned id = stack.back();
    // An id can be pushed by several parents before it is computed, so later copies are just
    // dropped.
    if (st.memo[id] != 0) {
      stack.pop_back();
      continue;
    }
    const LPFormula& rec = formulas_[id];
    if (rec.kind == LP_EXISTS) throw Failure("LPFormulaManager.normalize_formula: exists");
    if (rec.kind == LP_OR) {
      // Flatten nested positive disjunctions into one list of leaves.
      ++st.current;
      to_do.clear();
      leaves.clear();
      children_of(id, to_do);
      for (std::size_t h = 0; h < to_do.size(); ++h) {
        int a = to_do[h];
        if (a > 0 && formulas_[static_cast<unsigned>(a)].kind == LP_OR) {
          // A disjunction reached by two routes is expanded once; raising current made older
          // stamps stale without clearing them.
          if (st.stamp[static_cast<unsigned>(a)] == st.current) continue;
          st.stamp[static_cast<unsigned>(a)] = st.current;
          const LPFormula& sub = formulas_[static_cast<unsigned>(a)];
          for (unsigned k = 0; k < sub.num_args; ++k) to_do.push_back(args_pool_[sub.args + k]);
        } else {
          leaves.push_back(a);
        }
      }
    } else {
      children_of(id, leaves);
    }
    // An id with unfinished children stays on the stack beneath them and is processed again,
    // flattening included, when they are done.
    bool pending = false;
    for (int c : leaves) {
      unsigned cid = abs_id(c);
      if (!atomic_or_const(cid) && st.memo[cid] == 0) {
        stack.push_back(cid);
        pending = true;
      }
    }
    if (pending) continue;
    for (int& c : leaves) c = norm_of(c);
    int r;
    // rec must not be read after a creator runs, since the call can reallocate formulas_.
    switch (rec.kind) {
      case LP_ITE:
        r = create_ite(leaves[0], leaves[1], leaves[2]);
        break;
      case LP_IFF:
        r = create_iff(leaves[0], leaves[1]);
        break;
      default:
        r = create_or(static_cast<unsigned>(leaves.size()), leaves.data());
        break;
    }
    st.memo[id] = r;
    stack.pop_back();
  }
  return norm_of(f);
}

void LPFormulaManager::dump_literal(std::ostream& os, int lit) const {
  // An explicit stack: formulas can be nested far deeper than the native stack.
  // An entry of 0 closes a parenthesis.
  std::vector<int> stack{lit};
  while (!stack.empty()) {
    int l = stack.back();
    stack.pop_back();
    if (l == 0) {
      os << ")";
      continue;
    }
    // INT_MIN stands for a space; like 0 it is no valid literal, so neither mark can be mistaken
    // for one.
    if (l == INT_MIN) {
      os << " ";
      continue;
    }
    if (l < 0) {
      os << "(~ ";
      stack.push_back(0);
    }
    const LPFormula& f = formulas_[abs_id(l)];
    switch (f.kind) {
      case LP_PROPOSITION:
        os << f.name;
        break;
      case LP_ATOM:
        os << "(ATOM " << f.atom << ")";
        break;
      case LP_OR:
      case LP_IFF:
      case LP_ITE:
      case LP_EXISTS: {
        os << (f.kind == LP_OR    ? "(OR"
               : f.kind == LP_IFF ? "(IFF"
               : f.kind == LP_ITE ? "(ITE"
                                  : "(EXISTS");
        stack.push_back(0);
        const int* a = args_pool_.data() + f.args;
        // Pushed backwards so that they pop in order, each after its space; -5 prints as (~ (OR a
        // b)) if 5 is the disjunction of propositions a and b.
        for (unsigned i = f.num_args; i-- > 0;) {
          stack.push_back(a[i]);
          stack.push_back(INT_MIN);
        }
        break;
      }
    }
  }
}

void LPFormulaManager::dump_formula(std::ostream& os, const LPFormula& f, bool negated) const {
  // f must be an element of formulas_ and not a copy, since its id is computed from its address.
  unsigned id = static_cast<unsigned>(&f - formulas_.data());
  dump_literal(os, negated ? -static_cast<int>(id) : static_cast<int>(id));
}

void LPFormulaManager::dump_mem_info() const {
  std::cout << "[memory] Formula manager memory info: " << std::endl;
  std::cout << "  formula array size: " << formulas_size_ << std::endl;
  std::cout << "  number of formulas: " << next_id_ - 1 << std::endl;
  std::cout << "  argument array size: " << args_pool_size_ << std::endl;
  std::cout << "  number of arguments: " << args_pool_used_ << std::endl;
  std::cout << "  pool size: " << static_cast<unsigned>(formula_set_.size()) << std::endl;
  unsigned long bytes = 12UL * formulas_size_ + 4UL * args_pool_size_;
  std::cout << "  memory consumed: " << static_cast<unsigned>(bytes / 1024) << " Kb\n";
}

std::ostream& operator<<(std::ostream& os, const LPFormulaManager& m) {
  os << "Formula Manager\n---------------\n";
  os << "\tnumber of formulas: " << m.num_formulas() << "\n";
  for (unsigned i = 1; i < m.next_id(); ++i) {
    os << "\t" << i << ": ";
    m.dump_formula(os, m.formula(i), false);
    os << "\n";
  }
  return os;
}

}  // namespace kav
