// The balanced search tree beneath OrdSet and OrdMap (ord_set.h, ord_map.h).
//
// A tree is a null root (empty) or an immutable, reference-counted node with
// a key, a value (an empty placeholder for sets), two subtrees and its height.
// Keys below a node's left child are smaller and keys below its right child
// larger under Ord::compare; the heights of two siblings differ by at most 2,
// so the height stays logarithmic and every walk below, recursive or not, is
// bounded by it. Operations share every subtree they do not change, and one
// that changes nothing returns its argument itself.
//
// Ord is a policy struct: `using Elt = ...;` and
// `static int compare(const Elt&, const Elt&)` giving a negative, zero or
// positive integer, a total order.
#pragma once

#include <algorithm>
#include <concepts>
#include <optional>
#include <utility>
#include <vector>

#include "foundation/ref.h"

namespace kav {

// An order by operator< for plain types (integers, strings, enumerations).
template <class T>
struct DefaultOrd {
  using Elt = T;
  static int compare(const T& a, const T& b) { return a < b ? -1 : (b < a ? 1 : 0); }
};

// The value of a set's nodes.
struct OrdUnit {
  friend bool operator==(OrdUnit, OrdUnit) { return true; }
};

template <class Ord, class V>
struct OrdTree {
  using K = typename Ord::Elt;

  struct Node : RefCounted {
    K key;
    [[no_unique_address]] V value;
    Ref<const Node> left, right;
    int height;
    Node(Ref<const Node> l, K k, V v, Ref<const Node> r, int h)
        : key(std::move(k)),
          value(std::move(v)),
          left(std::move(l)),
          right(std::move(r)),
          height(h) {}
  };
  using NodeRef = Ref<const Node>;

  static int height(const NodeRef& t) { return t ? t->height : 0; }
  static int cmp(const K& a, const K& b) { return Ord::compare(a, b); }

  static bool same_value(const V& a, const V& b) {
    if constexpr (std::equality_comparable<V>) {
      return a == b;
    } else {
      return false;
    }
  }

  // A node over subtrees whose heights differ by at most 2.
  static NodeRef create(NodeRef l, K k, V v, NodeRef r) {
    int h = std::max(height(l), height(r)) + 1;
    return NodeRef(new Node(std::move(l), std::move(k), std::move(v), std::move(r), h));
  }
  static NodeRef create_from(NodeRef l, const Node& n, NodeRef r) {
    return create(std::move(l), n.key, n.value, std::move(r));
  }

  // A node over subtrees whose heights differ by at most 3, rebalanced.
  static NodeRef bal(NodeRef l, K k, V v, NodeRef r) {
    int hl = height(l), hr = height(r);
    if (hl > hr + 2) {
      const Node& n = *l;
      if (height(n.left) >= height(n.right))
        return create_from(n.left, n, create(n.right, std::move(k), std::move(v), std::move(r)));
      const Node& m = *n.right;
      return create_from(create_from(n.left, n, m.left), m,
                         create(m.right, std::move(k), std::move(v), std::move(r)));
    }
    if (hr > hl + 2) {
      const Node& n = *r;
      if (height(n.right) >= height(n.left))
        return create_from(create(std::move(l), std::move(k), std::move(v), n.left), n, n.right);
      const Node& m = *n.left;
      return create_from(create(std::move(l), std::move(k), std::move(v), m.left), m,
                         create_from(m.right, n, n.right));
    }
    return create(std::move(l), std::move(k), std::move(v), std::move(r));
  }

  // Adds or rebinds k; the same tree when k is bound to an equal value.
  static NodeRef add(const K& k, const V& v, const NodeRef& t) {
    if (!t) return create(nullptr, k, v, nullptr);
    int c = cmp(k, t->key);
    if (c == 0) {
      if (same_value(v, t->value)) return t;
      return NodeRef(new Node(t->left, t->key, v, t->right, t->height));
    }
    if (c < 0) {
      NodeRef l = add(k, v, t->left);
      return l == t->left ? t : bal(std::move(l), t->key, t->value, t->right);
    }
    NodeRef r = add(k, v, t->right);
    return r == t->right ? t : bal(t->left, t->key, t->value, std::move(r));
  }

