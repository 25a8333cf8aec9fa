// Terms: variables and applications of function symbols to terms.
//
// Representation and invariants:
// - `Term` is a handle to an immutable, reference-counted node; copying it is
//   cheap and sub-terms are shared freely. A default-constructed `Term` is null
//   and only a placeholder; no operation accepts it.
// - A variable term wraps a `kav::Var` and an index, unique among all variable
//   terms of the process (the counter `Term::Var::Index::current` starts at 0
//   and is never reset). Variable terms are interned per kind: while no reset
//   intervenes, equal keys give the very same object. `Term::hash` of a
//   variable is its index.
// - An application holds a symbol, its arguments and a hash computed once
//   from the hash s of the symbol and the hashes h1..hn of the arguments, in
//   wrapping 32-bit arithmetic reduced to the low 30 bits: n = 0 gives s
//   unreduced; n = 1: s + h1 + 14007; n = 2: s + h1 + h2 + 19007; n = 3:
//   s + h1 + h2 + h3 + 17007; n >= 4: s + (h1 + ... + hn) + 27008.
//   Applications are not interned: `Term::eq` compares them structurally.
// - Every node caches which theories' symbols occur below it and whether a
//   variable does (`Node::shape`), so purity and groundness cost nothing.
// - "Unchanged" is identity (`Term::same`); an argument list is unchanged
//   when it holds the identical terms in the same order (`Term::same_list`).
// - Three orders: `Term::eq` (hash first, then identity, then structure);
//   `Term::cmp`, the order of canonical forms (applications before variables;
//   applications by (min(arity, 3), symbol, arity, arguments); variables by
//   `Var::cmp`, ties between distinct objects broken by index); and
//   `Term::compare`, hash first, behind `Term::Set` and `Term::Map`. `cmp` and
//   `compare` are total and are zero exactly when `eq` holds.
// - A reset empties the variable tables and sets the generated-name counter
//   `Term::Var::k` back to -1; the index counter keeps counting.
// - Equality, the orders, traversals, printing and destruction work without
//   recursion, so terms of any depth are safe.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/dom.h"
#include "foundation/error.h"
#include "foundation/formatter.h"
#include "foundation/name.h"
#include "foundation/ord_map.h"
#include "foundation/ord_set.h"
#include "foundation/pretty.h"
#include "foundation/ref.h"
#include "foundation/sym.h"
#include "foundation/th.h"
#include "foundation/three.h"
#include "foundation/var.h"

namespace kav {

class Term {
 public:
  struct Node;

  Term() = default;

  bool is_var() const;
  bool is_app() const;
  // An application without arguments.
  bool is_const() const;
  // The index of a variable or the cached hash of an application.
  long hash() const;
  // Identity of the shared objects.
  bool same(const Term& o) const { return node_ == o.node_; }
  bool is_null() const { return !node_; }
  // The address of the shared node: a key for memos of one walk over terms
  // that share sub-terms, never an order.
  const void* id() const { return node_.get(); }
  // More than one reference holds the node: a walk may meet it again.
  bool is_shared() const;
  // An application whose symbol has the operator op (Sym::op); false for a
  // variable.
  bool is_app_of(Sym::Op op) const;
  // An application whose symbol belongs to th (Sym::theory_of); false for a
  // variable.
  bool is_app_of(Th th) const;

  // The variable of a variable term; NotFound for an application.
  const kav::Var& var() const;
  // The unique index of a variable term; NotFound for an application.
  long index() const;
  // Symbol and arguments of an application; NotFound for a variable.
  const Sym& sym() const;
  const std::vector<Term>& args() const;

  static long hash(const Term& t) { return t.hash(); }
  static bool is_var(const Term& t) { return t.is_var(); }
  static bool is_app(const Term& t) { return t.is_app(); }
  static bool is_const(const Term& t) { return t.is_const(); }
  // Element-wise identity of two argument lists.
  static bool same_list(const std::vector<Term>& a, const std::vector<Term>& b);

