// Test helpers: evaluation of solver formulas under an assignment of their
// atomic formulas, independent of the solver.
#pragma once

#include <cstdlib>
#include <vector>

#include "sat/formula_manager.h"

namespace kav::test {

// Values of every id (1 true, 0 false) when atomic id a has the value
// atomic[a] (missing entries are false). Arguments have smaller ids than their
// formula, so one pass in id order suffices.
inline std::vector<char> evaluate_all(const LPFormulaManager& m, const std::vector<char>& atomic) {
  std::vector<char> v(m.next_id(), 0);
  v[1] = 1;
  auto lit = [&](int l) -> char { return l > 0 ? v[l] : !v[-l]; };
  for (unsigned id = 2; id < m.next_id(); ++id) {
    const LPFormula& f = m.formula(id);
    switch (f.kind) {
      case LP_PROPOSITION:
      case LP_ATOM:
        v[id] = id < atomic.size() ? atomic[id] : 0;
        break;
      case LP_OR: {
        char r = 0;
        for (unsigned i = 0; i < f.num_args; ++i) r = r || lit(m.arg(id, i));
        v[id] = r;
        break;
      }
      case LP_IFF:
        v[id] = lit(m.arg(id, 0)) == lit(m.arg(id, 1));
        break;
      case LP_ITE:
        v[id] = lit(m.arg(id, 0)) ? lit(m.arg(id, 1)) : lit(m.arg(id, 2));
        break;
      case LP_EXISTS:
        std::abort();
    }
  }
  return v;
}

inline bool evaluate(const LPFormulaManager& m, int l, const std::vector<char>& atomic) {
  std::vector<char> v = evaluate_all(m, atomic);
  return l > 0 ? v[l] : !v[-l];
}

}  // namespace kav::test
