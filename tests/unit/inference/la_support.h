// Shared helpers of the linear-arithmetic inference tests: a driver that
// asserts atoms the way the combination does and hands the partition's new
// equalities and disequalities back to the arithmetic, independent checks
// of the tableau invariants, and the translation of atoms to SMT-LIB for
// z3.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/atom.h"
#include "foundation/init.h"
#include "foundation/jst.h"
#include "foundation/name.h"
#include "foundation/term.h"
#include "foundation/tools.h"
#include "inference/fact.h"
#include "inference/g.h"
#include "inference/infsys.h"
#include "inference/la.h"
#include "inference/partition.h"
#include "tests/support/z3.h"
#include "theories/arith.h"

namespace kav::la_test {

using Q = Mpa::Q;
using Eqn = Fact::Equal;

// The number of random rounds: n, times KAV_ORACLE_SCALE when set (for
// longer runs by hand).
inline int rounds(int n) {
  const char* s = std::getenv("KAV_ORACLE_SCALE");
  const int k = s ? std::atoi(s) : 1;
  return n * (k > 0 ? k : 1);
}

// A linear constraint over the variables x0, x1, ... of a problem:
// c0 + sum ci·xi  op  0.
struct Lin {
  enum class Op { Eq, Ne, Lt, Le, Gt, Ge };
  std::vector<long> coef;
  long c0 = 0;
  Op op = Op::Eq;
};

inline const char* smt_op(Lin::Op op) {
  switch (op) {
    case Lin::Op::Eq:
      return "=";
    case Lin::Op::Ne:
      return "distinct";
    case Lin::Op::Lt:
      return "<";
    case Lin::Op::Le:
      return "<=";
    case Lin::Op::Gt:
      return ">";
    case Lin::Op::Ge:
      return ">=";
  }
  return "?";
}

inline std::string smt_num(long n) {
  return n < 0 ? "(- " + std::to_string(-n) + ")" : std::to_string(n);
}

inline std::string smt_q(const Q& q) {
  const std::string n = Mpa::Z::to_string(Q::numerator(Q::abs(q)));
  const std::string d = Mpa::Z::to_string(Q::denominator(q));
  const std::string a = d == "1" ? n : "(/ " + n + " " + d + ")";
  return Q::is_neg(q) ? "(- " + a + ")" : a;
}

inline std::string smt_poly(const Lin& l) {
  std::string s = "(+ " + smt_num(l.c0);
  for (size_t i = 0; i < l.coef.size(); ++i)
    if (l.coef[i] != 0) s += " (* " + smt_num(l.coef[i]) + " x" + std::to_string(i) + ")";
  return s + ")";
}

inline std::string smt_assert(const Lin& l) {
  return std::string("(assert (") + smt_op(l.op) + " " + smt_poly(l) + " 0))\n";
}

// A problem: variables x0, x1, ... of given domains and the constraints
// asserted so far, with the atom each constraint was asserted as.
class Problem {
 public:
  Problem(int nvars, Dom d) : Problem(std::vector<Dom>(nvars, d)) {}
  explicit Problem(const std::vector<Dom>& doms) : doms_(doms) {
    for (size_t i = 0; i < doms.size(); ++i)
      vars_.push_back(Term::Var::mk_var(Name::of_string("x" + std::to_string(i)),
                                        Var::Cnstrnt::mk_real(doms[i])));
  }
  const std::vector<Term>& vars() const { return vars_; }

  Term poly(const Lin& l) const {
    Term t = Arith::mk_num(Q::of_int(l.c0));
    for (size_t i = 0; i < l.coef.size(); ++i)
      if (l.coef[i] != 0) t = Arith::mk_add(t, Arith::mk_multq(Q::of_int(l.coef[i]), vars_[i]));
    return t;
  }

