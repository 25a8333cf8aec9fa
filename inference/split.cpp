#include "inference/split.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <unordered_map>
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
  std::size_t size() const { return out_.size(); }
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

std::vector<Atom> refutation(const Context& s, const Jst& rho);

// A split over integers holds in every model only for variables declared
// integer. A variable that is an integer on this path because its class
// holds one (x = i) may be a fraction on another, where the split would
// cut off its models: the split then also names the atoms that make x an
// integer, negated. None for a declared integer.
std::vector<Atom> unless_int(const Context& s, const Term& x) {
  if (Term::Var::is_int(x)) return {};
  const std::optional<Jst> rho = s.partition_of().is_int(x);
  return rho ? refutation(s, *rho) : std::vector<Atom>{};
}

// The reason why the class of x holds integers only, dep0 for a declared
// integer.
Jst int_reason(const Partition& p, const Term& x) {
  if (Term::Var::is_int(x)) return Jst::dep0();
  return p.is_int(x).value_or(Jst::dep0());
}

std::vector<Atom> joined_atoms(std::vector<Atom> a, const std::vector<Atom>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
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
  // Only the arrays and indices of the entries matter here, not the
  // justifications of their views: each entry costs one look-up at most.
  std::vector<const Fact::Equal*> reads;
  // The indices of the writes by the class of the written array, each in
  // store order: a read meets only the writes of its array's class, not
  // every write.
  std::unordered_map<const void*, std::vector<Term>> writes_of;
  s.eqs_of().arr.iter([&](const Fact::Equal& e) {
    if (Funarr::is_select(e.rhs)) {
      reads.push_back(&e);
    } else if (Funarr::is_update(e.rhs)) {
      const Term y = p.find(e.lhs).first;
      if (y.is_var()) writes_of[y.id()].push_back(e.rhs.args()[1]);
    }
  });
  for (const Fact::Equal* r : reads) {
    const Term& a = r->rhs.args()[0];
    const Term& j = r->rhs.args()[1];
    if (!a.is_var()) continue;
    auto it = writes_of.find(p.find(a).first.id());
    if (it == writes_of.end()) continue;
    for (const Term& i : it->second) {
      if (round.full()) return;
      if (p.is_equal_or_diseq(i, j).kind() != Jst::Three::X) continue;
      round.add(either(Atom::mk_equal(i, j)));
    }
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
    const std::vector<Atom> reason = unless_int(s, f.x);
    if (Q::is_pos(f.q))
      round.add(joined_atoms({le, ge}, reason));
    else
      round.add(joined_atoms({ge, le}, reason));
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
    if (Q::is_integer(mc) && Q::is_integer(Q::div(mc, Q::of_z(g)))) return;
    // The row rests also on what makes its variables integers.
    Jst rho = Jst::dep2(e.rho, int_reason(p, e.lhs));
    for (const Term& y : Arith::leaves_of(rest)) rho = Jst::dep2(rho, int_reason(p, y));
    found = rho;
  });
  return found;
}

struct TermLess {
  bool operator()(const Term& a, const Term& b) const { return Term::cmp(a, b) < 0; }
};

// Indices of rows, increasing.
using Sources = std::vector<std::size_t>;

Sources joined(const Sources& a, const Sources& b) {
  Sources out;
  std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
  return out;
}

// An equation sum of a_i·y_i = c over integer unknowns y_i, with the rows it
// was combined from.
struct IntegerRow {
  std::map<Term, Z, TermLess> a;
  Z c;
  Sources sources;
};

// row += f·other.
void add_multiple(IntegerRow& row, const Z& f, const IntegerRow& other) {
  row.c = Z::add(row.c, Z::mult(f, other.c));
  for (const auto& [y, q] : other.a) {
    auto [it, fresh] = row.a.emplace(y, Z::mult(f, q));
    if (!fresh) it->second = Z::add(it->second, Z::mult(f, q));
    if (Z::equal(it->second, Z::zero())) row.a.erase(it);
  }
  row.sources = joined(row.sources, other.sources);
}

bool divides(const Z& g, const Z& c) { return Q::is_integer(Q::div(Q::of_z(c), Q::of_z(g))); }

