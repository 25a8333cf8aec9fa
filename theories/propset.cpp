#include "theories/propset.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>

#include "foundation/exc.h"
#include "foundation/sys.h"
#include "foundation/tools.h"
#include "foundation/var.h"

namespace kav {
namespace Propset {

namespace {

bool is_set_app(const Term& a) { return a.is_app() && Sym::Propset::is(a.sym()); }
bool is_node(const Term& a) {
  return a.is_app() && a.sym().op() == Sym::Op::Ite && a.args().size() == 3;
}
Term node(const Term& x, const Term& p, const Term& n) {
  return Term::App::mk_app(Sym::Propset::mk_ite(), {x, p, n});
}

// A set application stays; a decision variable x becomes ite(x, full, empty).
Term lift(const Term& a) { return is_set_app(a) ? a : node(a, mk_full(), mk_empty()); }

// ite(x, full, empty) becomes x; anything else stays.
Term drop(const Term& a) {
  if (is_node(a) && is_full(a.args()[1]) && is_empty(a.args()[2])) return a.args()[0];
  return a;
}

struct Triple {
  Term s1, s2, s3;
};
struct TripleHash {
  size_t operator()(const Triple& k) const {
    size_t h = static_cast<size_t>(k.s1.hash());
    h = h * 31 + static_cast<size_t>(k.s2.hash());
    return h * 31 + static_cast<size_t>(k.s3.hash());
  }
};
struct TripleEq {
  bool operator()(const Triple& a, const Triple& b) const {
    return Term::eq(a.s1, b.s1) && Term::eq(a.s2, b.s2) && Term::eq(a.s3, b.s3);
  }
};
using Memo = std::unordered_map<Triple, Term, TripleHash, TripleEq>;

Memo& memo() {
  static Memo* table = new Memo(17);
  return *table;
}

// The steps of build_fun that need no recursive build.
std::optional<Term> terminal(const Triple& k) {
  if (Term::eq(k.s2, k.s3)) return k.s2;
  if (is_full(k.s2) && is_empty(k.s3)) return k.s1;
  if (is_full(k.s1)) return k.s2;
  if (is_empty(k.s1)) return k.s3;
  if (!is_node(k.s1)) return node(k.s1, k.s2, k.s3);
  return std::nullopt;
}

// The least decision variable at the roots of s1 (a node), s2 and s3.
Term topvar(const Triple& k) {
  Term x = std::get<0>(d_ite(k.s1));
  for (const Term* s : {&k.s2, &k.s3}) {
    if (!is_node(*s)) continue;
    const Term& y = s->args()[0];
    if (Term::cmp(y, x) < 0) x = y;
  }
  return x;
}

// (p, n) of a node ite(x, p, n) over x; (s, s) for anything else.
std::pair<Term, Term> cofactors(const Term& x, const Term& s) {
  if (is_node(s) && Term::eq(s.args()[0], x)) return {s.args()[1], s.args()[2]};
  return {s, s};
}

// The memoised if-then-else of three lifted diagrams. The recursion on the
// cofactors runs on an explicit stack: Eval looks a triple up or splits it,
// Pos then evaluates the negative cofactors, Neg joins the two results.
Term build(const Triple& root) {
  enum class Step { Eval, Pos, Neg };
  struct Task {
    Step step;
    Triple key;
    Term x;
    Triple neg;
  };
  Memo& table = memo();
  std::vector<Task> todo{{Step::Eval, root, Term(), Triple()}};
  std::vector<Term> done;
  // The table only ever holds finished diagrams, so an interrupt may come
  // at any task.
  while (!todo.empty()) {
    Sys::check_break();
    Task t = std::move(todo.back());
    todo.pop_back();
    switch (t.step) {
      case Step::Eval: {
        if (auto it = table.find(t.key); it != table.end()) {
          done.push_back(it->second);
          break;
        }
        if (std::optional<Term> r = terminal(t.key)) {
          table.emplace(t.key, *r);
          done.push_back(*r);
          break;
        }
        Term x = topvar(t.key);
        auto [p1, n1] = cofactors(x, t.key.s1);
        auto [p2, n2] = cofactors(x, t.key.s2);
        auto [p3, n3] = cofactors(x, t.key.s3);
        todo.push_back({Step::Pos, t.key, x, Triple{n1, n2, n3}});
        todo.push_back({Step::Eval, Triple{p1, p2, p3}, Term(), Triple()});
        break;
      }
      case Step::Pos:
        todo.push_back({Step::Neg, t.key, t.x, Triple()});
        todo.push_back({Step::Eval, t.neg, Term(), Triple()});
        break;
      case Step::Neg: {
        Term neg = std::move(done.back());
        done.pop_back();
        Term pos = std::move(done.back());
        done.pop_back();
        Term r = Term::eq(pos, neg) ? pos : node(t.x, pos, neg);
        table.emplace(t.key, r);
        done.push_back(std::move(r));
        break;
      }
    }
  }
  return done.back();
}

// Results of map for the subterms already mapped, found by identity.
class Seen {
 public:
  const Term* find(const Term& t) const {
    auto it = m_.find(t.hash());
    if (it == m_.end()) return nullptr;
    for (const auto& [k, v] : it->second)
      if (k.same(t)) return &v;
    return nullptr;
  }
  void add(const Term& t, const Term& v) { m_[t.hash()].emplace_back(t, v); }

