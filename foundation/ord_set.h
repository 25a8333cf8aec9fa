// Persistent ordered sets over a comparator policy.
//
// OrdSet<Ord> is the generic ordered set that modules instantiate over their
// own order (Term::Set over Term::compare, Name::Set over Name::compare, ...).
// Ord is a policy struct with `using Elt = ...;` and
// `static int compare(const Elt&, const Elt&)`, a total order returning a
// negative, zero or positive integer; DefaultOrd<T> (ord_tree.h) orders by <.
//
// A set is a height-balanced search tree of immutable, reference-counted
// nodes (ord_tree.h): copying is O(1), updates share every untouched subtree,
// and an operation that changes nothing returns the very same root, so that
// "unchanged" is an identity test (same()). Elements are visited in ascending
// order by iteration, iter, fold, for_all, exists, filter and partition. Where
// two elements are equal under Ord but distinguishable, the set keeps the one
// already present (add) or the first argument's (union_, inter), except that
// a result equal to the second argument is that argument itself.
#pragma once

#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

#include "foundation/error.h"
#include "foundation/ord_tree.h"

namespace kav {

template <class Ord>
class OrdSet {
  using Tree = OrdTree<Ord, OrdUnit>;
  using NodeRef = typename Tree::NodeRef;

 public:
  using Node = typename Tree::Node;
  using Elt = typename Ord::Elt;

  // The empty set.
  OrdSet() = default;
  static OrdSet empty() { return OrdSet(); }
  // The set {x}.
  static OrdSet singleton(const Elt& x) { return OrdSet(Tree::create(nullptr, x, {}, nullptr)); }
  // The set of the given elements.
  static OrdSet of_list(const std::vector<Elt>& xs) {
    OrdSet s;
    for (const Elt& x : xs) s = s.add(x);
    return s;
  }

  bool is_empty() const { return root_ == nullptr; }
  // Whether an element equal to x is in the set.
  bool mem(const Elt& x) const { return Tree::find(x, root_.get()) != nullptr; }
  // The element of the set equal to x, or null; it lives as long as the set.
  const Elt* find(const Elt& x) const {
    const Node* n = Tree::find(x, root_.get());
    return n ? &n->key : nullptr;
  }
  // The set with x; the same root when an equal element is present.
  OrdSet add(const Elt& x) const { return OrdSet(Tree::add(x, {}, root_)); }
  // The set without x; the same root when x is absent.
  OrdSet remove(const Elt& x) const { return OrdSet(Tree::remove(x, root_)); }

  // s ∪ t; s itself when t ⊆ s, else t itself when s ⊆ t.
  static OrdSet union_(const OrdSet& s, const OrdSet& t) {
    return OrdSet(Tree::union_(s.root_, t.root_).t);
  }
  // s ∩ t; s itself when s ⊆ t, else t itself when t ⊆ s.
  static OrdSet inter(const OrdSet& s, const OrdSet& t) {
    return OrdSet(Tree::inter(s.root_, t.root_).t);
  }
  // s ∖ t; s itself when they are disjoint.
  static OrdSet diff(const OrdSet& s, const OrdSet& t) {
    return OrdSet(Tree::diff(s.root_, t.root_));
  }
  // s ⊆ t.
  static bool subset(const OrdSet& s, const OrdSet& t) {
    if (s.root_ == t.root_) return true;
    return s.for_all([&t](const Elt& x) { return t.mem(x); });
  }
  // Lexicographic order of the ascending element sequences (a prefix is
  // smaller); negative, zero or positive.
  static int compare(const OrdSet& s, const OrdSet& t) {
    auto none = [](const OrdUnit&, const OrdUnit&) { return 0; };
    return Tree::compare(s.root_.get(), t.root_.get(), none);
  }
  // Whether s and t have the same elements.
  static bool equal(const OrdSet& s, const OrdSet& t) { return compare(s, t) == 0; }
  friend bool operator==(const OrdSet& s, const OrdSet& t) { return equal(s, t); }

  // f(x) for every element, ascending.
  template <class F>
  void iter(F&& f) const {
    auto g = [&f](const Node& n) { f(n.key); };
    Tree::iter(root_.get(), g);
  }
  // f(x, acc) for every element, smallest first.
  template <class F, class A>
  A fold(F&& f, A acc) const {
    auto g = [&f](const Node& n, A a) { return f(n.key, std::move(a)); };
    return Tree::fold(root_.get(), g, std::move(acc));
  }
  // Whether p holds for every (some) element, ascending, stopping at the
  // first decisive one.
  template <class P>
  bool for_all(P&& p) const {
    auto g = [&p](const Node& n) -> bool { return p(n.key); };
    return Tree::for_all(root_.get(), g);
  }
  template <class P>
  bool exists(P&& p) const {
    return !for_all([&p](const Elt& x) -> bool { return !p(x); });
  }
  // The elements satisfying p (called ascending); the same root when all do.
  template <class P>
  OrdSet filter(P&& p) const {
    auto g = [&p](const Elt& x, const OrdUnit&) -> bool { return p(x); };
    return OrdSet(Tree::filter(root_, g));
  }
  // (elements satisfying p, the others), p called ascending.
  template <class P>
  std::pair<OrdSet, OrdSet> partition(P&& p) const {
    auto g = [&p](const Elt& x, const OrdUnit&) -> bool { return p(x); };
    auto r = Tree::partition(root_, g);
    return {OrdSet(std::move(r.first)), OrdSet(std::move(r.second))};
  }

  // The number of elements.
  long cardinal() const { return Tree::cardinal(root_.get()); }
  // The elements, ascending.
  std::vector<Elt> elements() const { return std::vector<Elt>(begin(), end()); }
  // The smallest (largest) element; throws NotFound on the empty set.
  const Elt& min_elt() const { return extreme(Tree::min_node(root_.get())); }
  const Elt& max_elt() const { return extreme(Tree::max_node(root_.get())); }
  // An element of the set, the smallest; throws NotFound on the empty set.
  const Elt& choose() const { return min_elt(); }

  // The root, for tests of shape; null when empty.
  const Node* root() const { return root_.get(); }
  // Whether two sets share their root (the "unchanged" test).
  bool same(const OrdSet& t) const { return root_ == t.root_; }

  // Ascending iteration.
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Elt;
    using difference_type = std::ptrdiff_t;
    using pointer = const Elt*;
    using reference = const Elt&;
    iterator() = default;
    reference operator*() const { return cur_.node()->key; }
    pointer operator->() const { return &cur_.node()->key; }
    iterator& operator++() {
      cur_.next();
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      cur_.next();
      return old;
    }
    friend bool operator==(const iterator& a, const iterator& b) { return a.cur_ == b.cur_; }

   private:
    friend class OrdSet;
    explicit iterator(const Node* t) : cur_(t) {}
    typename Tree::Cursor cur_;
  };
  iterator begin() const { return iterator(root_.get()); }
  iterator end() const { return iterator(); }

 private:
  explicit OrdSet(NodeRef r) : root_(std::move(r)) {}
  static const Elt& extreme(const Node* n) {
    if (!n) throw NotFound();
    return n->key;
  }

  NodeRef root_;
};

}  // namespace kav
