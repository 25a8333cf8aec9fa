#include "inference/split.h"

#include <set>
#include <utility>

#include "foundation/error.h"
#include "foundation/mpa.h"
#include "foundation/term.h"
#include "inference/arr.h"
#include "inference/combine.h"
#include "inference/l.h"
#include "inference/la.h"
#include "theories/arith.h"
#include "theories/pprod.h"

namespace kav {
namespace Split {

namespace {

using Q = Mpa::Q;
using Z = Mpa::Z;
using Splits = std::vector<std::vector<Atom>>;

// The splits of one round, each kept once.
class Round {
 public:
  bool full() const { return out_.size() >= kMaxPerRound; }
  bool empty() const { return out_.empty(); }
  void add(std::vector<Atom> atoms) {
    if (full()) return;
    long key = Atom::index_of(atoms.front());
    if (!seen_.insert(key).second) return;
    out_.push_back(std::move(atoms));
  }
  Splits take() { return std::move(out_); }

 private:
  Splits out_;
  std::set<long> seen_;
};

// The split of an atom on itself: a or not a.
std::vector<Atom> either(const Atom& a) { return {a, Atom::negate(Arith::mk_neg, a)}; }

// Whether the class of x holds integers only.
bool is_int(const Partition& p, const Term& x) {
  return x.is_var() && (Term::Var::is_int(x) || p.is_int(x).has_value());
}

// The values of the basic solution, read through the partition.
class Values {
 public:
  Values(const Context& s) : p_(s.partition_of()), ground_(La::ground(s.eqs_of().la)) {
    // A class whose representative linear arithmetic does not know (an
    // integer variable merged into a slack) has the value of a member it
    // knows.
    ground_.iter([&](const Term& x, const Term& v) {
      const Term r = p_.find(x).first;
      if (!ground_.mem(r) && !members_.mem(r)) members_ = members_.add(r, v);
    });
  }
  // The value of x, none when linear arithmetic does not constrain it.
  // With classes, also the value of a class whose representative has no
  // value of its own.
  std::optional<Q> of(const Term& x, bool classes = false) const {
    const Term r = p_.find(x).first;
    if (const Term* v = ground_.lookup(r)) return Arith::constant_of(*v);
    if (const Term* v = ground_.lookup(x)) return Arith::constant_of(*v);
    if (const Term* v = members_.lookup(r); v && classes) return Arith::constant_of(*v);
    return std::nullopt;
  }
  // The value of a linear polynomial over variables, with classes; none
  // when a leaf has none.
  std::optional<Q> of_linear(const Term& a) const {
    Q sum = Arith::constant_of(a);
    for (const Term& m : Arith::monomials(a)) {
      const Term x = Arith::variable_of_mono(m);
      if (!x.is_var()) return std::nullopt;
      const std::optional<Q> v = of(x, true);
      if (!v) return std::nullopt;
      sum = Q::add(sum, Q::mult(Arith::coefficient_of_mono(m), *v));
    }
    return sum;
  }
  const Term::Map<Term>& ground() const { return ground_; }