  // Equality: hashes first, then identity, then symbols (identity) and
  // arguments pairwise; two distinct variable objects are never equal.
  static bool eq(const Term& a, const Term& b);
  // Same length and pairwise eq, left to right.
  static bool eql(const std::vector<Term>& a, const std::vector<Term>& b);
  // The total order of canonical forms: -1, 0, 1; 0 exactly when eq.
  static int cmp(const Term& a, const Term& b);
  // cmp(a, b) <= 0.
  static bool leq(const Term& a, const Term& b) { return cmp(a, b) <= 0; }
  // (b, a) when cmp(a, b) < 0, else (a, b): the greater term first.
  static std::pair<Term, Term> orient(const Term& a, const Term& b);
  // The hash-first order of term sets and maps: by hash, then a variable
  // before an application, then cmp. -1, 0, 1; 0 exactly when eq.
  static int compare(const Term& a, const Term& b);
  // Yes when eq; No for two distinct constants of one interpreted theory;
  // X otherwise.
  static Three is_equal(const Term& a, const Term& b);

  // Maps f over l, left to right; the elements whose results are eq to them
  // are kept as they were when everything after them is too, so the result
  // is l itself (same_list) when nothing changed.
  template <class F>
  static std::vector<Term> mapl(F&& f, const std::vector<Term>& l);
  // The value paired with the first key eq to x; NotFound when none.
  template <class V>
  static const V& assq(const Term& x, const std::vector<std::pair<Term, V>>& l);
  // f(v, acc) for every variable occurrence v, rightmost occurrence first.
  template <class F, class A>
  static A fold(F&& f, const Term& t, A acc);
  // f(v) for every variable occurrence v, left to right.
  static void iter(const std::function<void(const Term&)>& f, const Term& t);
  // f(v) for every variable v of t once, in the order of first occurrence.
  static void iter_once(const std::function<void(const Term&)>& f, const Term& t);
  // f(v) for every variable v of t once, in no specified order: where an
  // application already keeps its set of variables (Var::of), the set is
  // read instead of the term.
  static void iter_vars(const std::function<void(const Term&)>& f, const Term& t);
  // The leftmost variable occurrence satisfying p; NotFound when none.
  static Term choose(const std::function<bool(const Term&)>& p, const Term& t);
  // p holds for t and every sub-term (pre-order, left to right), stopping at
  // the first failure; p is asked once about a sub-term that occurs more
  // than once by sharing.
  static bool for_all(const std::function<bool(const Term&)>& p, const Term& t);
  // a is eq to b or to a sub-term of b.
  static bool subterm(const Term& a, const Term& b);
  static bool occurs(const Term& a, const Term& b) { return subterm(a, b); }
  // Every function symbol of t belongs to th (variables allowed).
  static bool is_pure(Th th, const Term& t);
  // Some variable occurs in t (t itself when it is one).
  static bool has_var(const Term& t);
  // The greatest index of a variable occurring in t (t's own for a
  // variable), -1 when none does: a variable of a greater index is no
  // sub-term of t, which a walk can tell without entering t.
  static long max_var(const Term& t);
  // A projection of pairs (car, cdr) occurs in t.
  static bool has_proj(const Term& t);
  // A variable other than a fresh variable of pairs occurs in t.
  static bool has_other_var(const Term& t);

  // The classification of a term by theory.
  struct Status;
  // Variable; Pure th when every symbol is of th; else Mixed (th', a) for the
  // first argument a (depth first, left to right) that breaks purity.
  static Status status(const Term& t);

  // Prints t in the current printing mode, whatever its depth.
  static void pp(Formatter& fmt, const Term& t);
  static std::string to_string(const Term& t);

