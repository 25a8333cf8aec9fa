#include "theories/pprod.h"

#include "foundation/error.h"
#include "foundation/mpa.h"
#include "theories/arith.h"
#include "theories/term_map.h"

namespace kav::Pprod {

namespace {

using Q = Mpa::Q;

// The domain of a variable term, or nullopt for any other term and for a
// variable without one.
std::optional<Dom> var_dom(const Term& a) {
  if (!a.is_var()) return std::nullopt;
  try {
    return Term::Var::dom_of(a);
  } catch (const NotFound&) {
    return std::nullopt;
  }
}

// x^n for n >= 1 by repeated multiplication from the left, as a^n =
// a·a^(n-1) says.
Term repeat(const Term& a, long n) {
  Term r = a;
  for (long i = 1; i < n; ++i) r = mk_mult(a, r);
  return r;
}

}  // namespace

Term mk_mult(const Term& a, const Term& b) {
  if (Arith::is_interp(a)) return mk_mult_arith(a.sym(), a.args(), b);
  if (Arith::is_interp(b)) return mk_mult_arith(b.sym(), b.args(), a);
  return Mult::make(a, b);
}

Term mk_mult_arith(const Sym& op, const std::vector<Term>& l, const Term& b) {
  switch (op.op()) {
    case Sym::Op::Num:
      KAV_ASSERT(l.empty());
      return Arith::mk_multq(Sym::Arith::d_num(op), b);
    case Sym::Op::Multq:
      KAV_ASSERT(l.size() == 1);
      return Arith::mk_multq(Sym::Arith::d_multq(op), mk_mult(l[0], b));
    case Sym::Op::Add:
      return mk_mult_add(b, l);
    default:
      break;
  }
  KAV_ASSERT(false);
  return Term();
}

Term mk_mult_add(const Term& b, const std::vector<Term>& l) {
  const std::vector<Term> products = Term::mapl([&b](const Term& ai) { return mk_mult(b, ai); }, l);
  return Arith::mk_addl(products);
}

Term mk_multl(std::span<const Term> l) {
  Term r = Arith::mk_one();
  for (const Term& a : l) r = mk_mult(r, a);
  return r;
}

namespace {

// a^n for n >= 0 without the bound: divide takes apart products that are
// already built, whatever their exponents.
Term power(const Term& a, long n) {
  if (n == 0) return Arith::mk_one();
  // Canonical forms are unique, so each shape may take its shortest way to
  // the same power.
  if (!Arith::is_interp(a)) return Mult::iterate(a, n);
  if (Arith::is_num(a)) return Arith::mk_num(Q::expt(Arith::d_num(a), n));
  if (Arith::is_multq(a))
    return Arith::mk_multq(Q::expt(Sym::Arith::d_multq(a.sym()), n), power(a.args()[0], n));
  return repeat(a, n);
}

}  // namespace

Term mk_expt(const Term& a, long n) {
  if (n < 0) throw InvalidArgument("Pprod.mk_expt: negative exponent");
  if (n > max_expt && !Arith::is_num(a))
    throw InvalidArgument("^ " + std::to_string(n) + ": exponent beyond the bound of " +
                          std::to_string(max_expt));
  return power(a, n);
}

Term sigma(const Sym& op, const std::vector<Term>& args) {
  (void)op;
  if (args.size() == 2) return mk_mult(args[0], args[1]);
  return Term::App::mk_app(Sig::f(), args);
}

Term map(const std::function<Term(const Term&)>& g, const Term& a) {
  return TermMap::map(
      a, [](const Term& t) { return is_interp(t); },
      [](const Term&, std::vector<Term> args) { return mk_mult(args[0], args[1]); }, g);
}

Term divide(const Term& p, const std::pair<Term, long>& ym) {
  const auto& [y, m] = ym;
  // The pieces to multiply back, in the order of p.
  std::vector<Term> kept;
  Term rest = p;
  for (;;) {
    auto [run, next] = decompose(rest);
    const auto& [x, n] = run;
    const int c = Term::cmp(y, x);
    if (c < 0) throw InvalidArgument("Pprod.divide: denumerator not found");
    if (c == 0) {
      kept.push_back(power(x, n - m));
      if (next) kept.push_back(*next);
      break;
    }
    kept.push_back(power(x, n));
    if (!next) throw InvalidArgument("Pprod.divide: denumerator not found");
    rest = *next;
  }
  Term r = kept.back();
  for (std::size_t i = kept.size() - 1; i-- > 0;) r = mk_mult(kept[i], r);
  return r;
}

Dom dom_of(const Term& a) {
  // Every factor must have a domain, so all are visited even after one is
  // found not to be Int.
  bool all_int = true;
  std::vector<Term> todo{a};
  while (!todo.empty()) {
    Term t = std::move(todo.back());
    todo.pop_back();
    if (is_interp(t)) {
      todo.push_back(t.args()[1]);
      todo.push_back(t.args()[0]);
      continue;
    }
    const std::optional<Dom> d = var_dom(t);
    if (!d) throw NotFound();
    all_int = all_int && *d == Dom::Int;
  }
  return all_int ? Dom::Int : Dom::Real;
}

Dom dom(const std::function<Dom(const Term&)>& lookup, const Sym& op,
        const std::vector<Term>& args) {
  (void)op;
  std::vector<Dom> ds;
  ds.reserve(args.size());
  for (const Term& a : args) {
    const std::optional<Dom> d = var_dom(a);
    std::optional<Dom> found;
    try {
      found = lookup(a);
    } catch (const NotFound&) {
    }
    if (d)
      ds.push_back(found ? Dom::inter(*d, *found) : *d);
    else
      ds.push_back(found ? *found : Dom(Dom::Real));
  }
  return Dom::multl(ds);
}

}  // namespace kav::Pprod
