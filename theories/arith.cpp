#include "theories/arith.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "foundation/exc.h"
#include "foundation/tools.h"
#include "foundation/var.h"

namespace kav::Arith {

namespace {

// Canonical polynomials nest at most three levels (sum, monomial, leaf);
// anything much deeper is not a term of this theory.
constexpr int kMaxDepth = 64;

// ---- Shapes of arithmetic applications ----------------------------------

bool has_op(const Term& a, Sym::Op op) { return a.is_app_of(op); }

bool is_add_app(const Term& a) { return has_op(a, Sym::Op::Add); }

const std::vector<Term>& args(const Term& a) { return Term::App::args_of(a); }

// The rational of a term known to be a numeral.
const Q& num_value(const Term& a) { return Sym::Arith::d_num(Term::App::sym_of(a)); }

// An arithmetic application of the wrong arity is not a term of this theory.
void check_well_formed(const Term& a) {
  if (!Term::is_app(a)) return;
  const Sym f = Term::App::sym_of(a);
  const std::size_t n = args(a).size();
  switch (f.op()) {
    case Sym::Op::Num:
      KAV_ASSERT(n == 0);
      return;
    case Sym::Op::Multq:
      KAV_ASSERT(n == 1);
      return;
    case Sym::Op::Add:
      KAV_ASSERT(n >= 2);
      return;
    default:
      return;
  }
}

// ---- The numeral table --------------------------------------------------

Q::Hash<Term>* numerals = nullptr;

Q::Hash<Term>& numeral_table() {
  KAV_ASSERT(numerals != nullptr && "Arith.init has not run");
  return *numerals;
}

// ---- The negated variables ------------------------------------------------

// The monomial -x of each variable x negated so far, by index. A difference
// of two sides negates a whole solved row, and a chain of rows shares its
// variables: one node for each variable instead of one for each occurrence
// (x0 < x1 < ... otherwise keeps a new node per slack per step). Only
// negation shares, unlike mk_monomial (see there): a walk that rebuilds a
// monomial has changed its leaf, so a shared -y never stands where the
// walk's own input -x would have been returned as unchanged.
std::unordered_map<long, Term>* negations = nullptr;

const Term& negation_of_var(const Term& x) {
  KAV_ASSERT(negations != nullptr && "Arith.init has not run");
  auto it = negations->find(x.index());
  if (it == negations->end())
    it = negations->emplace(x.index(), Term::App::mk_app(Sym::Arith::mk_multq(Q::negone()), {x}))
             .first;
  return it->second;
}

// ---- Merging monomial lists ---------------------------------------------

// The merge of two monomial lists in strictly decreasing leaf order.
std::vector<Term> merge(std::span<const Term> l1, std::span<const Term> l2) {
  std::vector<Term> out;
  out.reserve(l1.size() + l2.size());
  std::size_t i = 0, j = 0;
  while (i < l1.size() && j < l2.size()) {
    const Term x1 = variable_of_mono(l1[i]);
    const Term x2 = variable_of_mono(l2[j]);
    const int c = Term::cmp(x1, x2);
    if (c > 0) {
      out.push_back(l1[i++]);
    } else if (c < 0) {
      out.push_back(l2[j++]);
    } else {
      const Q q = coefficient_ref(l1[i]) + coefficient_ref(l2[j]);
      if (!Q::is_zero(q)) out.push_back(mk_monomial(q, x1));
      ++i;
      ++j;
    }
  }
  out.insert(out.end(), l1.begin() + static_cast<std::ptrdiff_t>(i), l1.end());
  out.insert(out.end(), l2.begin() + static_cast<std::ptrdiff_t>(j), l2.end());
  return out;
}

}  // namespace

// ---- Recognisers and destructors ----------------------------------------

bool is_interp(const Term& a) { return a.is_app_of(Th::la); }

bool is_pure(const Term& a) { return Term::is_pure(Th::la, a); }

std::pair<Sym, std::vector<Term>> d_interp(const Term& a) {
  if (!is_interp(a)) throw NotFound();
  return {Term::App::sym_of(a), args(a)};
}

const Q& d_num(const Term& a) {
  if (!is_num(a)) throw NotFound();
  return num_value(a);
}

const std::vector<Term>& d_add(const Term& a) {
  if (!is_add_app(a)) throw NotFound();
  return args(a);
}

bool is_multq(const Term& a) { return has_op(a, Sym::Op::Multq) && args(a).size() == 1; }

bool is_num(const Term& a) { return has_op(a, Sym::Op::Num) && args(a).empty(); }

bool is_q(const Q& q, const Term& a) { return is_num(a) && Q::equal(num_value(a), q); }

bool is_zero(const Term& a) { return is_q(Q::zero(), a); }

bool is_one(const Term& a) { return is_q(Q::one(), a); }

bool is_nonneg_num(const Term& a) { return is_num(a) && Q::is_nonneg(num_value(a)); }

bool is_pos_num(const Term& a) { return is_num(a) && Q::is_pos(num_value(a)); }

bool is_nonpos_num(const Term& a) { return is_num(a) && Q::is_nonpos(num_value(a)); }

// ---- Constructors -------------------------------------------------------

Term mk_num(const Q& q) {
  Q::Hash<Term>& table = numeral_table();
  auto it = table.find(q);
  if (it != table.end()) return it->second;
  Term t = Term::App::mk_app(Sym::Arith::mk_num(q), {});
  table.emplace(q, t);
  return t;
}

Term mk_zero() { return mk_num(Q::zero()); }
Term mk_one() { return mk_num(Q::one()); }
Term mk_two() { return mk_num(Q::two()); }

Term mk_monomial(const Q& q, const Term& x) {
  if (Q::is_zero(q)) return mk_zero();
  if (Q::is_one(q)) return x;
  if (is_num(x)) return mk_num(q * num_value(x));
  // A new node each time, even for a monomial made before: some callers
  // tell by node identity what a substitution changed, and that can decide
  // which facts an explanation cites.
  return Term::App::mk_app(Sym::Arith::mk_multq(q), {x});
}

Term mk_polynomial(const Q& c, std::span<const Term> ms) {
  const bool with_constant = !Q::is_zero(c);
  const std::size_t n = ms.size() + (with_constant ? 1 : 0);
  if (n == 0) return mk_zero();
  if (n == 1) return with_constant ? mk_num(c) : ms.front();
  std::vector<Term> l;
  l.reserve(n);
  if (with_constant) l.push_back(mk_num(c));
  l.insert(l.end(), ms.begin(), ms.end());
  return Term::App::mk_app(Sym::Arith::mk_add(), std::move(l));
}

Term mk_multq(const Q& q, const Term& a) {
  if (Q::is_zero(q)) return mk_zero();
  if (Q::is_one(q)) return a;
  std::span<const Term> ms = monomials(a);
  std::vector<Term> out;
  out.reserve(ms.size());
  // A variable with coefficient 1 becomes q·x (under negation the one node
  // kept for -x), and under negation -x becomes x again: no product to
  // compute.
  std::optional<Sym> scaled;
  const bool negation = Q::equal(q, Q::negone());
  for (const Term& m : ms) {
    if (m.is_var() && negation) {
      out.push_back(negation_of_var(m));
    } else if (m.is_var()) {
      if (!scaled) scaled = Sym::Arith::mk_multq(q);
      out.push_back(Term::App::mk_app(*scaled, {m}));
    } else if (negation && is_multq(m) && Q::equal(coefficient_ref(m), Q::negone())) {
      out.push_back(args(m).front());
    } else {
      out.push_back(mk_monomial(q * coefficient_ref(m), variable_of_mono(m)));
    }
  }
  return mk_polynomial(q * constant_of(a), out);
}

Term mk_add(const Term& a, const Term& b) {
  if (is_zero(a)) return b;
  if (is_zero(b)) return a;
  return mk_polynomial(constant_of(a) + constant_of(b), merge(monomials(a), monomials(b)));
}

Term mk_addl(std::span<const Term> l) {
  if (l.empty()) return mk_zero();
  // Pairwise rounds: the canonical sum does not depend on how it is
  // bracketed, and balanced rounds keep long sums from going quadratic.
  std::vector<Term> level(l.begin(), l.end());
  while (level.size() > 1) {
    std::vector<Term> next;
    next.reserve((level.size() + 1) / 2);
    for (std::size_t i = 0; i + 1 < level.size(); i += 2)
      next.push_back(mk_add(level[i], level[i + 1]));
    if (level.size() % 2 == 1) next.push_back(level.back());
    level = std::move(next);
  }
  return level.front();
}

Term mk_addq(const Q& q, const Term& a) {
  check_well_formed(a);
  if (Q::is_zero(q)) return a;
  return mk_polynomial(q + constant_of(a), monomials(a));
}

Term mk_incr(const Term& a) { return mk_polynomial(constant_of(a) + Q::one(), monomials(a)); }

Term mk_decr(const Term& a) { return mk_polynomial(constant_of(a) - Q::one(), monomials(a)); }

Term mk_neg(const Term& a) { return mk_multq(Q::negone(), a); }

Term mk_sub(const Term& a, const Term& b) { return mk_add(a, mk_neg(b)); }

// ---- Accessors ----------------------------------------------------------

Q constant_of(const Term& a) {
  if (is_num(a)) return num_value(a);
  if (is_add_app(a) && !args(a).empty() && is_num(args(a).front()))
    return num_value(args(a).front());
  return Q::zero();
}

std::span<const Term> monomials(const Term& a) {
  if (is_add_app(a)) {
    std::span<const Term> all(args(a));
    if (!all.empty() && is_num(all.front())) return all.subspan(1);
    return all;
  }
  if (is_num(a)) return {};
  return std::span<const Term>(&a, 1);
}

std::vector<Term> nonconstant_monomials_of(const Term& a) {
  std::span<const Term> ms = monomials(a);
  return std::vector<Term>(ms.begin(), ms.end());
}

Term nonconstant_of(const Term& a) {
  if (is_num(a)) return mk_zero();
  if (is_add_app(a) && !args(a).empty() && is_num(args(a).front())) {
    return mk_polynomial(Q::zero(), monomials(a));
  }
  return a;
}

Q coefficient_of_mono(const Term& m) {
  if (has_op(m, Sym::Op::Multq)) return Sym::Arith::d_multq(Term::App::sym_of(m));
  return Q::one();
}

Term variable_of_mono(const Term& m) {
  if (is_multq(m)) return args(m).front();
  return m;
}

const Q& coefficient_ref(const Term& m) {
  if (has_op(m, Sym::Op::Multq)) return Sym::Arith::d_multq(Term::App::sym_of(m));
  return Q::one();
}

const Term& leaf_ref(const Term& m) { return is_multq(m) ? args(m).front() : m; }

Q coefficient_of(const Term& x, const Term& a) {
  return Monomials::coefficient_choose(Monomials::is_var(x), a);
}

Mpa::Z lcm_of_denominators(const Term& a) {
  const Q c = constant_of(a);
  Mpa::Z acc = Q::is_zero(c) ? Mpa::Z::one() : Q::denominator(c);
  for (const Term& m : monomials(a)) acc = Mpa::Z::lcm(Q::denominator(coefficient_of_mono(m)), acc);
  return acc;
}

// ---- Traversals and rebuilding -----------------------------------------

std::vector<Term> leaves_of(const Term& a) {
  std::vector<Term> out;
  // An explicit stack: arithmetic applications made outside the
  // constructors may nest deeply.
  std::vector<Term> stack{a};
  while (!stack.empty()) {
    Term t = std::move(stack.back());
    stack.pop_back();
    if (is_num(t)) continue;
    if (is_add_app(t) || is_multq(t)) {
      const std::vector<Term>& xs = args(t);
      for (auto it = xs.rbegin(); it != xs.rend(); ++it) stack.push_back(*it);
      continue;
    }
    out.push_back(std::move(t));
  }
  return out;
}

void iter(const std::function<void(const Term&)>& f, const Term& a) {
  for (const Term& x : leaves_of(a)) f(x);
}

bool for_all(const std::function<bool(const Term&)>& p, const Term& a) {
  for (const Term& x : leaves_of(a)) {
    if (!p(x)) return false;
  }
  return true;
}

namespace {

// The sum of ys, the images of the arguments xs of a canonical sum. When
// few of them changed, the unchanged ones are a canonical sum already, in
// order, and only the changed ones need adding to it: substituting one leaf
// of a long row costs a pass over the row, not a sort of it.
Term add_changed(const std::vector<Term>& xs, const std::vector<Term>& ys) {
  std::vector<Term> kept, changed;
  Q c = Q::zero();
  for (std::size_t i = 0; i < xs.size(); ++i) {
    if (!Term::eq(ys[i], xs[i]))
      changed.push_back(ys[i]);
    else if (is_num(xs[i]))
      c = num_value(xs[i]);
    else
      kept.push_back(xs[i]);
  }
  if (4 * changed.size() > xs.size()) return mk_addl(ys);
  return mk_add(mk_polynomial(c, kept), mk_addl(changed));
}

Term map_at(const std::function<Term(const Term&)>& f, const Term& a, int depth);

// map_at for an argument of a sum, the usual shapes (a leaf, a coefficient
// times a leaf) handled here: a long row is walked without a call per level.
Term map_arg(const std::function<Term(const Term&)>& f, const Term& x, int depth) {
  KAV_ASSERT(depth < kMaxDepth);
  if (!is_interp(x)) return f(x);
  if (!is_multq(x)) return map_at(f, x, depth);
  const Term& y = args(x).front();
  if (is_interp(y)) return map_at(f, x, depth);
  KAV_ASSERT(depth + 1 < kMaxDepth);
  Term r = f(y);
  if (r.same(y)) return x;
  return mk_multq(Sym::Arith::d_multq(Term::App::sym_of(x)), r);
}

Term map_at(const std::function<Term(const Term&)>& f, const Term& a, int depth) {
  KAV_ASSERT(depth < kMaxDepth);
  if (!is_interp(a)) return f(a);
  check_well_formed(a);
  switch (Term::App::sym_of(a).op()) {
    case Sym::Op::Num:
      return a;
    case Sym::Op::Multq: {
      const Term& y = args(a).front();
      Term r = map_at(f, y, depth + 1);
      if (r.same(y)) return a;
      return mk_multq(Sym::Arith::d_multq(Term::App::sym_of(a)), r);
    }
    case Sym::Op::Add: {
      const std::vector<Term>& xs = args(a);
      // The images are only collected from the first one that is not the
      // argument itself: over a long row that nothing changes, no copy.
      std::vector<Term> ys;
      bool changed = false;
      for (std::size_t i = 0; i < xs.size(); ++i) {
        const Term& x = xs[i];
        Term y = map_arg(f, x, depth + 1);
        if (xs.size() == 2 ? !y.same(x) : !Term::eq(y, x)) changed = true;
        if (ys.empty() && y.same(x)) continue;
        if (ys.empty()) {
          ys.reserve(xs.size());
          ys.assign(xs.begin(), xs.begin() + static_cast<std::ptrdiff_t>(i));
        }
        ys.push_back(std::move(y));
      }
      if (!changed) return a;
      if (xs.size() == 2) return mk_add(ys[0], ys[1]);
      return add_changed(xs, ys);
    }
    default:
      KAV_ASSERT(false && "Arith.map: not an arithmetic symbol");
  }
  return a;
}

}  // namespace

Term map(const std::function<Term(const Term&)>& f, const Term& a) { return map_at(f, a, 0); }

bool over_variables(const Term& a) {
  if (!is_num(a) && !a.is_var() && !is_add_app(a) && !is_multq(a)) return false;
  std::span<const Term> ms = monomials(a);
  return ms.empty() || variable_of_mono(ms.back()).is_var();
}

Term apply(const std::pair<Term, Term>& e, const Term& a) {
  // A variable replaced in a sum over variables: its monomial is found by a
  // search in the ordered monomials, and the rest of the sum is merged with
  // the scaled replacement, without a call per monomial. These are the steps
  // that map takes for a sum of four or more arguments of which one changes
  // (add_changed), in its order, so the same new symbols are made in the
  // same order.
  if (e.first.is_var() && is_add_app(a) && args(a).size() >= 4 && over_variables(a) &&
      over_variables(e.second)) {
    std::span<const Term> ms = monomials(a);
    auto it = std::partition_point(ms.begin(), ms.end(), [&e](const Term& m) {
      return Term::cmp(variable_of_mono(m), e.first) > 0;
    });
    if (it == ms.end() || !Term::eq(variable_of_mono(*it), e.first)) return a;
    const Term image = mk_multq(coefficient_of_mono(*it), e.second);
    std::vector<Term> rest;
    rest.reserve(ms.size() - 1);
    rest.insert(rest.end(), ms.begin(), it);
    rest.insert(rest.end(), it + 1, ms.end());
    return mk_add(mk_polynomial(constant_of(a), rest), image);
  }
  return map([&e](const Term& y) { return Term::eq(y, e.first) ? e.second : y; }, a);
}

Term sigma(const Sym& op, const std::vector<Term>& xs) {
  switch (op.op()) {
    case Sym::Op::Add:
      KAV_ASSERT(xs.size() >= 2);
      return xs.size() == 2 ? mk_add(xs[0], xs[1]) : mk_addl(xs);
    case Sym::Op::Multq:
      KAV_ASSERT(xs.size() == 1);
      return mk_multq(Sym::Arith::d_multq(op), xs[0]);
    case Sym::Op::Num:
      KAV_ASSERT(xs.empty());
      return mk_num(Sym::Arith::d_num(op));
    default:
      KAV_ASSERT(false && "Arith.sigma: not an arithmetic symbol");
  }
  return mk_zero();
}

// ---- Numeric and sign queries ------------------------------------------

namespace {

bool is_slack_leaf(const Term& x) { return Term::Var::is_slack(x); }

// Every monomial has a coefficient of sign `positive` or the opposite sign,
// and the ones of sign `positive` all have slack leaves: then the monomials
// together have that sign or are 0.
bool monomials_signed(const Term& a, bool positive) {
  for (const Term& m : monomials(a)) {
    const Q q = coefficient_of_mono(m);
    const bool pos = Q::is_pos(q);
    if (pos != positive) return false;
    if (!is_slack_leaf(variable_of_mono(m))) return false;
  }
  return true;
}

}  // namespace

Three is_nonneg(const Term& a) {
  const Q c = constant_of(a);
  if (Q::is_nonneg(c) && monomials_signed(a, true)) return Three::Yes;
  if (Q::is_neg(c) && monomials_signed(a, false)) return Three::No;
  return Three::X;
}

Three is_pos(const Term& a) {
  const Q c = constant_of(a);
  if (Q::is_pos(c) && monomials_signed(a, true)) return Three::Yes;
  if (Q::is_neg(c) && monomials_signed(a, false)) return Three::No;
  return Three::X;
}

bool is_diophantine(const Term& a) {
  std::vector<Term> stack{a};
  while (!stack.empty()) {
    Term t = std::move(stack.back());
    stack.pop_back();
    if (Term::is_var(t)) {
      if (!Term::Var::is_int(t)) return false;
      continue;
    }
    if (is_num(t)) continue;
    if (is_multq(t) || (is_add_app(t) && args(t).size() >= 2)) {
      // Variable arguments are decided here: a long row of real variables
      // fails at once instead of being copied onto the stack first.
      for (const Term& x : args(t)) {
        if (!Term::is_var(x))
          stack.push_back(x);
        else if (!Term::Var::is_int(x))
          return false;
      }
      continue;
    }
    return false;
  }
  return true;
}

bool is_diophantine_equation(const Term::Equal& e) {
  return is_diophantine(e.lhs) && is_diophantine(e.rhs);
}

Dom dom(const std::function<Dom(const Term&)>& f, const Sym& op, const std::vector<Term>& xs) {
  try {
    switch (op.op()) {
      case Sym::Op::Add: {
        if (xs.size() == 2) {
          return f(xs[0]) == Dom::Int && f(xs[1]) == Dom::Int ? Dom::Int : Dom::Real;
        }
        std::vector<Dom> ds;
        ds.reserve(xs.size());
        for (const Term& x : xs) ds.push_back(f(x));
        return Dom::addl(ds);
      }
      case Sym::Op::Multq:
        if (xs.size() != 1) return Dom::Real;
        return Dom::mult(Dom::of_q(Sym::Arith::d_multq(op)), f(xs[0]));
      case Sym::Op::Num:
        if (!xs.empty()) return Dom::Real;
        return Dom::of_q(Sym::Arith::d_num(op));
      default:
        return Dom::Real;
    }
  } catch (const NotFound&) {
    return Dom::Real;
  }
}

namespace {

Dom dom_at(const Term& a, int depth) {
  KAV_ASSERT(depth < kMaxDepth);
  if (is_interp(a)) {
    return dom([depth](const Term& x) { return dom_at(x, depth + 1); }, Term::App::sym_of(a),
               args(a));
  }
  if (Term::is_var(a)) return Term::Var::dom_of(a);
  throw NotFound();
}

}  // namespace

Dom dom_of(const Term& a) { return dom_at(a, 0); }

bool is_int(const Term& a) {
  try {
    return Dom::sub(dom_of(a), Dom::Int);
  } catch (const NotFound&) {
    return false;
  }
}

// ---- Monomials ----------------------------------------------------------

namespace Monomials {

Pred is_true() {
  return [](const Q&, const Term&) { return true; };
}
Pred is_pos() {
  return [](const Q& q, const Term&) { return Q::is_pos(q); };
}
Pred is_neg() {
  return [](const Q& q, const Term&) { return Q::is_neg(q); };
}
Pred is_var(const Term& x) {
  return [x](const Q&, const Term& y) { return Term::eq(x, y); };
}
Pred is_slack() {
  return [](const Q&, const Term& y) { return Term::Var::is_slack(y); };
}
Pred and_(Pred p1, Pred p2) {
  return [p1 = std::move(p1), p2 = std::move(p2)](const Q& q, const Term& x) {
    return p1(q, x) && p2(q, x);
  };
}
Pred or_(Pred p1, Pred p2) {
  return [p1 = std::move(p1), p2 = std::move(p2)](const Q& q, const Term& x) {
    return p1(q, x) || p2(q, x);
  };
}

Term mapq(const std::function<Q(const Q&)>& f, const Term& a) {
  std::vector<Term> out;
  for (const Term& m : monomials(a)) {
    const Q q = f(coefficient_of_mono(m));
    if (!Q::is_zero(q)) out.push_back(mk_monomial(q, variable_of_mono(m)));
  }
  return mk_polynomial(constant_of(a), out);
}

void iter(const Pred& p, const std::function<void(const Q&, const Term&)>& f, const Term& a) {
  for (const Term& m : monomials(a)) {
    const Q q = coefficient_of_mono(m);
    const Term x = variable_of_mono(m);
    if (p(q, x)) f(q, x);
  }
}

namespace {

// The index of the first monomial satisfying p, if any.
std::optional<std::size_t> find_first(const Pred& p, std::span<const Term> ms) {
  for (std::size_t i = 0; i < ms.size(); ++i) {
    if (p(coefficient_of_mono(ms[i]), variable_of_mono(ms[i]))) return i;
  }
  return std::nullopt;
}

}  // namespace

bool exists(const Pred& p, const Term& a) { return find_first(p, monomials(a)).has_value(); }

bool for_all(const Pred& p, const Term& a) {
  for (const Term& m : monomials(a)) {
    if (!p(coefficient_of_mono(m), variable_of_mono(m))) return false;
  }
  return true;
}

bool is_empty(const Pred& p, const Term& a) { return !exists(p, a); }

std::pair<Q, Term> choose(const Pred& p, const Term& a) {
  std::span<const Term> ms = monomials(a);
  auto i = find_first(p, ms);
  if (!i) throw NotFound();
  return {coefficient_of_mono(ms[*i]), variable_of_mono(ms[*i])};
}

Term variable_choose(const Pred& p, const Term& a) { return choose(p, a).second; }

Q coefficient_choose(const Pred& p, const Term& a) { return choose(p, a).first; }

}  // namespace Monomials

// ---- Solvers -------------------------------------------------------------

bool integer_solve = true;
std::vector<Term> fresh;

Q QRing::floor(const Q& a) { return Arith::floor(a); }

Q floor(const Q& q) { return Q::of_z(Q::floor(q)); }

Solution solve(const Equation& e) {
  if (integer_solve && is_diophantine_equation(Term::Equal{e.first, e.second})) return zsolve(e);
  try {
    return {qsolve(e)};
  } catch (const Exc::Valid&) {
    return {};
  }
}

std::pair<Term, Term> qsolve(const Equation& e) {
  const Term p = mk_sub(e.first, e.second);
  const Q c = constant_of(p);
  std::span<const Term> ms = monomials(p);
  if (ms.empty()) {
    if (Q::is_zero(c)) throw Exc::Valid();
    throw Exc::Inconsistent();
  }
  const Q q1 = coefficient_of_mono(ms.front());
  const Term x1 = variable_of_mono(ms.front());
  if (ms.size() == 1) return {x1, mk_num(-c / q1)};
  // x1 = -(c + r)/q1 for the remaining monomials r, already in order.
  const Term r = mk_polynomial(Q::zero(), ms.subspan(1));
  return {x1, mk_addq(-c / q1, mk_multq(Q::minus(Q::inv(q1)), r))};
}

Solution zsolve(const Equation& e) {
  fresh.clear();
  const Term& a = e.first;
  const Term& b = e.second;
  if (Term::eq(a, b)) return {};
  if (Term::is_var(a) && Term::is_var(b)) {
    if (Term::cmp(a, b) >= 0) return {{a, b}};
    return {{b, a}};
  }
  const Term p = mk_sub(a, b);
  const Q c = constant_of(p);
  std::span<const Term> ms = monomials(p);
  if (ms.empty()) {
    if (Q::is_zero(c)) return {};
    throw Exc::Inconsistent();
  }
  if (ms.size() == 1) {
    const Q v = c / coefficient_of_mono(ms.front());
    if (!Q::is_integer(v)) throw Exc::Inconsistent();
    return {{variable_of_mono(ms.front()), mk_num(-v)}};
  }
  auto [qs, xs] = vectorize(ms);
  std::optional<Euclid::Solution> particular = Euclid::solve(qs, -c);
  if (!particular) throw Exc::Inconsistent();
  return combine(xs, general(qs, *particular));
}

std::pair<Term, Term> isolate(const Term& y, const Equation& e) {
  const Term& a = e.first;
  const Term& b = e.second;
  if (Term::is_var(a)) {
    if (Term::eq(a, y)) {
      if (!Term::subterm(y, b)) return e;
    } else if (!Term::subterm(y, b)) {
      throw NotFound();
    }
  }
  return isolate_in_unsolved(y, e);
}

namespace {

// Each monomial's leaf is greater than the next one's.
bool strictly_decreasing(std::span<const Term> ms) {
  for (std::size_t k = 1; k < ms.size(); ++k)
    if (Term::cmp(leaf_ref(ms[k - 1]), leaf_ref(ms[k])) <= 0) return false;
  return true;
}

// c + the monomials of d other than y's. Cut out of a canonical
// polynomial, they are already in strictly decreasing leaf order: the sum is
// then put together as it stands, as merging would give it, in one pass
// instead of rounds of merges (isolating in a long row is a hot step).
Term rest_of(const Destructured& d) {
  std::vector<Term> ms(d.before.rbegin(), d.before.rend());
  ms.insert(ms.end(), d.after.begin(), d.after.end());
  if (strictly_decreasing(ms)) return mk_polynomial(d.constant, ms);
  return mk_addq(d.constant, mk_addl(ms));
}

// The coefficient of leaf y among the monomials ms (0 when y is not one).
const Q& coefficient_in(const Term& y, std::span<const Term> ms) {
  for (const Term& m : ms)
    if (Term::eq(leaf_ref(m), y)) return coefficient_ref(m);
  return Q::zero();
}

// The symbol that mk_monomial(q, x) makes for a leaf x, made here alone.
void make_monomial_symbol(const Q& q) {
  if (!Q::is_zero(q) && !Q::is_one(q)) Sym::Arith::mk_multq(q);
}

// isolate_in_unsolved when y's coefficient in a - b is -1, in one merge of
// the two sides instead of building a - b (a negation and a merge), cutting
// y out and copying the rest. The result is the same term node for node:
// a monomial of a keeps its node, a negated one of b is its leaf when its
// coefficient becomes 1 and a new node otherwise. The same new symbols are
// made in the same order, since symbols made first sort first among equal
// hashes: those of the negation of b, then those of the merge. Sides that
// are not in order (built outside the constructors), or another
// coefficient of y, take the three steps.
std::optional<Term> isolate_by_merge(const Term& y, const Equation& e) {
  std::span<const Term> l1 = monomials(e.first), l2 = monomials(e.second);
  if (!Q::is_negone(coefficient_in(y, l1) - coefficient_in(y, l2))) return std::nullopt;
  if (!strictly_decreasing(l1) || !strictly_decreasing(l2)) return std::nullopt;
  bool leaf_negated = false;
  for (const Term& m : l2) {
    if (m.is_var()) {
      if (!leaf_negated) Sym::Arith::mk_multq(Q::negone());
      leaf_negated = true;
    } else if (!Q::is_negone(coefficient_ref(m))) {
      make_monomial_symbol(Q::minus(coefficient_ref(m)));
    }
  }
  const Q c2 = constant_of(e.second);
  if (!Q::is_zero(c2)) mk_num(Q::minus(c2));
  std::vector<Term> out;
  out.reserve(l1.size() + l2.size());
  std::size_t i = 0, j = 0;
  while (i < l1.size() || j < l2.size()) {
    const int order = i == l1.size()   ? -1
                      : j == l2.size() ? 1
                                       : Term::cmp(leaf_ref(l1[i]), leaf_ref(l2[j]));
    if (order > 0) {
      const Term& m = l1[i++];
      if (!Term::eq(leaf_ref(m), y)) out.push_back(m);
    } else if (order < 0) {
      const Term& m = l2[j++];
      const Term& x = leaf_ref(m);
      if (Term::eq(x, y)) continue;
      // The negation of -x is x itself: no product to compute.
      out.push_back(
          Q::is_negone(coefficient_ref(m)) ? x : mk_monomial(Q::minus(coefficient_ref(m)), x));
    } else {
      const Term& x = leaf_ref(l1[i]);
      const Q q = coefficient_ref(l1[i]) - coefficient_ref(l2[j]);
      ++i;
      ++j;
      if (Term::eq(x, y))
        make_monomial_symbol(q);
      else if (!Q::is_zero(q))
        out.push_back(mk_monomial(q, x));
    }
  }
  return mk_polynomial(constant_of(e.first) - c2, out);
}

}  // namespace

std::pair<Term, Term> isolate_in_unsolved(const Term& y, const Equation& e) {
  if (std::optional<Term> t = isolate_by_merge(y, e)) return {y, *t};
  const Destructured d = destructure(y, mk_sub(e.first, e.second));
  return {y, mk_multq(Q::minus(Q::inv(d.coefficient)), rest_of(d))};
}

std::pair<Term, Term> isolate_in_solved(const Term& y, const Equation& e) {
  const Destructured d = destructure(y, e.second);
  return {y, mk_multq(Q::inv(d.coefficient), mk_sub(e.first, rest_of(d)))};
}

Destructured destructure(const Term& y, const Term& p) {
  std::span<const Term> ms = monomials(p);
  for (std::size_t i = 0; i < ms.size(); ++i) {
    if (!Term::eq(variable_of_mono(ms[i]), y)) continue;
    Destructured d{constant_of(p), {}, coefficient_of_mono(ms[i]), y, {}};
    for (std::size_t j = i; j-- > 0;) d.before.push_back(ms[j]);
    d.after.assign(ms.begin() + static_cast<std::ptrdiff_t>(i) + 1, ms.end());
    return d;
  }
  throw NotFound();
}

Term mk_fresh() {
  Term k = Term::Var::mk_fresh(Th::la, std::nullopt, Var::Cnstrnt::mk_real(Dom::Int));
  fresh.insert(fresh.begin(), k);
  return k;
}

bool is_fresh(const Term& t) {
  return std::any_of(fresh.begin(), fresh.end(), [&t](const Term& k) { return Term::eq(k, t); });
}

std::pair<std::vector<Q>, std::vector<Term>> vectorize(std::span<const Term> ms) {
  std::vector<Q> qs;
  std::vector<Term> xs;
  qs.reserve(ms.size());
  xs.reserve(ms.size());
  for (auto it = ms.rbegin(); it != ms.rend(); ++it) {
    qs.push_back(coefficient_of_mono(*it));
    xs.push_back(variable_of_mono(*it));
  }
  return {std::move(qs), std::move(xs)};
}

namespace {

// A linear combination c + sum_j cs[j]·k_j of the fresh parameters.
struct Affine {
  Q c;
  std::vector<Q> cs;

