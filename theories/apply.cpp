#include "theories/apply.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "foundation/error.h"
#include "foundation/exc.h"
#include "foundation/pretty.h"
#include "foundation/sys.h"
#include "foundation/three.h"
#include "foundation/trace.h"
#include "foundation/var.h"
#include "theories/arith.h"
#include "theories/bitvector.h"
#include "theories/coproduct.h"
#include "theories/funarr.h"
#include "theories/pprod.h"
#include "theories/product.h"
#include "theories/propset.h"

namespace kav::Apply {

bool reflection_enabled = true;
std::vector<Term> fresh;

namespace {

// The nesting of the recursive operations under way, and the reduction
// steps of the outermost mk_apply: reduction need not terminate, and terms
// may be deep.
int depth = 0;
int reducing = 0;
long steps = 0;
// The greatest nesting reached since a walk last set it: how deep a walk
// would go if it repeated the work of a sub-term it remembers.
int deepest = 0;

struct Bound {
  Bound() {
    Sys::check_break();
    if (depth >= kMaxDepth) throw Exc::Incomplete();
    ++depth;
    deepest = std::max(deepest, depth);
  }
  ~Bound() { --depth; }
  Bound(const Bound&) = delete;
  Bound& operator=(const Bound&) = delete;
};

struct Reduction {
  Reduction() {
    if (reducing == 0) steps = 0;
    if (++steps > kMaxSteps) throw Exc::Incomplete();
    ++reducing;
  }
  ~Reduction() { --reducing; }
  Reduction(const Reduction&) = delete;
  Reduction& operator=(const Reduction&) = delete;
  Bound bound;
};

bool has_op(const Term& a, Sym::Op op) { return a.is_const() && a.sym().op() == op; }

// A head that no rule of mk_apply reduces, whatever the number of its
// arguments.
bool is_inert_head(const Term& h) {
  if (!h.is_const()) return true;
  switch (h.sym().op()) {
    case Sym::Op::S:
    case Sym::Op::K:
    case Sym::Op::I:
    case Sym::Op::C:
    case Sym::Op::Reify:
      return false;
    default:
      return true;
  }
}

// The bounds of n applications under an inert head, kept as n calls of
// mk_apply keep them: none nests, each is one step.
void charge(size_t n) {
  Sys::check_break();
  if (depth >= kMaxDepth) throw Exc::Incomplete();
  if (reducing == 0) {
    steps = 1;
    return;
  }
  if (steps + static_cast<long>(n) > kMaxSteps) {
    steps = std::max(steps + 1, kMaxSteps + 1);
    throw Exc::Incomplete();
  }
  steps += static_cast<long>(n);
}

bool is_apply_app(const Term& a) {
  return a.is_app() && a.sym().op() == Sym::Op::Apply && !a.args().empty();
}

Term flat(const Term& h, const std::vector<Term>& l, const Term& b) {
  std::vector<Term> args;
  args.reserve(l.size() + 2);
  args.push_back(h);
  args.insert(args.end(), l.begin(), l.end());
  args.push_back(b);
  return Term::App::mk_app(Sym::Cl::apply(), std::move(args));
}

// C u v c applied to d.
Term mk_cond(const Term& h, const std::vector<Term>& l, const Term& d) {
  const Term &u = l[0], &v = l[1], &c = l[2];
  if (Term::eq(d, c)) return d;
  switch (Term::is_equal(v, u)) {
    case Three::Yes:
      return c;
    case Three::No:
      return d;
    case Three::X:
      break;
  }
  if (Term::eq(u, d) && Term::eq(v, c)) return d;
  auto [hc, lc] = d_apply(c);
  auto [hd, ld] = d_apply(d);
  if (lc.size() == 1 && ld.size() == 1 && Term::eq(hc, hd) && Term::eq(lc[0], u) &&
      Term::eq(ld[0], v)) {
    return d;
  }
  return flat(h, l, d);
}

void pp_sigma(Formatter& fmt, const std::pair<Sym, std::vector<Term>>& e) {
  Pretty::pair(
      fmt, [](Formatter& f, const Sym& s) { Sym::Cl::pp(f, s); },
      [](Formatter& f, const std::vector<Term>& l) { Pretty::list(f, Term::pp, l); }, e.first,
      e.second);
}

void pp_equation(Formatter& fmt, const Equation& e) {
  Pretty::pair(fmt, Term::pp, Term::pp, e.first, e.second);
}

}  // namespace

// ---- Recognisers and destructors ----------------------------------------

std::pair<Sym, std::vector<Term>> d_interp(const Term& a) {
  if (!is_interp(a)) throw NotFound();
  return {a.sym(), a.args()};
}

bool is_interp(const Term& a) { return a.is_app() && Sym::Cl::is(a.sym()); }

std::optional<std::pair<Sym, std::vector<Term>>> destruct(const Term& a) {
  if (!is_interp(a)) return std::nullopt;
  return std::make_pair(a.sym(), a.args());
}

std::pair<Term, std::vector<Term>> d_apply(const Term& a) {
  if (!is_apply_app(a)) return {a, {}};
  const std::vector<Term>& args = a.args();
  return {args[0], std::vector<Term>(args.begin() + 1, args.end())};
}

std::pair<Sym, long> d_reify(const Term& a) {
  if (!has_op(a, Sym::Op::Reify)) throw NotFound();
  return Sym::Cl::d_reify(a.sym());
}

std::pair<Term, Term> d_binary_apply(const Term& a) {
  auto [h, l] = d_apply(a);
  if (l.empty()) throw NotFound();
  Term last = l.back();
  l.pop_back();
  return {mk_apply_star(h, l), last};
}

// ---- Constants -------------------------------------------------------------

Term mk_s() { return Term::App::mk_const(Sym::Cl::s()); }
Term mk_k() { return Term::App::mk_const(Sym::Cl::k()); }
Term mk_i() { return Term::App::mk_const(Sym::Cl::i()); }
Term mk_c() { return Term::App::mk_const(Sym::Cl::c()); }
Term mk_reify(const Sym& f, long n) { return Term::App::mk_const(Sym::Cl::mk_reify(f, n)); }

bool is_s(const Term& a) { return has_op(a, Sym::Op::S); }
bool is_k(const Term& a) { return has_op(a, Sym::Op::K); }
bool is_i(const Term& a) { return has_op(a, Sym::Op::I); }
bool is_c(const Term& a) { return has_op(a, Sym::Op::C); }
bool is_redex_atom(const Term& a) { return is_s(a) || is_k(a) || is_i(a) || is_c(a); }

bool is_reify(const Term& a, long n) {
  return has_op(a, Sym::Op::Reify) && Sym::Cl::d_reify(a.sym()).second == n;
}

long arity(const Term& a) {
  if (!a.is_const()) throw NotFound();
  switch (a.sym().op()) {
    case Sym::Op::S:
      return 3;
    case Sym::Op::K:
      return 2;
    case Sym::Op::I:
      return 1;
    case Sym::Op::C:
      return 4;
    case Sym::Op::Reify:
      return Sym::Cl::d_reify(a.sym()).second;
    default:
      throw NotFound();
  }
}

// ---- Canonical constructors ------------------------------------------------

Term mk_apply(const Term& a, const Term& b) {
  Reduction reduction;
  if (is_i(a)) return b;
  auto [h, l] = d_apply(a);
  if (l.size() == 1 && is_k(h)) return l[0];
  if (l.size() == 2 && is_s(h)) {
    Term yb = mk_apply(l[1], b);
    Term xb = mk_apply(l[0], b);
    return mk_apply(xb, yb);
  }
  if (l.size() == 3 && is_c(h)) return mk_cond(h, l, b);
  if (reflection_enabled && has_op(h, Sym::Op::Reify) &&
      Sym::Cl::d_reify(h.sym()).second == static_cast<long>(l.size()) + 1) {
    auto [f, n] = Sym::Cl::d_reify(h.sym());
    l.push_back(b);
    return reflect(f, l);
  }
  return flat(h, l, b);
}

Term mk_apply2(const Term& a, const Term& b, const Term& c) { return mk_apply(mk_apply(a, b), c); }

Term mk_apply3(const Term& a, const Term& b, const Term& c, const Term& d) {
  return mk_apply(mk_apply2(a, b, c), d);
}

Term mk_apply_star(const Term& a, const std::vector<Term>& l) {
  Term t = a;
  for (size_t i = 0; i < l.size(); ++i) {
    // Under a head that no rule reduces, each further application only
    // lengthens the argument list: the rest is appended at once, where one
    // mk_apply per operand would copy the growing list every time.
    if (is_inert_head(is_apply_app(t) ? t.args()[0] : t)) {
      charge(l.size() - i);
      std::vector<Term> args;
      if (is_apply_app(t)) {
        args.reserve(t.args().size() + l.size() - i);
        args.insert(args.end(), t.args().begin(), t.args().end());
      } else {
        args.reserve(l.size() - i + 1);
        args.push_back(t);
      }
      args.insert(args.end(), l.begin() + static_cast<std::ptrdiff_t>(i), l.end());
      return Term::App::mk_app(Sym::Cl::apply(), std::move(args));
    }
    t = mk_apply(t, l[i]);
  }
  return t;
}

Term mk_cases(const Term& a, const Term& b, const Term& c, const Term& d) {
  return mk_apply_star(mk_c(), {a, b, c, d});
}

Term sigma(const Sym& op, const std::vector<Term>& args) {
  Trace::msg("foo32", "Cl.sigma", pp_sigma, std::make_pair(op, args));
  const size_t n = args.size();
  switch (op.op()) {
    case Sym::Op::Reify:
      KAV_ASSERT(n == 0);
      return Term::App::mk_const(op);
    case Sym::Op::S:
      if (n == 0) return mk_s();
      KAV_ASSERT(n == 3);
      return mk_apply3(mk_s(), args[0], args[1], args[2]);
    case Sym::Op::K:
      if (n == 0) return mk_k();
      KAV_ASSERT(n == 2);
      return mk_apply2(mk_k(), args[0], args[1]);
    case Sym::Op::I:
      if (n == 0) return mk_i();
      KAV_ASSERT(n == 1);
      return mk_apply(mk_i(), args[0]);
    case Sym::Op::C:
      if (n == 0) return mk_c();
      KAV_ASSERT(n == 4);
      return mk_cases(args[0], args[1], args[2], args[3]);
    case Sym::Op::Apply:
      // The head applied to the rest covers [a; b] and the combinator heads
      // alike, and also a variable head given several arguments.
      KAV_ASSERT(n >= 2);
      return mk_apply_star(args[0], std::vector<Term>(args.begin() + 1, args.end()));
    default:
      KAV_ASSERT(false);
  }
  throw AssertFailure(__FILE__, __LINE__);
}

Term reflect(const Sym& f, const std::vector<Term>& args) {
  switch (f.kind()) {
    case Sym::Kind::Uninterp:
      return Term::App::mk_app(f, args);
    case Sym::Kind::Arith:
      return Arith::sigma(f, args);
    case Sym::Kind::Product:
      return Product::sigma(f, args);
    case Sym::Kind::Coproduct:
      return Coproduct::sigma(f, args);
    case Sym::Kind::Pp:
      if (args.size() == 2) return Pprod::mk_mult(args[0], args[1]);
      return Term::App::mk_app(f, args);
    case Sym::Kind::Bv:
      return Bitvector::sigma(f, args);
    case Sym::Kind::Cl:
      return sigma(f, args);
    case Sym::Kind::Arrays:
      return Funarr::sigma(Term::is_equal, f, args);
    case Sym::Kind::Propset:
      return Propset::sigma(f, args);
  }
  throw AssertFailure(__FILE__, __LINE__);
}

Term reify(const Sym& f, const std::vector<Term>& args) {
  Term r = mk_reify(f, static_cast<long>(args.size()));
  struct Restore {
    Restore() { reflection_enabled = false; }
    ~Restore() { reflection_enabled = true; }
  } off;
  return mk_apply_star(r, args);
}

// ---- Queries ---------------------------------------------------------------

bool is_functional(const Term& a) {
  auto [h, l] = d_apply(a);
  try {
    return static_cast<long>(l.size()) < arity(h);
  } catch (const NotFound&) {
    return false;
  }
}

bool is_pure(const Term& a) {
  std::vector<Term> todo{a};
  while (!todo.empty()) {
    Term t = std::move(todo.back());
    todo.pop_back();
    if (is_interp(t)) {
      todo.insert(todo.end(), t.args().begin(), t.args().end());
    } else if (!is_fresh(t)) {
      return false;
    }
  }
  return true;
}

bool is_fo_app(const Term& a) { return a.is_app() && a.sym().op() != Sym::Op::Apply; }

bool is_flexible(const Term& a) {
  if (a.is_var()) return true;
  return has_op(a, Sym::Op::Reify) && Sym::Cl::d_reify(a.sym()).second > 0;
}

Term mk_fresh() {
  Term x = Term::Var::mk_fresh(Th::cl, std::nullopt, Var::Cnstrnt::mk_unconstrained());
  fresh.insert(fresh.begin(), x);
  return x;
}

bool is_fresh(const Term& a) {
  for (const Term& x : fresh)
    if (Term::eq(a, x)) return true;
  return false;
}

// ---- Traversals ------------------------------------------------------------

namespace {

// The results of the shared applications mapped so far in one map, each
// kept with its application, and how much deeper than it their mapping
// went: met again where the repetition would pass the bound, the mapping
// gives up as the repetition would.
struct Mapped {
  Term a;
  Term value;
  int height;
};
using MapMemo = std::unordered_map<const void*, Mapped>;

Term map_in(const std::function<Term(const Term&)>& f, const Term& a, MapMemo& done);

// map_in on an argument, once per shared application.
Term map_arg(const std::function<Term(const Term&)>& f, const Term& a, MapMemo& done) {
  if (!a.is_shared() || !is_apply_app(a)) return map_in(f, a, done);
  if (auto it = done.find(a.id()); it != done.end()) {
    if (depth + it->second.height > kMaxDepth) throw Exc::Incomplete();
    deepest = std::max(deepest, depth + it->second.height);
    return it->second.value;
  }
  const int saved = deepest;
  const int base = depth;
  deepest = depth;
  Term b = map_in(f, a, done);
  done.emplace(a.id(), Mapped{a, b, deepest - base});
  deepest = std::max(saved, deepest);
  return b;
}

Term map_in(const std::function<Term(const Term&)>& f, const Term& a, MapMemo& done) {
  if (is_apply_app(a)) {
    Bound bound;
    const std::vector<Term>& args = a.args();
    Term h = map_arg(f, args[0], done);
    if (args.size() == 2) {
      Term x = map_arg(f, args[1], done);
      if (h.same(args[0]) && x.same(args[1])) return a;
      return mk_apply(h, x);
    }
    std::vector<Term> rest(args.begin() + 1, args.end());
    std::vector<Term> mapped =
        Term::mapl([&f, &done](const Term& x) { return map_arg(f, x, done); }, rest);
    if (h.same(args[0]) && Term::same_list(mapped, rest)) return a;
    return mk_apply_star(h, mapped);
  }
  if (a.is_const() && Sym::Cl::is(a.sym())) return a;
  return f(a);
}

}  // namespace

Term map(const std::function<Term(const Term&)>& f, const Term& a) {
  MapMemo done;
  return map_in(f, a, done);
}

Term apply(const Equation& e, const Term& a) {
  return map([&e](const Term& t) { return Term::eq(t, e.first) ? e.second : t; }, a);
}

Term disapply(const Equation& e, const Term& a) {
  auto [h, l] = d_apply(a);
  if (!is_c(h) || l.size() != 4) return a;
  const Term &u = l[0], &v = l[1];
  const Term &x = e.first, &y = e.second;
  if ((Term::eq(u, x) && Term::eq(v, y)) || (Term::eq(u, y) && Term::eq(v, x))) return l[3];
  return a;
}

Name z() { return Name::of_string("____@@@z###$____"); }

Term mk_bound() { return Term::Var::mk_var(z(), Var::Cnstrnt::mk_unconstrained()); }

Term abstract(const Name& x, const Term& a) {
  Trace::msg("bar", "Abst(x)", Term::pp, a);
  Bound bound;
  Term bv = Term::Var::mk_var(x, Var::Cnstrnt::mk_unconstrained());
  if (Term::eq(a, bv)) return mk_i();
  if (!Term::occurs(bv, a)) return mk_apply(mk_k(), a);
  if (is_apply_app(a)) {
    auto [g, y] = d_binary_apply(a);
    if (Term::eq(y, bv) && !Term::occurs(bv, g)) return g;
    Term ay = abstract(x, y);
    Term ag = abstract(x, g);
    return mk_apply2(mk_s(), ag, ay);
  }
  if (a.is_app()) return abstract(x, reify(a.sym(), a.args()));
  throw NotFound();
}

// ---- Solver ----------------------------------------------------------------

namespace {

// The solver's own abstraction, traced as "Abstract".
Term abstract_traced(const Name& x, const Term& a) {
  return Trace::func2(
      "bar", "Abstract", Name::pp, Term::pp, Term::pp,
      [](const Name& n, const Term& t) { return abstract(n, t); }, x, a);
}

// The variables that extensionality applied both sides of an equation to
// since the last solve: each stands for every argument, unlike the fresh
// functions of imitation, which stand for one unknown each.
std::vector<Term> universal;

bool is_universal(const Term& a) {
  for (const Term& x : universal)
    if (Term::eq(a, x)) return true;
  return false;
}

bool mentions_universal(const Equation& e) {
  for (const Term& x : universal)
    if (Term::occurs(x, e.first) || Term::occurs(x, e.second)) return true;
  return false;
}

// a with by for y everywhere, through the applications of every theory,
// rebuilt by their canonizers.
Term replace(const Term& y, const Term& by, const Term& a) {
  if (Term::eq(a, y)) return by;
  if (a.is_var() || a.args().empty()) return a;
  // A variable made after every variable of a does not occur in it (the
  // fresh variables of extensionality, say): no walk.
  if (y.is_var() && Term::max_var(a) < y.index()) return a;
  Bound bound;
  std::vector<Term> args = Term::mapl([&](const Term& x) { return replace(y, by, x); }, a.args());
  if (Term::same_list(args, a.args())) return a;
  return reflect(a.sym(), args);
}

// h with h y1 ... yn = b for every value of the distinct universal
// variables yi: the abstraction of b over yn, ..., y1.
std::optional<Term> abstract_universal(const std::vector<Term>& l, const Term& b) {
  for (size_t i = 0; i < l.size(); ++i) {
    if (!is_universal(l[i])) return std::nullopt;
    for (size_t j = 0; j < i; ++j)
      if (Term::eq(l[i], l[j])) return std::nullopt;
  }
  Term zv = mk_bound(), t = b;
  for (size_t i = l.size(); i-- > 0;) t = abstract_traced(z(), replace(l[i], zv, t));
  return t;
}

struct State {
  std::vector<Equation> el;  // pending, front first
  Solution sl;
};

void install(const Equation& e, State& st) {
  st.sl = compose(e, st.sl);
  st.el = substitute(e, st.el);
}

// One step on the equation e taken from the front of the pending list.
void solve1(const Equation& e, State& st) {
  Trace::msg("l", "Solve", pp_equation, e);
  const Term &a = e.first, &b = e.second;
  if (Term::eq(a, b)) return;
  if (is_functional(a) || is_functional(b)) {
    Term f = mk_fresh();
    universal.push_back(f);
    Term bf = mk_apply(b, f);
    Term af = mk_apply(a, f);
    st.el.insert(st.el.begin(), {af, bf});
    return;
  }
  if (is_fo_app(a) || is_fo_app(b)) {
    Solution sl = solve_fo(e);
    for (auto it = sl.rbegin(); it != sl.rend(); ++it) install(*it, st);
    return;
  }
  // Equal heads are not decomposed: every head that gets here is a variable
  // or a term of another theory, which may still stand for K c, and
  // x a = x b does not give a = b for x = K c.
  if (is_pure(a) && is_pure(b)) throw Exc::Inconsistent();
  auto [ha, la] = d_apply(a);
  auto [hb, lb] = d_apply(b);
  // Imitation solves for a variable head only: a solved pair has a variable
  // on its left.
  if (ha.is_var() && !Term::subterm(ha, b)) {
    install(imitate(ha, la, b), st);
  } else if (hb.is_var() && !Term::subterm(hb, a)) {
    install(imitate(hb, lb, a), st);
  } else {
    throw Exc::Incomplete();
  }
}

}  // namespace

Solution solve(const Equation& e) {
  fresh.clear();
  universal.clear();
  Solution sl = solvel({e}, {});
  // A pair that still holds a universal variable states the equation at one
  // argument only, which is weaker than the equation.
  for (const Equation& p : sl)
    if (mentions_universal(p)) throw Exc::Incomplete();
  return sl;
}

Solution solvel(std::vector<Equation> el, Solution sl) {
  State st{std::move(el), std::move(sl)};
  // Imitation and extensionality need not terminate on every input.
  for (long n = 0; !st.el.empty(); ++n) {
    Sys::check_break();
    if (n >= kMaxSteps) throw Exc::Incomplete();
    Equation e = std::move(st.el.front());
    st.el.erase(st.el.begin());
    solve1(e, st);
  }
  return st.sl;
}

std::optional<Th> shostak_theory_of(const Term& a) {
  if (!a.is_app()) return std::nullopt;
  Th th = Sym::theory_of(a.sym());
  if (!Th::is_shostak(th)) return std::nullopt;
  return th;
}

Solution solve_fo(const Equation& e) {
  std::optional<Th> tha = shostak_theory_of(e.first);
  std::optional<Th> thb = shostak_theory_of(e.second);
  // A not-found would make the caller drop the equation unseen: what no
  // theory solves is incomplete, not absent.
  if (tha) {
    try {
      return solve_interp(*tha, e);
    } catch (const NotFound&) {
      if (!thb) throw Exc::Incomplete();
    }
  }
  if (!thb) throw Exc::Incomplete();
  try {
    return solve_interp(*thb, e);
  } catch (const NotFound&) {
    throw Exc::Incomplete();
  }
}

Solution solve_interp(Th th, const Equation& e) {
  if (th == Th::la) return Arith::solve(e);
  if (th == Th::p) return Product::solve(e);
  if (th == Th::bv) return Bitvector::solve(e);
  if (th == Th::cop) return Coproduct::solve(e);
  if (th == Th::pset) return Propset::solve(e);
  if (th == Th::cl) throw InvalidArgument("no solving for CL terms");
  throw Exc::Incomplete();
}

Equation imitate(const Term& h, const std::vector<Term>& l, const Term& b) {
  if (l.empty()) return {h, b};
  if (std::optional<Term> t = abstract_universal(l, b)) return {h, *t};
  if (l.size() > 1) throw Exc::Incomplete();
  Term f = mk_fresh();
  Term zv = mk_bound();
  return {h, abstract_traced(z(), mk_cases(zv, l[0], b, mk_apply(f, zv)))};
}

Solution compose(const Equation& e, const Solution& sl) {
  return Term::Subst::compose([](const Equation& x, const Term& t) { return apply(x, t); }, e, sl);
}

std::vector<Equation> substitute(const Equation& e, const std::vector<Equation>& el) {
  std::vector<Equation> out;
  out.reserve(el.size());
  for (const auto& [p, q] : el) out.emplace_back(apply(e, p), apply(e, q));
  return out;
}

void init() {
  reflection_enabled = true;
  fresh.clear();
}

}  // namespace kav::Apply