  // The policy of term sets and maps: Term::compare.
  struct Ord {
    using Elt = Term;
    static int compare(const Term& a, const Term& b) { return Term::compare(a, b); }
  };
  // Persistent ordered sets of terms and maps keyed by terms, by
  // Term::compare.
  using Set = OrdSet<Ord>;
  template <class V>
  using Map = OrdMap<Ord, V>;
  // The policy of sets of pairs: Term::compare of the first components, then
  // of the second.
  struct Ord2 {
    using Elt = std::pair<Term, Term>;
    static int compare(const Elt& a, const Elt& b) {
      int c = Term::compare(a.first, b.first);
      return c != 0 ? c : Term::compare(a.second, b.second);
    }
  };
  using Set2 = OrdSet<Ord2>;
  // The set of the variables of t.
  static Set vars_of(const Term& t);

  // Comparators for ordered containers.
  struct Less {
    bool operator()(const Term& a, const Term& b) const { return compare(a, b) < 0; }
  };
  struct CmpLess {
    bool operator()(const Term& a, const Term& b) const { return cmp(a, b) < 0; }
  };
  // Hash and equality (Term::hash, Term::eq) for hash tables keyed by terms.
  struct Hasher {
    size_t operator()(const Term& t) const { return static_cast<size_t>(t.hash()); }
  };
  struct EqFn {
    bool operator()(const Term& a, const Term& b) const { return eq(a, b); }
  };

  // Variable terms.
  struct Var {
    // The generated-name counter: -1 at start-up and after a reset; a
    // constructor given no index advances it and uses the new value.
    static inline long k = -1;
    struct Index {
      // The index of the next variable term; never reset.
      static inline long current = 0;
    };

    // The interned external variable of this name and constraint.
    static Term mk_var(const Name& n, const kav::Var::Cnstrnt& c);
    // The interned renaming variable; k given or drawn from Term::Var::k.
    static Term mk_rename(const Name& n, std::optional<long> k, const kav::Var::Cnstrnt& c);
    // The interned slack variable of kind sl.
    static Term mk_slack(std::optional<long> k, const kav::Var::Slack& sl);
    // The interned fresh variable of theory th.
    static Term mk_fresh(Th th, std::optional<long> k, const kav::Var::Cnstrnt& c);
    // The interned theory constant of theory th.
    static Term mk_const(Th th, std::optional<long> k, const kav::Var::Cnstrnt& c);

    // By index; InvalidArgument("Term.Var.compare: getting unique index of
    // nonvariable term <t>") when either is an application.
    static int compare(const Term& x, const Term& y);
    // Throws compare's InvalidArgument for the first of x, y that is no
    // variable.
    static void compare_nonvariable(const Term& x, const Term& y);
    struct Ord {
      using Elt = Term;
      static int compare(const Term& a, const Term& b) { return Var::compare(a, b); }
    };
    // Persistent ordered sets of variable terms and maps keyed by them, by
    // Term::Var::compare.
    using Set = OrdSet<Ord>;
    template <class V>
    using Map = OrdMap<Ord, V>;

    // The variables of t. An application keeps its set once asked, so a
    // term built on top of one asked before costs only its new nodes; the
    // sets of nested terms share their trees.
    static Set of(const Term& t);

    static bool is_external(const Term& t);
    static bool is_rename(const Term& t);
    static bool is_const(const Term& t);
    static bool is_internal(const Term& t);
    static bool is_zero_slack(const Term& t);
    static bool is_nonneg_slack(const Term& t);
    static bool is_slack(const Term& t);
    static bool is_fresh(Th th, const Term& t);
    // (name, constraint) of an external variable; NotFound otherwise.
    static std::pair<Name, kav::Var::Cnstrnt> d_external(const Term& t);
    // The operations of kav::Var on the term's variable; NotFound for an
    // application (and where kav::Var says so).
    static Name name_of(const Term& t);
    static Dom dom_of(const Term& t);
    static long width_of(const Term& t);
    static kav::Var::Cnstrnt cnstrnt_of(const Term& t);
    // cnstrnt_of without the throw: nothing for an unconstrained variable.
    static std::optional<kav::Var::Cnstrnt> cnstrnt_opt(const Term& t);
    // A variable of domain d; false otherwise, never throws.
    static bool is_dom(Dom d, const Term& t);
    static bool is_int(const Term& t) { return is_dom(Dom::Int, t); }
    static bool is_real(const Term& t) { return is_dom(Dom::Real, t); }
  };

