// The hash-consed store of the satisfiability solver's formulas.
//
// A formula is a record in one array, named by its position (its id); a
// literal is a signed id, -x the negation of x, never 0. Id 1 is the constant
// true, so -1 is false; negation never builds a record. Every creating
// operation simplifies its arguments and returns the id of a structurally equal
// stored record when there is one, so equal ids mean equal formulas. Records
// never change once their id is returned.
//
// Invariants of stored records: an OR has at least two arguments in ascending
// order of absolute id, no repeated literal, no complementary pair and no
// constant; an IFF has two arguments, the smaller absolute id first, neither
// equal nor complementary nor constant; an ITE (condition, then, else) has
// distinct branches and no constant. The arguments of all records live in one
// pool. Record 1 is the proposition "true"; it is never entered in the set,
// so no lookup yields it.
//
// formulas_size and args_pool_size are the nominal capacities of the two
// arrays (doubling from the constructor's figures, as the memory report shows
// them); the storage behind them grows with what is actually used.
#pragma once

#include <cstdint>
#include <ostream>
#include <unordered_set>
#include <vector>

namespace kav {

enum LPFormulaKind : std::uint32_t {
  LP_OR = 0,
  LP_IFF = 1,
  LP_ITE = 2,
  LP_EXISTS = 3,  // reserved; never built
  LP_PROPOSITION = 4,
  LP_ATOM = 5,
};

struct LPFormula {
  LPFormulaKind kind;
  union {
    unsigned num_args;  // LP_OR, LP_IFF, LP_ITE
    const char* name;   // LP_PROPOSITION: an interned text
    int atom;           // LP_ATOM: the engine's atom id
  };
  union {
    unsigned args;     // LP_OR, LP_IFF, LP_ITE: offset of the arguments in the pool
    int negated_atom;  // LP_ATOM: the engine's id of the negated atom
  };

  bool is_atomic() const { return kind == LP_PROPOSITION || kind == LP_ATOM; }
};

class LPFormulaManager;

struct LPFormulaIdHashFcn {
  const LPFormulaManager* manager;
  std::size_t operator()(unsigned id) const;
};

struct LPFormulaIdEqualTo {
  const LPFormulaManager* manager;
  bool operator()(unsigned a, unsigned b) const;
};

class LPFormulaManager {
 public:
  // Nominal capacities of the formula array and of the argument pool, and the
  // requested bucket count of the set.
  LPFormulaManager(unsigned formulas_size, unsigned args_pool_size, unsigned buckets);
  LPFormulaManager(const LPFormulaManager&) = delete;
  LPFormulaManager& operator=(const LPFormulaManager&) = delete;

  // The literal of the proposition named name (interned).
  int create_proposition(const char* name);
  // The literal of the engine atom atom whose negation has the id negated_atom;
  // an atom and its negation share one record.
  int create_atom(int atom, int negated_atom);
  int create_iff(int a, int b);
  // If c then t else e.
  int create_ite(int c, int t, int e);
  // The disjunction of n literals; lits is left unchanged.
  int create_or(unsigned n, const int* lits);
  int create_or(int a, int b);
  // The conjunction of n literals; lits is negated in place.
  int create_and(unsigned n, int* lits);

  // The literal with nested positive disjunctions flattened and every
  // simplification applied again; shared subformulas are normalised once.
  int normalize_formula(int f);

  // The record of an id (1 <= id < next_id); valid until the next creation.
  const LPFormula& formula(unsigned id) const { return formulas_[id]; }
  // Argument i of the record of an OR, IFF or ITE id.
  int arg(unsigned id, unsigned i) const { return args_pool_[formulas_[id].args + i]; }
  // The arguments of a record; valid until the next creation.
  const int* args_of(const LPFormula& f) const { return args_pool_.data() + f.args; }
  // The literal names a stored formula.
  bool is_valid(int lit) const;

  unsigned next_id() const { return next_id_; }
  unsigned num_formulas() const { return next_id_ - 1; }
  unsigned formulas_size() const { return formulas_size_; }
  unsigned args_pool_size() const { return args_pool_size_; }
  unsigned args_pool_used() const { return args_pool_used_; }
  std::size_t pool_size() const { return formula_set_.size(); }

  // Writes the record in prefix form, inside "(~ ...)" when negated.
  void dump_formula(std::ostream& os, const LPFormula& f, bool negated) const;
  // Writes a literal in prefix form.
  void dump_literal(std::ostream& os, int lit) const;
  // The memory report, on standard output.
  void dump_mem_info() const;

 private:
  friend struct LPFormulaIdHashFcn;
  friend struct LPFormulaIdEqualTo;

  void reserve_formula();
  void reserve_args(unsigned k);
  // Looks the candidate at next_id (with k arguments at args_pool_used) up and
  // returns the stored id, storing the candidate when it is new.
  int intern_candidate(unsigned k);
  int build_record(LPFormulaKind kind, unsigned k, const int* lits);
  void children_of(unsigned id, std::vector<int>& out) const;

  std::vector<LPFormula> formulas_;
  std::vector<int> args_pool_;
  std::unordered_set<unsigned, LPFormulaIdHashFcn, LPFormulaIdEqualTo> formula_set_;
  unsigned formulas_size_;
  unsigned next_id_ = 2;
  unsigned args_pool_size_;
  unsigned args_pool_used_ = 0;
};

// "Formula Manager" with every record, one a line.
std::ostream& operator<<(std::ostream& os, const LPFormulaManager& m);

}  // namespace kav