// The rows of a system of equations over integer unknowns that has no
// integer solution, none when it has one. Exact: a row whose coefficients
// have a gcd g divides by it, or has no solution when g does not divide its
// constant; a unit coefficient solves its row for its unknown, which is
// then eliminated from the other rows; otherwise the unimodular change of
// unknowns y_k := y_k - floor(a_j / a_k)·y_j, for the coefficient a_k of
// least size, reduces the row's coefficients as Euclid's algorithm does
// until one is a unit. A change of unknowns maps integer solutions to
// integer solutions both ways, so it needs no justification.
std::optional<Sources> integer_infeasible(std::vector<IntegerRow> rows) {
  while (!rows.empty()) {
    IntegerRow row = std::move(rows.back());
    rows.pop_back();
    for (;;) {
      Z g = Z::zero();
      for (const auto& [y, q] : row.a) g = Z::gcd(g, q);
      if (Z::equal(g, Z::zero())) {
        if (!Z::equal(row.c, Z::zero())) return row.sources;
        break;
      }
      if (!divides(g, row.c)) return row.sources;
      if (!Z::equal(g, Z::one())) {
        for (auto& [y, q] : row.a) q = Z::divexact(q, g);
        row.c = Z::divexact(row.c, g);
      }
      auto unit = std::find_if(row.a.begin(), row.a.end(), [](const auto& yq) {
        return Z::equal(yq.second, Z::one()) || Z::equal(yq.second, Z::of_int(-1));
      });
      if (unit != row.a.end()) {
        // y = (c - the rest) / a with a = ±1, put into every other row.
        const Term y = unit->first;
        const Z a = unit->second;
        for (IntegerRow& other : rows) {
          auto it = other.a.find(y);
          if (it == other.a.end()) continue;
          const Z f = Z::sub(Z::zero(), Z::mult(it->second, a));
          add_multiple(other, f, row);
        }
        break;
      }
      auto least = row.a.begin();
      for (auto it = row.a.begin(); it != row.a.end(); ++it)
        if (Z::lt(Q::to_z(Q::abs(Q::of_z(it->second))), Q::to_z(Q::abs(Q::of_z(least->second)))))
          least = it;
      const Term yk = least->first;
      const Z ak = least->second;
      // The factors of the change, from this row; then the change in every
      // row (this one included), b_j := b_j - f_j·b_k.
      std::vector<std::pair<Term, Z>> factors;
      for (const auto& [y, q] : row.a)
        if (!y.same(yk)) factors.emplace_back(y, Q::floor(Q::div(Q::of_z(q), Q::of_z(ak))));
      auto change = [&](IntegerRow& r) {
        auto bk = r.a.find(yk);
        if (bk == r.a.end()) return;
        const Z b = bk->second;
        for (const auto& [y, f] : factors) {
          if (Z::equal(f, Z::zero())) continue;
          auto [it, fresh] = r.a.emplace(y, Z::sub(Z::zero(), Z::mult(f, b)));
          if (!fresh) it->second = Z::sub(it->second, Z::mult(f, b));
          if (Z::equal(it->second, Z::zero())) r.a.erase(it);
        }
      };
      change(row);
      for (IntegerRow& other : rows) change(other);
    }
  }
  return std::nullopt;
}

// y when it is a variable of the user's of integer domain, else such a
// variable in its class; none when there is none. A split over it holds
// on every path, whatever the classes there.
std::optional<Term> user_variable(const Partition& p, const Term& y) {
  auto is_user_int = [](const Term& x) {
    return x.is_var() && !Term::Var::is_internal(x) && Term::Var::is_int(x);
  };
  if (is_user_int(y)) return y;
  std::optional<Term> member;
  p.iter_if(
      [&](const Term& z) {
        if (!member && is_user_int(z)) member = z;
      },
      y);
  return member;
}

// The rows of the solution set taken together: a rational combination of
// rows in which every leaf that need not be an integer cancels is an equation
// over integers (x = -64/3 - k and z = -21 - k for a real k give
// x - z = -1/3), and the equations so found may have no integer solution
// together though each row has one. Branching on x or z then walks along k
// for ever. Gaussian elimination of the leaves that need not be integers
// gives a basis of those equations, each scaled to integer coefficients.
// With unbounded, the leaves of the engine's that are integers of unbounded
// range are eliminated too, so that what is left has a bounded range but
// for the user's variables. The held variables, when given, are kept like
// integers: what is left then says how the integers lean on them. With
// bounded_reals, so are the leaves that need not be integers but have a
// bounded range: what is left is then a combination of integers whose
// range those leaves bound.
class Combinations {
 public:
  Combinations(const Context& s, bool unbounded, const Term::Set* held = nullptr,
               bool bounded_reals = false);
  const std::vector<IntegerRow>& rows() const { return integral_; }
  // The justification of the rows that the sources name.
  Jst jst_of(const Sources& sources) const {
    std::vector<Jst> used;
    for (std::size_t k : sources) used.push_back(jsts_[k]);
    return Jst::dep(used);
  }

