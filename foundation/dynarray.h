// Growable mutable arrays with a replaceable sizing policy.
//
// A Dynarray<T> holds a store of slots, whose number is its capacity, and a
// length len with 0 <= len <= capacity; elements occupy slots 0 to len - 1
// and every other slot is empty (a removed element is released at once). A
// resizer, a function of the current capacity, the old length and the wanted
// length, decides the capacity whenever the length changes past it; the
// store is reallocated only when the resizer's answer (never below the
// wanted length) differs from the capacity. Every array starts with
// default_resizer, which at least doubles a full store, so add is amortised
// constant time, and never releases slots on deletion.
//
// Bad indices and sizes throw Dynarray::InvalidArg, printed as
// Dynarray.Invalid_arg(value, "operation", "parameter"); the array is then
// unchanged. Operations whose names are C++ keywords carry a trailing
// underscore (delete_).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/error.h"

namespace kav {

// The parts of Dynarray that do not depend on the element type.
class DynarrayBase {
 public:
  // A resizer: (currslots, oldlength, newlength) to the capacity to use.
  using Resizer = std::function<long(long currslots, long oldlength, long newlength)>;

  // A bad argument: its value, the operation and the parameter.
  class InvalidArg : public Error {
   public:
    InvalidArg(long value, std::string op, std::string param)
        : value_(value), op_(std::move(op)), param_(std::move(param)) {}
    long value() const { return value_; }
    const std::string& op() const { return op_; }
    const std::string& param() const { return param_; }
    std::string render() const override;

   private:
    long value_;
    std::string op_, param_;
  };
  // Throws InvalidArg(n, f, p).
  [[noreturn]] static void invalid_arg(long n, const char* f, const char* p);

  // Grows by doubling until the capacity exceeds the new length (1 for a
  // length of 1), shrinks the capacity of a growing array by halving, and
  // keeps it when the length shrinks or stays.
  static long conservative_exponential_resizer(long currslots, long oldlength, long newlength);
  // Doubles to grow and halves to shrink, also when the length shrinks; a
  // length of 0 gets capacity 0.
  static long exponential_resizer(long currslots, long oldlength, long newlength);
  // Capacity the next multiple of s above the new length, changed only when
  // the length outgrows the store or falls more than s below it; throws
  // InvalidArg when s <= 0.
  static Resizer step_resizer(long s);
  // conservative_exponential_resizer.
  static long default_resizer(long currslots, long oldlength, long newlength) {
    return conservative_exponential_resizer(currslots, oldlength, newlength);
  }
};

template <class T>
class Dynarray : public DynarrayBase {
 public:
  // An empty array of capacity 0.
  Dynarray() = default;
  Dynarray(Dynarray&&) noexcept = default;
  Dynarray& operator=(Dynarray&&) noexcept = default;
  // Arrays are mutable: copies are explicit (copy()).
  Dynarray(const Dynarray&) = delete;
  Dynarray& operator=(const Dynarray&) = delete;

  static Dynarray create() { return Dynarray(); }
  // An empty array of capacity n; throws InvalidArg when n < 0.
  static Dynarray make(long n) {
    if (n < 0) invalid_arg(n, "make", "size");
    Dynarray d;
    d.store_.resize(n);
    return d;
  }
  // The array f(0), ..., f(n - 1), computed in that order, of capacity n;
  // throws InvalidArg when n < 0.
  template <class F>
  static Dynarray init(long n, F&& f) {
    if (n < 0) invalid_arg(n, "init", "len");
    Dynarray d;
    d.store_.reserve(n);
    for (long i = 0; i < n; ++i) d.store_.emplace_back(f(i));
    d.len_ = n;
    return d;
  }
  // An array of the given elements, capacity and length their number.
  static Dynarray of_list(const std::vector<T>& xs) { return of_array(xs); }
  static Dynarray of_array(const std::vector<T>& xs) {
    Dynarray d;
    d.store_.assign(xs.begin(), xs.end());
    d.len_ = static_cast<long>(xs.size());
    return d;
  }