  Affine(Q constant, std::size_t n) : c(std::move(constant)), cs(n, Q::zero()) {}

  Affine scaled(const Q& f) const {
    Affine r(c * f, cs.size());
    for (std::size_t j = 0; j < cs.size(); ++j) r.cs[j] = cs[j] * f;
    return r;
  }
  void add_param(std::size_t j, const Q& f) { cs[j] = cs[j] + f; }
};

Term to_term(const Affine& v, const std::vector<Term>& ks) {
  std::vector<Term> ms;
  for (std::size_t j = 0; j < ks.size(); ++j) {
    if (!Q::is_zero(v.cs[j])) ms.push_back(mk_monomial(v.cs[j], ks[j]));
  }
  return mk_addq(v.c, mk_addl(ms));
}

}  // namespace

std::vector<Term> general(const std::vector<Q>& qs, const Euclid::Solution& particular) {
  const std::size_t n = qs.size();
  KAV_ASSERT(n >= 1 && particular.particular.size() == n);
  if (n == 1) return {mk_num(particular.particular.front())};
  // The homogeneous solutions of q1·x1 + ... + qn·xn = 0, completely: with
  // g_i a gcd of q_i ... q_n, the value q_{i+1}·x_{i+1} + ... + qn·xn is
  // g_{i+1}·w_i for an integer w_i. Each step solves the two-variable
  // equation q_i·x_i + g_{i+1}·w_i = g_i·w_{i-1} (w_0 = 0), whose integer
  // solutions are the particular one from the cofactors of g_i plus k_i
  // times (g_{i+1}/g_i, -q_i/g_i); the last step is x_n = w_{n-1}. Pairing
  // each coefficient only with its neighbour under the overall gcd would
  // miss solutions from three variables on.
  std::vector<Q> g(n);
  std::vector<Euclid::Gcd> steps(n);
  g[n - 1] = qs[n - 1];
  for (std::size_t i = n - 1; i-- > 0;) {
    steps[i] = Euclid::euclid(qs[i], g[i + 1]);
    g[i] = steps[i].d;
  }
  KAV_ASSERT(Q::equal(Q::abs(g[0]), Q::abs(particular.d)));
  std::vector<Term> ks;
  ks.reserve(n - 1);
  for (std::size_t i = 0; i + 1 < n; ++i) ks.push_back(mk_fresh());
  std::vector<Term> ts;
  ts.reserve(n);
  Affine w(Q::zero(), n - 1);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const Euclid::Gcd& s = steps[i];
    Affine x = w.scaled(s.x);
    x.add_param(i, g[i + 1] / s.d);
    Affine next = w.scaled(s.y);
    next.add_param(i, Q::minus(qs[i] / s.d));
    x.c = x.c + particular.particular[i];
    ts.push_back(to_term(x, ks));
    w = std::move(next);
  }
  w.c = w.c + particular.particular[n - 1];
  ts.push_back(to_term(w, ks));
  return ts;
}

Solution combine(const std::vector<Term>& xs, const std::vector<Term>& ts) {
  KAV_ASSERT(xs.size() == ts.size());
  Solution out;
  out.reserve(xs.size());
  for (std::size_t i = 0; i < xs.size(); ++i) out.emplace_back(xs[i], ts[i]);
  return out;
}

void init() {
  if (numerals != nullptr) return;
  numerals = new Q::Hash<Term>(53);
  negations = new std::unordered_map<long, Term>();
  Tools::add_at_reset([] {
    numerals->clear();
    negations->clear();
  });
}

}  // namespace kav::Arith
