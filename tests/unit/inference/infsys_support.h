// Shared set-up of the inference-system tests: a fixture with a fresh engine
// state, a small driver that runs one inference system the way the
// combination does (one step per asserted atom, pending partition equalities
// and disequalities propagated to a fixpoint), and the translation of atoms
// into SMT-LIB for the z3 judge.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/atom.h"
#include "foundation/init.h"
#include "foundation/jst.h"
#include "foundation/name.h"
#include "foundation/pretty.h"
#include "foundation/sym.h"
#include "foundation/term.h"
#include "foundation/tools.h"
#include "foundation/var.h"
#include "inference/fact.h"
#include "inference/g.h"
#include "inference/infsys.h"
#include "inference/partition.h"
#include "tests/support/z3.h"

namespace kav::infsys_test {

inline Term var(const std::string& n) {
  return Term::Var::mk_var(Name::of_string(n), Var::Cnstrnt::mk_unconstrained());
}
inline Sym fsym(const std::string& n) { return Sym::Uninterp::make(Name::of_string(n)); }
inline Term app(const Sym& f, std::vector<Term> args) {
  return Term::App::mk_app(f, std::move(args));
}
inline std::string show(const Term& t) { return Term::to_string(t); }

class InfsysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    init_foundation();
    Tools::do_at_reset();
    Pretty::flag = Pretty::Mode::Mixfix;
    Jst::Mode::set(Jst::Mode::Dep);
    Infsys::g = G();
    Infsys::p = Partition();
  }
  void TearDown() override {
    Infsys::g = G();
    Infsys::p = Partition();
  }
};

// One inference system I driven through its interface. A state is the
// theory's set and the partition; `step` runs one processing step on a state
// and returns the new state or the justification of an inconsistency. The
// states a caller keeps are never changed.
template <class I>
struct Driver {
  struct State {
    typename I::T e;
    Partition p;
  };
  struct Outcome {
    std::optional<State> ok;
    std::optional<Jst> inconsistent;
  };

  // Hands every pending partition equality, then disequality, to I until
  // none is pending.
  static void propagate() {
    for (;;) {
      if (!Infsys::p.equal().is_empty()) {
        I::propagate(Infsys::p.fresh_equal());
        continue;
      }
      if (!Infsys::p.diseq().is_empty()) {
        I::propagate_diseq(Infsys::p.fresh_diseq());
        continue;
      }
      return;
    }
  }

  static Outcome step(const State& st, const std::function<void()>& body) {
    Infsys::g = G();
    Infsys::p = st.p;
    I::initialize(st.e);
    try {
      body();
      propagate();
      return {State{I::finalize(), Infsys::p}, std::nullopt};
    } catch (const Jst::Inconsistent& x) {
      return {std::nullopt, x.jst()};
    }
  }

  // a = b as an axiom: a variable equality goes to the partition, any
  // other to I.
  static void add_equal(const Term& a, const Term& b) {
    Atom at = Atom::mk_equal(a, b);
    Fact::Equal e = Fact::Equal::make(a, b, Jst::axiom(at));
    if (Fact::Equal::is_var(e)) {
      Infsys::p.merge(e);
    } else {
      I::merge(e);
    }
  }
  static void add_diseq(const Term& a, const Term& b) {
    Atom at = Atom::mk_diseq(a, b);
    Fact::Diseq d = Fact::Diseq::make(a, b, Jst::axiom(at));
    if (Fact::Diseq::is_var(d)) {
      Infsys::p.dismerge(d);
    } else {
      I::dismerge(d);
    }
  }
  static Outcome assert_equal(const State& st, const Term& a, const Term& b) {
    return step(st, [&] { add_equal(a, b); });
  }
  static Outcome assert_diseq(const State& st, const Term& a, const Term& b) {
    return step(st, [&] { add_diseq(a, b); });
  }
};

// SMT-LIB text of terms and atoms. Variables print by name; applications of
// uninterpreted symbols as (f args); numerals, sums and rational multiples
// as real arithmetic. `extra` may translate other applications first.
struct Smt {
  std::function<std::optional<std::string>(const Term&, const Smt&)> extra;

  std::string term(const Term& t) const {
    if (t.is_var()) return "|" + show(t) + "|";
    if (extra)
      if (auto s = extra(t, *this)) return *s;
    const Sym& f = t.sym();
    switch (f.op()) {
      case Sym::Op::Num:
        return q(Sym::Arith::d_num(f));
      case Sym::Op::Multq:
        return "(* " + q(Sym::Arith::d_multq(f)) + " " + term(t.args()[0]) + ")";
      case Sym::Op::Add: {
        std::string s = "(+";
        for (const Term& a : t.args()) s += " " + term(a);
        return s + ")";
      }
      default:
        break;
    }
    std::string name = "|" + Sym::to_string(f) + "|";
    if (t.args().empty()) return name;
    std::string s = "(" + name;
    for (const Term& a : t.args()) s += " " + term(a);
    return s + ")";
  }
  static std::string q(const Mpa::Q& v) {
    std::string n = Mpa::Z::to_string(Mpa::Q::numerator(Mpa::Q::abs(v)));
    std::string d = Mpa::Z::to_string(Mpa::Q::denominator(v));
    std::string r = "(/ " + n + ".0 " + d + ".0)";
    return Mpa::Q::is_neg(v) ? "(- " + r + ")" : r;
  }
  std::string atom(const Atom& a) const {
    const Atom::Structure& s = a.atom();
    switch (s.kind) {
      case Atom::Kind::TT:
        return "true";
      case Atom::Kind::FF:
        return "false";
      case Atom::Kind::Equal:
        return "(= " + term(s.a) + " " + term(s.b) + ")";
      case Atom::Kind::Diseq:
        return "(not (= " + term(s.a) + " " + term(s.b) + "))";
      case Atom::Kind::Nonneg:
        return "(>= " + term(s.a) + " 0.0)";
      case Atom::Kind::Pos:
        return "(> " + term(s.a) + " 0.0)";
    }
    return "true";
  }
  // The script asserting every atom of rho and then `goal`.
  std::string script(const std::string& preamble, const Jst& rho,
                     const std::string& goal = "") const {
    std::ostringstream out;
    out << preamble << "\n";
    for (const Atom& a : Jst::axioms_of(rho).elements()) out << "(assert " << atom(a) << ")\n";
    if (!goal.empty()) out << "(assert " << goal << ")\n";
    out << "(check-sat)\n";
    return out.str();
  }
};

}  // namespace kav::infsys_test