  bool empty() const { return len_ == 0; }
  long length() const { return len_; }
  // The number of slots.
  long capacity() const { return static_cast<long>(store_.size()); }

  // Element i; throws InvalidArg unless 0 <= i < length.
  const T& get(long i) const {
    if (i < 0 || i >= len_) invalid_arg(i, "get", "index");
    return *store_[i];
  }
  // The last element; throws InvalidArg when empty.
  const T& last() const {
    if (len_ == 0) invalid_arg(0, "last", "<array len is 0>");
    return *store_[len_ - 1];
  }
  // Replaces element i; throws InvalidArg unless 0 <= i < length.
  void set(long i, T x) {
    if (i < 0 || i >= len_) invalid_arg(i, "set", "index");
    store_[i] = std::move(x);
  }
  // Puts x at i, shifting elements i... up; i = length appends. Throws
  // InvalidArg unless 0 <= i <= length.
  void insert(long i, T x) {
    if (i < 0 || i > len_) invalid_arg(i, "insert", "index");
    grow_by_one();
    for (long j = len_ - 1; j > i; --j) store_[j] = std::move(store_[j - 1]);
    store_[i] = std::move(x);
  }
  // Appends x.
  void add(T x) {
    grow_by_one();
    store_[len_ - 1] = std::move(x);
  }
  // Appends every element of s, in order (s may be this array).
  void append(const Dynarray& s) { blit(s, 0, *this, len_, s.len_); }
  // Removes element i, shifting the later ones down; throws InvalidArg
  // unless 0 <= i < length.
  void delete_(long i) {
    if (i < 0 || i >= len_) invalid_arg(i, "delete", "index");
    long oldlen = len_;
    long newsize = resize_(capacity(), len_, len_ - 1);
    --len_;
    if (newsize < len_) newsize = len_;
    if (newsize != capacity()) {
      std::vector<std::optional<T>> store(newsize);
      for (long j = 0; j < i; ++j) store[j] = std::move(store_[j]);
      for (long j = i + 1; j < oldlen; ++j) store[j - 1] = std::move(store_[j]);
      store_ = std::move(store);
      return;
    }
    for (long j = i; j < len_; ++j) store_[j] = std::move(store_[j + 1]);
    store_[len_].reset();
  }
  // Removes the last element; throws InvalidArg when empty.
  void delete_last() {
    if (len_ == 0) invalid_arg(0, "delete_last", "<array len is 0>");
    store_[len_ - 1].reset();
    changelen(len_ - 1);
  }
  // Copies elements si ... si + n - 1 of s to positions di ... of d,
  // extending d when they reach past its end. Throws InvalidArg unless
  // n >= 0, 0 <= si <= length s - n and 0 <= di <= length d.
  static void blit(const Dynarray& s, long si, Dynarray& d, long di, long n) {
    if (n < 0) invalid_arg(n, "blit", "len");
    if (si < 0 || si + n > s.len_) invalid_arg(si, "blit", "source index");
    if (di < 0 || di > d.len_) invalid_arg(di, "blit", "dest index");
    long e = di + n;
    if (e > d.capacity()) {
      d.changelen(e);
    } else if (e > d.len_) {
      d.len_ = e;
    }
    if (&s == &d && si < di) {
      for (long j = n - 1; j >= 0; --j) d.store_[di + j] = d.store_[si + j];
    } else {
      for (long j = 0; j < n; ++j) d.store_[di + j] = s.store_[si + j];
    }
  }
  // Reduces the capacity to the length.
  void compact() {
    if (capacity() == len_) return;
    std::vector<std::optional<T>> store(len_);
    for (long j = 0; j < len_; ++j) store[j] = std::move(store_[j]);
    store_ = std::move(store);
  }

