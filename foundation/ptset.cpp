/*
 * Implements the out-of-line operations of Ptset as recursive walks over immutable, shared tree
 * nodes. Public methods unwrap the roots, run a helper from the anonymous namespace and wrap the
 * resulting root. Two-tree walks compare prefixes and branching bits to choose between descending
 * both trees together, descending one of them, or settling disjoint key ranges at once. Helpers
 * hand back an existing node whenever its contents would not change, and callers one level up
 * detect this by pointer comparison. New branches must therefore never get an empty child or
 * duplicate an unchanged subtree.
 */
#include "foundation/ptset.h"

#include "foundation/error.h"

namespace kav {

namespace {

// Bit arithmetic is unsigned, so that a branching bit in the sign position
// orders above every other bit and no operation overflows.
using Bits = unsigned long;
using NodeRef = Ptset::NodeRef;
using Node = Ptset::Node;

bool zero_bit(Bits k, Bits m) { return (k & m) == 0; }
// Two's complement trick that isolates the lowest set bit: 12 (1100) gives 4. For zero it gives
// zero, which would mark a leaf, so join needs differing prefixes.
Bits lowest_bit(Bits x) { return x & (~x + 1); }
Bits branching_bit(Bits p0, Bits p1) { return lowest_bit(p0 ^ p1); }
// Keeps the bits below m, which must be a single bit: mask(5, 4) is 5 & 3 = 1.
Bits mask(Bits k, Bits m) { return k & (m - 1); }
bool match_prefix(Bits k, Bits p, Bits m) { return mask(k, m) == p; }

NodeRef mk_leaf(Bits k) { return NodeRef(new Node(k, 0, nullptr, nullptr)); }

NodeRef mk_branch(Bits p, Bits m, NodeRef l, NodeRef r) {
  return NodeRef(new Node(p, m, std::move(l), std::move(r)));
}

// Joins two non-empty trees whose prefixes p0 and p1 are disjoint.
NodeRef join(Bits p0, NodeRef t0, Bits p1, NodeRef t1) {
  // The lowest differing bit becomes the branching bit, and the tree whose prefix has it clear
  // must go left. Joining leaves 5 and 1 gives 5 ^ 1 = 4, hence prefix 1, bit 4, with 1 on the
  // left and 5 on the right.
  Bits m = branching_bit(p0, p1);
  if (zero_bit(p0, m)) return mk_branch(mask(p0, m), m, std::move(t0), std::move(t1));
  return mk_branch(mask(p0, m), m, std::move(t1), std::move(t0));
}

// Descends on branching bits alone without checking prefixes; the full key comparison at the leaf
// rejects keys that strayed into a foreign subtree.
bool mem_node(Bits k, const Node* t) {
  while (t && !t->is_leaf()) t = zero_bit(k, t->bit) ? t->left.get() : t->right.get();
  return t && t->prefix == k;
}

NodeRef add_node(Bits k, const NodeRef& t) {
  if (!t) return mk_leaf(k);
  if (t->is_leaf()) return t->prefix == k ? t : join(k, mk_leaf(k), t->prefix, t);
  // The key disagrees below the branching bit, so it cannot belong under this node and the whole
  // subtree becomes a sibling. Adding 2 to {1, 5} (prefix 1, bit 4) compares 2 with 1, then joins
  // on bit 1 with leaf 2 on the left.
  if (!match_prefix(k, t->prefix, t->bit)) return join(k, mk_leaf(k), t->prefix, t);
  if (zero_bit(k, t->bit)) {
    NodeRef l = add_node(k, t->left);
    // Only nodes on the path to the key are rebuilt; the other child is shared. An identical child
    // means the key was present, so t itself goes back up.
    return l == t->left ? t : mk_branch(t->prefix, t->bit, std::move(l), t->right);
  }
  NodeRef r = add_node(k, t->right);
  return r == t->right ? t : mk_branch(t->prefix, t->bit, t->left, std::move(r));
}

// The result of a two-tree walk: the tree, and whether its set equals that of
// the first (second) argument. When eq_s holds the tree is the first argument
// itself; otherwise, when eq_t holds, it is the second argument itself.
struct Walk {
  NodeRef t;
  bool eq_s;
  bool eq_t;
};

// Replaces the tree by the argument it equals, preferring s when both flags hold, so the Walk
// invariant is kept.
Walk settle(Walk w, const NodeRef& s, const NodeRef& t) {
  if (w.eq_s)
    w.t = s;
  else if (w.eq_t)
    w.t = t;
  return w;
}

// Union of two trees. The flags let each level know without a second comparison whether an
// argument can be reused.
Walk merge(const NodeRef& s, const NodeRef& t) {
  if (s == t) return {s, true, true};
  if (!s) return {t, false, true};
  if (!t) return {s, true, false};
  if (s->is_leaf()) {
    if (!mem_node(s->prefix, t.get())) return {add_node(s->prefix, t), false, false};
    // The single key of s is already in t, so the union is t; it also equals s only if t is a leaf
    // too.
    return settle({t, t->is_leaf(), true}, s, t);
  }
  if (t->is_leaf()) {
    if (mem_node(t->prefix, s.get())) return {s, true, false};
    return {add_node(t->prefix, s), false, false};
  }
  Bits p = s->prefix, m = s->bit, q = t->prefix, n = t->bit;
  if (m == n && p == q) {
    Walk l = merge(s->left, t->left);
    Walk r = merge(s->right, t->right);
    // The union equals s only if both halves equal those of s. If one half matches only s and the
    // other only t, neither root can be reused and a branch is built.
    Walk w{nullptr, l.eq_s && r.eq_s, l.eq_t && r.eq_t};
    if (!w.eq_s && !w.eq_t) w.t = mk_branch(p, m, std::move(l.t), std::move(r.t));
    return settle(std::move(w), s, t);
  }
  // A smaller bit branches nearer the root, so here all of t falls into one half of s. The other
  // half of s is non-empty and absent from t, which is why eq_t is always false.
  if (m < n && match_prefix(q, p, m)) {
    if (zero_bit(q, m)) {
      Walk l = merge(s->left, t);
      if (l.eq_s) return {s, true, false};
      return {mk_branch(p, m, std::move(l.t), s->right), false, false};
    }
    Walk r = merge(s->right, t);
    if (r.eq_s) return {s, true, false};
    return {mk_branch(p, m, s->left, std::move(r.t)), false, false};
  }
  if (m > n && match_prefix(p, q, n)) {
    if (zero_bit(p, n)) {
      Walk l = merge(s, t->left);
      if (l.eq_t) return {t, false, true};
      return {mk_branch(q, n, std::move(l.t), t->right), false, false};
    }
    Walk r = merge(s, t->right);
    if (r.eq_t) return {t, false, true};
    return {mk_branch(q, n, t->left, std::move(r.t)), false, false};
  }
  // The prefixes differ in a bit below both branching bits, so the key ranges are disjoint and
  // join's precondition holds.
  return {join(p, s, q, t), false, false};
}

Walk inter_node(const NodeRef& s, const NodeRef& t) {
  if (s == t) return {s, true, true};
  // An empty intersection equals whichever argument is empty; both being empty was caught by the
  // identity test.
  if (!s || !t) return {nullptr, !s, !t};
  if (s->is_leaf()) {
    if (!mem_node(s->prefix, t.get())) return {nullptr, false, false};
    return {s, true, t->is_leaf()};
  }
  if (t->is_leaf()) {
    if (!mem_node(t->prefix, s.get())) return {nullptr, false, false};
    return {t, false, true};
  }
  Bits p = s->prefix, m = s->bit, q = t->prefix, n = t->bit;
  if (m == n && p == q) {
    Walk l = inter_node(s->left, t->left);
    Walk r = inter_node(s->right, t->right);
    Walk w{nullptr, l.eq_s && r.eq_s, l.eq_t && r.eq_t};
    // Either half may have come out empty, and then the other stands alone, since a branch must
    // keep two non-empty children.
    if (!w.eq_s && !w.eq_t) {
      if (!l.t)
        w.t = std::move(r.t);
      else if (!r.t)
        w.t = std::move(l.t);
      else
        w.t = mk_branch(p, m, std::move(l.t), std::move(r.t));
    }
    return settle(std::move(w), s, t);
  }
  if (m < n && match_prefix(q, p, m)) {
    Walk w = inter_node(zero_bit(q, m) ? s->left : s->right, t);
    // The half of s that t cannot reach is non-empty and dropped, so the result never equals s,
    // while it may still equal t.
    return settle({std::move(w.t), false, w.eq_t}, s, t);
  }
  if (m > n && match_prefix(p, q, n)) {
    Walk w = inter_node(s, zero_bit(p, n) ? t->left : t->right);
    return settle({std::move(w.t), w.eq_s, false}, s, t);
  }
  return {nullptr, false, false};
}

// Collapses a branch whose child became empty.
NodeRef collapse(Bits p, Bits m, NodeRef l, NodeRef r) {
  // With both children empty this returns the null r, the empty set.
  if (!l) return r;
  if (!r) return l;
  return mk_branch(p, m, std::move(l), std::move(r));
}

NodeRef remove_node(Bits k, const NodeRef& t) {
  if (!t) return t;
  if (t->is_leaf()) return t->prefix == k ? NodeRef() : t;
  if (!match_prefix(k, t->prefix, t->bit)) return t;
  if (zero_bit(k, t->bit)) {
    NodeRef l = remove_node(k, t->left);
    return l == t->left ? t : collapse(t->prefix, t->bit, std::move(l), t->right);
  }
  NodeRef r = remove_node(k, t->right);
  return r == t->right ? t : collapse(t->prefix, t->bit, t->left, std::move(r));
}

// s ∖ t; the result is s itself exactly when nothing was removed.
NodeRef diff_node(const NodeRef& s, const NodeRef& t) {
  if (s == t) return nullptr;
  if (!s || !t) return s;
  if (s->is_leaf()) return mem_node(s->prefix, t.get()) ? NodeRef() : s;
  if (t->is_leaf()) return remove_node(t->prefix, s);
  Bits p = s->prefix, m = s->bit, q = t->prefix, n = t->bit;
  if (m == n && p == q) {
    NodeRef l = diff_node(s->left, t->left);
    NodeRef r = diff_node(s->right, t->right);
    if (l == s->left && r == s->right) return s;
    return collapse(p, m, std::move(l), std::move(r));
  }
  if (m < n && match_prefix(q, p, m)) {
    if (zero_bit(q, m)) {
      NodeRef l = diff_node(s->left, t);
      return l == s->left ? s : collapse(p, m, std::move(l), s->right);
    }
    NodeRef r = diff_node(s->right, t);
    return r == s->right ? s : collapse(p, m, s->left, std::move(r));
  }
  // Here s lies within one half of t, so the other half cannot remove anything from it.
  if (m > n && match_prefix(p, q, n)) return diff_node(s, zero_bit(p, n) ? t->left : t->right);
  return s;
}

bool subset_node(const Node* s, const Node* t) {
  if (s == t || !s) return true;
  if (!t) return false;
  if (s->is_leaf()) return mem_node(s->prefix, t);
  // A branch holds at least two keys, so it cannot fit in a leaf.
  if (t->is_leaf()) return false;
  Bits p = s->prefix, m = s->bit, q = t->prefix, n = t->bit;
  if (m == n && p == q)
    return subset_node(s->left.get(), t->left.get()) && subset_node(s->right.get(), t->right.get());
  if (m > n && match_prefix(p, q, n))
    return subset_node(s, zero_bit(p, n) ? t->left.get() : t->right.get());
  // Either the ranges are disjoint, or s splits on a bit on which all keys of t agree, so one half
  // of s lies outside t.
  return false;
}

bool intersect_node(const Node* s, const Node* t) {
  if (!s || !t) return false;
  if (s == t) return true;
  if (s->is_leaf()) return mem_node(s->prefix, t);
  if (t->is_leaf()) return mem_node(t->prefix, s);
  Bits p = s->prefix, m = s->bit, q = t->prefix, n = t->bit;
  if (m == n && p == q)
    return intersect_node(s->left.get(), t->left.get()) ||
           intersect_node(s->right.get(), t->right.get());
  if (m < n && match_prefix(q, p, m))
    return intersect_node(zero_bit(q, m) ? s->left.get() : s->right.get(), t);
  if (m > n && match_prefix(p, q, n))
    return intersect_node(s, zero_bit(p, n) ? t->left.get() : t->right.get());
  return false;
}

int cmp_long(long a, long b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Shared subtrees compare equal without being walked. The order follows tree shape rather than
// elements: {5} sorts before {0, 1} because a leaf precedes a branch.
int compare_node(const Node* s, const Node* t) {
  if (s == t) return 0;
  if (!s) return -1;
  if (!t) return 1;
  if (s->is_leaf() != t->is_leaf()) return s->is_leaf() ? -1 : 1;
  if (s->is_leaf()) return cmp_long(s->key(), t->key());
  if (int c = cmp_long(s->key(), t->key())) return c;
  if (int c = cmp_long(static_cast<long>(s->bit), static_cast<long>(t->bit))) return c;
  if (int c = compare_node(s->left.get(), t->left.get())) return c;
  return compare_node(s->right.get(), t->right.get());
}

// No count is stored in the nodes, so this visits the whole tree.
long cardinal_node(const Node* t) {
  if (!t) return 0;
  if (t->is_leaf()) return 1;
  return cardinal_node(t->left.get()) + cardinal_node(t->right.get());
}

// The trees are not ordered numerically, so both extremes visit every leaf.
long min_node(const Node* t) {
  // Requires a non-null tree; the public callers throw NotFound first, and branches have no empty
  // child.
  if (t->is_leaf()) return t->key();
  long l = min_node(t->left.get()), r = min_node(t->right.get());
  return l < r ? l : r;
}

long max_node(const Node* t) {
  if (t->is_leaf()) return t->key();
  long l = max_node(t->left.get()), r = max_node(t->right.get());
  return l > r ? l : r;
}

}  // namespace

Ptset Ptset::singleton(long k) { return Ptset(mk_leaf(static_cast<Bits>(k))); }

bool Ptset::mem(long k) const { return mem_node(static_cast<Bits>(k), root_.get()); }

Ptset Ptset::add(long k) const { return Ptset(add_node(static_cast<Bits>(k), root_)); }

Ptset Ptset::remove(long k) const { return Ptset(remove_node(static_cast<Bits>(k), root_)); }

Ptset Ptset::union_(const Ptset& s, const Ptset& t) { return Ptset(merge(s.root_, t.root_).t); }

Ptset Ptset::inter(const Ptset& s, const Ptset& t) { return Ptset(inter_node(s.root_, t.root_).t); }

Ptset Ptset::diff(const Ptset& s, const Ptset& t) { return Ptset(diff_node(s.root_, t.root_)); }

bool Ptset::subset(const Ptset& s, const Ptset& t) {
  return subset_node(s.root_.get(), t.root_.get());
}

bool Ptset::intersect(const Ptset& s, const Ptset& t) {
  return intersect_node(s.root_.get(), t.root_.get());
}

bool Ptset::equal(const Ptset& s, const Ptset& t) {
  // Relies on each set having exactly one tree shape, whatever the order of insertions.
  return compare_node(s.root_.get(), t.root_.get()) == 0;
}

int Ptset::compare(const Ptset& s, const Ptset& t) {
  return compare_node(s.root_.get(), t.root_.get());
}

std::vector<long> Ptset::elements() const {
  std::vector<long> out;
  // The elements are collected through the captured vector; the integer accumulator is only there
  // because fold needs one. For {1, 2, 5} the result is 5, 1, 2, since odd keys sit to the right.
  fold(
      [&out](long x, int acc) {
        out.push_back(x);
        return acc;
      },
      0);
  return out;
}

long Ptset::choose() const {
  // Leftmost does not mean smallest: for {1, 2, 5} this yields 2, the only key with bit 0 clear.
  const Node* t = root_.get();
  if (!t) throw NotFound();
  while (!t->is_leaf()) t = t->left.get();
  return t->key();
}

long Ptset::cardinal() const { return cardinal_node(root_.get()); }

long Ptset::min_elt() const {
  if (!root_) throw NotFound();
  return min_node(root_.get());
}

long Ptset::max_elt() const {
  if (!root_) throw NotFound();
  return max_node(root_.get());
}

// Used by filter and partition to reassemble a node bottom-up. Without the identity check, a
// predicate accepting every element would yield a fresh tree and same() would fail.
Ptset::NodeRef Ptset::rebuild(const NodeRef& t, NodeRef l, NodeRef r) {
  if (l == t->left && r == t->right) return t;
  return collapse(t->prefix, t->bit, std::move(l), std::move(r));
}

}  // namespace kav
