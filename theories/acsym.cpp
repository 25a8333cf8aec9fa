#include "theories/acsym.h"

#include <algorithm>
#include <cstddef>

#include "foundation/error.h"
#include "theories/term_map.h"

namespace kav::Acsym::Impl {

namespace {

// The factors of a in order, read along the right spine of its f-terms, up
// to and including the first factor that is not smaller than bound.
// chain[i] is the subterm of a whose first factor is factors[i]; the factors
// after the last one read are those of chain.back().
struct Chain {
  std::vector<Term> factors;
  std::vector<Term> chain;
};

Chain chain_of(const Sym& f, const Term& a, const Term& bound) {
  Chain c;
  Term t = a;
  while (is_interp(f, t)) {
    c.factors.push_back(t.args()[0]);
    c.chain.push_back(t);
    if (Term::cmp(bound, t.args()[0]) <= 0) return c;
    Term next = t.args()[1];
    t = std::move(next);
  }
  c.factors.push_back(t);
  c.chain.push_back(t);
  return c;
}

// Every factor of a, left to right, through f-terms in either argument.
std::vector<Term> leaves_of(const Sym& f, const Term& a) {
  std::vector<Term> out;
  std::vector<Term> todo{a};
  while (!todo.empty()) {
    Term t = std::move(todo.back());
    todo.pop_back();
    if (is_interp(f, t)) {
      todo.push_back(t.args()[1]);
      todo.push_back(t.args()[0]);
    } else {
      out.push_back(std::move(t));
    }
  }
  return out;
}

// The right-nested product of factors[0 .. n) in front of tail.
Term nest(const Sym& f, const std::vector<Term>& factors, std::size_t n, Term tail) {
  for (std::size_t i = n; i-- > 0;) tail = mk_app(f, factors[i], tail);
  return tail;
}

}  // namespace

bool is_interp(const Sym& f, const Term& a) {
  return a.is_app() && Sym::eq(a.sym(), f) && a.args().size() == 2;
}

std::pair<Term, Term> d_interp(const Sym& f, const Term& a) {
  if (!is_interp(f, a)) throw NotFound();
  return {a.args()[0], a.args()[1]};
}

Term mk_app(const Sym& f, const Term& a, const Term& b) { return Term::App::mk_app(f, {a, b}); }

Term make(const Sym& f, const Term& a, const Term& b) {
  std::vector<Term> ins = leaves_of(f, a);
  std::stable_sort(ins.begin(), ins.end(),
                   [](const Term& s, const Term& t) { return Term::cmp(s, t) < 0; });
  // Every factor of a goes in front of the first factor of b that is not
  // smaller, so b is read only up to the first one not smaller than the
  // greatest of them.
  const Chain into = chain_of(f, b, ins.back());
  const std::size_t nb = into.factors.size();
  // Merging the sorted factors gives the insertion sort's result in one
  // pass. Each factor keeps its position in b's chain (or none when it comes
  // from a), so that the longest unchanged tail of b is shared rather than
  // rebuilt.
  constexpr std::size_t kInserted = static_cast<std::size_t>(-1);
  std::vector<std::pair<Term, std::size_t>> out;
  out.reserve(ins.size() + nb);
  std::size_t i = 0, j = 0;
  while (i < ins.size() || j < nb) {
    if (j == nb || (i < ins.size() && Term::cmp(ins[i], into.factors[j]) <= 0)) {
      out.emplace_back(std::move(ins[i]), kInserted);
      ++i;
    } else {
      out.emplace_back(into.factors[j], j);
      ++j;
    }
  }
  std::size_t shared = 0;  // length of the tail of out that is a tail of b
  while (shared < nb && out[out.size() - 1 - shared].second == nb - 1 - shared) ++shared;
  std::vector<Term> factors;
  factors.reserve(out.size());
  for (auto& e : out) factors.push_back(std::move(e.first));
  if (shared > 0) return nest(f, factors, factors.size() - shared, into.chain[nb - shared]);
  return nest(f, factors, factors.size() - 1, factors.back());
}

Term iterate(const Sym& f, const Term& x, long n) {
  if (n <= 0) throw InvalidArgument("Acsym.iterate: multiplicity must be positive");
  if (n == 1) return x;
  std::vector<Term> factors = leaves_of(f, x);
  std::stable_sort(factors.begin(), factors.end(),
                   [](const Term& s, const Term& t) { return Term::cmp(s, t) < 0; });
  // Build from the last factor backwards: n copies of each, in order.
  Term t = factors.back();
  for (long k = 1; k < n; ++k) t = mk_app(f, factors.back(), t);
  for (std::size_t i = factors.size() - 1; i-- > 0;)
    for (long k = 0; k < n; ++k) t = mk_app(f, factors[i], t);
  return t;
}

long multiplicity(const Sym& f, const Term& x, const Term& a) {
  long count = 0;
  Term t = a;
  for (;;) {
    const bool more = is_interp(f, t);
    const Term factor = more ? t.args()[0] : t;
    const int c = Term::cmp(x, factor);
    if (c < 0) break;
    if (c == 0) ++count;
    if (!more) break;
    Term next = t.args()[1];
    t = std::move(next);
  }
  return count;
}

std::pair<Run, std::optional<Term>> decompose(const Sym& f, const Term& a) {
  if (!is_interp(f, a)) return {{a, 1}, std::nullopt};
  const Term x = a.args()[0];
  long count = 0;
  Term t = a;
  while (is_interp(f, t)) {
    if (!Term::eq(t.args()[0], x)) return {{x, count}, t};
    ++count;
    Term next = t.args()[1];
    t = std::move(next);
  }
  if (!Term::eq(t, x)) return {{x, count}, t};
  return {{x, count + 1}, std::nullopt};
}

std::vector<Run> runs(const Sym& f, const Term& a) {
  std::vector<Run> out;
  std::optional<Term> rest = a;
  while (rest) {
    auto [run, next] = decompose(f, *rest);
    out.push_back(std::move(run));
    rest = std::move(next);
  }
  return out;
}

Term of_list(const Sym& f, std::span<const Run> l) {
  if (l.empty()) throw InvalidArgument("Sig.of_list: empty list");
  Term t = iterate(f, l.back().first, l.back().second);
  for (std::size_t i = l.size() - 1; i-- > 0;) t = make(f, iterate(f, l[i].first, l[i].second), t);
  return t;
}

Term sigma(const Sym& f, const Sym& op, const std::vector<Term>& args) {
  if (Sym::eq(op, f) && args.size() == 2) return make(f, args[0], args[1]);
  return Term::App::mk_app(op, args);
}

Term map(const Sym& f, const std::function<Term(const Term&)>& g, const Term& a) {
  return TermMap::map(
      a, [&f](const Term& t) { return is_interp(f, t); },
      [&f](const Term&, std::vector<Term> args) { return make(f, args[0], args[1]); }, g);
}

Term apply(const Sym& f, const std::pair<Term, Term>& e, const Term& a) {
  return map(
      f, [&e](const Term& y) { return Term::eq(y, e.first) ? e.second : y; }, a);
}

}  // namespace kav::Acsym::Impl