 private:
  std::vector<Jst> jsts_;
  std::vector<IntegerRow> integral_;
};

Combinations::Combinations(const Context& s, bool unbounded, const Term::Set* held,
                           bool bounded_reals) {
  const Partition& p = s.partition_of();
  const Combine::Config cfg = s.config_of();
  std::map<Term, bool, TermLess> bounded;
  auto is_bounded = [&](const Term& x) {
    auto [it, fresh] = bounded.emplace(x, true);
    if (!fresh) return it->second;
    try {
      Combine::maximize(cfg, x);
      Combine::minimize(cfg, x);
    } catch (const La::Unbounded&) {
      it->second = false;
    }
    return it->second;
  };
  // Kept: integers, and with unbounded only those of the user's or of
  // bounded range.
  auto kept = [&](const Term& x) {
    if (held && held->mem(x)) return true;
    if (bounded_reals && x.is_var() && !is_int(p, x) && is_bounded(x)) return true;
    if (!x.is_var() || !is_int(p, x)) return false;
    return !unbounded || user_variable(p, x) || is_bounded(x);
  };
  struct Row {
    Q c;                                // 0 = c + the sum of the leaves' terms
    std::map<Term, Q, TermLess> reals;  // leaves that need not be integers
    std::map<Term, Q, TermLess> ints;
    Sources sources;
  };
  auto add_to = [](std::map<Term, Q, TermLess>& m, const Term& x, const Q& q) {
    auto [it, fresh] = m.emplace(x, q);
    if (!fresh) it->second = Q::add(it->second, q);
    if (Q::is_zero(it->second)) m.erase(it);
  };
  std::vector<Row> pivots;
  s.eqs_of().la.iter([&](const Fact::Equal& e) {
    Row row{Arith::constant_of(e.rhs), {}, {}, {jsts_.size()}};
    // A row rests on its equation, and on the equalities that make a leaf
    // of no integer domain of its own an integer.
    std::vector<Jst> why{e.rho};
    auto leaf = [&](const Term& x, const Q& q) {
      const bool integer = kept(x);
      if (integer && !Term::Var::is_int(x))
        if (std::optional<Jst> rho = p.is_int(x)) why.push_back(*rho);
      add_to(integer ? row.ints : row.reals, x, q);
    };
    leaf(e.lhs, Q::of_int(-1));
    const Term rest = Arith::nonconstant_of(e.rhs);
    for (const Term& mono : Arith::monomials(rest))
      leaf(Arith::variable_of_mono(mono), Arith::coefficient_of_mono(mono));
    jsts_.push_back(Jst::dep(why));
    for (const Row& pivot : pivots) {
      const auto& [x, q] = *pivot.reals.begin();
      auto it = row.reals.find(x);
      if (it == row.reals.end()) continue;
      const Q f = Q::minus(Q::div(it->second, q));
      row.c = Q::add(row.c, Q::mult(f, pivot.c));
      for (const auto& [y, r] : pivot.reals) add_to(row.reals, y, Q::mult(f, r));
      for (const auto& [y, r] : pivot.ints) add_to(row.ints, y, Q::mult(f, r));
      row.sources = joined(row.sources, pivot.sources);
    }
    if (!row.reals.empty()) {
      pivots.push_back(std::move(row));
      return;
    }
    // Scaled to integers: sum of m·q_i·y_i = -m·c.
    Z m = Q::denominator(row.c);
    for (const auto& [y, q] : row.ints) m = Z::lcm(m, Q::denominator(q));
    IntegerRow ir;
    ir.c = Q::to_z(Q::minus(Q::mult(Q::of_z(m), row.c)));
    for (const auto& [y, q] : row.ints) ir.a.emplace(y, Q::to_z(Q::mult(Q::of_z(m), q)));
    ir.sources = std::move(row.sources);
    integral_.push_back(std::move(ir));
  });
}

// The justification of rows whose combinations have no integer solution,
// none when there are none.
std::optional<Jst> infeasible_combination(const Combinations& combinations) {
  const std::optional<Sources> sources = integer_infeasible(combinations.rows());
  if (!sources) return std::nullopt;
  return combinations.jst_of(*sources);
}

