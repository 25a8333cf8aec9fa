// Shared helpers of the linear-arithmetic tests: a fixture with a fresh
// engine state and a few leaves, and an independent reading of canonical
// polynomials back into coefficient maps.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "foundation/init.h"
#include "foundation/name.h"
#include "foundation/sym.h"
#include "foundation/term.h"
#include "foundation/tools.h"
#include "foundation/var.h"
#include "theories/arith.h"

namespace kav::arith_test {

using Q = Mpa::Q;

inline Q q(long n, long d = 1) { return Q::of_ints(n, d); }

// A linear polynomial as data: constant and coefficient by leaf position.
struct Lin {
  Q c;
  std::map<std::size_t, Q> coef;  // no zero entries

  void add(std::size_t leaf, const Q& f) {
    Q v = coef.count(leaf) ? coef[leaf] + f : f;
    if (Q::is_zero(v))
      coef.erase(leaf);
    else
      coef[leaf] = v;
  }
  friend bool operator==(const Lin&, const Lin&) = default;
};

class ArithFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    init_foundation();
    Arith::init();
    Tools::do_at_reset();
    Arith::integer_solve = true;
  }

  static Term int_var(const char* n) {
    return Term::Var::mk_var(Name::of_string(n), Var::Cnstrnt::mk_real(Dom::Int));
  }
  static Term real_var(const char* n) {
    return Term::Var::mk_var(Name::of_string(n), Var::Cnstrnt::mk_real(Dom::Real));
  }
  static Term app(const char* f, std::vector<Term> args) {
    return Term::App::mk_app(Sym::Uninterp::make(Name::of_string(f)), std::move(args));
  }
};

// Reads a term back into a Lin over the given leaves, checking every
// invariant of the canonical form on the way; nothing when one fails (the
// reason goes to `why`).
inline std::optional<Lin> read_canonical(const Term& t, const std::vector<Term>& leaves,
                                         std::string* why) {
  auto fail = [why](const std::string& m) -> std::optional<Lin> {
    *why = m;
    return std::nullopt;
  };
  auto is_arith = [](const Term& a) { return a.is_app() && Sym::theory_of(a.sym()) == Th::la; };
  auto leaf_index = [&leaves](const Term& x) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < leaves.size(); ++i)
      if (Term::eq(leaves[i], x)) return i;
    return std::nullopt;
  };
  // A monomial: (leaf, coefficient).
  auto monomial = [&](const Term& m) -> std::optional<std::pair<Term, Q>> {
    if (!is_arith(m)) return std::make_pair(m, Q::one());
    if (m.sym().op() != Sym::Op::Multq || m.args().size() != 1) return std::nullopt;
    const Q& c = Sym::Arith::d_multq(m.sym());
    if (Q::is_zero(c) || Q::is_one(c) || is_arith(m.args()[0])) return std::nullopt;
    return std::make_pair(m.args()[0], c);
  };
  Lin lin{Q::zero(), {}};
  if (is_arith(t) && t.sym().op() == Sym::Op::Num) {
    if (!t.args().empty()) return fail("numeral with arguments");
    lin.c = Sym::Arith::d_num(t.sym());
    return lin;
  }
  std::vector<Term> ms;
  if (is_arith(t) && t.sym().op() == Sym::Op::Add) {
    const std::vector<Term>& xs = t.args();
    if (xs.size() < 2) return fail("sum of fewer than two arguments");
    std::size_t first = 0;
    if (is_arith(xs[0]) && xs[0].sym().op() == Sym::Op::Num) {
      lin.c = Sym::Arith::d_num(xs[0].sym());
      if (Q::is_zero(lin.c)) return fail("sum with a zero numeral");
      first = 1;
    }
    ms.assign(xs.begin() + static_cast<std::ptrdiff_t>(first), xs.end());
  } else {
    ms.push_back(t);
  }
  std::optional<Term> prev;
  for (const Term& m : ms) {
    auto mono = monomial(m);
    if (!mono) return fail("ill-formed monomial " + Term::to_string(m));
    if (prev && Term::cmp(*prev, mono->first) <= 0) return fail("monomials out of order");
    prev = mono->first;
    auto i = leaf_index(mono->first);
    if (!i) return fail("unknown leaf " + Term::to_string(mono->first));
    lin.coef[*i] = mono->second;
  }
  return lin;
}

}  // namespace kav::arith_test