  // Adds a key known to be smaller (larger) than every key of t.
  static NodeRef add_min(K k, V v, const NodeRef& t) {
    if (!t) return create(nullptr, std::move(k), std::move(v), nullptr);
    return bal(add_min(std::move(k), std::move(v), t->left), t->key, t->value, t->right);
  }
  static NodeRef add_max(K k, V v, const NodeRef& t) {
    if (!t) return create(nullptr, std::move(k), std::move(v), nullptr);
    return bal(t->left, t->key, t->value, add_max(std::move(k), std::move(v), t->right));
  }

  // The tree of l, k and r, where every key of l is below k and every key of
  // r above it; any heights.
  static NodeRef join(const NodeRef& l, K k, V v, const NodeRef& r) {
    if (!l) return add_min(std::move(k), std::move(v), r);
    if (!r) return add_max(std::move(k), std::move(v), l);
    if (l->height > r->height + 2)
      return bal(l->left, l->key, l->value, join(l->right, std::move(k), std::move(v), r));
    if (r->height > l->height + 2)
      return bal(join(l, std::move(k), std::move(v), r->left), r->key, r->value, r->right);
    return create(l, std::move(k), std::move(v), r);
  }

  static const Node* min_node(const Node* t) {
    while (t && t->left) t = t->left.get();
    return t;
  }
  static const Node* max_node(const Node* t) {
    while (t && t->right) t = t->right.get();
    return t;
  }
  static NodeRef remove_min(const NodeRef& t) {
    if (!t->left) return t->right;
    return bal(remove_min(t->left), t->key, t->value, t->right);
  }

  // The tree of every key of l and r, all of l's below all of r's.
  static NodeRef concat(const NodeRef& l, const NodeRef& r) {
    if (!l) return r;
    if (!r) return l;
    const Node* m = min_node(r.get());
    return join(l, m->key, m->value, remove_min(r));
  }

  // t with the binding of every key of [lo, hi) (ascending, no repeats)
  // that t holds rebound to f(key, value) where f gives a value; keys that t
  // lacks are left to the caller. One walk for them all, and the shape of t
  // kept: every untouched subtree shared, t itself when nothing changes.
  // The depth is the height of t.
  template <class F>
  static NodeRef rebind_sorted(const NodeRef& t, const K* lo, const K* hi, F& f) {
    if (!t || lo == hi) return t;
    const K* mid = std::partition_point(lo, hi, [&t](const K& k) { return cmp(k, t->key) < 0; });
    const bool here = mid != hi && cmp(*mid, t->key) == 0;
    NodeRef l = rebind_sorted(t->left, lo, mid, f);
    NodeRef r = rebind_sorted(t->right, here ? mid + 1 : mid, hi, f);
    std::optional<V> v;
    if (here) v = f(t->key, t->value);
    if (!v && l == t->left && r == t->right) return t;
    return NodeRef(
        new Node(std::move(l), t->key, v ? std::move(*v) : t->value, std::move(r), t->height));
  }

  static const Node* find(const K& k, const Node* t) {
    while (t) {
      int c = cmp(k, t->key);
      if (c == 0) return t;
      t = c < 0 ? t->left.get() : t->right.get();
    }
    return nullptr;
  }

  static NodeRef remove(const K& k, const NodeRef& t) {
    if (!t) return t;
    int c = cmp(k, t->key);
    if (c == 0) {
      if (!t->left) return t->right;
      if (!t->right) return t->left;
      const Node* m = min_node(t->right.get());
      return bal(t->left, m->key, m->value, remove_min(t->right));
    }
    if (c < 0) {
      NodeRef l = remove(k, t->left);
      return l == t->left ? t : bal(std::move(l), t->key, t->value, t->right);
    }
    NodeRef r = remove(k, t->right);
    return r == t->right ? t : bal(t->left, t->key, t->value, std::move(r));
  }

  // The keys of t below k, the node holding k (or null), the keys above k.
  struct Split {
    NodeRef below;
    NodeRef at;
    NodeRef above;
  };
  static Split split(const K& k, const NodeRef& t) {
    if (!t) return {nullptr, nullptr, nullptr};
    int c = cmp(k, t->key);
    if (c == 0) return {t->left, t, t->right};
    if (c < 0) {
      Split s = split(k, t->left);
      return {std::move(s.below), std::move(s.at), join(s.above, t->key, t->value, t->right)};
    }
    Split s = split(k, t->right);
    return {join(t->left, t->key, t->value, s.below), std::move(s.at), std::move(s.above)};
  }

