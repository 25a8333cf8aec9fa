// Persistent maps from machine integers to values, as little-endian Patricia
// trees.
//
// The shape is that of Ptset (ptset.h): Empty (a null root), a Leaf holding a
// key and its value, or a Branch (p, m, l, r) with a single branching bit m,
// the common low bits p of its keys, keys with bit m clear in l and set in r,
// and no empty child. The shape depends on the keys only, and the depth is
// bounded by the width of a key. Nodes are immutable and shared; an operation
// that changes nothing returns the very same root (same()). Where values can
// be compared with ==, binding a key to a value equal to its current one, or
// mapping every value to an equal one, counts as no change; == should then be
// cheap (identity for shared values).
//
// iter visits a left subtree before the right one; fold visits the right one
// first; map and mapi transform the right subtree before the left one.
#pragma once

#include <concepts>
#include <optional>
#include <type_traits>
#include <utility>

#include "foundation/error.h"
#include "foundation/ref.h"

namespace kav {

template <class V>
class Ptmap {
 public:
  using key = long;

  struct Node : RefCounted {
    // A leaf has bit 0, its key in prefix and a value; a branch has no value.
    unsigned long prefix;
    unsigned long bit;
    Ref<const Node> left, right;
    std::optional<V> value;
    Node(unsigned long p, unsigned long m, Ref<const Node> l, Ref<const Node> r)
        : prefix(p), bit(m), left(std::move(l)), right(std::move(r)) {}
    Node(unsigned long k, V v) : prefix(k), bit(0), value(std::move(v)) {}
    bool is_leaf() const { return bit == 0; }
    long key() const { return static_cast<long>(prefix); }
  };
  using NodeRef = Ref<const Node>;

  // The empty map.
  Ptmap() = default;
  static Ptmap empty() { return Ptmap(); }

  bool is_empty() const { return root_ == nullptr; }
  // The map with k bound to x, replacing an existing binding.
  Ptmap add(long k, V x) const { return Ptmap(add_node(static_cast<Bits>(k), x, root_)); }
  // The value bound to k, or null; the pointer lives as long as the map.
  const V* lookup(long k) const {
    const Node* t = root_.get();
    Bits b = static_cast<Bits>(k);
    while (t && !t->is_leaf()) t = zero_bit(b, t->bit) ? t->left.get() : t->right.get();
    return t && t->prefix == b ? &*t->value : nullptr;
  }
  // The value bound to k; throws NotFound when there is none.
  const V& find(long k) const {
    const V* v = lookup(k);
    if (!v) throw NotFound();
    return *v;
  }
  // The map without a binding for k; the same root when k is unbound.
  Ptmap remove(long k) const { return Ptmap(remove_node(static_cast<Bits>(k), root_)); }
  // Whether k is bound.
  bool mem(long k) const { return lookup(k) != nullptr; }

  // f(k, x) for every binding, left subtree before right subtree.
  template <class F>
  void iter(F&& f) const {
    iter_node(root_.get(), f);
  }
  // The map of f(x) (mapi: f(k, x)) with the same keys; f is applied to the
  // right subtree before the left one.
  template <class F>
  auto map(F&& f) const {
    return mapi([&f](long, const V& x) { return f(x); });
  }
  template <class F>
  auto mapi(F&& f) const {
    using U = std::decay_t<std::invoke_result_t<F&, long, const V&>>;
    return Ptmap<U>(Ptmap<U>::template mapi_node<V>(root_, f));
  }
  // f(k, x, acc) over the bindings, right subtree before left subtree.
  template <class F, class A>
  A fold(F&& f, A acc) const {
    return fold_node(root_.get(), f, std::move(acc));
  }

  // Whether two maps share their root (the "unchanged" test).
  bool same(const Ptmap& o) const { return root_ == o.root_; }
  // The root, for tests of shape; null for the empty map.
  const Node* root() const { return root_.get(); }

 private:
  template <class>
  friend class Ptmap;
  using Bits = unsigned long;

  explicit Ptmap(NodeRef r) : root_(std::move(r)) {}