  // Applications.
  struct App {
    // The application of f to args, hash computed from theirs.
    static Term mk_app(const Sym& f, std::vector<Term> args);
    // f applied to no arguments (hash = hash of f).
    static Term mk_const(const Sym& f) { return mk_app(f, {}); }
    // The hash of the application `whole` with one occurrence of its proper
    // sub-term `part` replaced by `by`, every application above it keeping
    // its symbol and its other arguments. The hash of an application sums
    // those of its arguments modulo 2^30, so the replacement costs nothing
    // whatever the depth of `part`.
    static long hash_replaced(const Term& whole, const Term& part, const Term& by);
    // (symbol, arguments); NotFound for a variable.
    static std::pair<Sym, std::vector<Term>> destruct(const Term& t);
    static const Sym& sym_of(const Term& t) { return t.sym(); }
    static const std::vector<Term>& args_of(const Term& t) { return t.args(); }
    // The theory of the symbol; NotFound for a variable.
    static Th theory_of(const Term& t) { return Sym::theory_of(t.sym()); }
  };

  // An equation lhs = rhs.
  struct Equal;

  // Substitutions: lists of solved pairs (x, t), newest first.
  struct Subst {
    using t = std::vector<std::pair<Term, Term>>;
    static t empty() { return {}; }
    // The right-hand side of the first pair whose left-hand side is eq to x;
    // NotFound otherwise.
    static const Term& lookup(const t& s, const Term& x);
    // The left-hand side of the first pair whose right-hand side satisfies p;
    // NotFound otherwise.
    static const Term& invlookup(const t& s, const std::function<bool(const Term&)>& p);
    // map(e, rhs) for every pair, in order, dropping pairs that become x = x.
    template <class M>
    static t fuse(M&& map, const std::pair<Term, Term>& e, const t& s);
    // s when x is eq to t; else (x, t) in front of fuse(map, (x, t), s).
    template <class M>
    static t compose(M&& map, const std::pair<Term, Term>& e, const t& s);
    // s holds justified equations ((x, u), j). Runs map(lookup, term) where
    // lookup(y) is the u of the first equation whose x is eq to y (recording
    // its j) or y itself; returns the result and the recorded
    // justifications, most recent first.
    template <class J, class M>
    static std::pair<Term, std::vector<J>> apply(
        M&& map, const std::vector<std::pair<std::pair<Term, Term>, J>>& s, const Term& t);
    // f applied to every pair.
    template <class F>
    static t map(F&& f, const t& s);
    // Prints the list as a map (Pretty::map) with Term::pp on both sides.
    static void pp(Formatter& fmt, const t& s);
  };

  // Empties the variable tables and registers the reset action. Called once
  // by kav::init(), after Sym and Var.
  static void init();

