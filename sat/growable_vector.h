// The solver's growable arrays and queues.
//
// A growable_vector starts with no storage; appending to a full one gives it
// First elements the first time and twice its capacity afterwards. A queue is
// such an array with a head index: pushing appends, popping reads at the head,
// and a reset sets head and tail to 0 (entries are never shifted).
#pragma once

#include <cstddef>
#include <vector>

namespace kav {

template <class T, unsigned First = 64>
class growable_vector {
 public:
  void push_back(const T& x) {
    if (items_.size() == items_.capacity())
      items_.reserve(items_.capacity() == 0 ? First : 2 * items_.capacity());
    items_.push_back(x);
  }
  void pop_back() { items_.pop_back(); }
  T& back() { return items_.back(); }
  const T& back() const { return items_.back(); }
  T& operator[](std::size_t i) { return items_[i]; }
  const T& operator[](std::size_t i) const { return items_[i]; }
  unsigned size() const { return static_cast<unsigned>(items_.size()); }
  bool empty() const { return items_.empty(); }
  // Keeps the first n elements (n <= size).
  void truncate(std::size_t n) { items_.resize(n); }
  // Grows to n elements, the new ones zero.
  void grow_to(std::size_t n) {
    if (n > items_.size()) items_.resize(n, T());
  }
  void clear() { items_.clear(); }
  void reserve(std::size_t n) { items_.reserve(n); }
  T* data() { return items_.data(); }
  const T* data() const { return items_.data(); }
  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<T> items_;
};

template <class T>
class growable_queue {
 public:
  void push(const T& x) { items_.push_back(x); }
  T pop() { return items_[head_++]; }
  bool empty() const { return head_ == items_.size(); }
  void reset() {
    items_.clear();
    head_ = 0;
  }
  unsigned head() const { return head_; }
  unsigned tail() const { return items_.size(); }
  const T& at(unsigned i) const { return items_[i]; }

 private:
  growable_vector<T> items_;
  unsigned head_ = 0;
};

}  // namespace kav
