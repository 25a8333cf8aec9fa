// Intrusive, non-atomic reference counting for the engine's immutable values.
//
// A type T that derives from RefCounted is owned through Ref<T>; copies share
// the object and the last Ref to go deletes it. The count is a plain integer:
// the engine runs on one thread, and server connections are separate
// processes. Ref<T> compares by identity; structural comparisons belong to
// the value's own module.
//
// The nodes are small, of a handful of sizes, and made and dropped by the
// million: RefCounted gives them a class allocator that keeps freed blocks
// on one list per size (multiples of 16 bytes up to 256) and carves new ones
// from 64 KiB slabs, instead of a trip through malloc each. Blocks are reused
// but never handed back to the system. Under AddressSanitizer every block
// goes to the global allocator, so that its checks see each one.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

namespace kav {

class NodePool {
 public:
  static constexpr std::size_t kGrain = 16;
  static constexpr std::size_t kLargest = 256;

  static void* allocate(std::size_t n) {
#if defined(__SANITIZE_ADDRESS__)
    return ::operator new(n);
#else
    if (n > kLargest) return ::operator new(n);
    const std::size_t c = size_class(n);
    if (Free* f = heads_[c]) {
      heads_[c] = f->next;
      return f;
    }
    return refill(c);
#endif
  }
  static void deallocate(void* p, std::size_t n) noexcept {
#if defined(__SANITIZE_ADDRESS__)
    ::operator delete(p, n);
#else
    if (n > kLargest) {
      ::operator delete(p, n);
      return;
    }
    const std::size_t c = size_class(n);
    Free* f = static_cast<Free*>(p);
    f->next = heads_[c];
    heads_[c] = f;
#endif
  }

 private:
  struct Free {
    Free* next;
  };
  static constexpr std::size_t kSlab = 64 * 1024;
  static std::size_t size_class(std::size_t n) { return n == 0 ? 0 : (n - 1) / kGrain; }
  // A new slab of blocks of class c: the first is returned, the others
  // go on the list.
  static void* refill(std::size_t c) {
    const std::size_t size = (c + 1) * kGrain;
    const std::size_t count = kSlab / size;
    char* slab = static_cast<char*>(::operator new(count* size));
    for (std::size_t i = count - 1; i >= 1; --i) {
      Free* f = reinterpret_cast<Free*>(slab + i * size);
      f->next = heads_[c];
      heads_[c] = f;
    }
    return slab;
  }
  static inline Free* heads_[kLargest / kGrain] = {};
};

class RefCounted {
 public:
  static void* operator new(std::size_t n) { return NodePool::allocate(n); }
  static void operator delete(void* p, std::size_t n) noexcept { NodePool::deallocate(p, n); }

  RefCounted() = default;
  RefCounted(const RefCounted&) : refs_(0) {}
  RefCounted& operator=(const RefCounted&) { return *this; }

  void retain() const noexcept { ++refs_; }
  // Returns true when this was the last reference.
  bool release() const noexcept { return --refs_ == 0; }
  long ref_count() const noexcept { return refs_; }

 protected:
  ~RefCounted() = default;

 private:
  mutable long refs_ = 0;
};

template <class T>
class Ref {
 public:
  Ref() noexcept = default;
  Ref(std::nullptr_t) noexcept {}
  explicit Ref(T* p) noexcept : p_(p) {
    if (p_) p_->retain();
  }
  Ref(const Ref& o) noexcept : p_(o.p_) {
    if (p_) p_->retain();
  }
  Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  template <class U>
  Ref(const Ref<U>& o) noexcept : p_(o.get()) {
    if (p_) p_->retain();
  }
  ~Ref() { reset(); }

  Ref& operator=(const Ref& o) noexcept {
    Ref(o).swap(*this);
    return *this;
  }
  Ref& operator=(Ref&& o) noexcept {
    Ref(std::move(o)).swap(*this);
    return *this;
  }

  void reset() noexcept {
    if (p_ && p_->release()) delete p_;
    p_ = nullptr;
  }
  void swap(Ref& o) noexcept { std::swap(p_, o.p_); }

  T* get() const noexcept { return p_; }
  T& operator*() const noexcept { return *p_; }
  T* operator->() const noexcept { return p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }

  friend bool operator==(const Ref& a, const Ref& b) noexcept { return a.p_ == b.p_; }
  friend bool operator==(const Ref& a, std::nullptr_t) noexcept { return a.p_ == nullptr; }

 private:
  T* p_ = nullptr;
};

// Allocates a T and returns its first reference.
template <class T, class... Args>
Ref<T> make_ref(Args&&... args) {
  return Ref<T>(new T(std::forward<Args>(args)...));
}

}  // namespace kav