  static bool zero_bit(Bits k, Bits m) { return (k & m) == 0; }
  static Bits lowest_bit(Bits x) { return x & (~x + 1); }
  static Bits mask(Bits k, Bits m) { return k & (m - 1); }
  static bool match_prefix(Bits k, Bits p, Bits m) { return mask(k, m) == p; }

  static NodeRef mk_branch(Bits p, Bits m, NodeRef l, NodeRef r) {
    return NodeRef(new Node(p, m, std::move(l), std::move(r)));
  }
  static NodeRef join(Bits p0, NodeRef t0, Bits p1, NodeRef t1) {
    Bits m = lowest_bit(p0 ^ p1);
    if (zero_bit(p0, m)) return mk_branch(mask(p0, m), m, std::move(t0), std::move(t1));
    return mk_branch(mask(p0, m), m, std::move(t1), std::move(t0));
  }
  static bool same_value(const V& a, const V& b) {
    if constexpr (std::equality_comparable<V>) {
      return a == b;
    } else {
      return false;
    }
  }

  static NodeRef add_node(Bits k, const V& x, const NodeRef& t) {
    if (!t) return NodeRef(new Node(k, x));
    if (t->is_leaf()) {
      if (t->prefix != k) return join(k, NodeRef(new Node(k, x)), t->prefix, t);
      return same_value(*t->value, x) ? t : NodeRef(new Node(k, x));
    }
    if (!match_prefix(k, t->prefix, t->bit)) return join(k, NodeRef(new Node(k, x)), t->prefix, t);
    if (zero_bit(k, t->bit)) {
      NodeRef l = add_node(k, x, t->left);
      return l == t->left ? t : mk_branch(t->prefix, t->bit, std::move(l), t->right);
    }
    NodeRef r = add_node(k, x, t->right);
    return r == t->right ? t : mk_branch(t->prefix, t->bit, t->left, std::move(r));
  }

  static NodeRef remove_node(Bits k, const NodeRef& t) {
    if (!t) return t;
    if (t->is_leaf()) return t->prefix == k ? NodeRef() : t;
    if (!match_prefix(k, t->prefix, t->bit)) return t;
    NodeRef l = t->left, r = t->right;
    if (zero_bit(k, t->bit)) {
      l = remove_node(k, t->left);
      if (l == t->left) return t;
    } else {
      r = remove_node(k, t->right);
      if (r == t->right) return t;
    }
    if (!l) return r;
    if (!r) return l;
    return mk_branch(t->prefix, t->bit, std::move(l), std::move(r));
  }

  template <class F>
  static void iter_node(const Node* t, F& f) {
    if (!t) return;
    if (t->is_leaf()) {
      f(t->key(), *t->value);
      return;
    }
    iter_node(t->left.get(), f);
    iter_node(t->right.get(), f);
  }

  template <class F, class A>
  static A fold_node(const Node* t, F& f, A acc) {
    if (!t) return acc;
    if (t->is_leaf()) return f(t->key(), *t->value, std::move(acc));
    return fold_node(t->left.get(), f, fold_node(t->right.get(), f, std::move(acc)));
  }

  // Builds this map's tree from a tree of Ptmap<W> by transforming values.
  template <class W, class F>
  static NodeRef mapi_node(const typename Ptmap<W>::NodeRef& t, F& f) {
    if (!t) return nullptr;
    if (t->is_leaf()) {
      V v = f(t->key(), *t->value);
      if constexpr (std::is_same_v<V, W>) {
        if (same_value(*t->value, v)) return t;
      }
      return NodeRef(new Node(t->prefix, std::move(v)));
    }
    NodeRef r = mapi_node<W>(t->right, f);
    NodeRef l = mapi_node<W>(t->left, f);
    if constexpr (std::is_same_v<V, W>) {
      if (l == t->left && r == t->right) return t;
    }
    return mk_branch(t->prefix, t->bit, std::move(l), std::move(r));
  }

  NodeRef root_;
};

}  // namespace kav