 private:
  std::unordered_map<long, std::vector<std::pair<Term, Term>>> m_;
};

}  // namespace

std::pair<Sym, std::vector<Term>> d_interp(const Term& a) {
  if (!is_set_app(a)) throw NotFound();
  return {a.sym(), a.args()};
}

bool is_interp(const Term& a) { return is_set_app(a); }

bool is_empty(const Term& a) {
  return a.is_app() && a.sym().op() == Sym::Op::Empty && a.args().empty();
}
bool is_full(const Term& a) {
  return a.is_app() && a.sym().op() == Sym::Op::Full && a.args().empty();
}
bool is_const(const Term& a) { return is_empty(a) || is_full(a); }
bool is_diseq(const Term& a, const Term& b) {
  return (is_empty(a) && is_full(b)) || (is_full(a) && is_empty(b));
}

Term mk_empty() { return Term::App::mk_const(Sym::Propset::mk_empty()); }
Term mk_full() { return Term::App::mk_const(Sym::Propset::mk_full()); }

std::tuple<Term, Term, Term> d_ite(const Term& a) {
  if (!is_node(a)) throw NotFound();
  return {a.args()[0], a.args()[1], a.args()[2]};
}

Term mk_ite(const Term& a, const Term& b, const Term& c) {
  try {
    return drop(build(Triple{lift(a), lift(b), lift(c)}));
  } catch (const NotFound&) {
    throw InvalidArgument("ite");
  }
}

Term mk_inter(const Term& a, const Term& b) { return mk_ite(a, b, mk_empty()); }
Term mk_union(const Term& a, const Term& b) { return mk_ite(a, mk_full(), b); }
Term mk_compl(const Term& a) { return mk_ite(a, mk_empty(), mk_full()); }
Term mk_imp(const Term& a, const Term& b) { return mk_ite(a, b, mk_full()); }
Term mk_iff(const Term& a, const Term& b) { return mk_ite(a, b, mk_compl(b)); }

Term sigma(const Sym& f, const std::vector<Term>& args) {
  if (Sym::Propset::is(f)) {
    switch (f.op()) {
      case Sym::Op::Empty:
      case Sym::Op::Full:
        if (args.empty()) return Term::App::mk_const(f);
        break;
      case Sym::Op::Ite:
        if (args.size() == 3) return mk_ite(args[0], args[1], args[2]);
        break;
      default:
        break;
    }
  }
  throw Failure("Propset.sigma: ill-formed expression");
}

namespace {

// map with the results so far in seen, which may come from earlier calls
// with the same f.
Term map_seen(const std::function<Term(const Term&)>& f, const Term& a, Seen& seen) {
  // Post-order on an explicit stack. A diagram shares its sub-diagrams, so
  // each distinct subterm is mapped once.
  struct Task {
    Term t;
    bool expanded;
  };
  std::vector<Task> todo{{a, false}};
  std::vector<Term> done;
  while (!todo.empty()) {
    Sys::check_break();
    Task k = std::move(todo.back());
    todo.pop_back();
    const Term& t = k.t;
    if (!k.expanded) {
      if (const Term* v = seen.find(t)) {
        done.push_back(*v);
        continue;
      }
      if (is_const(t)) {
        done.push_back(t);
        continue;
      }
      if (!is_node(t)) {
        Term v = f(t);
        seen.add(t, v);
        done.push_back(std::move(v));
        continue;
      }
      todo.push_back({t, true});
      todo.push_back({t.args()[0], false});
      todo.push_back({t.args()[1], false});
      todo.push_back({t.args()[2], false});
      continue;
    }
    Term x = std::move(done.back());
    done.pop_back();
    Term p = std::move(done.back());
    done.pop_back();
    Term n = std::move(done.back());
    done.pop_back();
    Term v = mk_ite(x, p, n);
    seen.add(t, v);
    done.push_back(std::move(v));
  }
  return done.back();
}

}  // namespace

Term map(const std::function<Term(const Term&)>& f, const Term& a) {
  Seen seen;
  return map_seen(f, a, seen);
}

std::function<Term(const Term&)> memo_map(std::function<Term(const Term&)> f) {
  // A sub-diagram met again gives what map gave it the first time: its
  // branches map to the identical terms, so mk_ite would find the very
  // triple it built then in its memo table.
  auto seen = std::make_shared<Seen>();
  return [f = std::move(f), seen](const Term& a) { return map_seen(f, a, *seen); };
}

namespace {

// Which of a few candidate variables occur in each term met (one bit
// each), and the number of its distinct variables where the shape of a
// diagram tells it (-1 elsewhere), memoised by node for one substitution.
class VarCounter {
 public:
  struct Info {
    std::uint32_t mask;
    long count;
  };
  explicit VarCounter(std::vector<Term> cands) : cands_(std::move(cands)) {}
  const std::vector<Term>& cands() const { return cands_; }

