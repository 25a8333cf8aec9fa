/*
 * Implements persistent red-black sets on untyped nodes: an update rebuilds the path it touches
 * and shares the other subtrees. Insertion descends through ins and repairs colour clashes with
 * lbalance and rbalance on the way up. Removal returns, beside each new subtree, a flag saying
 * that its black height fell, which unbalanced_left and unbalanced_right absorb or pass on. Union,
 * intersection and difference instead merge two sorted node lists and build a fresh tree. Raw node
 * pointers here are borrowed, so the source tree must stay alive while they are used.
 */
#include "foundation/rbset.h"

#include <algorithm>
#include <tuple>

namespace kav::Rb {
namespace {

constexpr RbColor kBlack = RbColor::Black;
constexpr RbColor kRed = RbColor::Red;

// Empty counts as neither colour, so a node that is not Red is not thereby Black.
bool is_red(const RbRef& t) { return t && t->color == kRed; }
bool is_black(const RbRef& t) { return t && t->color == kBlack; }

// A Black node over y's element whose left subtree may be a Red node with a
// Red child; rotates the violation into a Red node with two Black children.
RbRef lbalance(const RbRef& l, const RbNode& y, const RbRef& r) {
  // With l = Red 2 over a Red left child 1 and y = 3, this gives Red 2 over Black 1 and Black 3.
  if (is_red(l) && is_red(l->left)) {
    const RbNode& x = *l->left;
    return l->rebuild(kRed, x.rebuild(kBlack, x.left, x.right), y.rebuild(kBlack, l->right, r));
  }
  // With l = Red 1 over a Red right child 2 and y = 3, the middle element 2 moves to the top.
  if (is_red(l) && is_red(l->right)) {
    const RbNode& z = *l->right;
    return z.rebuild(kRed, l->rebuild(kBlack, l->left, z.left), y.rebuild(kBlack, z.right, r));
  }
  return y.rebuild(kBlack, l, r);
}

// The mirror image of lbalance.
RbRef rbalance(const RbRef& l, const RbNode& y, const RbRef& r) {
  if (is_red(r) && is_red(r->left)) {
    const RbNode& z = *r->left;
    return z.rebuild(kRed, y.rebuild(kBlack, l, z.left), r->rebuild(kBlack, z.right, r->right));
  }
  if (is_red(r) && is_red(r->right)) {
    const RbNode& w = *r->right;
    return r->rebuild(kRed, y.rebuild(kBlack, l, r->left), w.rebuild(kBlack, w.left, w.right));
  }
  return y.rebuild(kBlack, l, r);
}

// A Red t may come back with a Red child; the Black node above it repairs that through lbalance or
// rbalance, and add does so at the root.
RbRef ins(Cmp cmp, Leaf leaf, const void* x, const RbRef& t) {
  if (!t) return leaf(x);
  int c = cmp(x, t->elt());
  if (c == 0) return t;
  if (c < 0) {
    RbRef l = ins(cmp, leaf, x, t->left);
    // An unchanged child means x was present, so returning t itself keeps the root identical.
    if (l == t->left) return t;
    return t->color == kRed ? t->rebuild(kRed, l, t->right) : lbalance(l, *t, t->right);
  }
  RbRef r = ins(cmp, leaf, x, t->right);
  if (r == t->right) return t;
  return t->color == kRed ? t->rebuild(kRed, t->left, r) : rbalance(t->left, *t, r);
}

// A tree and whether its black height decreased.
using Shrunk = std::pair<RbRef, bool>;

// t's left subtree is one Black node higher than its right one.
Shrunk unbalanced_left(const RbRef& t) {
  const RbRef& l = t->left;
  // Making l Red lowers the left side to the right side's height. The whole tree got lower only if
  // t was Black, since a Red t turns Black here and makes up for it.
  if (is_black(l)) {
    return {lbalance(l->rebuild(kRed, l->left, l->right), *t, t->right), t->color == kBlack};
  }
  // A Red l forces a Black t by invariant 2, and its extra height forces a Black, non-empty right
  // child.
  KAV_ASSERT(t->color == kBlack && is_red(l) && is_black(l->right));
  const RbNode& x2 = *l->right;
  return {l->rebuild(kBlack, l->left, lbalance(x2.rebuild(kRed, x2.left, x2.right), *t, t->right)),
          false};
}

// The mirror image of unbalanced_left.
Shrunk unbalanced_right(const RbRef& t) {
  const RbRef& r = t->right;
  if (is_black(r)) {
    return {rbalance(t->left, *t, r->rebuild(kRed, r->left, r->right)), t->color == kBlack};
  }
  KAV_ASSERT(t->color == kBlack && is_red(r) && is_black(r->left));
  const RbNode& x2 = *r->left;
  return {r->rebuild(kBlack, rbalance(t->left, *t, x2.rebuild(kRed, x2.left, x2.right)), r->right),
          false};
}

// The tree without its minimum, the node of the minimum, and whether the
// black height decreased.
std::tuple<RbRef, const RbNode*, bool> remove_min(const RbRef& t) {
  KAV_ASSERT(t);
  if (!t->left) {
    if (t->color == kRed) return {t->right, t.get(), false};
    // With an empty left side, invariant 3 allows at most a single Red node on the right.
    if (!t->right) return {nullptr, t.get(), true};
    KAV_ASSERT(is_red(t->right));
    const RbNode& r = *t->right;
    return {r.rebuild(kBlack, r.left, r.right), t.get(), false};
  }
  auto [l, m, d] = remove_min(t->left);
  RbRef t2 = t->rebuild(t->color, l, t->right);
  if (!d) return {t2, m, false};
  // A shrunk l may be Red even under a Red t2; unbalanced_right puts t2's element in a Black node,
  // which ends that clash.
  auto [t3, d3] = unbalanced_right(t2);
  return {t3, m, d3};
}

// Makes up for a removed Black node by darkening a Red t; otherwise, also for Empty, it reports
// the loss.
Shrunk blackify(const RbRef& t) {
  if (is_red(t)) return {t->rebuild(kBlack, t->left, t->right), false};
  return {t, true};
}

Shrunk remove_aux(Cmp cmp, const void* x, const RbRef& t) {
  if (!t) return {nullptr, false};
  int c = cmp(x, t->elt());
  if (c < 0) {
    auto [l, d] = remove_aux(cmp, x, t->left);
    // Two empty trees also compare equal here, which is the case of an absent x.
    if (l == t->left) return {t, false};
    RbRef t2 = t->rebuild(t->color, l, t->right);
    return d ? unbalanced_right(t2) : Shrunk{t2, false};
  }
  if (c > 0) {
    auto [r, d] = remove_aux(cmp, x, t->right);
    if (r == t->right) return {t, false};
    RbRef t2 = t->rebuild(t->color, t->left, r);
    return d ? unbalanced_left(t2) : Shrunk{t2, false};
  }
  if (!t->right) return t->color == kBlack ? blackify(t->left) : Shrunk{t->left, false};
  auto [r, m, d] = remove_min(t->right);
  // The successor's element takes over the place and colour of the removed node, so only the right
  // side can have shrunk.
  RbRef t2 = m->rebuild(t->color, t->left, r);
  return d ? unbalanced_left(t2) : Shrunk{t2, false};
}

void collect(const RbNode* t, std::vector<const RbNode*>& out) {
  while (t) {
    collect(t->left.get(), out);
    out.push_back(t);
    t = t->right.get();
  }
}

// The tree of the n nodes' elements from desc[pos] on, in descending order,
// with every Black level above depth k and Red leaves at depth k.
RbRef build(const std::vector<const RbNode*>& desc, size_t& pos, long n, int k) {
  if (k == 0) {
    KAV_ASSERT(n <= 1);
    if (n == 0) return nullptr;
    return desc[pos++]->rebuild(kRed, nullptr, nullptr);
  }
  KAV_ASSERT(n >= 1);
  // The right half gets the smaller share. Both halves stay within 2^k - 1 to 2^(k+1) - 1 nodes
  // for their own k, which the assertions rely on.
  long h = (n - 1) / 2;
  RbRef r = build(desc, pos, h, k - 1);
  const RbNode* y = desc[pos++];
  RbRef l = build(desc, pos, n - h - 1, k - 1);
  return y->rebuild(kBlack, l, r);
}

// Rebuilds a balanced tree from nodes in ascending order.
RbRef of_ascending(std::vector<const RbNode*> xs) {
  std::reverse(xs.begin(), xs.end());
  long n = static_cast<long>(xs.size());
  // k becomes the rounded-down binary logarithm of n. For n = 5 it is 2: a Black root, two Black
  // children and a Red leaf under each.
  int k = 0;
  while ((2L << k) <= n) ++k;
  size_t pos = 0;
  return build(xs, pos, n, k);
}

enum class Merge { Union, Inter, Diff };

RbRef merge(Merge op, Cmp cmp, const RbNode* s, const RbNode* t) {
  std::vector<const RbNode*> xs = elements(s), ys = elements(t), out;
  size_t i = 0, j = 0;
  while (i < xs.size() && j < ys.size()) {
    int c = cmp(xs[i]->elt(), ys[j]->elt());
    if (c == 0) {
      if (op != Merge::Diff) out.push_back(xs[i]);
      ++i, ++j;
    } else if (c < 0) {
      if (op != Merge::Inter) out.push_back(xs[i]);
      ++i;
    } else {
      if (op == Merge::Union) out.push_back(ys[j]);
      ++j;
    }
  }
  // At most one list has a rest; s's rest belongs to union and difference, t's to union alone.
  if (op != Merge::Inter) out.insert(out.end(), xs.begin() + i, xs.end());
  if (op == Merge::Union) out.insert(out.end(), ys.begin() + j, ys.end());
  return of_ascending(std::move(out));
}

}  // namespace

bool mem(Cmp cmp, const void* x, const RbNode* t) {
  while (t) {
    int c = cmp(x, t->elt());
    if (c == 0) return true;
    t = c < 0 ? t->left.get() : t->right.get();
  }
  return false;
}

RbRef add(Cmp cmp, Leaf leaf, const void* x, const RbRef& t) {
  RbRef s = ins(cmp, leaf, x, t);
  if (s == t || s->color == kBlack) return s;
  // Black at the root is valid for either child colour and ends a Red-Red clash left by ins.
  return s->rebuild(kBlack, s->left, s->right);
}

RbRef remove(Cmp cmp, const void* x, const RbRef& t) { return remove_aux(cmp, x, t).first; }

RbRef union_(Cmp cmp, const RbNode* s, const RbNode* t) { return merge(Merge::Union, cmp, s, t); }
RbRef inter(Cmp cmp, const RbNode* s, const RbNode* t) { return merge(Merge::Inter, cmp, s, t); }
RbRef diff(Cmp cmp, const RbNode* s, const RbNode* t) { return merge(Merge::Diff, cmp, s, t); }

int compare(Cmp cmp, const RbNode* s, const RbNode* t) {
  std::vector<const RbNode*> xs = elements(s), ys = elements(t);
  for (size_t i = 0; i < xs.size() && i < ys.size(); ++i) {
    if (int c = cmp(xs[i]->elt(), ys[i]->elt())) return c;
  }
  return xs.size() < ys.size() ? -1 : (xs.size() > ys.size() ? 1 : 0);
}

bool subset(Cmp cmp, const RbRef& s, const RbRef& t) {
  if (!s) return true;
  if (!t) return false;
  int c = cmp(s->elt(), t->elt());
  if (c == 0) return subset(cmp, s->left, t->left) && subset(cmp, s->right, t->right);
  if (c < 0) {
    // s's element and left subtree can only lie in t's left part, while s's right subtree may lie
    // anywhere in t. The temporary node may break the height invariant, as only the order is read.
    return subset(cmp, s->rebuild(kBlack, s->left, nullptr), t->left) && subset(cmp, s->right, t);
  }
  return subset(cmp, s->rebuild(kBlack, nullptr, s->right), t->right) && subset(cmp, s->left, t);
}

long cardinal(const RbNode* t) {
  long n = 0;
  while (t) {
    n += 1 + cardinal(t->left.get());
    t = t->right.get();
  }
  return n;
}

std::vector<const RbNode*> elements(const RbNode* t) {
  std::vector<const RbNode*> out;
  collect(t, out);
  return out;
}

const RbNode& min_elt(const RbNode* t) {
  if (!t) throw NotFound();
  while (t->left) t = t->left.get();
  return *t;
}

const RbNode& max_elt(const RbNode* t) {
  if (!t) throw NotFound();
  while (t->right) t = t->right.get();
  return *t;
}

}  // namespace kav::Rb
