// Persistent ordered sets as red-black trees.
//
// Rbset<Ord> is a persistent set over a comparator policy (Ord::Elt and a
// total `static int Ord::compare(const Elt&, const Elt&)`, as for OrdSet) with
// a guaranteed logarithmic height. A tree is null (Empty) or a node of colour
// Black or Red with a left subtree, an element and a right subtree. Every
// tree that the operations build keeps three invariants:
//   1. the elements of the left subtree are smaller than the node's, those of
//      the right subtree larger, and no element occurs twice;
//   2. no Red node has a Red child;
//   3. every path from a node down to Empty passes as many Black nodes.
// The root may be Red. Nodes are immutable and reference-counted; updates
// share every untouched subtree, and add of a present element or remove of
// an absent one return the very same root.
//
// The balancing algorithms work on untyped nodes and live in rbset.cpp, one
// unit compiled once for every element type: a typed node stores the element
// and knows how to copy itself with other children and colour, and the typed
// facade passes the element order down as a plain function.
#pragma once

#include <utility>
#include <vector>

#include "foundation/error.h"
#include "foundation/ref.h"

namespace kav {

enum class RbColor { Black, Red };

class RbNode;
using RbRef = Ref<const RbNode>;

// A tree node; the element lives in the typed subclass RbElt<T>.
class RbNode : public RefCounted {
 public:
  RbNode(RbColor c, RbRef l, RbRef r) : color(c), left(std::move(l)), right(std::move(r)) {}
  virtual ~RbNode() = default;

  // The address of the element, for the element order.
  virtual const void* elt() const = 0;
  // A new node with this node's element and the given colour and children.
  virtual RbRef rebuild(RbColor c, RbRef l, RbRef r) const = 0;

  const RbColor color;
  const RbRef left;
  const RbRef right;
};

template <class T>
class RbElt final : public RbNode {
 public:
  RbElt(RbColor c, RbRef l, const T& e, RbRef r) : RbNode(c, std::move(l), std::move(r)), x(e) {}
  const void* elt() const override { return &x; }
  RbRef rebuild(RbColor c, RbRef l, RbRef r) const override {
    return RbRef(new RbElt(c, std::move(l), x, std::move(r)));
  }

  const T x;
};

// The untyped algorithms; cmp orders two elements given by address, and leaf
// makes the Red node with element x and two empty children.
namespace Rb {
using Cmp = int (*)(const void*, const void*);
using Leaf = RbRef (*)(const void*);

// Whether x is in t.
bool mem(Cmp cmp, const void* x, const RbNode* t);
// t with x; t itself when x is present.
RbRef add(Cmp cmp, Leaf leaf, const void* x, const RbRef& t);
// t without x; t itself when x is absent.
RbRef remove(Cmp cmp, const void* x, const RbRef& t);
// s ∪ t, s ∩ t and s ∖ t, perfectly balanced, keeping s's element of an
// equal pair.
RbRef union_(Cmp cmp, const RbNode* s, const RbNode* t);
RbRef inter(Cmp cmp, const RbNode* s, const RbNode* t);
RbRef diff(Cmp cmp, const RbNode* s, const RbNode* t);
// Lexicographic order of the ascending element sequences; a prefix is smaller.
int compare(Cmp cmp, const RbNode* s, const RbNode* t);
// s ⊆ t.
bool subset(Cmp cmp, const RbRef& s, const RbRef& t);
// The number of nodes of t.
long cardinal(const RbNode* t);
// The nodes of t in ascending order of their elements.
std::vector<const RbNode*> elements(const RbNode* t);
// The node of the smallest (largest) element; throws NotFound on Empty.
const RbNode& min_elt(const RbNode* t);
const RbNode& max_elt(const RbNode* t);
}  // namespace Rb

template <class Ord>
class Rbset {
 public:
  using Elt = typename Ord::Elt;

  // Signals a violated invariant 2 or 3; no operation raises it.
  class Bad : public NamedError {
   public:
    Bad() : NamedError("Rbset.Make(Ord).Bad") {}
  };

  // The empty set.
  Rbset() = default;
  static Rbset empty() { return Rbset(); }
  bool is_empty() const { return root_ == nullptr; }
  // Whether an element equal to x is in the set.
  bool mem(const Elt& x) const { return Rb::mem(&cmp, &x, root_.get()); }
  // The set with x; the same root when an equal element is present.
  Rbset add(const Elt& x) const { return Rbset(Rb::add(&cmp, &leaf, &x, root_)); }
  // The set {x}: a Black node with two empty children.
  static Rbset singleton(const Elt& x) {
    return Rbset(RbRef(new RbElt<Elt>(RbColor::Black, nullptr, x, nullptr)));
  }
  // The set without x; the same root when x is absent.
  Rbset remove(const Elt& x) const { return Rbset(Rb::remove(&cmp, &x, root_)); }

