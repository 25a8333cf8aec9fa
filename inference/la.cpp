#include "inference/la.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "foundation/exc.h"
#include "foundation/pretty.h"
#include "foundation/sys.h"
#include "inference/clause.h"
#include "theories/arith.h"

namespace kav {

static_assert(Infsys::ARITH<La>, "La is an arithmetic inference system");

namespace {

using Q = Mpa::Q;
using Z = Mpa::Z;
using Eqn = Fact::Equal;

Term num(const Q& q) { return Arith::mk_num(q); }
Term num_z(const Z& z) { return Arith::mk_num(Q::of_z(z)); }

// Counts the rounds of one loop and reports a loop that runs past any
// terminating bound as a broken invariant.
class Guard {
 public:
  explicit Guard(const char* where) : where_(where) {}
  // Every search step is also a check point for interrupts.
  void tick() {
    Sys::check_break();
    if (++n_ > La::kPivotLimit) throw Failure(std::string(where_) + ": iteration limit exceeded");
  }

 private:
  const char* where_;
  long n_ = 0;
};

bool is_fresh_la(const Term& t) { return t.is_var() && Term::Var::is_fresh(Th::la, t); }

bool has_pos(const Term& a) { return !Arith::Monomials::Pos::is_empty(a); }
bool has_neg(const Term& a) { return !Arith::Monomials::Neg::is_empty(a); }

}  // namespace

// ---- Solution set ----------------------------------------------------------

namespace {

bool is_zero_row(const Eqn& e) {
  return La::is_slack(e.lhs) && Q::is_zero(Arith::constant_of(e.rhs));
}

// The equations in increasing order of the left variable.
std::vector<Eqn> increasing(const La::S& set) {
  std::vector<Eqn> out;
  set.iter([&out](const Eqn& e) { out.push_back(e); });
  return out;
}

}  // namespace

void La::ZeroIdx::pp(Formatter& fmt, const T& zs) { Pretty::set(fmt, Term::pp, zs.elements()); }

Term::Var::Set La::ZeroIdx::update(const T& zs, const Eqn& e) {
  return is_zero_row(e) ? zs.add(e.lhs) : zs;
}

Term::Var::Set La::ZeroIdx::restrict(const T& zs, const Eqn& e) {
  return is_slack(e.lhs) ? zs.remove(e.lhs) : zs;
}

bool La::ZeroIdx::occurs(const Term& y, const Term& b) {
  std::span<const Term> ms = Arith::monomials(b);
  // Leaves that are applications sort after the variables and may hold y
  // below them; over variable leaves alone, the decreasing order of the
  // monomials allows a binary search.
  if (ms.empty() || !Arith::variable_of_mono(ms.back()).is_var()) return Term::subterm(y, b);
  auto above = [&y](const Term& m) { return Term::cmp(Arith::variable_of_mono(m), y) > 0; };
  // Zero detection asks for the newest slacks first, and they sit right
  // after the few ordinary variables at the front of a long row: galloping
  // from the front finds them in a few steps where a plain bisection of
  // the whole row takes its logarithm.
  size_t lo = 0, hi = 1;
  while (hi < ms.size() && above(ms[hi])) {
    lo = hi + 1;
    hi = 2 * hi + 1;
  }
  if (hi > ms.size()) hi = ms.size();
  auto it = std::partition_point(ms.begin() + static_cast<long>(lo),
                                 ms.begin() + static_cast<long>(hi), above);
  return it != ms.end() && Arith::variable_of_mono(*it).same(y);
}

void La::ZeroIdx::iter_vars(const std::function<void(const Term&)>& f, const Term& b) {
  if (!Arith::over_variables(b)) {
    Term::iter_vars(f, b);
    return;
  }
  for (const Term& m : Arith::monomials(b)) f(Arith::variable_of_mono(m));
}

std::optional<Fact::Equal> La::equation(const Term& x) {
  const Eqn* e = s.lookup(x);
  if (e == nullptr) return std::nullopt;
  return *e;
}

// ---- Classification and choice ---------------------------------------------

bool La::is_restricted(const Term& a) {
  for (const Term& m : Arith::monomials(a))
    if (!is_slack(Arith::variable_of_mono(m))) return false;
  return true;
}

Term La::choose_unrestricted(const Term& a) {
  for (const Term& m : Arith::monomials(a)) {
    Term x = Arith::variable_of_mono(m);
    if (!is_slack(x)) return x;
  }
  throw NotFound();
}

Term La::choose_least(const Term& a) {
  auto ms = Arith::monomials(a);
  if (ms.empty()) throw NotFound();
  return Arith::variable_of_mono(ms.front());
}

Term La::choose_pos_least(const Term& a) { return Arith::Monomials::Pos::variable_least_of(a); }
Term La::choose_neg_least(const Term& a) { return Arith::Monomials::Neg::variable_least_of(a); }

namespace {

// Monomials come in decreasing order of their leaves, so the least leaf of a
// sign is the last monomial of that sign.
Term last_of_sign(const Term& a, bool positive) {
  auto ms = Arith::monomials(a);
  for (auto it = ms.rbegin(); it != ms.rend(); ++it) {
    const Q q = Arith::coefficient_of_mono(*it);
    if (positive ? Q::is_pos(q) : Q::is_neg(q)) return Arith::variable_of_mono(*it);
  }
  throw NotFound();
}

}  // namespace

Term La::bland_pos(const Term& a) { return last_of_sign(a, true); }
Term La::bland_neg(const Term& a) { return last_of_sign(a, false); }

Term La::replace_zero_slacks(const Term& a) {
  return Arith::map(
      [](const Term& x) { return x.is_var() && Term::Var::is_zero_slack(x) ? zero_term() : x; }, a);
}

bool La::occurs_negatively(const Term& x, const Eqn& e) {
  try {
    return Q::is_neg(Arith::coefficient_of(x, e.rhs));
  } catch (const NotFound&) {
    return false;
  }
}

std::pair<std::vector<Fact::Equal>, std::vector<Fact::Equal>> La::partition(const S& set) {
  std::vector<Eqn> r, t;
  std::vector<Eqn> all = increasing(set);
  for (auto it = all.rbegin(); it != all.rend(); ++it) (is_slack(it->lhs) ? t : r).push_back(*it);
  return {r, t};
}

// ---- State access ------------------------------------------------------------

std::pair<Term, Jst> La::apply(const Term& x) {
  std::optional<Eqn> e = equation(x);
  if (e == std::nullopt) throw NotFound();
  return {e->rhs, e->rho};
}

std::pair<Term, Jst> La::inv(const Term& a) {
  auto r = s.inv_opt(a);
  if (!r) throw NotFound();
  return *r;
}

void La::update(const Eqn& e) {
  // A fresh variable of another theory (the value of a projection, say) is
  // a variable of the partition here, as la keeps only its own parameters
  // as right-hand sides: the theory that made it must learn the equality.
  if (e.rhs.is_var() && Var::is_some_fresh(e.rhs.var()) && !is_fresh_la(e.rhs)) {
    Infsys::p.merge(e);
    restrict(e.lhs);
    return;
  }
  s.update(Infsys::p, e);
  if (is_zero_row(e)) do_infer = true;
}

// ---- Variable creation ---------------------------------------------------------

std::pair<Dom, Jst> La::dom(const Term& a) {
  if (auto r = s.inv_opt(a)) {
    try {
      return {Arith::dom_of(r->first), r->second};
    } catch (const NotFound&) {
    }
  }
  try {
    return {Arith::dom_of(a), Jst::dep0()};
  } catch (const NotFound&) {
    return {Dom::Real, Jst::dep0()};
  }
}

std::pair<Term, Jst> La::mk_nonneg_slack(const Term& a, const Jst& rho) {
  auto [d, tau] = dom(a);
  return {Term::Var::mk_slack(std::nullopt, Var::nonneg(d)), Jst::dep2(tau, rho)};
}

std::pair<Term, Jst> La::mk_zero_slack(const Term&, const Jst& rho) {
  return {Term::Var::mk_slack(std::nullopt, Var::Slack::mk_zero()), rho};
}

std::pair<Term, Jst> La::mk_rename(const Term& a, const Jst& rho) {
  auto [d, tau] = dom(a);
  return {Term::Var::mk_rename(Name::of_string("v"), std::nullopt, Var::Cnstrnt::mk_real(d)),
          Jst::dep2(tau, rho)};
}

// ---- Substitution and canonical forms ---------------------------------------

Term La::zero_term() { return Arith::mk_zero(); }

std::pair<Term, Jst> La::apply1(const Eqn& e, const Term& a) {
  Term b = Arith::apply({e.lhs, e.rhs}, a);
  if (b.same(a)) return {a, Jst::dep0()};
  return {b, e.rho};
}

namespace {

// a with each leaf x replaced by f(x) where f gives one; the justifications
// of the replacements used, joined.
template <class F>
std::pair<Term, Jst> replace_leaves(const Term& a, F&& f) {
  std::vector<Jst> used;
  Term b = Arith::map(
      [&](const Term& x) -> Term {
        std::optional<std::pair<Term, Jst>> r = f(x);
        if (!r || r->first.same(x)) return x;
        used.push_back(r->second);
        return r->first;
      },
      a);
  if (b.same(a)) return {a, Jst::dep0()};
  return {b, Jst::dep(used)};
}

}  // namespace

namespace {

// The latest term in which replace, and the latest in which can, found
// nothing to substitute, with the configuration they looked in. One fact
// asks both about the same long row several times in one configuration;
// the copies hold the persistent roots, so identity stays a sound test of
// "the same configuration". Never destroyed: terms outlive static teardown.
struct Unchanged {
  Term replaced;
  La::S replaced_in;
  Term canonical;
  La::S canonical_in;
  V canonical_v;
};

Unchanged& unchanged() {
  static Unchanged* u = new Unchanged();
  return *u;
}

}  // namespace

std::pair<Term, Jst> La::replace(const Term& a) {
  Unchanged& u = unchanged();
  if (!u.replaced.is_null() && u.replaced.same(a) && S::eq(u.replaced_in, s))
    return {a, Jst::dep0()};
  auto r = replace_leaves(a, [](const Term& x) -> std::optional<std::pair<Term, Jst>> {
    std::optional<Eqn> e = equation(x);
    if (e == std::nullopt) return std::nullopt;
    return std::make_pair(e->rhs, e->rho);
  });
  if (r.first.same(a)) {
    u.replaced = a;
    u.replaced_in = s;
  }
  return r;
}

std::pair<Term, Jst> La::can(const Term& a) {
  Unchanged& u = unchanged();
  if (!u.canonical.is_null() && u.canonical.same(a) && S::eq(u.canonical_in, s) &&
      V::eq(u.canonical_v, Infsys::p.v_of()))
    return {a, Jst::dep0()};
  auto r = replace_leaves(a, [](const Term& x) -> std::optional<std::pair<Term, Jst>> {
    if (std::optional<Eqn> e = equation(x)) return std::make_pair(e->rhs, e->rho);
    // The representative may itself be solved (a variable merged into a
    // slack that was later set to 0, say).
    auto [y, rho] = Infsys::p.find(x);
    if (std::optional<Eqn> e = equation(y)) return std::make_pair(e->rhs, Jst::dep2(rho, e->rho));
    return std::make_pair(y, rho);
  });
  if (r.first.same(a)) {
    // No leaf has an equation either: replace would find nothing.
    u.canonical = a;
    u.canonical_in = s;
    u.canonical_v = Infsys::p.v_of();
    u.replaced = a;
    u.replaced_in = s;
  }
  return r;
}

std::pair<Term, Jst> La::uninterp(const Term& a) {
  Term x = a;
  Jst rho;
  if (auto r = s.inv_opt(a)) {
    x = r->first;
    rho = r->second;
  }
  auto [y, tau] = Infsys::p.find(x);
  return {y, Jst::dep2(rho, tau)};
}

std::pair<Term, Jst> La::name(const Term& a) {
  // A parameter of the integer solver keeps no row when it is solved, so the
  // partition would go on holding it at no value at all: it is named by a row
  // instead, which follows the parameter wherever it is solved.
  if (a.is_var() && !is_fresh_la(a)) return {a, Jst::dep0()};
  auto [b, rho] = replace(a);
  if (auto r = s.inv_opt(b)) return {r->first, Jst::dep2(r->second, rho)};
  std::pair<Term, Jst> k;
  if (Arith::is_zero(b))
    k = mk_zero_slack(b, rho);
  else if (Arith::is_nonneg(b) == Three::Yes)
    k = mk_nonneg_slack(b, rho);
  else
    k = mk_rename(b, rho);
  s.update(Infsys::p, Eqn::make(k.first, b, Jst::dep2(rho, k.second)));
  return k;
}

// ---- Simple queries ---------------------------------------------------------

std::optional<Jst> La::is_equal(const Term& a, const Term& b) {
  auto [a1, rho] = can(a);
  auto [b1, tau] = can(b);
  if (Term::eq(a1, b1)) return Jst::dep2(rho, tau);
  return std::nullopt;
}

std::pair<Term, Jst> La::zero() { return inv(zero_term()); }

std::optional<Jst> La::is_nonzero(const Term& a) {
  auto z = s.inv_opt(zero_term());
  if (!z) return std::nullopt;
  auto [x, rho] = uninterp(a);
  auto [y, tau] = Infsys::p.find(z->first);
  if (auto j = Infsys::p.is_diseq(x, y)) return Jst::dep4(rho, z->second, tau, *j);
  return std::nullopt;
}

Jst::Three La::is_equal_or_diseq(const Term& a, const Term& b) {
  if (s.is_empty()) return Jst::Three::x();
  auto [a1, rho] = can(a);
  auto [b1, tau] = can(b);
  if (Term::eq(a1, b1)) return Jst::Three::yes(Jst::dep2(rho, tau));
  auto [x, rho1] = uninterp(a);
  auto [y, tau1] = uninterp(b);
  if (auto j = Infsys::p.is_diseq(x, y)) return Jst::Three::no(Jst::dep5(rho, tau, rho1, tau1, *j));
  return Jst::Three::x();
}

// ---- Inference-system operations ----------------------------------------------

void La::abstract(const Term& a) {
  auto [x, rho] = name(a);
  Infsys::g.replace(Eqn::make(x, a, rho));
}

void La::merge(const Eqn& e) {
  Eqn e1 = Eqn::map([](const Term& t) { return can(t); }, e);
  toplevel([&] { process_equal(e1); });
}

void La::propagate(const Eqn& e) {
  const Term& x = e.lhs;
  const Term& y = e.rhs;
  if (s.is_empty()) return;
  std::optional<Eqn> ex = equation(x);
  std::optional<Eqn> ey = equation(y);
  if (ex != std::nullopt) {
    const Eqn xe = *ex;
    if (ey != std::nullopt) {
      const Eqn ye = *ey;
      if (Term::eq(xe.rhs, ye.rhs)) return;
      toplevel([&] { process_equal(Eqn::make(xe.rhs, ye.rhs, Jst::dep3(ye.rho, xe.rho, e.rho))); });
      return;
    }
    do_infer = false;
    cut_budget = kCutsPerStep;
    restrict(x);
    process_equal(Eqn::make(y, xe.rhs, Jst::dep2(e.rho, xe.rho)));
    infer();
    return;
  }
  if (ey != std::nullopt) {
    const Eqn ye = *ey;
    do_infer = false;
    cut_budget = kCutsPerStep;
    process_equal(Eqn::make(x, ye.rhs, Jst::dep2(e.rho, ye.rho)));
    compose(Eqn{x, y, e.rho});
    infer();
    return;
  }
  toplevel([&] { compose(Eqn{x, y, e.rho}); });
}

namespace {

// Whether a sign constraint that Arith decides as t still needs processing:
// Yes holds already, No is inconsistent with the constraint's reasons rho.
bool undecided(Three t, const Jst& rho) {
  switch (static_cast<Three::Value>(t)) {
    case Three::Yes:
      return false;
    case Three::No:
      throw Jst::Inconsistent(rho);
    case Three::X:
      break;
  }
  return true;
}

}  // namespace

void La::nonneg(const Fact::Nonneg& c) {
  if (!undecided(Arith::is_nonneg(c.term), c.rho)) return;
  Fact::Nonneg c1 = Fact::Nonneg::map([](const Term& t) { return can(t); }, c);
  toplevel([&] { process_nonneg(c1.term, c1.rho); });
}

void La::pos(const Fact::Pos& c) {
  Three t = Arith::is_pos(c.term);
  if (t == Three::X && Arith::is_nonneg(c.term) == Three::Yes && is_nonzero(c.term)) t = Three::Yes;
  if (!undecided(t, c.rho)) return;
  Fact::Pos c1 = Fact::Pos::map([](const Term& u) { return can(u); }, c);
  toplevel([&] { process_pos(c1.term, c1.rho); });
}

// ---- Processing ------------------------------------------------------------------

void La::process_equal(const Eqn& e) {
  Eqn e1 = Eqn::map([](const Term& t) { return replace(t); }, e);
  compose_solved_list(solve(e1));
}

std::vector<Fact::Equal> La::solve(const Eqn& e) {
  Arith::Solution sl;
  try {
    sl = Arith::solve({e.lhs, e.rhs});
  } catch (const Exc::Inconsistent&) {
    throw Jst::Inconsistent(e.rho);
  }
  // Parameters of the integer solver never become left sides: a pair x = k
  // with k a parameter is dropped and k replaced by x everywhere. A parameter
  // that rows of the set already mention is no longer free: its pair is kept,
  // or those rows would lose their tie to x.
  Arith::Solution acc;
  for (size_t i = 0; i < sl.size(); ++i) {
    const auto [x, t] = sl[i];
    if (is_fresh_la(t) && !s.is_independent(t)) {
      const std::pair<Term, Term> sub{t, x};
      auto map = [](const std::pair<Term, Term>& su, const Term& u) { return Arith::apply(su, u); };
      acc = Term::Subst::fuse(map, sub, acc);
      Arith::Solution rest(sl.begin() + static_cast<long>(i) + 1, sl.end());
      rest = Term::Subst::fuse(map, sub, rest);
      sl.resize(i + 1);
      sl.insert(sl.end(), rest.begin(), rest.end());
    } else {
      acc.insert(acc.begin(), {x, t});
    }
  }
  std::vector<Eqn> out;
  out.reserve(acc.size());
  for (const auto& [x, t] : acc) out.push_back(Eqn::make(x, t, e.rho));
  return out;
}

void La::compose_solved_list(std::vector<Eqn> l) {
  while (!l.empty()) {
    Sys::check_break();
    const Eqn e = l.front();
    std::vector<Eqn> rest(l.begin() + 1, l.end());
    if (is_unrestricted_var(e.lhs)) {
      compose(e);
    } else if (is_unrestricted(e.rhs)) {
      const Eqn e1 = isolate(choose_unrestricted(e.rhs), e);
      rest = solved_fuse(e1, rest);
      compose(e1);
    } else {
      compose_solved_restricted(e);
    }
    l = std::move(rest);
  }
}

void La::compose_solved_restricted(const Eqn& e) {
  if (is_lhs_unbounded(e)) {
    compose_and_cut(e);
    return;
  }
  if (auto e1 = try_isolate_rhs_positive_unbounded(e)) {
    compose_and_cut(*e1);
    return;
  }
  auto [d, tau] = mk_diff(e);
  if (d.is_var()) {
    compose_and_cut(Eqn{d, zero_term(), tau});
    return;
  }
  const Q c = Arith::constant_of(d);
  if (Q::is_zero(c)) {
    std::pair<Term, Term> yt;
    try {
      yt = Arith::qsolve({d, zero_term()});
    } catch (const Exc::Inconsistent&) {
      throw InvalidArgument("unreachable");
    } catch (const Exc::Valid&) {
      throw InvalidArgument("unreachable");
    }
    compose_and_cut(Eqn{yt.first, yt.second, tau});
    return;
  }
  auto [k, rho] = mk_zero_slack(d, tau);
  add_to_t(Eqn{k, d, tau});
  eliminate_zero_slack(k, tau);
}

void La::compose(const Eqn& e0) {
  // An equality of two variables keeps the smaller one, as the partition
  // does: its representative is then the variable that the rows mention.
  const Eqn e = e0.rhs.is_var() ? Eqn::make(e0.lhs, e0.rhs, e0.rho) : e0;
  fuse(e);
  if (!is_fresh_la(e.lhs)) update(e);
}

namespace {

// How the variables of a row b changed when e was substituted into it,
// giving b1: of the leaves of e's right side, those that b1 gained or lost
// by cancellation. e's left side went too, but it leaves every row that
// held it, so fuse takes it out of the index once for all of them. A walk
// over e's right side with a search in each row, not over the rows.
// Nothing when some leaf is an application, whose variables lie below it.
std::optional<La::S::Delta> substitution_delta(const Eqn& e, const Term& b, const Term& b1) {
  if (!e.lhs.is_var() || !Arith::over_variables(b) || !Arith::over_variables(e.rhs))
    return std::nullopt;
  if (!La::ZeroIdx::occurs(e.lhs, b) || La::ZeroIdx::occurs(e.lhs, b1)) return std::nullopt;
  La::S::Delta d;
  for (const Term& m : Arith::monomials(e.rhs)) {
    const Term y = Arith::variable_of_mono(m);
    const bool before = La::ZeroIdx::occurs(y, b);
    const bool after = La::ZeroIdx::occurs(y, b1);
    if (before && !after) d.went.push_back(y);
    if (!before && after) d.came.push_back(y);
  }
  return d;
}

}  // namespace

void La::fuse(const Eqn& e) {
  for (const Term& y : s.dep(e.lhs)) {
    std::optional<Eqn> ye = equation(y);
    if (ye == std::nullopt) continue;
    const Eqn old = *ye;
    auto [b1, rho1] = apply1(e, old.rhs);
    if (b1.same(old.rhs)) continue;
    const Eqn e1{y, b1, Jst::dep2(old.rho, rho1)};
    // A parameter of the integer solver is no variable of the partition, so
    // y = k can only be kept as a row: dropping it would lose y's value.
    if (!b1.is_var() || is_fresh_la(b1)) {
      const std::optional<S::Delta> delta = substitution_delta(e, old.rhs, b1);
      s.update(Infsys::p, e1, delta ? &*delta : nullptr);
      if (is_zero_row(e1)) do_infer = true;
    } else {
      Infsys::p.merge(Eqn::make(y, b1, e1.rho));
      restrict(y);
      fuse(e1);
    }
  }
  s.prune_dep(e.lhs);
}

void La::compose_and_cut(const Eqn& e) {
  compose(e);
  if (Arith::integer_solve && Arith::is_diophantine(e.lhs) && Arith::is_diophantine(e.rhs) &&
      is_restricted_equality(e))
    gomory_cut(e);
}

void La::gomory_cut(const Eqn& e) {
  if (!e.lhs.is_var() || Term::Var::is_zero_slack(e.lhs)) return;
  const Q c = Arith::constant_of(e.rhs);
  if (Q::is_integer(c)) return;
  if (cut_budget <= 0) return;
  --cut_budget;
  Term cut =
      Arith::Monomials::mapq([](const Q& q) { return Q::frac(q); }, Arith::nonconstant_of(e.rhs));
  cut = Arith::mk_addq(Q::minus(Q::def(c)), cut);
  process_nonneg_restricted(cut, e.rho);
}

namespace {

// Every coefficient of a is an integer and one of them is 1 or -1: the
// least multiple of a with integer coefficients whose gcd is 1 is a itself.
bool unit_integer_coefficients(const Term& a) {
  bool unit = false;
  for (const Term& m : Arith::monomials(a)) {
    const Q& q = Arith::coefficient_ref(m);
    if (!Q::is_integer(q)) return false;
    unit = unit || Q::is_one(q) || Q::is_negone(q);
  }
  return unit;
}

// For a non-constant a all of whose leaves take integer values, the
// constraint a >= 0 (a > 0 when strict) in the form p + k >= 0 with p the
// primitive integral multiple of a's non-constant part and k an integer:
// p takes integer values, so a bound of p between two integers moves to the
// one inside. None for any other a, or when integer reasoning is off.
std::optional<Term> integer_tightening(const Term& a, bool strict) {
  if (!Arith::integer_solve || !Arith::is_diophantine(a)) return std::nullopt;
  if (Arith::monomials(a).empty()) return std::nullopt;
  if (unit_integer_coefficients(a)) {
    // The factor is 1: only the constant moves, and the monomials stay the
    // very nodes they were (as scaling by 1 leaves them).
    const Q c = Arith::constant_of(a);
    const Z k = strict ? Z::sub(Q::ceil(c), Z::of_int(1)) : Q::floor(c);
    if (Z::equal(k, Z::zero())) return Arith::nonconstant_of(a);
    return Arith::mk_polynomial(Q::of_z(k), Arith::monomials(a));
  }
  const Term p = Arith::nonconstant_of(a);
  const Q m = Q::of_z(Arith::lcm_of_denominators(p));
  const Z g = Arith::Monomials::fold(
      Arith::Monomials::is_true(),
      [&m](const Q& q, const Term&, Z acc) { return Z::gcd(acc, Q::numerator(Q::mult(m, q))); }, p,
      Z::of_int(0));
  const Q f = Q::div(m, Q::of_z(g));
  const Q c = Q::mult(f, Arith::constant_of(a));
  const Z k = strict ? Z::sub(Q::ceil(c), Z::of_int(1)) : Q::floor(c);
  return Arith::mk_addq(Q::of_z(k), Arith::mk_multq(f, p));
}

}  // namespace

void La::process_nonneg(const Term& a, const Jst& rho) { nonneg_slack(a, rho); }

std::optional<Term> La::nonneg_slack(const Term& a, const Jst& rho) {
  switch (static_cast<Three::Value>(Arith::is_nonneg(a))) {
    case Three::Yes:
      return std::nullopt;
    case Three::No:
      throw Jst::Inconsistent(rho);
    case Three::X:
      break;
  }
  auto [a1, rho1] = replace(a);
  rho1 = a1.same(a) ? rho : Jst::dep2(rho, rho1);
  if (auto t = integer_tightening(a1, false)) a1 = *t;
  switch (static_cast<Three::Value>(Arith::is_nonneg(a1))) {
    case Three::Yes:
      return std::nullopt;
    case Three::No:
      throw Jst::Inconsistent(rho1);
    case Three::X:
      break;
  }
  if (is_unrestricted(a1)) {
    const Term x = choose_unrestricted(a1);
    auto [k, tau] = mk_nonneg_slack(a1, rho1);
    const Eqn e{k, a1, Jst::dep2(rho1, tau)};
    nl_merge(e);
    compose(isolate(x, e));
    return k;
  }
  return process_nonneg_restricted(a1, rho1);
}

Term La::process_nonneg_restricted(const Term& a, const Jst& rho) {
  auto [k, tau] = mk_nonneg_slack(a, rho);
  const Eqn e{k, a, Jst::dep2(rho, tau)};
  nl_merge(e);
  process_nonneg_make_feasible(e);
  return k;
}

void La::process_nonneg_make_feasible(Eqn e) {
  Guard guard("La.process_nonneg_make_feasible");
  for (;;) {
    guard.tick();
    if (Q::is_nonneg(Arith::constant_of(e.rhs))) {
      compose_and_cut(e);
      return;
    }
    if (auto e1 = try_isolate_rhs_positive_unbounded(e)) {
      compose_and_cut(*e1);
      return;
    }
    if (!has_pos(e.rhs)) throw Jst::Inconsistent(e.rho);
    pivot(bland_pos(e.rhs));
    auto [b, tau] = replace(e.rhs);
    if (!b.same(e.rhs)) e = Eqn{e.lhs, b, Jst::dep2(e.rho, tau)};
  }
}

void La::process_pos(const Term& a, const Jst& rho) {
  auto [a1, rho1] = replace(a);
  rho1 = a1.same(a) ? rho : Jst::dep2(rho, rho1);
  switch (static_cast<Three::Value>(Arith::is_pos(a1))) {
    case Three::Yes:
      return;
    case Three::No:
      throw Jst::Inconsistent(rho1);
    case Three::X:
      break;
  }
  // Over the integers a > 0 is a - 1 >= 0 in disguise.
  if (auto t = integer_tightening(a1, true)) {
    process_nonneg(*t, rho1);
    return;
  }
  // The disequality goes over the slack of the bound, not over a1: when the
  // bound was solved for a parameter of the integer solver, that parameter
  // keeps no row, and a1 would then name a value that nothing constrains.
  const std::optional<Term> k = nonneg_slack(a1, rho1);
  process_diseq(Fact::Diseq::make(k ? *k : a1, zero_term(), rho1));
}

void La::add_to_t(Eqn e) {
  Guard guard("La.add_to_t");
  for (;;) {
    guard.tick();
    if (Q::is_nonneg(Arith::constant_of(e.rhs))) {
      compose_and_cut(e);
      return;
    }
    if (!has_pos(e.rhs)) throw Jst::Inconsistent(e.rho);
    if (auto e1 = try_isolate_rhs_positive_unbounded(e)) {
      Eqn e2 = *e1;
      if (Term::Var::is_zero_slack(e.lhs)) e2 = Eqn{e1->lhs, replace_zero_slacks(e1->rhs), e1->rho};
      compose_and_cut(e2);
      return;
    }
    pivot(bland_pos(e.rhs));
    auto [b, tau] = replace(e.rhs);
    if (!b.same(e.rhs)) e = Eqn{e.lhs, b, Jst::dep2(e.rho, tau)};
  }
}

void La::eliminate_zero_slack(const Term& k, const Jst& rho) {
  std::optional<Eqn> ke = equation(k);
  if (ke == std::nullopt) {
    compose_and_cut(Eqn{k, zero_term(), rho});
    return;
  }
  Eqn r = *ke;
  const Jst rho_k = r.rho;
  const Q c = Arith::constant_of(r.rhs);
  if (Q::is_neg(c)) throw Jst::Inconsistent(Jst::dep2(rho, rho_k));
  if (Q::is_zero(c)) {
    Term y;
    try {
      y = choose_least(r.rhs);
    } catch (const NotFound&) {
      return;
    }
    compose_and_cut(isolate(y, r));
    compose_and_cut(Eqn{k, zero_term(), Jst::dep2(rho, rho_k)});
    return;
  }
  // Minimise k by the simplex until its row limits an entering variable.
  Guard guard("La.eliminate_zero_slack");
  for (;;) {
    guard.tick();
    if (!has_neg(r.rhs)) throw Jst::Inconsistent(Jst::dep3(rho_k, r.rho, rho));
    if (auto y = choose_negvar_with_no_smaller_gain(r.rhs)) {
      compose(isolate(*y, r));
      compose_and_cut(Eqn{k, zero_term(), Jst::dep3(rho_k, r.rho, rho)});
      return;
    }
    pivot(bland_neg(r.rhs));
    auto [b, tau] = replace(r.rhs);
    if (!b.same(r.rhs)) r = Eqn{r.lhs, b, Jst::dep2(r.rho, tau)};
  }
}

void La::pivot(const Term& y) {
  std::pair<Q, Eqn> g = gain(y);
  Eqn e;
  try {
    e = isolate(y, g.second);
  } catch (const NotFound&) {
    throw Failure("Fatal Error: Failed pivot step");
  }
  compose(e);
}

std::pair<Mpa::Q, Fact::Equal> La::gain(const Term& x) {
  std::optional<std::pair<Q, Eqn>> best;
  for (const Eqn& row : Negdep::rows(x)) {
    const Q q = Arith::coefficient_of(x, row.rhs);
    const Q g = Q::div(Arith::constant_of(row.rhs), Q::minus(q));
    if (!best || Q::lt(g, best->first) ||
        (Q::equal(g, best->first) && Term::cmp(row.lhs, best->second.lhs) < 0))
      best = std::make_pair(g, row);
  }
  if (!best) throw Unbounded();
  return *best;
}

// The T rows are indexed under every variable; the R rows, skipped here,
// may be missing from a slack's entry.
std::vector<Fact::Equal> La::Negdep::rows(const Term& x) {
  std::vector<Eqn> out;
  for (const Term& k : s.indexed_dep(x)) {
    std::optional<Eqn> e = equation(k);
    if (e && is_slack(e->lhs) && occurs_negatively(x, *e)) out.push_back(*e);
  }
  return out;
}

Term::Var::Set La::Negdep::get(const Term& x) {
  Term::Var::Set ks;
  for (const Eqn& e : rows(x)) ks = ks.add(e.lhs);
  return ks;
}

Fact::Equal La::Negdep::choose(const Term& x) {
  std::vector<Eqn> r = rows(x);
  if (r.empty()) throw NotFound();
  return r.front();
}

bool La::is_unbounded(const Term& x) {
  for (const Term& k : s.indexed_dep(x)) {
    std::optional<Eqn> e = equation(k);
    if (e != std::nullopt && is_slack(e->lhs) && occurs_negatively(x, *e)) return false;
  }
  return true;
}

std::optional<Term> La::choose_negvar_with_no_smaller_gain(const Term& a) {
  const Q c = Arith::constant_of(a);
  for (const Term& m : Arith::monomials(a)) {
    const Q q = Arith::coefficient_of_mono(m);
    if (!Q::is_neg(q)) continue;
    const Term y = Arith::variable_of_mono(m);
    std::optional<Q> g;
    try {
      g = gain(y).first;
    } catch (const Unbounded&) {
    }
    if (!g || Q::ge(*g, Q::div(c, Q::minus(q)))) return y;
  }
  return std::nullopt;
}

std::optional<Fact::Equal> La::try_isolate_rhs_positive_unbounded(const Eqn& e) {
  if (Q::is_pos(Arith::constant_of(e.rhs))) return std::nullopt;
  for (const Term& m : Arith::monomials(e.rhs)) {
    if (!Q::is_pos(Arith::coefficient_of_mono(m))) continue;
    const Term y = Arith::variable_of_mono(m);
    if (is_unbounded(y)) return isolate(y, e);
  }
  return std::nullopt;
}

bool La::is_lhs_unbounded(const Eqn& e) {
  return is_unbounded(e.lhs) && Q::is_nonneg(Arith::constant_of(e.rhs));
}

Fact::Equal La::isolate(const Term& y, const Eqn& e) {
  try {
    auto [y1, t] = Arith::isolate(y, {e.lhs, e.rhs});
    return Eqn::make(y1, t, e.rho);
  } catch (const NotFound&) {
    throw Failure("Fatal Error: arithmetic isolation failed");
  }
}

std::pair<Term, Jst> La::mk_diff(const Eqn& e) {
  if (Q::lt(Arith::constant_of(e.lhs), Arith::constant_of(e.rhs)))
    return {Arith::mk_sub(e.lhs, e.rhs), e.rho};
  return {Arith::mk_sub(e.rhs, e.lhs), e.rho};
}

std::vector<Fact::Equal> La::solved_fuse(const Eqn& e, const std::vector<Eqn>& l) {
  std::vector<Eqn> out;
  for (auto it = l.rbegin(); it != l.rend(); ++it) {
    auto [b, rho] = apply1(e, it->rhs);
    out.push_back(b.same(it->rhs) ? *it : Eqn::make(it->lhs, b, Jst::dep2(it->rho, rho)));
  }
  return out;
}

// ---- Zero detection --------------------------------------------------------------

Term::Var::Set La::analyze_initial() {
  Term::Var::Set zs;
  const Term::Var::Set zero = s.ext();  // set_to_zero changes the index
  for (const Term& x : zero) {
    std::optional<Eqn> e = equation(x);
    if (e == std::nullopt) continue;
    if (has_pos(e->rhs))
      zs = zs.add(x);
    else if (has_neg(e->rhs))
      set_to_zero(*e);
  }
  return zs;
}

Term::Var::Set La::analyze_independent_zeros(const Term::Var::Set& zs) {
  Term::Var::Set ind;
  for (const Term& x : zs) {
    std::optional<Eqn> e = equation(x);
    if (e == std::nullopt) continue;
    Arith::Monomials::Neg::iter([&ind](const Q&, const Term& y) { ind = ind.add(y); }, e->rhs);
  }
  return ind;
}

Term::Var::Set La::analyze_refine(Term::Var::Set zs) {
  for (;;) {
    const Term::Var::Set ind = analyze_independent_zeros(zs);
    Term::Var::Set kept = zs.filter([&ind](const Term& x) {
      std::optional<Eqn> e = equation(x);
      if (e == std::nullopt) return false;
      return !Arith::Monomials::Pos::exists([&ind](const Q&, const Term& y) { return !ind.mem(y); },
                                            e->rhs);
    });
    if (kept.cardinal() == zs.cardinal()) return kept;
    zs = kept;
  }
}

void La::set_to_zero(const Eqn& e) {
  const Term zero = zero_term();
  std::vector<Term> ys;
  Arith::Monomials::Neg::iter([&ys](const Q&, const Term& y) { ys.push_back(y); }, e.rhs);
  // Each y = 0 is substituted into the rows that hold y: with many of them,
  // the rows that keep their slacks out of the index are searched once for
  // a batch of them, a batch at a time so that the lists stay short.
  constexpr std::size_t kBatch = 256, kMinBatch = 4;
  struct Drop {
    ~Drop() { s.drop_scan_memo(); }
  } drop;
  for (std::size_t i = 0; i < ys.size(); ++i) {
    if (i % kBatch == 0 && ys.size() - i >= kMinBatch) {
      const auto from = ys.begin() + static_cast<std::ptrdiff_t>(i);
      s.memo_scans({from, from + static_cast<std::ptrdiff_t>(std::min(kBatch, ys.size() - i))});
    }
    compose(Eqn{ys[i], zero, e.rho});
  }
}

std::optional<bool> La::maximize1(const Term& x) {
  Guard guard("La.maximize1");
  Jst acc;
  for (;;) {
    guard.tick();
    std::optional<Eqn> xe = equation(x);
    if (xe == std::nullopt) return std::nullopt;
    const Eqn e{x, xe->rhs, Jst::dep2(acc, xe->rho)};
    acc = e.rho;
    if (!Q::is_zero(Arith::constant_of(e.rhs))) return false;
    if (!has_pos(e.rhs)) {
      set_to_zero(e);
      return true;
    }
    if (Arith::Monomials::Pos::exists([](const Q&, const Term& y) { return is_unbounded(y); },
                                      e.rhs))
      return false;
    try {
      pivot(bland_pos(e.rhs));
    } catch (const NotFound&) {
      throw Failure("Fatal Error: Failed pivot step");
    }
  }
}

void La::infer() {
  if (!do_infer) return;
  // Variables shown able to be positive; the solution set stays the same
  // polyhedron throughout, so this knowledge holds for the whole run.
  Term::Var::Set positive;
  Guard guard("La.infer");
  for (;;) {
    guard.tick();
    do_infer = false;
    const Term::Var::Set zs = analyze_initial();
    const Term::Var::Set refined = analyze_refine(zs);
    positive = Term::Var::Set::union_(positive, Term::Var::Set::diff(zs, refined));
    const Term::Var::Set todo = Term::Var::Set::diff(refined, positive);
    if (todo.is_empty()) {
      if (!do_infer) return;
      continue;
    }
    const Term x = todo.min_elt();
    // A candidate that lost its row (merged into another variable on the
    // way) is skipped: it is no candidate any more.
    if (maximize1(x) == std::optional<bool>(false)) positive = positive.add(x);
  }
}

// ---- Bounds -----------------------------------------------------------------------

std::pair<Term, Jst> La::upper(const Term& a) {
  auto [b, rho] = can(a);
  if (Arith::is_num(b)) return {b, rho};
  if (!is_restricted(b)) throw Unbounded();
  return protect([&]() -> std::pair<Term, Jst> {
    Guard guard("La.upper");
    Term obj = b;
    Jst acc = rho;
    for (;;) {
      guard.tick();
      if (!has_pos(obj)) return {obj, acc};
      const Term y = bland_pos(obj);
      std::pair<Q, Eqn> g = gain(y);
      const Eqn e = isolate(y, g.second);
      compose(e);
      auto [obj1, tau] = replace(obj);
      obj = obj1;
      acc = Jst::dep2(acc, tau);
    }
  });
}

std::pair<Term, Jst> La::lower(const Term& a) {
  auto [b, rho] = upper(Arith::mk_neg(a));
  return {Arith::mk_neg(b), rho};
}

std::pair<Mpa::Q, Jst> La::sup(const Term& a) {
  auto [b, rho] = upper(a);
  return {Arith::constant_of(b), rho};
}

std::pair<Mpa::Q, Jst> La::inf(const Term& a) {
  auto [b, rho] = lower(a);
  return {Arith::constant_of(b), rho};
}

std::tuple<Mpa::Q, Mpa::Q, Jst> La::bounds(const Term& a) {
  auto [lo, rho_lo] = inf(a);
  auto [hi, rho_hi] = sup(a);
  return {lo, hi, Jst::dep2(rho_lo, rho_hi)};
}

std::pair<Term, Jst> La::upper(Partition& part, S& set, const Term& a) {
  return call_with_configuration(part, set, [&] { return upper(a); });
}

std::pair<Term, Jst> La::lower(Partition& part, S& set, const Term& a) {
  return call_with_configuration(part, set, [&] { return lower(a); });
}

std::pair<Term, Jst> La::can(Partition& part, S& set, const Term& a) {
  return call_with_configuration(part, set, [&] { return can(a); });
}

std::optional<Jst> La::is_equal(Partition& part, S& set, const Term& a, const Term& b) {
  return call_with_configuration(part, set, [&] { return is_equal(a, b); });
}

// ---- Refutation queries -----------------------------------------------------------

std::optional<Jst> La::is_neg(const Term& a) {
  if (!Term::is_pure(Th::la, a)) return std::nullopt;
  const Atom hyp = Atom::of_atom(Atom::Structure::nonneg(a));
  try {
    protect([&] {
      do_infer = false;
      process_nonneg(a, Jst::axiom(hyp));
    });
  } catch (const Jst::Inconsistent& inc) {
    // The refutation rests on the hypothesis a >= 0, which was never
    // asserted: what it shows is that the rest entails a < 0.
    return Jst::of_axioms(Jst::axioms_of(inc.jst()).remove(hyp));
  }
  return std::nullopt;
}

std::optional<Jst> La::is_pos(const Term& a) { return is_neg(Arith::mk_neg(a)); }

std::optional<Jst> La::is_nonneg(const Term& a) {
  if (auto j = is_pos(a)) return j;
  return is_equal(a, zero_term());
}

std::optional<Jst> La::is_nonpos(const Term& a) {
  if (auto j = is_neg(a)) return j;
  return is_equal(a, zero_term());
}

std::optional<Jst> La::is_le(const Term& a, const Term& b) {
  return is_nonneg(Arith::mk_sub(b, a));
}
std::optional<Jst> La::is_ge(const Term& a, const Term& b) {
  return is_nonneg(Arith::mk_sub(a, b));
}
std::optional<Jst> La::is_gt(const Term& a, const Term& b) { return is_pos(Arith::mk_sub(a, b)); }
std::optional<Jst> La::is_lt(const Term& a, const Term& b) { return is_pos(Arith::mk_sub(b, a)); }

std::optional<Jst> La::is_diseq(const Term& a, const Term& b) {
  auto [a1, rho] = can(a);
  auto [b1, tau] = can(b);
  try {
    protect([&] { process_equal(Eqn::make(a1, b1, Jst::dep2(rho, tau))); });
  } catch (const Jst::Inconsistent& inc) {
    return inc.jst();
  }
  return std::nullopt;
}

Term::Map<Term> La::ground(const S& set) {
  Term::Map<Term> m;
  for (const Eqn& e : increasing(set)) {
    m = m.add(e.lhs, num(Arith::constant_of(e.rhs)));
    for (const Term& y : Arith::leaves_of(Arith::nonconstant_of(e.rhs)))
      if (!m.mem(y)) m = m.add(y, zero_term());
  }
  return m;
}

Term::Map<Term> La::model(const S& set) {
  Formatter::err_formatter().printf("\nWarning: model generation is work in progress...@.");
  return ground(set);
}

// ---- Disequalities ----------------------------------------------------------------

std::optional<Jst> La::is_diseq_infeasible(const Fact::Diseq& d) {
  if (s.is_empty()) return std::nullopt;
  auto [a, rho_a] = can(d.lhs);
  auto [b, rho_b] = can(d.rhs);
  if (Term::eq(a, b)) return Jst::dep3(rho_a, rho_b, d.rho);
  return std::nullopt;
}

void La::dismerge(const Fact::Diseq& d) {
  Fact::Diseq d1 = Fact::Diseq::map([](const Term& t) { return can(t); }, d);
  if (auto j = is_diseq_infeasible(d1)) throw Jst::Inconsistent(*j);
  toplevel([&] { process_diseq(d1); });
}

void La::propagate_diseq(const Fact::Diseq& d) {
  if (auto j = is_diseq_infeasible(d)) throw Jst::Inconsistent(*j);
  if (Arith::is_diophantine(d.lhs) && Arith::is_diophantine(d.rhs))
    toplevel([&] { process_diseq(d); });
}

void La::process_diseq(const Fact::Diseq& d) {
  Fact::Diseq d1 = Fact::Diseq::map([](const Term& t) { return replace(t); }, d);
  Jst::Three r = is_equal_or_diseq(d1.lhs, d1.rhs);
  switch (r.kind()) {
    case Jst::Three::Yes:
      throw Jst::Inconsistent(Jst::dep2(d1.rho, r.jst()));
    case Jst::Three::No:
      return;
    case Jst::Three::X:
      break;
  }
  if (Arith::integer_solve && Arith::is_diophantine(d1.lhs) && Arith::is_diophantine(d1.rhs))
    process_diophantine_diseq(d1);
  else
    process_nondiophantine_diseq(d1);
}

void La::process_nondiophantine_diseq(const Fact::Diseq& d) {
  Fact::Diseq d1 = Fact::Diseq::map([](const Term& t) { return name(t); }, d);
  Infsys::p.dismerge(d1);
}

std::tuple<Term, Mpa::Z, Jst> La::d_diophantine(const Fact::Diseq& d) {
  Term a = d.lhs;
  Term b = d.rhs;
  const Z m = Z::lcm(Arith::lcm_of_denominators(a), Arith::lcm_of_denominators(b));
  const Q mq = Q::abs(Q::of_z(m));
  if (!Q::is_one(mq)) {
    a = Arith::mk_multq(mq, a);
    b = Arith::mk_multq(mq, b);
  }
  const Term diff = Arith::mk_sub(a, b);
  return {Arith::nonconstant_of(diff), Q::to_z(Q::minus(Arith::constant_of(diff))), d.rho};
}

namespace {

// p != n with p's coefficients integers: divided by their gcd, signed like
// p's first coefficient, so that every multiple of a disequality (4 - 2y <> 0,
// y <> 2) comes to the same form and names the same pair of variables. None
// when the gcd does not divide n: no integer value makes p equal to n.
std::optional<std::pair<Term, Mpa::Z>> primitive_diseq(const Term& p, const Mpa::Z& n) {
  const std::span<const Term> ms = Arith::monomials(p);
  if (ms.empty()) return std::pair<Term, Mpa::Z>{p, n};
  const Mpa::Z g = Arith::Monomials::fold(
      Arith::Monomials::is_true(),
      [](const Q& q, const Term&, Mpa::Z acc) { return Mpa::Z::gcd(acc, Q::numerator(q)); }, p,
      Mpa::Z::of_int(0));
  const Q f = Q::is_neg(Arith::coefficient_of_mono(ms[0])) ? Q::minus(Q::of_z(g)) : Q::of_z(g);
  const Q m = Q::div(Q::of_z(n), f);
  if (!Q::is_integer(m)) return std::nullopt;
  return std::pair<Term, Mpa::Z>{Arith::mk_multq(Q::inv(f), p), Q::to_z(m)};
}

}  // namespace

void La::process_diophantine_diseq(const Fact::Diseq& d) {
  auto [pt0, n0, rho] = d_diophantine(d);
  const auto prim = primitive_diseq(pt0, n0);
  if (!prim) return;
  const Term pt = prim->first;
  const Z n = prim->second;
  const Term nt = num_z(n);
  Q lo, hi;
  Jst tau;
  try {
    std::tie(lo, hi, tau) = bounds(pt);
  } catch (const Unbounded&) {
    process_nondiophantine_diseq(Fact::Diseq::make(pt, nt, rho));
    return;
  }
  const Z lo1 = Q::ceil(lo);
  const Z hi1 = Q::floor(hi);
  if (Z::lt(n, lo1) || Z::gt(n, hi1)) {
    process_nondiophantine_diseq(Fact::Diseq::make(pt, nt, rho));
    return;
  }
  auto [l, u, j] = contiguous_diseq_segment(lo1, hi1, pt, n);
  const Jst all = Jst::dep3(tau, j, rho);
  const bool from_lo = Z::le(l, lo1);
  const bool to_hi = Z::ge(u, hi1);
  if (from_lo && to_hi) throw Jst::Inconsistent(all);
  if (from_lo && Z::equal(Z::succ(u), hi1)) {
    process_equal(Eqn::make(pt, num_z(hi1), all));
    return;
  }
  if (Z::equal(l, Z::succ(lo1)) && to_hi) {
    process_equal(Eqn::make(pt, num_z(lo1), all));
    return;
  }
  process_nondiophantine_diseq(Fact::Diseq::make(pt, nt, rho));
}

std::tuple<Mpa::Z, Mpa::Z, Jst> La::contiguous_diseq_segment(const Z& lo, const Z& hi,
                                                             const Term& pt, const Z& n) {
  std::vector<Jst> js;
  Z u = n;
  while (Z::lt(u, hi)) {
    Sys::check_break();
    auto j = is_diseq(pt, num_z(Z::succ(u)));
    if (!j) break;
    js.push_back(*j);
    u = Z::succ(u);
  }
  Z l = n;
  while (Z::gt(l, lo)) {
    Sys::check_break();
    const Z prev = Z::sub(l, Z::one());
    auto j = is_diseq(pt, num_z(prev));
    if (!j) break;
    js.push_back(*j);
    l = prev;
  }
  return {l, u, Jst::dep(js)};
}

std::tuple<Mpa::Z, Mpa::Z, Jst> La::Finite::of_var(const Term& y) {
  if (!y.is_var() || !Term::Var::is_int(y)) throw Unbounded();
  auto [lo, hi, tau] = bounds(y);
  return {Q::ceil(lo), Q::floor(hi), tau};
}

std::tuple<Term, Mpa::Z, Mpa::Z, Jst> La::Finite::disjunction() {
  Term::Var::Set visited;
  auto try_term = [&visited](const Term& t) -> std::optional<std::tuple<Term, Z, Z, Jst>> {
    if (!t.is_var() || visited.mem(t)) return std::nullopt;
    visited = visited.add(t);
    try {
      auto [lo, hi, tau] = of_var(t);
      return std::make_tuple(t, lo, hi, tau);
    } catch (const Unbounded&) {
      return std::nullopt;
    }
  };
  for (const Eqn& e : increasing(s)) {
    if (auto r = try_term(e.lhs)) return *r;
    for (const Term& y : Arith::leaves_of(e.rhs))
      if (auto r = try_term(y)) return *r;
  }
  throw NotFound();
}

void La::branch() {
  auto [y, lo, hi, tau] = Finite::disjunction();
  if (Z::gt(lo, hi)) throw Jst::Inconsistent(tau);
  if (Z::equal(lo, hi)) return;
  std::vector<Jst> acc{tau};
  std::vector<Atom> atoms;
  for (Z v = lo; Z::le(v, hi); v = Z::succ(v)) {
    Sys::check_break();  // the range may be wide
    if (auto j = is_diseq(y, num_z(v)))
      acc.push_back(*j);
    else
      atoms.insert(atoms.begin(), Atom::mk_equal(y, num_z(v)));
  }
  Infsys::g.put_clause(Clause::of_list(atoms, Jst::dep(acc)));
}

// ---- Printing ---------------------------------------------------------------------

void La::pp(Tag tag, Formatter& fmt, const S& set) {
  auto [r, t] = partition(set);
  const std::vector<Eqn>& eqs = tag == Tag::R ? r : t;
  Pretty::set(fmt, Fact::Equal::pp, eqs);
  if (tag == Tag::T && index) {
    fmt.print_string("\nZero Index: ");
    Pretty::set(fmt, Term::pp, set.ext().elements());
  }
}

}  // namespace kav