// Branching on a linear form instead of a variable. Along an unbounded
// direction each integer variable may take ever new fractional values
// while a combination of them stays in a bounded range that holds no
// integer (x - 2z between -1.98 and -1.5, say): the part of an integral
// combination over the user's variables, divided by the gcd of its
// coefficients, takes integer values, and when its value is a fraction
// and its range is bounded it is split like a variable. Each split
// holds for all integers, whatever the rows it was found from.
void form_splits(const Context& s, const Combinations& combinations, const Values& values,
                 Round& round) {
  const Combine::Config cfg = s.config_of();
  const Partition& p = s.partition_of();
  for (const IntegerRow& row : combinations.rows()) {
    if (round.full()) return;
    std::vector<std::pair<Term, Z>> part;
    Z g = Z::zero();
    for (const auto& [y, q] : row.a)
      if (std::optional<Term> x = user_variable(p, y)) {
        part.emplace_back(*x, q);
        g = Z::gcd(g, q);
      }
    if (part.size() < 2) continue;
    Term form = Arith::mk_zero();
    for (const auto& [x, q] : part)
      form = Arith::mk_add(form, Arith::mk_multq(Q::of_z(Z::divexact(q, g)), x));
    if (Arith::monomials(form).size() < 2) continue;
    const std::optional<Q> v = values.of_linear(form);
    if (!v || Q::is_integer(*v)) continue;
    try {
      Combine::minimize(cfg, form);
      Combine::maximize(cfg, form);
    } catch (const La::Unbounded&) {
      continue;
    }
    const Z below = Q::floor(*v);
    const Atom le = Atom::mk_nonneg(Arith::mk_sub(Arith::mk_num(Q::of_z(below)), form));
    const Atom ge = Atom::mk_nonneg(Arith::mk_sub(form, Arith::mk_num(Q::of_z(Z::succ(below)))));
    round.add({le, ge});
  }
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
      if (same_value(values, x, y, classes))
        round.add(joined_atoms(joined_atoms(trichotomy(x, y), unless_int(s, x)), unless_int(s, y)));
    });
  });
}

// The rows taken together with the held variables and the bounded reals
// kept: a combination over integers, held variables and bounded reals
// only whose part over the user's integers has
// a bounded range and an integer value v in the basic solution is split at
// v. Branching on one integer of such a row at a time walks along the
// others for ever where they are unbounded (k = -5 + 5/2·h - w and
// j = -7 + 4·h - w with w unbounded and 0 < h <= 3/10: k = -5, then j = -7,
// and on), while the form (k - j = 2 - 3/2·h) has no integer in its range
// but v, which the held variable refutes.
void strict_form_splits(const Context& s, const Values& values, const Term::Set& held,
                        Round& round) {
  const Combine::Config cfg = s.config_of();
  const Partition& p = s.partition_of();
  const Combinations combinations(s, true, &held, true);
  for (const IntegerRow& row : combinations.rows()) {
    if (round.full()) return;
    bool leans = false;
    std::vector<std::pair<Term, Z>> part;
    Z g = Z::zero();
    for (const auto& [y, q] : row.a) {
      if (held.mem(y)) {
        leans = true;
      } else if (std::optional<Term> x = user_variable(p, y)) {
        part.emplace_back(*x, q);
        g = Z::gcd(g, q);
      }
    }
    if (!leans || part.size() < 2) continue;
    Term form = Arith::mk_zero();
    for (const auto& [x, q] : part)
      form = Arith::mk_add(form, Arith::mk_multq(Q::of_z(Z::divexact(q, g)), x));
    if (Arith::monomials(form).size() < 2) continue;
    const std::optional<Q> v = values.of_linear(form);
    if (!v || !Q::is_integer(*v)) continue;
    try {
      Combine::minimize(cfg, form);
      Combine::maximize(cfg, form);
    } catch (const La::Unbounded&) {
      continue;
    }
    round.add(trichotomy(form, Arith::mk_num(*v)));
  }
}

// An integer variable whose row leans on a real variable that the basic
// solution puts at the value of one it is kept apart from (a slack of a
// strict bound, at 0): the integer's value v there is one that the
// rationals need not leave it, and near it the integer is a fraction. So
// it is split at v: x = v, x >= v + 1 or x <= v - 1. Deep in a search,
// forms of such integers are split first.
void strict_splits(const Context& s, const Values& values, Round& round, bool deep) {
  const Partition& p = s.partition_of();
  Term::Set held;
  p.d_of().map().iter([&](const Term& x, const D::Set& ys) {
    ys.iter([&](const D::Set::Elt& yj) {
      const Term& y = yj.first;
      if (!same_value(values, x, y)) return;
      if (!is_int(p, x)) held = held.add(x);
      if (!is_int(p, y)) held = held.add(y);
    });
  });
  if (held.is_empty()) return;
  if (deep) {
    strict_form_splits(s, values, held, round);
    if (!round.empty()) return;
  }
  s.eqs_of().la.iter([&](const Fact::Equal& e) {
    if (round.full() || !is_int(p, e.lhs)) return;
    const std::optional<Q> v = values.of(e.lhs);
    if (!v || !Q::is_integer(*v)) return;
    bool leans = false;
    for (const Term& y : Arith::leaves_of(Arith::nonconstant_of(e.rhs)))
      leans = leans || held.mem(p.find(y).first) || held.mem(y);
    if (leans) round.add(joined_atoms(trichotomy(e.lhs, Arith::mk_num(*v)), unless_int(s, e.lhs)));
  });
}

