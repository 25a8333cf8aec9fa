#include "theories/product.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_map>

#include "foundation/error.h"
#include "foundation/exc.h"
#include "foundation/pretty.h"
#include "foundation/sys.h"
#include "theories/term_map.h"

namespace kav::Product {

std::vector<Term> fresh;

namespace {

bool is_op(const Term& a, Sym::Op op, std::size_t arity) {
  return a.is_app() && a.sym().op() == op && a.args().size() == arity;
}

bool is_car(const Term& a) { return is_op(a, Sym::Op::Car, 1); }
bool is_cdr(const Term& a) { return is_op(a, Sym::Op::Cdr, 1); }

// The applications whose arguments map and abstract look into.
bool is_node(const Term& a) { return is_cons(a) || is_car(a) || is_cdr(a); }

Term rebuild(const Term& a, std::vector<Term> args) {
  if (is_cons(a)) return mk_cons(args[0], args[1]);
  return is_car(a) ? mk_car(args[0]) : mk_cdr(args[0]);
}

// The binding of x in rho, made when missing; rho grows in place.
std::pair<Term, Term> represent(const Term& x, Subst::t& rho) {
  for (const Subst::Binding& b : rho)
    if (Term::eq(b.x, x)) return {b.k1, b.k2};
  Term k1 = mk_fresh();
  Term k2 = mk_fresh();
  rho.insert(rho.begin(), Subst::Binding{x, k1, k2});
  return {k1, k2};
}

// One step of the solver: e is taken off the front of the equations still to
// solve, which work holds with its front at the back.
void step(const Equation& e, std::vector<Equation>& work, Solution& s) {
  const auto& [a, b] = e;
  if (Term::eq(a, b)) return;
  if (is_cons(a) && is_cons(b)) {
    work.emplace_back(a.args()[1], b.args()[1]);
    work.emplace_back(a.args()[0], b.args()[0]);
    return;
  }
  Equation xt = is_cons(a) ? Equation{b, a} : Equation{a, b};
  if (Term::subterm(xt.first, xt.second)) throw Exc::Inconsistent();
  xt = orient(xt);
  const Solution one{xt};
  for (Equation& r : work) r = apply_to_eq(one, r);
  s = compose(xt, s);
}

Solution run(std::vector<Equation> work, Solution s) {
  while (!work.empty()) {
    Sys::check_break();
    Equation e = std::move(work.back());
    work.pop_back();
    step(e, work, s);
  }
  return s;
}

}  // namespace

bool is_interp(const Term& a) { return a.is_app() && Sym::Product::is(a.sym()); }

bool is_pure(const Term& a) { return Term::is_pure(Th::p, a); }

bool is_cons(const Term& a) { return is_op(a, Sym::Op::Cons, 2); }

std::pair<Sym, std::vector<Term>> d_interp(const Term& a) {
  if (!is_interp(a)) throw NotFound();
  return {a.sym(), a.args()};
}

std::pair<Term, Term> d_cons(const Term& a) {
  if (!is_cons(a)) throw NotFound();
  return {a.args()[0], a.args()[1]};
}

Term d_car(const Term& a) {
  if (!is_car(a)) throw NotFound();
  return a.args()[0];
}

Term d_cdr(const Term& a) {
  if (!is_cdr(a)) throw NotFound();
  return a.args()[0];
}

Term mk_cons(const Term& a, const Term& b) {
  if (is_car(a) && is_cdr(b) && Term::eq(a.args()[0], b.args()[0])) return a.args()[0];
  return Term::App::mk_app(Sym::Product::mk_cons(), {a, b});
}

Term mk_car(const Term& a) {
  if (is_cons(a)) return a.args()[0];
  return Term::App::mk_app(Sym::Product::mk_car(), {a});
}

Term mk_cdr(const Term& a) {
  if (is_cons(a)) return a.args()[1];
  return Term::App::mk_app(Sym::Product::mk_cdr(), {a});
}

Term mk_tuple(std::span<const Term> l) {
  KAV_ASSERT(!l.empty());
  Term t = l.back();
  for (std::size_t i = l.size() - 1; i-- > 0;) t = mk_cons(l[i], t);
  return t;
}

Term mk_proj(long i, const Term& a) {
  if (i > max_index)
    throw InvalidArgument("proj[" + std::to_string(i) + "]: index beyond the bound of " +
                          std::to_string(max_index));
  if (i <= 0) return mk_car(a);
  Term t = a;
  for (long j = 0; j < i; ++j) t = mk_cdr(t);
  return t;
}

Term map(const std::function<Term(const Term&)>& f, const Term& a) {
  // The leaves of a term of pairs alone are its variables: when f keeps
  // each of them, a comes back as it is, and a long chain of pairs that the
  // solved forms hold is canonized at each step by its few variables, not
  // by its nodes. The walk that follows a failed check asks f again, which
  // f answers the same within one walk.
  if (is_node(a) && Term::has_var(a) && is_pure(a)) {
    bool kept = true;
    for (const Term& v : Term::Var::of(a)) {
      try {
        kept = f(v).same(v);
      } catch (const NotFound&) {
        kept = false;
      }
      if (!kept) break;
    }
    if (kept) return a;
  }
  return TermMap::map(a, is_node, rebuild, f);
}

std::function<Term(const Term&)> memo_map(std::function<Term(const Term&)> f) {
  // No check of the variables first, as map makes: the terms rewritten in
  // turn are the right-hand sides that hold the variable being replaced.
  auto done = std::make_shared<TermMap::Kept>();
  return [f = std::move(f), done](const Term& a) {
    return TermMap::map_kept(a, is_node, rebuild, f, *done);
  };
}

std::function<std::optional<TermMap::VarDelta>(const Term&, const Term&)> var_delta(const Term& x,
                                                                                    const Term& b) {
  // Without projections no normal form applies, so c1 is c with its leaves
  // x replaced by b.
  auto plain = [](const Term& t) { return is_pure(t) && !Term::has_proj(t); };
  auto leaves = std::make_shared<TermMap::LeafDelta>(x, b);
  const bool plain_b = plain(b);
  return [plain, plain_b, leaves](const Term& c, const Term&) -> std::optional<TermMap::VarDelta> {
    if (!plain_b || !plain(c)) return std::nullopt;
    return (*leaves)();
  };
}

Term apply(const Equation& e, const Term& a) { return apply_to_trm(Solution{e}, a); }

Term sigma(const Sym& op, const std::vector<Term>& args) {
  switch (op.op()) {
    case Sym::Op::Cons:
      KAV_ASSERT(args.size() == 2);
      return mk_cons(args[0], args[1]);
    case Sym::Op::Car:
      KAV_ASSERT(args.size() == 1);
      return mk_car(args[0]);
    case Sym::Op::Cdr:
      KAV_ASSERT(args.size() == 1);
      return mk_cdr(args[0]);
    default:
      break;
  }
  KAV_ASSERT(false);
  return Term();
}

Term mk_fresh() {
  Term k = Term::Var::mk_fresh(Th::p, std::nullopt, kav::Var::Cnstrnt::mk_unconstrained());
  fresh.insert(fresh.begin(), k);
  return k;
}

bool is_fresh(const Term& t) {
  for (const Term& k : fresh)
    if (Term::eq(k, t)) return true;
  return false;
}

namespace Subst {

std::pair<Term, Term> lookup(const t& rho, const Term& x) {
  for (const Binding& b : rho)
    if (Term::eq(b.x, x)) return {b.k1, b.k2};
  throw NotFound();
}

std::pair<Term, t> abstract(const Term& a, t rho) {
  // Only projections change, and everything above them: a part without one
  // comes back as it is, and a chain of pairs built step by step is not
  // walked again at each step.
  if (!is_node(a) || !Term::has_proj(a)) return {a, std::move(rho)};
  struct Frame {
    Term t;
    std::vector<Term> out;
    // Other references held t when it was met: it may be met again.
    bool shared = false;
  };
  // The results of the shared nodes done so far, each kept with its node:
  // a term built by sharing is abstracted once per distinct node, and
  // represent gives a variable met again the pair it gave before.
  std::unordered_map<const void*, std::pair<Term, Term>> done;
  std::vector<Frame> stack{Frame{a, {}}};
  std::optional<Term> ret;
  while (!stack.empty()) {
    Frame& fr = stack.back();
    if (ret) {
      fr.out.push_back(std::move(*ret));
      ret.reset();
    }
    const std::vector<Term>& args = fr.t.args();
    if (fr.out.size() < args.size()) {
      const Term& arg = args[fr.out.size()];
      const bool shared = arg.is_shared();
      if (auto it = shared ? done.find(arg.id()) : done.end(); it != done.end()) {
        ret = it->second.second;
        continue;
      }
      Term child = arg;  // copied: the push may move the frames
      if (is_node(child) && Term::has_proj(child))
        stack.push_back(Frame{child, {}, shared});
      else
        ret = child;
      continue;
    }
    if (is_cons(fr.t)) {
      const bool same = fr.out[0].same(args[0]) && fr.out[1].same(args[1]);
      ret = same ? fr.t : mk_cons(fr.out[0], fr.out[1]);
    } else {
      const Term& x = fr.out[0];
      const bool car = is_car(fr.t);
      // A projection of a pair needs no fresh variables; only terms built
      // without the canonical constructors have that shape.
      if (is_cons(x))
        ret = car ? mk_car(x) : mk_cdr(x);
      else {
        auto [k1, k2] = represent(x, rho);
        ret = car ? k1 : k2;
      }
    }
    if (fr.shared) done.emplace(fr.t.id(), std::make_pair(fr.t, *ret));
    stack.pop_back();
  }
  return {std::move(*ret), std::move(rho)};
}

std::tuple<Term, Term, t> represents(const Term& x, t rho) {
  auto [k1, k2] = represent(x, rho);
  return {k1, k2, std::move(rho)};
}

void pp(Formatter& fmt, const t& rho) {
  std::vector<std::pair<Term, std::pair<Term, Term>>> entries;
  entries.reserve(rho.size());
  for (const Binding& b : rho) entries.push_back({b.x, {b.k1, b.k2}});
  auto pp_pair = [](Formatter& f, const std::pair<Term, Term>& k) {
    Pretty::pair(f, Term::pp, Term::pp, k.first, k.second);
  };
  Pretty::map(fmt, Term::pp, pp_pair, entries);
}

}  // namespace Subst

Solution solve(const Equation& e) {
  fresh.clear();
  auto [e0, s0, rho] = pre(e);
  return post(rho, solvel({e0}, std::move(s0)));
}

std::tuple<Equation, Solution, Subst::t> pre(const Equation& e) {
  auto [a, rho1] = Subst::abstract(e.first, Subst::empty());
  auto [b, rho2] = Subst::abstract(e.second, std::move(rho1));
  // Composing the bindings, oldest first, substitutes the pair of a fresh
  // variable that was itself projected (car(car z)) into the pair of the
  // outer term, so dropping the fresh pairs at the end loses nothing.
  Solution s0 = Subst::fold(
      [](const Term& x, const Term& k1, const Term& k2, const Solution& acc) {
        return compose({x, mk_cons(k1, k2)}, acc);
      },
      rho2, Solution{});
  Equation e0 = apply_to_eq(s0, {a, b});
  return {std::move(e0), std::move(s0), std::move(rho2)};
}

Solution solvel(std::vector<Equation> eqs, Solution s) {
  return run(std::vector<Equation>(eqs.rbegin(), eqs.rend()), std::move(s));
}

Solution solve1(const Equation& e, std::vector<Equation> rest, Solution s) {
  std::vector<Equation> work(rest.rbegin(), rest.rend());
  step(e, work, s);
  return run(std::move(work), std::move(s));
}

Equation orient(const Equation& e) {
  const auto& [a, b] = e;
  if (!a.is_var() || !b.is_var()) return e;
  if (is_fresh(a) && !is_fresh(b)) return {b, a};
  return Term::cmp(a, b) >= 0 ? e : Equation{b, a};
}

Term apply_to_trm(const Solution& s, const Term& a) {
  if (s.empty()) return a;
  // A part whose variables are all older than those of every left side
  // holds no left side and comes back as it is: the pairs solved for new
  // variables are applied to the long terms of a chain without a walk.
  long least = Term::max_var(s.front().first);
  for (const auto& xt : s) least = std::min(least, Term::max_var(xt.first));
  auto live = [least](const Term& t) { return Term::max_var(t) >= least; };
  if (!live(a)) return a;
  return TermMap::map(
      a, [&live](const Term& t) { return is_node(t) && live(t); }, rebuild,
      [&s, &live](const Term& y) {
        if (!live(y)) return y;
        for (const auto& [x, t] : s)
          if (Term::eq(x, y)) return t;
        return y;
      });
}

Equation apply_to_eq(const Solution& s, const Equation& e) {
  return {apply_to_trm(s, e.first), apply_to_trm(s, e.second)};
}

std::vector<Equation> apply_to_eqs(const Solution& s, const std::vector<Equation>& es) {
  std::vector<Equation> out;
  out.reserve(es.size());
  for (const Equation& e : es) out.push_back(apply_to_eq(s, e));
  return out;
}

Solution compose(const Equation& e, const Solution& s) {
  return Term::Subst::compose(
      [](const Equation& xt, const Term& u) { return Product::apply(xt, u); }, e, s);
}

Solution post(const Subst::t&, const Solution& s) {
  Solution out;
  for (const auto& xt : s)
    if (!is_fresh(xt.first)) {
      // A solved pair is what the next step of a chain builds on: its set
      // of variables, made now from those of its parts, spares the walks
      // over it when it is indexed and canonized again.
      if (is_pure(xt.second)) Term::Var::of(xt.second);
      out.push_back(xt);
    }
  return out;
}

}  // namespace kav::Product