 private:
  explicit Term(Ref<const Node> n) : node_(std::move(n)) {}
  // eq once the hashes agree and the objects differ.
  static bool eq_structural(const Term& a, const Term& b);
  // The throws of index and Var::compare, out of line.
  [[noreturn]] static void index_of_nonvariable();
  // The throw of sym and args, out of line.
  [[noreturn]] static void not_an_application();
  friend struct TermTables;
  Ref<const Node> node_;
};

struct Term::Node : RefCounted {
  long hash = 0;
  // Variables: the unique index. Applications: -2 - m, m the greatest
  // index of a variable below (-1 when none), computed once when the node is
  // built; negative either way, which is what tells the two kinds apart.
  long index = -1;
  // Of the whole term, computed once when it is built: one bit for each
  // theory whose symbols occur in it (`theory_bit`) and `kHasVar` when a
  // variable does, so purity and groundness are answered without a walk.
  unsigned shape = 0;
  static constexpr unsigned kHasVar = 1u << 9;
  // A projection of pairs (car, cdr) occurs: the only nodes that abstracting
  // pairs changes, so a term without one is left as it is without a walk.
  static constexpr unsigned kHasProj = 1u << 10;
  // A variable other than a fresh variable of pairs occurs: a chain of
  // projections solves to pairs of those alone, which the dependency index
  // leaves out, so such a row is entered without reading its variables.
  static constexpr unsigned kHasOtherVar = 1u << 11;
  // Read by the walks over long sums without a visit to the symbol or the
  // variable record, and held in what would be padding: for an
  // application, `theory_bit` of its symbol's theory and the symbol's
  // operator; for a variable, kZeroSlack or kNonnegSlack when it is one.
  std::uint16_t head = 0;
  std::uint8_t op = 0;
  std::uint8_t var_bits = 0;
  static constexpr std::uint8_t kZeroSlack = 1, kNonnegSlack = 2;
  // Above the slack bits: a slack's domain (Dom::Value); and its number
  // (kav::Var::index), in what would be the pool's rounding.
  static constexpr unsigned kSlackDomShift = 2;
  long slack_key = 0;
  static unsigned theory_bit(Th th) {
    return 1u << (th.group() == Th::Group::Uninterpreted ? 0
                  : th.group() == Th::Group::Shostak     ? 1 + th.index()
                                                         : 7 + th.index());
  }
  // Variables only. Held apart: applications, by far the more numerous
  // nodes in long sums, stay small.
  std::unique_ptr<const kav::Var> var;
  Sym sym;
  std::vector<Term> args;
  // Applications: the set of the variables below, once Var::of asked for
  // it; empty until then (a term with variables never has an empty one).
  mutable Term::Var::Set vars;
  // Releases the arguments without recursion.
  ~Node();
};

inline bool Term::is_var() const { return node_->index >= 0; }
// Inline: every ordered map keyed by variables compares through these.
inline long Term::index() const {
  if (!is_var()) index_of_nonvariable();
  return node_->index;
}
inline int Term::Var::compare(const Term& x, const Term& y) {
  if (!x.is_var() || !y.is_var()) compare_nonvariable(x, y);
  const long i = x.node_->index, j = y.node_->index;
  return i < j ? -1 : i > j ? 1 : 0;
}
inline bool Term::is_app() const { return node_->index < 0; }
// Inline: the arithmetic walks over long sums read these once per monomial.
inline const Sym& Term::sym() const {
  if (!is_app()) not_an_application();
  return node_->sym;
}
inline const std::vector<Term>& Term::args() const {
  if (!is_app()) not_an_application();
  return node_->args;
}
inline bool Term::is_const() const { return is_app() && node_->args.empty(); }
inline long Term::hash() const { return node_->hash; }
inline bool Term::is_shared() const { return node_->ref_count() > 1; }
inline bool Term::is_app_of(Sym::Op op) const {
  return is_app() && node_->op == static_cast<std::uint8_t>(op);
}
inline bool Term::is_app_of(Th th) const { return is_app() && node_->head == Node::theory_bit(th); }
inline bool Term::Var::is_zero_slack(const Term& t) {
  return (t.node_->var_bits & Node::kZeroSlack) != 0;
}
inline bool Term::Var::is_nonneg_slack(const Term& t) {
  return (t.node_->var_bits & Node::kNonnegSlack) != 0;
}
inline bool Term::Var::is_slack(const Term& t) { return t.node_->var_bits != 0; }
inline bool Term::has_var(const Term& t) { return (t.node_->shape & Node::kHasVar) != 0; }
inline bool Term::has_proj(const Term& t) { return (t.node_->shape & Node::kHasProj) != 0; }
inline bool Term::has_other_var(const Term& t) {
  return (t.node_->shape & Node::kHasOtherVar) != 0;
}
inline long Term::max_var(const Term& t) {
  const long i = t.node_->index;
  return i >= 0 ? i : -2 - i;
}
inline bool Term::eq(const Term& a, const Term& b) {
  if (a.node_->hash != b.node_->hash) return false;
  return a.node_ == b.node_ || eq_structural(a, b);
}

// The classification of a term by theory.
struct Term::Status {
  enum class Kind { Variable, Pure, Mixed };
  Kind kind;
  Th th;      // Pure, Mixed: the theory
  Term term;  // Mixed: the first offending argument
};

// An equation lhs = rhs.
struct Term::Equal {
  Term lhs, rhs;
  static const Term& lhs_of(const Equal& e) { return e.lhs; }
  static const Term& rhs_of(const Equal& e) { return e.rhs; }
  static std::pair<Term, Term> destruct(const Equal& e) { return {e.lhs, e.rhs}; }
  // The equation with the greater term (cmp) on the left.
  static Equal make(const Term& a, const Term& b);
  // By cmp of the left-hand sides, then of the right-hand sides.
  static int compare(const Equal& e1, const Equal& e2);
  static bool is_var(const Equal& e) { return e.lhs.is_var() && e.rhs.is_var(); }
  static bool is_pure(Th th, const Equal& e) {
    return Term::is_pure(th, e.lhs) && Term::is_pure(th, e.rhs);
  }
  // Prints lhs = rhs with Pretty::infix.
  static void pp(Formatter& fmt, const Equal& e);
};

// Template definitions.

template <class F>
std::vector<Term> Term::mapl(F&& f, const std::vector<Term>& l) {
  const size_t n = l.size();
  std::vector<Term> out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) out.push_back(f(l[i]));
  // Keep the originals on the longest suffix whose results are eq to them.
  size_t keep = n;
  while (keep > 0 && eq(out[keep - 1], l[keep - 1])) --keep;
  for (size_t i = keep; i < n; ++i) out[i] = l[i];
  return out;
}