  // The result of a walk over two trees a and b: the tree, and whether its
  // keys are exactly those of a (of b). When eq_a holds the tree is a itself;
  // otherwise, when eq_b holds, it is b itself.
  struct Walk {
    NodeRef t;
    bool eq_a;
    bool eq_b;
  };
  static Walk settle(Walk w, const NodeRef& a, const NodeRef& b) {
    if (w.eq_a) {
      w.t = a;
    } else if (w.eq_b) {
      w.t = b;
    }
    return w;
  }

  // Union of two sets; on equal keys the node of a is kept, unless the union
  // is b itself.
  static Walk union_(const NodeRef& a, const NodeRef& b) {
    if (a == b) return {a, true, true};
    if (!a) return {b, false, true};
    if (!b) return {a, true, false};
    if (a->height >= b->height) {
      Split s = split(a->key, b);
      Walk l = union_(a->left, s.below);
      Walk r = union_(a->right, s.above);
      Walk w{nullptr, l.eq_a && r.eq_a, s.at && l.eq_b && r.eq_b};
      if (!w.eq_a && !w.eq_b) w.t = join(l.t, a->key, a->value, r.t);
      return settle(std::move(w), a, b);
    }
    Split s = split(b->key, a);
    Walk l = union_(s.below, b->left);
    Walk r = union_(s.above, b->right);
    Walk w{nullptr, s.at && l.eq_a && r.eq_a, l.eq_b && r.eq_b};
    if (!w.eq_a && !w.eq_b) {
      const Node& n = s.at ? *s.at : *b;
      w.t = join(l.t, n.key, n.value, r.t);
    }
    return settle(std::move(w), a, b);
  }

  // Intersection of two sets, keeping the nodes of a.
  static Walk inter(const NodeRef& a, const NodeRef& b) {
    if (a == b) return {a, true, true};
    if (!a || !b) return {nullptr, !a, !b};
    Split s = split(a->key, b);
    Walk l = inter(a->left, s.below);
    Walk r = inter(a->right, s.above);
    Walk w{nullptr, s.at && l.eq_a && r.eq_a, l.eq_b && r.eq_b};
    if (!w.eq_a && !w.eq_b) w.t = s.at ? join(l.t, a->key, a->value, r.t) : concat(l.t, r.t);
    return settle(std::move(w), a, b);
  }

  // The keys of a not in b; a itself exactly when nothing is removed.
  static NodeRef diff(const NodeRef& a, const NodeRef& b) {
    if (a == b) return nullptr;
    if (!a || !b) return a;
    Split s = split(a->key, b);
    NodeRef l = diff(a->left, s.below);
    NodeRef r = diff(a->right, s.above);
    if (!s.at && l == a->left && r == a->right) return a;
    return s.at ? concat(l, r) : join(l, a->key, a->value, r);
  }

  // The nodes whose key and value satisfy p (called in ascending order); t
  // itself when all do.
  template <class P>
  static NodeRef filter(const NodeRef& t, P& p) {
    if (!t) return t;
    NodeRef l = filter(t->left, p);
    bool keep = p(t->key, t->value);
    NodeRef r = filter(t->right, p);
    if (keep && l == t->left && r == t->right) return t;
    return keep ? join(l, t->key, t->value, r) : concat(l, r);
  }
  template <class P>
  static std::pair<NodeRef, NodeRef> partition(const NodeRef& t, P& p) {
    if (!t) return {t, t};
    std::pair<NodeRef, NodeRef> l = partition(t->left, p);
    bool keep = p(t->key, t->value);
    std::pair<NodeRef, NodeRef> r = partition(t->right, p);
    NodeRef yes, no;
    if (keep) {
      yes =
          l.first == t->left && r.first == t->right ? t : join(l.first, t->key, t->value, r.first);
      no = concat(l.second, r.second);
    } else {
      yes = concat(l.first, r.first);
      no = l.second == t->left && r.second == t->right ? t
                                                       : join(l.second, t->key, t->value, r.second);
    }
    return {std::move(yes), std::move(no)};
  }

