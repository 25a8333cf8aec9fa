// Persistent lists: the stacks of pending facts, clauses and equalities.
//
// A PList<T> is a null handle (the empty list) or a handle to an immutable,
// reference-counted cell holding a head and the rest of the list. Copying is
// O(1); `cons` shares the whole list it extends, so older versions stay valid
// and unchanged. "Unchanged" is identity of the first cell (`same`). Cells are
// released without recursion, so lists of any length are safe to drop.
#pragma once

#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

#include "foundation/error.h"
#include "foundation/ref.h"

namespace kav {

template <class T>
class PList {
  struct Cell : RefCounted {
    T head;
    mutable Ref<const Cell> tail;
    Cell(T h, Ref<const Cell> t) : head(std::move(h)), tail(std::move(t)) {}
    // Unlinks the cells that only this one keeps alive, one at a time.
    ~Cell() {
      Ref<const Cell> t = std::move(tail);
      while (t && t->ref_count() == 1) {
        Ref<const Cell> next = std::move(t->tail);
        t = std::move(next);
      }
    }
  };

 public:
  // The empty list.
  PList() = default;
  static PList empty() { return PList(); }
  // x in front of l.
  static PList cons(T x, const PList& l) { return PList(make_ref<const Cell>(std::move(x), l.c_)); }
  // The list of the elements of v, in the same order.
  static PList of_vector(const std::vector<T>& v) {
    PList l;
    for (size_t i = v.size(); i-- > 0;) l = cons(v[i], l);
    return l;
  }

  bool is_empty() const { return c_ == nullptr; }
  // The first element; NotFound on the empty list.
  const T& head() const {
    if (!c_) throw NotFound();
    return c_->head;
  }
  // The list after the first element; NotFound on the empty list.
  PList tail() const {
    if (!c_) throw NotFound();
    return PList(c_->tail);
  }
  long length() const {
    long n = 0;
    for (const Cell* c = c_.get(); c; c = c->tail.get()) ++n;
    return n;
  }
  // The elements, first to last.
  std::vector<T> to_vector() const { return std::vector<T>(begin(), end()); }
  // The same first cell: the "unchanged" test.
  bool same(const PList& o) const { return c_ == o.c_; }

  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = const T&;
    iterator() = default;
    reference operator*() const { return c_->head; }
    pointer operator->() const { return &c_->head; }
    iterator& operator++() {
      c_ = c_->tail.get();
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      ++*this;
      return old;
    }
    friend bool operator==(const iterator& a, const iterator& b) { return a.c_ == b.c_; }

   private:
    friend class PList;
    explicit iterator(const Cell* c) : c_(c) {}
    const Cell* c_ = nullptr;
  };
  iterator begin() const { return iterator(c_.get()); }
  iterator end() const { return iterator(); }

 private:
  explicit PList(Ref<const Cell> c) : c_(std::move(c)) {}
  Ref<const Cell> c_;
};

}  // namespace kav
