// Persistent ordered maps over a comparator policy on the keys.
//
// OrdMap<Ord, V> is the generic ordered map that modules instantiate over
// their own key order (Term::Map, Name::Map, ...); Ord is the policy of
// OrdSet (ord_set.h). A map is a height-balanced search tree of immutable,
// reference-counted nodes (ord_tree.h): copying is O(1), updates share every
// untouched subtree, and an operation that changes nothing returns the very
// same root (same()). Where values can be compared with ==, binding a key to
// a value equal to its current one, or mapping every value to an equal one,
// counts as no change; == should then be cheap (identity for shared values).
// Bindings are visited in ascending key order by iteration, iter, fold,
// for_all, exists, filter, map and mapi.
#pragma once

#include <cstddef>
#include <iterator>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/error.h"
#include "foundation/ord_tree.h"

namespace kav {

template <class Ord, class V>
class OrdMap {
  using Tree = OrdTree<Ord, V>;
  using NodeRef = typename Tree::NodeRef;

 public:
  using Node = typename Tree::Node;
  using Key = typename Ord::Elt;
  using Value = V;

  // A key and its value, as iteration yields them.
  struct Binding {
    const Key& key;
    const V& value;
  };

  // The empty map.
  OrdMap() = default;
  static OrdMap empty() { return OrdMap(); }

  bool is_empty() const { return root_ == nullptr; }
  // The map with k bound to x, replacing an existing binding.
  OrdMap add(const Key& k, const V& x) const { return OrdMap(Tree::add(k, x, root_)); }
  // The value bound to k, or null; it lives as long as the map.
  const V* lookup(const Key& k) const {
    const Node* n = Tree::find(k, root_.get());
    return n ? &n->value : nullptr;
  }
  // The value bound to k; throws NotFound when there is none.
  const V& find(const Key& k) const {
    const V* v = lookup(k);
    if (!v) throw NotFound();
    return *v;
  }
  // Whether k is bound.
  bool mem(const Key& k) const { return lookup(k) != nullptr; }
  // The map with each key of ks (ascending, no repeats) that it binds
  // rebound to f(k, x) where that gives a value (a std::optional<V>); the
  // same root when none does. The tree keeps its shape, so the map is the
  // one that adding the same bindings one by one would build.
  template <class F>
  OrdMap rebind_sorted(const std::vector<Key>& ks, F&& f) const {
    return OrdMap(Tree::rebind_sorted(root_, ks.data(), ks.data() + ks.size(), f));
  }
  // The map without a binding for k; the same root when k is unbound.
  OrdMap remove(const Key& k) const { return OrdMap(Tree::remove(k, root_)); }

  // f(k, x) for every binding, ascending.
  template <class F>
  void iter(F&& f) const {
    auto g = [&f](const Node& n) { f(n.key, n.value); };
    Tree::iter(root_.get(), g);
  }
  // f(k, x, acc) for every binding, smallest key first.
  template <class F, class A>
  A fold(F&& f, A acc) const {
    auto g = [&f](const Node& n, A a) { return f(n.key, n.value, std::move(a)); };
    return Tree::fold(root_.get(), g, std::move(acc));
  }
  // Whether p(k, x) holds for every (some) binding, ascending, stopping at
  // the first decisive one.
  template <class P>
  bool for_all(P&& p) const {
    auto g = [&p](const Node& n) -> bool { return p(n.key, n.value); };
    return Tree::for_all(root_.get(), g);
  }
  template <class P>
  bool exists(P&& p) const {
    return !for_all([&p](const Key& k, const V& x) -> bool { return !p(k, x); });
  }
  // The bindings satisfying p(k, x) (called ascending); the same root when
  // all do.
  template <class P>
  OrdMap filter(P&& p) const {
    return OrdMap(Tree::filter(root_, p));
  }
  // The map of f(x) (mapi: f(k, x)) over the same keys, f called ascending.
  template <class F>
  auto map(F&& f) const {
    return mapi([&f](const Key&, const V& x) { return f(x); });
  }
  template <class F>
  auto mapi(F&& f) const {
    using U = std::decay_t<std::invoke_result_t<F&, const Key&, const V&>>;
    return OrdMap<Ord, U>(OrdMap<Ord, U>::template mapi_node<V>(root_, f));
  }