template <class V>
const V& Term::assq(const Term& x, const std::vector<std::pair<Term, V>>& l) {
  for (const auto& [k, v] : l)
    if (eq(x, k)) return v;
  throw NotFound();
}

template <class F, class A>
A Term::fold(F&& f, const Term& t, A acc) {
  std::vector<Term> occ;
  iter([&occ](const Term& v) { occ.push_back(v); }, t);
  for (size_t i = occ.size(); i-- > 0;) acc = f(occ[i], std::move(acc));
  return acc;
}

template <class M>
Term::Subst::t Term::Subst::fuse(M&& map, const std::pair<Term, Term>& e, const t& s) {
  t out;
  out.reserve(s.size());
  for (const auto& [x, u] : s) {
    Term v = map(e, u);
    if (!Term::eq(x, v)) out.emplace_back(x, std::move(v));
  }
  return out;
}

template <class M>
Term::Subst::t Term::Subst::compose(M&& map, const std::pair<Term, Term>& e, const t& s) {
  if (Term::eq(e.first, e.second)) return s;
  t out = fuse(map, e, s);
  out.insert(out.begin(), e);
  return out;
}

template <class J, class M>
std::pair<Term, std::vector<J>> Term::Subst::apply(
    M&& map, const std::vector<std::pair<std::pair<Term, Term>, J>>& s, const Term& t) {
  std::vector<J> recorded;
  auto lookup = [&s, &recorded](const Term& y) -> Term {
    for (const auto& [eqn, j] : s) {
      if (Term::eq(eqn.first, y)) {
        recorded.push_back(j);
        return eqn.second;
      }
    }
    return y;
  };
  Term r = map(lookup, t);
  std::vector<J> newest_first(recorded.rbegin(), recorded.rend());
  return {std::move(r), std::move(newest_first)};
}

template <class F>
Term::Subst::t Term::Subst::map(F&& f, const t& s) {
  t out;
  out.reserve(s.size());
  for (const auto& e : s) out.push_back(f(e));
  return out;
}

}  // namespace kav