// The linear term a over declared integers that it equals in s: each other
// variable replaced by a declared integer of its class or by the constant
// that linear arithmetic fixes it to. None where a variable has neither.
std::optional<Term> integral_form(const Context& s, const Term& a) {
  const Partition& p = s.partition_of();
  Term out = Arith::mk_num(Arith::constant_of(a));
  for (const Term& m : Arith::monomials(a)) {
    const Term x = Arith::variable_of_mono(m);
    if (!x.is_var()) return std::nullopt;
    std::optional<Term> y;
    if (Term::Var::is_int(x)) y = x;
    p.iter_if(
        [&](const Term& z) {
          if (!y && Term::Var::is_int(z) && !Term::Var::is_internal(z)) y = z;
        },
        x);
    if (!y) {
      const Fact::Equal* e = s.eqs_of().la.lookup(p.find(x).first);
      if (!e || !Arith::is_num(e->rhs)) return std::nullopt;
      y = e->rhs;
    }
    out = Arith::mk_add(out, Arith::mk_multq(Arith::coefficient_of_mono(m), *y));
  }
  if (!Arith::is_diophantine(out) || Arith::monomials(Arith::nonconstant_of(out)).empty())
    return std::nullopt;
  return out;
}

// A strict bound e > 0 or a disequality e <> 0 over variables that are not
// all declared integers, whose value in the basic solution is 0, where e
// equals a term d over declared integers: over the rationals a value near 0
// satisfies it, but d takes integer values only. Split on d itself, which
// holds in every model: d <= 0 or d >= 1 for the bound, d = 0, d >= 1 or
// d <= -1 for the disequality.
void integral_atom_split(const Context& s, const Values& values, const Atom::Structure& a,
                         Round& round) {
  const Term e = a.kind == Atom::Kind::Diseq ? Arith::mk_sub(a.a, a.b) : a.a;
  const std::optional<Term> d0 = integral_form(s, e);
  if (!d0) return;
  const Term d = primitive(*d0);
  const std::optional<Q> v = values.of_linear(d);
  if (!v || !Q::is_zero(*v) || !Q::is_integer(Arith::constant_of(d))) return;
  if (a.kind == Atom::Kind::Pos)
    round.add(
        {Atom::mk_nonneg(Arith::mk_neg(d)), Atom::mk_nonneg(Arith::mk_sub(d, Arith::mk_one()))});
  else
    round.add(trichotomy(d, Arith::mk_num(Q::of_int(0))));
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
    if (!Arith::is_diophantine(a.a) || (binary && !Arith::is_diophantine(a.b))) {
      if (a.kind == Atom::Kind::Pos || a.kind == Atom::Kind::Diseq)
        integral_atom_split(s, values, a, round);
      continue;
    }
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

std::optional<Splits> open(const Context& s, long rounds, bool* of_arrays) {
  Round round;
  array_splits(s, round);
  const std::size_t reads = round.size();
  conditional_splits(s, round);
  if (of_arrays != nullptr) *of_arrays = !round.empty() && round.size() == reads;
  if (!round.empty()) return round.take();
  if (std::optional<Jst> rho = infeasible_row(s)) return Splits{refutation(s, *rho)};
  const bool deep = rounds >= kDeepRound;
  std::optional<Combinations> combinations;
  if (deep) {
    combinations.emplace(s, false);
    if (std::optional<Jst> rho = infeasible_combination(*combinations))
      return Splits{refutation(s, *rho)};
  }
  if (std::optional<Atom> a = infeasible_equality(s))
    return Splits{{Atom::negate(Arith::mk_neg, *a)}};
  const Values values(s);
  if (deep) form_splits(s, Combinations(s, true), values, round);
  if (deep && round.empty()) form_splits(s, Combinations(s, true, nullptr, true), values, round);
  if (round.empty()) fractional_splits(s, values, round);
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
  strict_splits(s, values, round, deep);
  if (!round.empty()) return round.take();
  if (!products_hold(s, values)) return std::nullopt;
  // Consequences given up on a budget may hold the contradiction.
  if (s.is_truncated()) return std::nullopt;
  return Splits();
}

}  // namespace Split
}  // namespace kav