  // The number of bindings.
  long cardinal() const { return Tree::cardinal(root_.get()); }
  // The bindings, ascending.
  std::vector<std::pair<Key, V>> bindings() const {
    std::vector<std::pair<Key, V>> out;
    iter([&out](const Key& k, const V& x) { out.emplace_back(k, x); });
    return out;
  }
  // The binding of the smallest (largest) key; throws NotFound when empty.
  Binding min_binding() const { return extreme(Tree::min_node(root_.get())); }
  Binding max_binding() const { return extreme(Tree::max_node(root_.get())); }
  // A binding, that of the smallest key; throws NotFound when empty.
  Binding choose() const { return min_binding(); }

  // Whether the maps have the same keys with values equal under eq.
  template <class Eq>
  static bool equal(const OrdMap& a, const OrdMap& b, Eq&& eq) {
    auto vcmp = [&eq](const V& x, const V& y) { return eq(x, y) ? 0 : 1; };
    return Tree::compare(a.root_.get(), b.root_.get(), vcmp) == 0;
  }
  // Lexicographic order of the ascending bindings, values by vcmp.
  template <class VCmp>
  static int compare(const OrdMap& a, const OrdMap& b, VCmp&& vcmp) {
    return Tree::compare(a.root_.get(), b.root_.get(), vcmp);
  }

  // f(key, value in a or null, value in b or null) for every key bound in
  // one map only or to different nodes in the two, ascending; subtrees the
  // maps share are skipped. Whether it finished within `budget` steps.
  template <class F>
  static bool diff(const OrdMap& a, const OrdMap& b, long budget, F&& f) {
    auto g = [&f](const Key& k, const Node* x, const Node* y) {
      f(k, x ? &x->value : nullptr, y ? &y->value : nullptr);
    };
    return Tree::diff(a.root_.get(), b.root_.get(), budget, g);
  }
  // The root, for tests of shape; null when empty.
  const Node* root() const { return root_.get(); }
  // Whether two maps share their root (the "unchanged" test).
  bool same(const OrdMap& o) const { return root_ == o.root_; }

  // Ascending iteration over the bindings.
  class iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = Binding;
    using difference_type = std::ptrdiff_t;
    using reference = Binding;
    iterator() = default;
    Binding operator*() const { return {cur_.node()->key, cur_.node()->value}; }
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
    friend class OrdMap;
    explicit iterator(const Node* t) : cur_(t) {}
    typename Tree::Cursor cur_;
  };
  iterator begin() const { return iterator(root_.get()); }
  iterator end() const { return iterator(); }

 private:
  template <class, class>
  friend class OrdMap;
  explicit OrdMap(NodeRef r) : root_(std::move(r)) {}

  static Binding extreme(const Node* n) {
    if (!n) throw NotFound();
    return {n->key, n->value};
  }

  // Builds this map's tree from a tree of OrdMap<Ord, W> by transforming
  // values, ascending; shares every subtree whose values all stay equal.
  template <class W, class F>
  static NodeRef mapi_node(const typename OrdTree<Ord, W>::NodeRef& t, F& f) {
    if (!t) return nullptr;
    NodeRef l = mapi_node<W>(t->left, f);
    V v = f(t->key, t->value);
    NodeRef r = mapi_node<W>(t->right, f);
    if constexpr (std::is_same_v<V, W>) {
      if (l == t->left && r == t->right && Tree::same_value(t->value, v)) return t;
    }
    return NodeRef(new Node(std::move(l), t->key, std::move(v), std::move(r), t->height));
  }

  NodeRef root_;
};

}  // namespace kav