  // The atom of l, recorded for the translation of justifications.
  Atom atom_of(const Lin& l) {
    const Term a = poly(l);
    const Term z = Arith::mk_zero();
    Atom at;
    switch (l.op) {
      case Lin::Op::Eq:
        at = Atom::mk_equal(a, z);
        break;
      case Lin::Op::Ne:
        at = Atom::mk_diseq(a, z);
        break;
      case Lin::Op::Ge:
        at = Atom::mk_nonneg(a);
        break;
      case Lin::Op::Le:
        at = Atom::mk_nonneg(Arith::mk_neg(a));
        break;
      case Lin::Op::Gt:
        at = Atom::mk_pos(a);
        break;
      case Lin::Op::Lt:
        at = Atom::mk_pos(Arith::mk_neg(a));
        break;
    }
    by_atom_[Atom::index_of(at)] = l;
    return at;
  }

  // Asserts l through the operation of the inference system that the
  // combination would call, then drains the propagations.
  void assert_lin(const Lin& l) {
    asserted_.push_back(l);
    const Atom at = atom_of(l);
    const Jst rho = Jst::axiom(at);
    const Term a = poly(l);
    const Term z = Arith::mk_zero();
    switch (l.op) {
      case Lin::Op::Eq:
        La::merge(Eqn::make(a, z, rho));
        break;
      case Lin::Op::Ne:
        La::dismerge(Fact::Diseq::make(a, z, rho));
        break;
      case Lin::Op::Ge:
        La::nonneg(Fact::Nonneg::make(a, rho));
        break;
      case Lin::Op::Le:
        La::nonneg(Fact::Nonneg::make(Arith::mk_neg(a), rho));
        break;
      case Lin::Op::Gt:
        La::pos(Fact::Pos::make(a, rho));
        break;
      case Lin::Op::Lt:
        La::pos(Fact::Pos::make(Arith::mk_neg(a), rho));
        break;
    }
    drain();
  }

  // Hands every pending variable equality and disequality of the partition
  // to the arithmetic, as the combination loop does.
  void drain() {
    for (int guard = 0; guard < 100000; ++guard) {
      if (!Infsys::p.equal().is_empty()) {
        La::propagate(Infsys::p.fresh_equal());
      } else if (!Infsys::p.diseq().is_empty()) {
        La::propagate_diseq(Infsys::p.fresh_diseq());
      } else {
        return;
      }
    }
    FAIL() << "propagation does not end";
  }

  // SMT-LIB script of the given constraints.
  std::string script(const std::vector<Lin>& ls, const std::string& extra = "") const {
    std::ostringstream out;
    auto all = [this](Dom d) {
      return std::all_of(doms_.begin(), doms_.end(), [d](Dom e) { return e == d; });
    };
    if (all(Dom::Int) || all(Dom::Real))
      out << "(set-logic " << (all(Dom::Int) ? "QF_LIA" : "QF_LRA") << ")\n";
    for (size_t i = 0; i < vars_.size(); ++i)
      out << "(declare-fun x" << i << " () " << (doms_[i] == Dom::Int ? "Int" : "Real") << ")\n";
    for (const Lin& l : ls) out << smt_assert(l);
    out << extra << "(check-sat)\n";
    return out.str();
  }
  const std::vector<Lin>& asserted() const { return asserted_; }

  // The constraints a justification cites; false when it cites an atom
  // never asserted.
  bool constraints_of(const Jst& rho, std::vector<Lin>* out) const {
    bool ok = true;
    Jst::axioms_of(rho).iter([&](const Atom& a) {
      auto it = by_atom_.find(Atom::index_of(a));
      if (it == by_atom_.end())
        ok = false;
      else
        out->push_back(it->second);
    });
    return ok;
  }