  Info info(const Term& t) {
    if (std::optional<Info> i = leaf(t)) return *i;
    // Post-order on an explicit stack: a node is done once its arguments
    // are.
    std::vector<Term> todo{t};
    while (!todo.empty()) {
      Sys::check_break();
      const Term s = todo.back();
      if (memo_.count(s.id())) {
        todo.pop_back();
        continue;
      }
      bool ready = true;
      for (const Term& a : s.args())
        if (!leaf(a) && !memo_.count(a.id())) {
          todo.push_back(a);
          ready = false;
        }
      if (!ready) continue;
      todo.pop_back();
      memo_.emplace(s.id(), std::make_pair(s, join(s)));
    }
    return memo_.at(t.id()).second;
  }

 private:
  // The info of a term that needs no walk: one without variables, or a
  // variable, or a node met before.
  std::optional<Info> leaf(const Term& t) const {
    if (!Term::has_var(t)) return Info{0, 0};
    if (t.is_var()) {
      std::uint32_t m = 0;
      for (std::size_t i = 0; i < cands_.size(); ++i)
        if (Term::eq(cands_[i], t)) m = std::uint32_t{1} << i;
      return Info{m, 1};
    }
    if (auto it = memo_.find(t.id()); it != memo_.end()) return it->second.second;
    return std::nullopt;
  }
  Info arg(const Term& a) const { return *leaf(a); }
  // The decision variable of a node precedes every variable below it, so
  // it adds one to the branches' count; the branches' counts add up when
  // one of them has no variable.
  Info join(const Term& s) const {
    Info out{0, -1};
    for (const Term& a : s.args()) out.mask |= arg(a).mask;
    // A bare variable as a branch is no canonical diagram: the order
    // proves nothing there.
    if (is_node(s) && s.args()[0].is_var() && !s.args()[1].is_var() && !s.args()[2].is_var()) {
      const Info p = arg(s.args()[1]), n = arg(s.args()[2]);
      if (p.count >= 0 && n.count >= 0 && (p.count == 0 || n.count == 0))
        out.count = 1 + p.count + n.count;
    }
    return out;
  }

