// Persistent sets of machine integers as little-endian Patricia trees.
//
// A set is Empty (a null root), a Leaf holding one key, or a Branch (p, m, l, r)
// where m is a single bit, every key below the node agrees with p on the bits
// below m, keys with bit m clear are in l and keys with bit m set are in r,
// and neither child is empty. These invariants make the tree of a set unique,
// so structural equality is set equality, and the depth is bounded by the
// width of a key. Nodes are immutable and shared; every operation that
// changes nothing returns the very same root, so "unchanged" is an identity
// test (same()).
//
// Traversal orders are part of the contract: iter, for_all, exists, filter,
// partition and choose visit a left subtree before the right one; elements
// and fold visit the right subtree before the left one.
#pragma once

#include <utility>
#include <vector>

#include "foundation/ref.h"

namespace kav {

class Ptset {
 public:
  using elt = long;

  // The empty set.
  Ptset() = default;
  static Ptset empty() { return Ptset(); }
  // The set {k}.
  static Ptset singleton(long k);

  bool is_empty() const { return root_ == nullptr; }
  // Whether k is in the set.
  bool mem(long k) const;
  // The set with k; the same root when k is already there.
  Ptset add(long k) const;
  // The set without k; the same root when k is absent.
  Ptset remove(long k) const;

  // s ∪ t; returns s (or t) itself when the union equals it.
  static Ptset union_(const Ptset& s, const Ptset& t);
  // s ∩ t; returns s (or t) itself when the intersection equals it.
  static Ptset inter(const Ptset& s, const Ptset& t);
  // s ∖ t; returns s itself when nothing is removed.
  static Ptset diff(const Ptset& s, const Ptset& t);
  // s ⊆ t.
  static bool subset(const Ptset& s, const Ptset& t);
  // Whether s and t have an element in common.
  static bool intersect(const Ptset& s, const Ptset& t);
  // Set equality (structural equality of the unique trees).
  static bool equal(const Ptset& s, const Ptset& t);
  // Structural total order: Empty < Leaf < Branch; leaves by key; branches by
  // prefix, bit, left and right subtree. Returns -1, 0 or 1.
  static int compare(const Ptset& s, const Ptset& t);

  // The elements, right subtrees before left ones (the reverse of iter).
  std::vector<long> elements() const;
  // The key of the leftmost leaf; throws NotFound on the empty set.
  long choose() const;
  // The number of elements.
  long cardinal() const;
  // Numerically smallest and largest elements; throw NotFound when empty.
  long min_elt() const;
  long max_elt() const;

  // Applies f to every element, left subtree before right subtree.
  template <class F>
  void iter(F&& f) const {
    iter_node(root_.get(), f);
  }
  // f(x, acc) over the elements in the order of elements().
  template <class F, class A>
  A fold(F&& f, A acc) const {
    return fold_node(root_.get(), f, std::move(acc));
  }
  // Whether p holds for every (for some) element, in iter order, stopping at
  // the first decisive element.
  template <class P>
  bool for_all(P&& p) const {
    return for_all_node(root_.get(), p);
  }
  template <class P>
  bool exists(P&& p) const {
    return !for_all([&p](long x) { return !p(x); });
  }
  // The elements satisfying p (p applied in iter order); the same root when
  // every element does.
  template <class P>
  Ptset filter(P&& p) const {
    return Ptset(filter_node(root_, p));
  }
  // (elements satisfying p, the others), p applied in iter order.
  template <class P>
  std::pair<Ptset, Ptset> partition(P&& p) const {
    std::pair<NodeRef, NodeRef> r = partition_node(root_, p);
    return {Ptset(std::move(r.first)), Ptset(std::move(r.second))};
  }

  // Whether s and t share their root (the "unchanged" test).
  bool same(const Ptset& t) const { return root_ == t.root_; }
  friend bool operator==(const Ptset& s, const Ptset& t) { return equal(s, t); }

  struct Node : RefCounted {
    // A leaf has bit 0 and its key in prefix; a branch has a single bit.
    unsigned long prefix;
    unsigned long bit;
    Ref<const Node> left, right;
    Node(unsigned long p, unsigned long m, Ref<const Node> l, Ref<const Node> r)
        : prefix(p), bit(m), left(std::move(l)), right(std::move(r)) {}
    bool is_leaf() const { return bit == 0; }
    long key() const { return static_cast<long>(prefix); }
  };
  using NodeRef = Ref<const Node>;

  // The root, for printers and tests of shape; null for the empty set.
  const Node* root() const { return root_.get(); }

 private:
  explicit Ptset(NodeRef r) : root_(std::move(r)) {}

  static NodeRef rebuild(const NodeRef& t, NodeRef l, NodeRef r);

  template <class F>
  static void iter_node(const Node* t, F& f) {
    if (!t) return;
    if (t->is_leaf()) {
      f(t->key());
      return;
    }
    iter_node(t->left.get(), f);
    iter_node(t->right.get(), f);
  }
  template <class F, class A>
  static A fold_node(const Node* t, F& f, A acc) {
    if (!t) return acc;
    if (t->is_leaf()) return f(t->key(), std::move(acc));
    return fold_node(t->left.get(), f, fold_node(t->right.get(), f, std::move(acc)));
  }
  template <class P>
  static bool for_all_node(const Node* t, P& p) {
    if (!t) return true;
    if (t->is_leaf()) return p(t->key());
    return for_all_node(t->left.get(), p) && for_all_node(t->right.get(), p);
  }
  template <class P>
  static NodeRef filter_node(const NodeRef& t, P& p) {
    if (!t) return t;
    if (t->is_leaf()) return p(t->key()) ? t : NodeRef();
    NodeRef l = filter_node(t->left, p);
    NodeRef r = filter_node(t->right, p);
    return rebuild(t, std::move(l), std::move(r));
  }
  template <class P>
  static std::pair<NodeRef, NodeRef> partition_node(const NodeRef& t, P& p) {
    if (!t) return {t, t};
    if (t->is_leaf()) {
      if (p(t->key())) return {t, NodeRef()};
      return {NodeRef(), t};
    }
    std::pair<NodeRef, NodeRef> l = partition_node(t->left, p);
    std::pair<NodeRef, NodeRef> r = partition_node(t->right, p);
    return {rebuild(t, std::move(l.first), std::move(r.first)),
            rebuild(t, std::move(l.second), std::move(r.second))};
  }

  NodeRef root_;
};

}  // namespace kav