 private:
  std::vector<Dom> doms_;
  std::vector<Term> vars_;
  std::vector<Lin> asserted_;
  std::map<long, Lin> by_atom_;
};

class LaFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    init_foundation();
    Arith::init();
    Tools::do_at_reset();
    Arith::integer_solve = true;
    Jst::Mode::set(Jst::Mode::Dep);
    La::s = La::S::empty();
    Infsys::p = Partition::empty();
    Infsys::g = G::empty();
    La::do_infer = false;
  }

  static Term int_var(const char* n) {
    return Term::Var::mk_var(Name::of_string(n), Var::Cnstrnt::mk_real(Dom::Int));
  }
  static Term real_var(const char* n) {
    return Term::Var::mk_var(Name::of_string(n), Var::Cnstrnt::mk_real(Dom::Real));
  }
  static Term num(long n) { return Arith::mk_num(Q::of_int(n)); }
  static Term add(const Term& a, const Term& b) { return Arith::mk_add(a, b); }
  static Term sub(const Term& a, const Term& b) { return Arith::mk_sub(a, b); }
  static Term mul(long q, const Term& a) { return Arith::mk_multq(Q::of_int(q), a); }
};

// Every invariant of the solution set, recomputed independently; empty when
// all hold, else the first broken one.
inline std::string check_invariants(const La::S& s) {
  std::ostringstream why;
  std::vector<Eqn> eqs = s.to_list();
  std::reverse(eqs.begin(), eqs.end());
  Term::Var::Set lhs;
  for (const Eqn& e : eqs) lhs = lhs.add(e.lhs);
  Term::Var::Map<Term::Var::Set> dep;
  Term::Var::Set zero;
  for (const Eqn& e : eqs) {
    if (!e.lhs.is_var()) return "left side not a variable";
    std::string t = Term::to_string(e.lhs) + " = " + Term::to_string(e.rhs);
    bool bad = false;
    Term::iter(
        [&](const Term& v) {
          if (lhs.mem(v)) bad = true;
          const Term::Var::Set* xs = dep.lookup(v);
          dep = dep.add(v, (xs ? *xs : Term::Var::Set()).add(e.lhs));
        },
        e.rhs);
    if (bad) return "not solved: " + t;
    if (La::is_slack(e.lhs)) {
      if (!La::is_restricted(e.rhs)) return "T row over an unrestricted variable: " + t;
      const Q c = Arith::constant_of(e.rhs);
      if (Q::is_neg(c)) return "T row with a negative constant: " + t;
      if (Q::is_zero(c)) zero = zero.add(e.lhs);
    }
  }
  if (!(zero == s.ext())) return "zero index differs from its recomputation";
  std::vector<std::pair<Term, Term::Var::Set>> a, b;
  for (const auto& kv : dep) a.emplace_back(kv.key, kv.value);
  b = s.use().to_list();
  std::reverse(b.begin(), b.end());
  if (a.size() != b.size()) return "dependency index differs from its recomputation";
  for (size_t i = 0; i < a.size(); ++i)
    if (!Term::eq(a[i].first, b[i].first) || !(a[i].second == b[i].second))
      return "dependency index differs at " + Term::to_string(a[i].first);
  // Part of the index is found by scanning the rows: each variable's set,
  // asked for alone, is the recomputed one as well.
  for (const auto& [v, xs] : a) {
    if (!(s.dep(v) == xs)) return "dependency set differs at " + Term::to_string(v);
    if (!s.is_independent(v))
      return "variable of a right side not independent: " + Term::to_string(v);
  }
  for (const Eqn& e : eqs)
    if (!s.dep(e.lhs).is_empty()) return "left side with dependents: " + Term::to_string(e.lhs);
  // Once the propagations are drained, the rows mention representatives of
  // the partition only.
  for (const Eqn& e : eqs) {
    std::string bad;
    auto check = [&bad](const Term& v) {
      if (bad.empty() && !Infsys::p.is_canonical(v)) bad = Term::to_string(v);
    };
    check(e.lhs);
    Term::iter(check, e.rhs);
    if (!bad.empty()) return "row mentions the non-representative " + bad;
  }
  // The basic solution satisfies every row.
  Term::Map<Term> g = La::ground(s);
  for (const Eqn& e : eqs) {
    Term v = Arith::map(
        [&g](const Term& x) {
          const Term* t = g.lookup(x);
          return t ? *t : x;
        },
        e.rhs);
    const Term* l = g.lookup(e.lhs);
    if (!l || !Term::eq(*l, v)) return "basic solution violates " + Term::to_string(e.lhs);
  }
  return "";
}

}  // namespace kav::la_test
