// The solver's sorting template over an array held by pointer.
//
// Sorting is stable: elements that compare equal keep their order, which fixes
// the decision order among formulas with equal counts. It runs in O(n log n)
// on every input, including the nearly sorted orders that the periodic
// heuristic update hands it.
#pragma once

#include <algorithm>

namespace kav {

template <class T, class Lt, class Index = unsigned, unsigned Cutoff = 10>
class sortFcn {
 public:
  explicit sortFcn(Lt lt = Lt(), T* array = nullptr) : array_(array), lt_(lt) {}

  void set_array(T* array) { array_ = array; }
  void set_comparator(Lt lt) { lt_ = lt; }

  // Sorts the first n elements of the held array.
  void sort(Index n) { std::stable_sort(array_, array_ + n, lt_); }
  // Sorts the inclusive range lo..hi of the held array.
  void sort_range(Index lo, Index hi) { std::stable_sort(array_ + lo, array_ + hi + 1, lt_); }

 private:
  T* array_;
  Lt lt_;
};

// Orders literals by absolute id.
struct LPFormulaIdLt {
  bool operator()(int a, int b) const {
    return static_cast<unsigned>(a < 0 ? -a : a) < static_cast<unsigned>(b < 0 ? -b : b);
  }
};

}  // namespace kav