 private:
  const Partition& p_;
  Term::Map<Term> ground_;
  Term::Map<Term> members_;
};

// An atom that canonizes to true or false is decided already.
bool is_decided(const Combine::Config& cfg, const Atom& a) {
  Atom b = Combine::simplify(cfg, a).first;
  return Atom::is_true(b) || Atom::is_false(b);
}

// A read of an array that is a write, at an index of unknown relation to
// the written one.
void array_splits(const Context& s, Round& round) {
  const Partition& p = s.partition_of();
  std::vector<Arr::SelectView> reads;
  std::vector<Arr::UpdateView> writes;
  s.eqs_of().arr.iter([&](const Fact::Equal& e) {
    try {
      reads.push_back(Arr::d_select(p, e));
      return;
    } catch (const NotFound&) {
    }
    try {
      writes.push_back(Arr::d_update(p, e));
    } catch (const NotFound&) {
    }
  });
  for (const Arr::SelectView& r : reads)
    for (const Arr::UpdateView& w : writes) {
      if (round.full()) return;
      if (!r.a.is_var() || !w.y.is_var() || !p.is_equal(r.a, w.y)) continue;
      if (p.is_equal_or_diseq(w.i, r.j).kind() != Jst::Three::X) continue;
      round.add(either(Atom::mk_equal(w.i, r.j)));
    }
}

// A conditional of combinatory logic whose condition is undecided.
void conditional_splits(const Context& s, Round& round) {
  const Combine::Config cfg = s.config_of();
  s.eqs_of().cl.iter([&](const Fact::Equal& e) {
    if (round.full()) return;
    try {
      for (const Atom& a : Clause::to_list(L::T::disjunction(e)))
        if (a.kind() == Atom::Kind::Equal && !is_decided(cfg, a)) round.add(either(a));
    } catch (const NotFound&) {
    }
  });
}

// x <= floor(v) or x >= floor(v) + 1 for an integer x of fractional value v,
// the side towards 0 first, since the search tries that one first and small
// problems have small solutions, which a walk outwards along an unbounded
// direction can miss for ever. Variables whose rational range is bounded
// are split before the others, parameters of the integer solver only when
// no other variable is fractional (their values mostly follow).
void fractional_splits(const Context& s, const Values& values, Round& round) {
  const Partition& p = s.partition_of();
  const Combine::Config cfg = s.config_of();
  struct Fractional {
    Term x;
    Q q;
    std::optional<Q> lo, hi;  // the rational range of x
  };
  std::vector<Fractional> fractional;
  for (bool parameters : {false, true}) {
    values.ground().iter([&](const Term& key, const Term& v) {
      // An integer variable merged into a slack has the slack's value but
      // no entry of its own: split on it through the slack's class.
      std::optional<Term> member;
      if (La::is_slack(key)) {
        p.iter_if(
            [&](const Term& z) {
              if (!member && !La::is_slack(z) && is_int(p, z)) member = z;
            },
            key);
      } else {
        member = key;
      }
      if (!member) return;
      const Term& x = *member;
      if (!is_int(p, x) || Term::Var::is_internal(x) != parameters) return;
      const Q q = Arith::constant_of(v);
      if (!Q::is_integer(q)) fractional.push_back({x, q, std::nullopt, std::nullopt});
    });
    if (!fractional.empty()) break;
  }
  bool any_bounded = false;
  for (Fractional& f : fractional) {
    try {
      f.lo = Arith::constant_of(Combine::minimize(cfg, f.x).first);
    } catch (const La::Unbounded&) {
    }
    try {
      f.hi = Arith::constant_of(Combine::maximize(cfg, f.x).first);
    } catch (const La::Unbounded&) {
    }
    any_bounded = any_bounded || (f.lo && f.hi);
  }
  for (const Fractional& f : fractional) {
    if (any_bounded && !(f.lo && f.hi)) continue;
    // Both sides as atoms of their own: the negation of x >= k + 1 is
    // x < k + 1, which the value v already satisfies.
    Z below = Q::floor(f.q);
    // Far from 0, split first at the widest box [-4^n - 1, 4^n] that the
    // value leaves and the range does not: a walk along an unbounded
    // direction then comes back into a bounded region, where splits end.
    const Q size = Q::abs(f.q);
    if (Q::gt(size, Q::of_int(4))) {
      Z box = Z::of_int(4);
      while (Q::lt(Q::of_z(Z::mult(box, Z::of_int(4))), size)) box = Z::mult(box, Z::of_int(4));
      if (Q::is_pos(f.q) && !(f.lo && Q::gt(*f.lo, Q::of_z(box)))) below = box;
      if (Q::is_neg(f.q) && !(f.hi && Q::lt(*f.hi, Q::of_z(Z::sub(Z::of_int(0), box)))))
        below = Z::sub(Z::of_int(-1), box);
    }
    const Atom le = Atom::mk_nonneg(Arith::mk_sub(Arith::mk_num(Q::of_z(below)), f.x));
    const Atom ge = Atom::mk_nonneg(Arith::mk_sub(f.x, Arith::mk_num(Q::of_z(Z::succ(below)))));
    if (Q::is_pos(f.q))
      round.add({le, ge});
    else
      round.add({ge, le});
  }
}

// A row x = c + q1·y1 + ... + qn·yn over integers has no integer solution
// when, multiplied by the least common multiple m of the denominators of
// the qi, the gcd of its coefficients does not divide m·c. Branching cannot
// find that out on a row whose variables are unbounded. The justification
// of the first such row, none when there is none.
std::optional<Jst> infeasible_row(const Context& s) {
  const Partition& p = s.partition_of();
  std::optional<Jst> found;
  s.eqs_of().la.iter([&](const Fact::Equal& e) {
    if (found || !is_int(p, e.lhs)) return;
    const Term rest = Arith::nonconstant_of(e.rhs);
    for (const Term& y : Arith::leaves_of(rest))
      if (!is_int(p, y)) return;
    const Q m = Q::of_z(Arith::lcm_of_denominators(rest));
    Z g = Q::to_z(m);
    Arith::Monomials::iter(
        Arith::Monomials::is_true(),
        [&](const Q& q, const Term&) { g = Z::gcd(g, Q::to_z(Q::mult(m, q))); }, rest);
    const Q mc = Q::mult(m, Arith::constant_of(e.rhs));
    if (!Q::is_integer(mc) || !Q::is_integer(Q::div(mc, Q::of_z(g)))) found = e.rho;
  });
  return found;
}

// f·a for the least f > 0 that makes the coefficients of a coprime
// integers, so that f·a takes integer values at integer points up to its
// constant.
Term primitive(const Term& a) {
  const Term p = Arith::nonconstant_of(a);
  const Q m = Q::of_z(Arith::lcm_of_denominators(p));
  const Z g = Arith::Monomials::fold(
      Arith::Monomials::is_true(),
      [&m](const Q& q, const Term&, Z acc) { return Z::gcd(acc, Q::numerator(Q::mult(m, q))); }, p,
      Z::of_int(0));
  return Arith::mk_multq(Q::div(m, Q::of_z(g)), a);
}

// An equality atom of the context over integer variables that no integers
// satisfy (3y + 3z = 1): linear arithmetic finds that out only while the
// atom's variables are not yet rewritten over its slacks, and branching
// never does where they are unbounded.
std::optional<Atom> infeasible_equality(const Context& s) {
  for (const Atom& atom : s.ctxt_of()) {
    const Atom::Structure& a = atom.atom();
    if (a.kind != Atom::Kind::Equal) continue;
    if (!Arith::is_diophantine(a.a) || !Arith::is_diophantine(a.b)) continue;
    const Term d = Arith::mk_sub(a.a, a.b);
    if (Arith::monomials(Arith::nonconstant_of(d)).empty()) continue;
    if (!Q::is_integer(Arith::constant_of(primitive(d)))) return atom;
  }
  return std::nullopt;
}

// The atoms of the context that the justification rho of an inconsistency
// names, negated: a disjunction that holds in every model. All atoms of the
// context when justifications are not kept.
std::vector<Atom> refutation(const Context& s, const Jst& rho) {
  std::vector<Atom> out;
  auto negated = [&out](const Atom& a) { out.push_back(Atom::negate(Arith::mk_neg, a)); };
  if (Jst::Mode::is_none()) {
    for (const Atom& a : s.ctxt_of()) negated(a);
  } else {
    Jst::axioms_of(rho).iter(negated);
  }
  return out;
}

// x = y, x >= y + 1 or y >= x + 1 for two integer terms to which the basic
// solution gives the same value. Not x > y: a strict bound of a slack known
// nonzero is taken as given over the rationals and tightens nothing.
std::vector<Atom> trichotomy(const Term& x, const Term& y) {
  const Term one = Arith::mk_one();
  return {Atom::mk_equal(x, y), Atom::mk_nonneg(Arith::mk_sub(Arith::mk_sub(x, y), one)),
          Atom::mk_nonneg(Arith::mk_sub(Arith::mk_sub(y, x), one))};
}

bool same_value(const Values& values, const Term& x, const Term& y, bool classes = false) {
  std::optional<Q> vx = values.of(x, classes);
  if (!vx) return false;
  std::optional<Q> vy = values.of(y, classes);
  return vy && Q::equal(*vx, *vy);
}

// Integer disequalities that the basic solution violates; with classes,
// also through the values of classes.
void diseq_splits(const Context& s, const Values& values, Round& round, bool classes = false) {
  const Partition& p = s.partition_of();
  p.d_of().map().iter([&](const Term& x, const D::Set& ys) {
    ys.iter([&](const D::Set::Elt& yj) {
      const Term& y = yj.first;
      if (round.full() || Term::cmp(x, y) > 0) return;
      if (!is_int(p, x) || !is_int(p, y)) return;
      if (same_value(values, x, y, classes)) round.add(trichotomy(x, y));
    });
  });
}

// Integer atoms of the context that the basic solution violates. Linear
// arithmetic keeps a strict bound or a disequality that it cannot state over
// integer variables (once rewritten over its own non-integer slacks) as a
// disequality of names of its own, which diseq_splits does not take for
// integers. A strict bound e > 0 at 0 is split into e <= 0 or e >= 1, a
// disequality d <> 0 at 0 into d = 0, d >= 1 or d <= -1 (e, d the primitive
// multiples of the atom's terms). An atom that the basic solution violates
// otherwise is a value that linear arithmetic did not keep: false, since
// then the question cannot be settled.
bool atom_splits(const Context& s, const Values& values, Round& round) {
  for (const Atom& atom : s.ctxt_of()) {
    if (round.full()) return true;
    const Atom::Structure& a = atom.atom();
    if (a.kind == Atom::Kind::TT || a.kind == Atom::Kind::FF) continue;
    const bool binary = a.kind == Atom::Kind::Equal || a.kind == Atom::Kind::Diseq;
    if (!Arith::is_diophantine(a.a) || (binary && !Arith::is_diophantine(a.b))) continue;
    const Term d = binary ? Arith::mk_sub(a.a, a.b) : a.a;
    if (Arith::monomials(Arith::nonconstant_of(d)).empty()) continue;
    const Term e = primitive(d);
    const std::optional<Q> v = values.of_linear(e);
    if (!v) continue;
    const Term one = Arith::mk_one();
    switch (a.kind) {
      case Atom::Kind::Equal:
        if (!Q::is_zero(*v)) return false;
        break;
      case Atom::Kind::Nonneg:
        if (Q::is_neg(*v)) return false;
        break;
      case Atom::Kind::Pos: {
        if (Q::is_neg(*v)) return false;
        if (!Q::is_zero(*v)) break;
        // e > 0 is e' >= 0 with e' the integer tightening of e.
        const Q c = Arith::constant_of(e);
        const Term tight =
            Arith::mk_addq(Q::of_z(Z::sub(Q::ceil(c), Z::of_int(1))), Arith::nonconstant_of(e));
        round.add({Atom::negate(Arith::mk_neg, atom), Atom::mk_nonneg(tight)});
        break;
      }
      case Atom::Kind::Diseq:
        if (!Q::is_zero(*v)) break;
        // A constant that is a fraction keeps e off 0 at integer points: the
        // basic solution is not one.
        if (!Q::is_integer(Arith::constant_of(e))) return false;
        round.add({Atom::mk_equal(a.a, a.b), Atom::mk_nonneg(Arith::mk_sub(e, one)),
                   Atom::mk_nonneg(Arith::mk_sub(Arith::mk_neg(e), one))});
        break;
      case Atom::Kind::TT:
      case Atom::Kind::FF:
        break;
    }
  }
  return true;
}

// The representatives of the variables that theories other than arithmetic
// speak about and that arithmetic gives a value.
Term::Var::Set shared_variables(const Context& s, const Values& values) {
  const Partition& p = s.partition_of();
  const Combine::E& e = s.eqs_of();
  Term::Var::Set out;
  // Right-hand sides may share subterms along exponentially many paths; a
  // set of variables needs each distinct subterm once.
  auto collect = [&](const Term& t) {
    Term::iter_once(
        [&](const Term& x) {
          const Term r = p.find(x).first;
          if (values.of(r)) out = out.add(r);
        },
        t);
  };
  for (const Solution::Set* set : {&e.u, &e.arr, &e.p, &e.cop, &e.cl, &e.set, &e.bv})
    set->iter([&](const Fact::Equal& eq) {
      collect(eq.lhs);
      collect(eq.rhs);
    });
  return out;
}

// Two shared integer variables of unknown relation that the basic solution
// makes equal: the other theories may need them apart or together.
void arrangement_splits(const Context& s, const Values& values, Round& round) {
  const Partition& p = s.partition_of();
  std::vector<Term> shared;
  for (const Term& x : shared_variables(s, values))
    if (is_int(p, x)) shared.push_back(x);
  for (std::size_t i = 0; i < shared.size(); ++i)
    for (std::size_t j = i + 1; j < shared.size(); ++j) {
      if (round.full()) return;
      const Term& x = shared[i];
      const Term& y = shared[j];
      if (p.is_equal_or_diseq(x, y).kind() != Jst::Three::X) continue;
      if (same_value(values, x, y)) round.add(either(Atom::mk_equal(x, y)));
    }
}

// Every product of the nonlinear store holds in the basic solution.
bool products_hold(const Context& s, const Values& values) {
  bool ok = true;
  s.eqs_of().nl.iter([&](const Fact::Equal& e) {
    if (!ok) return;
    std::optional<Q> lhs = values.of(e.lhs);
    std::optional<Q> product = Q::of_int(1);
    Pprod::iter(
        [&](const Term& factor, long n) {
          std::optional<Q> v = factor.is_var() ? values.of(factor) : std::nullopt;
          if (!v || !product) {
            product.reset();
            return;
          }
          product = Q::mult(*product, Q::expt(*v, n));
        },
        e.rhs);
    ok = lhs && product && Q::equal(*lhs, *product);
  });
  return ok;
}

}  // namespace

std::optional<Splits> open(const Context& s) {
  Round round;
  array_splits(s, round);
  conditional_splits(s, round);
  if (!round.empty()) return round.take();
  if (std::optional<Jst> rho = infeasible_row(s)) return Splits{refutation(s, *rho)};
  if (std::optional<Atom> a = infeasible_equality(s))
    return Splits{{Atom::negate(Arith::mk_neg, *a)}};
  const Values values(s);
  fractional_splits(s, values, round);
  if (!round.empty()) return round.take();
  diseq_splits(s, values, round);
  arrangement_splits(s, values, round);
  if (!round.empty()) return round.take();
  // Nothing is claimed that the basic solution does not show: the integer
  // atoms of the context and the disequalities of integer classes hold in
  // it, or are split.
  if (!atom_splits(s, values, round)) return std::nullopt;
  diseq_splits(s, values, round, true);
  if (!round.empty()) return round.take();
  if (!products_hold(s, values)) return std::nullopt;
  // Consequences given up on a budget may hold the contradiction.
  if (s.is_truncated()) return std::nullopt;
  return Splits();
}

}  // namespace Split
}  // namespace kav