  std::vector<Term> cands_;
  // Keyed by node for look-ups only; the value keeps the node alive.
  std::unordered_map<const void*, std::pair<Term, Info>> memo_;
};

}  // namespace

std::function<std::optional<VarDelta>(const Term&, const Term&)> var_delta(const Term& x,
                                                                           const Term& b) {
  // The variables of c1 are among those of c and b, so what came is among
  // those of b; what went beyond x and b is none exactly when the counts
  // of both sides agree with what came and went among them.
  std::vector<Term> cands{x};
  Term::iter_once(
      [&](const Term& y) {
        if (!Term::eq(y, x)) cands.push_back(y);
      },
      b);
  if (cands.size() > 32) return [](const Term&, const Term&) { return std::nullopt; };
  auto counter = std::make_shared<VarCounter>(std::move(cands));
  return [counter](const Term& c, const Term& c1) -> std::optional<VarDelta> {
    const VarCounter::Info i0 = counter->info(c), i1 = counter->info(c1);
    if (i0.count < 0 || i1.count < 0) return std::nullopt;
    VarDelta d;
    const std::vector<Term>& ys = counter->cands();
    for (std::size_t i = 0; i < ys.size(); ++i) {
      const std::uint32_t bit = std::uint32_t{1} << i;
      if ((i1.mask & bit) && !(i0.mask & bit)) d.came.push_back(ys[i]);
      if ((i0.mask & bit) && !(i1.mask & bit)) d.went.push_back(ys[i]);
    }
    const long want =
        i0.count + static_cast<long>(d.came.size()) - static_cast<long>(d.went.size());
    if (i1.count != want) return std::nullopt;
    return d;
  };
}

Term apply(const std::pair<Term, Term>& e, const Term& a) {
  return map([&e](const Term& t) { return Term::eq(t, e.first) ? e.second : t; }, a);
}

Term mk_fresh() {
  return Term::Var::mk_fresh(Th::pset, std::nullopt, Var::Cnstrnt::mk_unconstrained());
}

Term::Subst::t solve(const std::pair<Term, Term>& e) {
  // d is the set where both sides agree; it must be full. Each round solves
  // for the top variable x of d = ite(x, p, n), which then needs
  // not n <= x <= p, and goes on with p union n, free of x.
  Term d = mk_ite(e.first, e.second, mk_compl(e.second));
  // The rounds' solutions in order: each is over variables that order after
  // its own, some of them solved by later rounds.
  std::vector<std::pair<Term, Term>> rounds;
  for (;;) {
    Sys::check_break();
    if (is_empty(d)) throw Exc::Inconsistent();
    if (is_full(d) || !is_node(d)) break;
    auto [x, p, n] = d_ite(d);
    Term rest = mk_ite(p, mk_full(), n);
    Term z = mk_fresh();
    rounds.emplace_back(x, mk_ite(p, mk_ite(n, z, mk_full()), mk_empty()));
    d = std::move(rest);
  }
  if (!is_full(d)) {
    if (is_set_app(d)) throw Failure("Ill-formed propositional set term");
    rounds.emplace_back(d, mk_full());
  }
  // Substituting back from the last round frees every solution of the
  // variables solved after it, in one pass over the shared sub-diagrams: the
  // same diagrams as substituting each round into all earlier solutions.
  std::unordered_map<Term, Term, Term::Hasher, Term::EqFn> solved;
  auto rewrite = memo_map([&solved](const Term& y) {
    auto it = solved.find(y);
    return it == solved.end() ? y : it->second;
  });
  Term::Subst::t sl;
  sl.reserve(rounds.size());
  for (size_t i = rounds.size(); i-- > 0;) {
    Sys::check_break();
    Term t = rewrite(rounds[i].second);
    solved.emplace(rounds[i].first, t);
    sl.emplace_back(rounds[i].first, std::move(t));
  }
  return sl;
}

void init() {
  Tools::add_at_reset([] { memo().clear(); });
}

}  // namespace Propset
}  // namespace kav