  // The elements in index order.
  std::vector<T> to_list() const { return to_array(); }
  std::vector<T> to_array() const {
    std::vector<T> out;
    out.reserve(len_);
    for (long j = 0; j < len_; ++j) out.push_back(*store_[j]);
    return out;
  }
  // An independent array with the same elements, length, capacity and
  // resizer.
  Dynarray copy() const {
    Dynarray d;
    d.store_ = store_;
    d.len_ = len_;
    d.resize_ = resize_;
    return d;
  }
  // The n elements from position start, capacity n, with this resizer;
  // throws InvalidArg unless n >= 0 and 0 <= start <= length - n.
  Dynarray sub(long start, long n) const {
    if (n < 0) invalid_arg(n, "sub", "len");
    if (start < 0 || start + n > len_) invalid_arg(start, "sub", "start");
    Dynarray d;
    d.store_.assign(store_.begin() + start, store_.begin() + start + n);
    d.len_ = n;
    d.resize_ = resize_;
    return d;
  }

  // f(x) (iteri: f(i, x)) for the elements present when the walk starts, in
  // index order; stops early at the end of an array that f shortens. The
  // walks below hand f a copy of each element, so f may change the array.
  template <class F>
  void iter(F&& f) const {
    iteri([&f](long, const T& x) { f(x); });
  }
  template <class F>
  void iteri(F&& f) const {
    long n = len_;
    for (long i = 0; i < n && i < len_; ++i) {
      T x = *store_[i];  // f may reallocate the store
      f(i, x);
    }
  }
  // The array of f(x) (mapi: f(i, x)) in index order, capacity the length,
  // with this resizer.
  template <class F>
  auto map(F&& f) const {
    return mapi([&f](long, const T& x) { return f(x); });
  }
  template <class F>
  auto mapi(F&& f) const {
    using U = std::decay_t<std::invoke_result_t<F&, long, const T&>>;
    Dynarray<U> d;
    long n = len_;
    d.store_.reserve(n);
    for (long i = 0; i < n && i < len_; ++i) {
      T x = *store_[i];
      d.store_.emplace_back(f(i, x));
    }
    d.len_ = static_cast<long>(d.store_.size());
    d.resize_ = resize_;
    return d;
  }
  // f(... f(a, x0) ..., x(len-1)), the length re-read before each step.
  template <class F, class A>
  A fold_left(F&& f, A a) const {
    for (long i = 0; i < len_; ++i) {
      T x = *store_[i];
      a = f(std::move(a), x);
    }
    return a;
  }
  // f(x0, ... f(x(len-1), a) ...), applied from the last element to the first.
  template <class F, class A>
  A fold_right(F&& f, A a) const {
    for (long i = len_ - 1; i >= 0; --i) {
      if (i >= len_) continue;
      T x = *store_[i];
      a = f(x, std::move(a));
    }
    return a;
  }
  // The first index whose element satisfies p; throws NotFound when none.
  template <class P>
  long index_of(P&& p) const {
    for (long i = 0; i < len_; ++i) {
      T x = *store_[i];
      if (p(x)) return i;
    }
    throw NotFound();
  }

  void set_resizer(Resizer r) { resize_ = std::move(r); }
  const Resizer& get_resizer() const { return resize_; }

 private:
  template <class>
  friend class Dynarray;

  void grow_by_one() {
    if (len_ == capacity()) {
      changelen(len_ + 1);
    } else {
      ++len_;
    }
  }
  // Sets the length, reallocating the store as the resizer decides.
  void changelen(long newlen) {
    long oldsize = capacity();
    long newsize = resize_(oldsize, len_, newlen);
    if (newsize < newlen) newsize = newlen;
    if (newsize != oldsize) {
      std::vector<std::optional<T>> store(newsize);
      for (long j = 0; j < len_ && j < newlen; ++j) store[j] = std::move(store_[j]);
      store_ = std::move(store);
    }
    len_ = newlen;
  }

  std::vector<std::optional<T>> store_;
  long len_ = 0;
  Resizer resize_ = &DynarrayBase::default_resizer;
};

}  // namespace kav