  // In-order walks; f and p see a node.
  template <class F>
  static void iter(const Node* t, F& f) {
    while (t) {
      iter(t->left.get(), f);
      f(*t);
      t = t->right.get();
    }
  }
  template <class F, class A>
  static A fold(const Node* t, F& f, A acc) {
    while (t) {
      acc = f(*t, fold(t->left.get(), f, std::move(acc)));
      t = t->right.get();
    }
    return acc;
  }
  template <class P>
  static bool for_all(const Node* t, P& p) {
    while (t) {
      if (!for_all(t->left.get(), p) || !p(*t)) return false;
      t = t->right.get();
    }
    return true;
  }

  static long cardinal(const Node* t) {
    long n = 0;
    while (t) {
      n += 1 + cardinal(t->left.get());
      t = t->right.get();
    }
    return n;
  }

  // Ascending iteration with an explicit stack of at most the tree's height.
  class Cursor {
   public:
    Cursor() = default;
    explicit Cursor(const Node* t) { descend(t); }
    const Node* node() const { return stack_.empty() ? nullptr : stack_.back(); }
    void next() {
      const Node* t = stack_.back();
      stack_.pop_back();
      descend(t->right.get());
    }
    friend bool operator==(const Cursor& a, const Cursor& b) { return a.node() == b.node(); }

   private:
    void descend(const Node* t) {
      for (; t; t = t->left.get()) stack_.push_back(t);
    }
    std::vector<const Node*> stack_;
  };

  // The keys bound in one tree only, or in both to nodes other than one
  // shared node, in ascending order: f(key, node of a or null, node of b or
  // null). Subtrees that both trees share are skipped whole, so two versions
  // of one tree cost their differences times the height. Whether the walk
  // finished within `budget` steps; f has seen a prefix of the keys when not.
  template <class F>
  static bool diff(const Node* a, const Node* b, long budget, F& f) {
    // The rest of each tree as a sequence of pieces, smallest keys last: a
    // subtree still to expand, or one node standing for its key alone.
    struct Piece {
      const Node* n;
      bool alone;
    };
    std::vector<Piece> xs, ys;
    if (a) xs.push_back({a, false});
    if (b) ys.push_back({b, false});
    auto expand = [](std::vector<Piece>& ps) {
      const Node* n = ps.back().n;
      ps.pop_back();
      if (n->right) ps.push_back({n->right.get(), false});
      ps.push_back({n, true});
      if (n->left) ps.push_back({n->left.get(), false});
    };
    while (!xs.empty() || !ys.empty()) {
      if (--budget < 0) return false;
      if (!xs.empty() && !ys.empty()) {
        Piece& x = xs.back();
        Piece& y = ys.back();
        if (!x.alone && !y.alone && x.n == y.n) {
          xs.pop_back();
          ys.pop_back();
          continue;
        }
        if (!x.alone || !y.alone) {
          if (x.alone || (!y.alone && y.n->height > x.n->height)) {
            expand(ys);
          } else {
            expand(xs);
          }
          continue;
        }
        const int c = cmp(x.n->key, y.n->key);
        if (c == 0) {
          if (x.n != y.n) f(x.n->key, x.n, y.n);
          xs.pop_back();
          ys.pop_back();
        } else if (c < 0) {
          f(x.n->key, x.n, static_cast<const Node*>(nullptr));
          xs.pop_back();
        } else {
          f(y.n->key, static_cast<const Node*>(nullptr), y.n);
          ys.pop_back();
        }
        continue;
      }
      std::vector<Piece>& ps = xs.empty() ? ys : xs;
      if (!ps.back().alone) {
        expand(ps);
        continue;
      }
      const Node* n = ps.back().n;
      ps.pop_back();
      if (&ps == &xs) {
        f(n->key, n, static_cast<const Node*>(nullptr));
      } else {
        f(n->key, static_cast<const Node*>(nullptr), n);
      }
    }
    return true;
  }

  // Lexicographic comparison of the ascending key sequences; values are
  // compared by vcmp when given.
  template <class VCmp>
  static int compare(const Node* a, const Node* b, VCmp& vcmp) {
    if (a == b) return 0;
    Cursor x(a), y(b);
    for (; x.node() && y.node(); x.next(), y.next()) {
      if (int c = cmp(x.node()->key, y.node()->key)) return c;
      if (int c = vcmp(x.node()->value, y.node()->value)) return c;
    }
    if (x.node()) return 1;
    if (y.node()) return -1;
    return 0;
  }
};

}  // namespace kav