  // s ∪ t, s ∩ t, s ∖ t, in time linear in both sizes; an element present in
  // both is s's.
  static Rbset union_(const Rbset& s, const Rbset& t) {
    return Rbset(Rb::union_(&cmp, s.root_.get(), t.root_.get()));
  }
  static Rbset inter(const Rbset& s, const Rbset& t) {
    return Rbset(Rb::inter(&cmp, s.root_.get(), t.root_.get()));
  }
  static Rbset diff(const Rbset& s, const Rbset& t) {
    return Rbset(Rb::diff(&cmp, s.root_.get(), t.root_.get()));
  }
  // Lexicographic order of the ascending element lists (a prefix is smaller).
  static int compare(const Rbset& s, const Rbset& t) {
    return Rb::compare(&cmp, s.root_.get(), t.root_.get());
  }
  static bool equal(const Rbset& s, const Rbset& t) { return compare(s, t) == 0; }
  // s ⊆ t.
  static bool subset(const Rbset& s, const Rbset& t) { return Rb::subset(&cmp, s.root_, t.root_); }

  // Whether p holds of every (some) element; visits a node's element, then
  // its left subtree, then its right one, and stops at the first answer.
  template <class P>
  bool for_all(P&& p) const {
    return for_all_(p, root_.get());
  }
  template <class P>
  bool exists(P&& p) const {
    return exists_(p, root_.get());
  }
  // The elements satisfying p, added in the order of for_all.
  template <class P>
  Rbset filter(P&& p) const {
    Rbset acc;
    filter_(p, root_.get(), acc);
    return acc;
  }
  // The pair (elements satisfying p, the others).
  template <class P>
  std::pair<Rbset, Rbset> partition(P&& p) const {
    std::pair<Rbset, Rbset> acc;
    partition_(p, root_.get(), acc);
    return acc;
  }

  // The number of elements.
  long cardinal() const { return Rb::cardinal(root_.get()); }
  // The elements in ascending order.
  std::vector<Elt> elements() const {
    std::vector<Elt> out;
    for (const RbNode* n : Rb::elements(root_.get())) out.push_back(elt_of(n));
    return out;
  }
  // The smallest (largest) element; throws NotFound on the empty set.
  const Elt& min_elt() const { return elt_of(&Rb::min_elt(root_.get())); }
  const Elt& max_elt() const { return elt_of(&Rb::max_elt(root_.get())); }
  // The smallest element; throws NotFound on the empty set.
  const Elt& choose() const { return min_elt(); }

  // Applies f to the elements in ascending order.
  template <class F>
  void iter(F&& f) const {
    iter_(f, root_.get());
  }
  // f(xn, ... f(x1, a)) for the elements x1 > ... > xn: the largest first.
  template <class A, class F>
  A fold(F&& f, A a) const {
    return fold_(f, root_.get(), std::move(a));
  }

  // The tree itself, for inspection: null is Empty.
  const RbNode* root() const { return root_.get(); }
  static const Elt& elt_of(const RbNode* n) { return static_cast<const RbElt<Elt>*>(n)->x; }
  // Whether both sets are the very same tree.
  static bool same(const Rbset& s, const Rbset& t) { return s.root_ == t.root_; }

 private:
  explicit Rbset(RbRef root) : root_(std::move(root)) {}

  static int cmp(const void* a, const void* b) {
    return Ord::compare(*static_cast<const Elt*>(a), *static_cast<const Elt*>(b));
  }
  static RbRef leaf(const void* x) {
    return RbRef(new RbElt<Elt>(RbColor::Red, nullptr, *static_cast<const Elt*>(x), nullptr));
  }

  template <class P>
  static bool for_all_(P& p, const RbNode* t) {
    return !t || (p(elt_of(t)) && for_all_(p, t->left.get()) && for_all_(p, t->right.get()));
  }
  template <class P>
  static bool exists_(P& p, const RbNode* t) {
    return t && (p(elt_of(t)) || exists_(p, t->left.get()) || exists_(p, t->right.get()));
  }
  template <class P>
  static void filter_(P& p, const RbNode* t, Rbset& acc) {
    if (!t) return;
    if (p(elt_of(t))) acc = acc.add(elt_of(t));
    filter_(p, t->left.get(), acc);
    filter_(p, t->right.get(), acc);
  }
  template <class P>
  static void partition_(P& p, const RbNode* t, std::pair<Rbset, Rbset>& acc) {
    if (!t) return;
    if (p(elt_of(t))) {
      acc.first = acc.first.add(elt_of(t));
    } else {
      acc.second = acc.second.add(elt_of(t));
    }
    partition_(p, t->left.get(), acc);
    partition_(p, t->right.get(), acc);
  }
  template <class F>
  static void iter_(F& f, const RbNode* t) {
    if (!t) return;
    iter_(f, t->left.get());
    f(elt_of(t));
    iter_(f, t->right.get());
  }
  template <class A, class F>
  static A fold_(F& f, const RbNode* t, A a) {
    if (!t) return a;
    a = fold_(f, t->right.get(), std::move(a));
    a = f(elt_of(t), std::move(a));
    return fold_(f, t->left.get(), std::move(a));
  }

  RbRef root_;
};

}  // namespace kav
