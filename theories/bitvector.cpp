#include "theories/bitvector.h"

#include <algorithm>
#include <map>
#include <string>

#include "foundation/exc.h"
#include "foundation/pretty.h"
#include "foundation/sys.h"
#include "foundation/tools.h"
#include "foundation/trace.h"
#include "foundation/var.h"
#include "theories/term_map.h"

namespace kav {
namespace Bitvector {

std::vector<Term> fresh;

namespace {

using Eqn = std::pair<Term, Term>;

bool is_bv_app(const Term& a) { return a.is_app() && Sym::Bv::is(a.sym()); }

bool is_const_app(const Term& a) {
  return a.is_app() && a.sym().op() == Sym::Op::Const && a.args().empty();
}
bool is_conc_app(const Term& a) {
  return a.is_app() && a.sym().op() == Sym::Op::Conc && a.args().size() == 2;
}
bool is_sub_app(const Term& a) {
  return a.is_app() && a.sym().op() == Sym::Op::Sub && a.args().size() == 1;
}

// A piece of a concatenation with the width its parent's symbol gives it.
struct Piece {
  Term t;
  long w;
};

// The pieces of a (width w), low positions first: nested concatenations are
// opened, anything else is one piece. Iterative, so long chains are safe.
std::vector<Piece> pieces(const Term& a, long w) {
  std::vector<Piece> out;
  std::vector<Piece> todo{{a, w}};
  while (!todo.empty()) {
    Piece p = std::move(todo.back());
    todo.pop_back();
    if (is_conc_app(p.t)) {
      auto [n, m] = Sym::Bv::d_conc(p.t.sym());
      todo.push_back({p.t.args()[1], m});
      todo.push_back({p.t.args()[0], n});
    } else {
      out.push_back(std::move(p));
    }
  }
  return out;
}

// mk_conc for a right operand b that is not a concatenation: the merges at
// the seam, else the new application.
Term join(long n, long m, Term a, Term b) {
  for (;;) {
    if (n == 0 && m == 0) return mk_eps();
    if (n == 0) return b;
    if (m == 0) return a;
    if (is_const_app(b)) {
      if (is_const_app(a)) return mk_const(Bitv::append(d_const(a), d_const(b)));
      if (is_conc_app(a) && is_const_app(a.args()[1])) {
        // (a1 ++ c1) ++ c2 becomes a1 ++ c1c2, merged again at the new seam.
        Bitv c = Bitv::append(d_const(a.args()[1]), d_const(b));
        n = Sym::Bv::d_conc(a.sym()).first;
        m = Bitv::length(c);
        Term a1 = a.args()[0];
        a = std::move(a1);
        b = mk_const(c);
        continue;
      }
    }
    if (is_sub_app(a) && is_sub_app(b)) {
      auto [n1, i, j] = Sym::Bv::d_sub(a.sym());
      auto [n2, i2, k] = Sym::Bv::d_sub(b.sym());
      if (n1 == n2 && i2 == j + 1 && Term::eq(a.args()[0], b.args()[0]))
        return mk_sub(n1, i, k, a.args()[0]);
    }
    return Term::App::mk_app(Sym::Bv::mk_conc(n, m), {a, b});
  }
}

[[noreturn]] void ill_formed_sub() { throw Failure("Bv.mk_sub: ill-formed expression"); }

}  // namespace

Term mk_const(const Bitv& c) { return Term::App::mk_const(Sym::Bv::mk_const(c)); }
Term mk_zero(long n) { return mk_const(Bitv::create(n, false)); }
Term mk_one(long n) { return mk_const(Bitv::create(n, true)); }
Term mk_eps() { return mk_const(Bitv()); }

Term mk_conc(long n, long m, const Term& a, const Term& b) {
  Sym::Bv::conc_width(n, m);
  if (n == 0 && m == 0) return mk_eps();
  if (n == 0) return b;
  if (m == 0) return a;
  if (!is_conc_app(b)) return join(n, m, a, b);
  // a ++ (b1 ++ b2) is (a ++ b1) ++ b2: join the pieces of b one by one.
  Term acc = a;
  long w = n;
  for (Piece& p : pieces(b, m)) {
    acc = join(w, p.w, std::move(acc), std::move(p.t));
    w += p.w;
  }
  return acc;
}

Term mk_sub(long n, long i, long j, const Term& a0) {
  Term a = a0;
  for (;;) {
    if (i == 0 && j == n - 1) return a;
    if (j < i) return mk_eps();
    if (!is_bv_app(a)) return Term::App::mk_app(Sym::Bv::mk_sub(n, i, j), {a});
    switch (a.sym().op()) {
      case Sym::Op::Const:
        if (!a.args().empty()) ill_formed_sub();
        return mk_const(Bitv::sub(d_const(a), i, j - i + 1));
      case Sym::Op::Sub: {
        if (a.args().size() != 1) ill_formed_sub();
        auto [n1, i1, j1] = Sym::Bv::d_sub(a.sym());
        (void)j1;
        n = n1;
        i += i1;
        j += i1;
        Term x = a.args()[0];
        a = std::move(x);
        continue;
      }
      case Sym::Op::Conc: {
        if (a.args().size() != 2) ill_formed_sub();
        // The extraction is pushed into the pieces it overlaps.
        std::vector<Piece> ps = pieces(a, n);
        std::vector<std::pair<Piece, long>> hit;  // overlapping pieces, offsets
        long off = 0;
        for (Piece& p : ps) {
          if (p.w > 0 && off <= j && off + p.w - 1 >= i) hit.push_back({p, off});
          off += p.w;
        }
        if (hit.empty()) ill_formed_sub();
        if (hit.size() == 1) {
          auto& [p, o] = hit.front();
          n = p.w;
          i -= o;
          j -= o;
          Term x = p.t;
          a = std::move(x);
          continue;
        }
        Term acc;
        long w = 0;
        for (auto& [p, o] : hit) {
          long lo = std::max(i - o, 0L);
          long hi = std::min(j - o, p.w - 1);
          Term part = mk_sub(p.w, lo, hi, p.t);
          acc = acc.is_null() ? part : mk_conc(w, hi - lo + 1, acc, part);
          w += hi - lo + 1;
        }
        return acc;
      }
      default:
        ill_formed_sub();
    }
  }
}

Term mk_concl(const std::vector<std::pair<long, Term>>& l) {
  if (l.empty()) return mk_eps();
  // Pieces that are no constant, no extraction and not empty never merge at
  // a seam, so every mk_conc of the fold only appends the pieces of its
  // right operand to its left one: the fold is the first term followed by
  // the pieces of the others, nested to the left.
  auto plain = [](const Piece& p) { return !(is_const_app(p.t) || is_sub_app(p.t) || p.w == 0); };
  bool all_plain = true;
  std::vector<Piece> rest;
  for (size_t i = 0; i < l.size() && all_plain; ++i) {
    for (Piece& p : pieces(l[i].second, l[i].first)) {
      if (!plain(p)) {
        all_plain = false;
        break;
      }
      if (i > 0) rest.push_back(std::move(p));
    }
  }
  if (all_plain) {
    Term acc = l.front().second;
    long w = l.front().first;
    for (Piece& p : rest) {
      acc = Term::App::mk_app(Sym::Bv::mk_conc(w, p.w), {std::move(acc), std::move(p.t)});
      w += p.w;
    }
    return acc;
  }
  Term acc = l.back().second;
  long w = l.back().first;
  for (size_t i = l.size() - 1; i-- > 0;) {
    acc = mk_conc(l[i].first, w, l[i].second, acc);
    w += l[i].first;
  }
  return acc;
}

Term mk_conc3(long n, long m, long k, const Term& a, const Term& b, const Term& c) {
  return mk_conc(n, m + k, a, mk_conc(m, k, b, c));
}

std::pair<Term, Term> cut(long n, long i, const Term& a) {
  return {mk_sub(n, 0, i - 1, a), mk_sub(n, i, n - 1, a)};
}

Term mk_iterate(long n, const Term& a, long k) {
  if (k <= 0) return mk_eps();
  // Without constants and extractions no seam merges, and the copies are
  // simply the pieces of a repeated, nested to the left.
  std::vector<Piece> ps = pieces(a, n);
  bool plain = std::none_of(ps.begin(), ps.end(), [](const Piece& p) {
    return is_const_app(p.t) || is_sub_app(p.t) || p.w == 0;
  });
  if (plain) {
    Term acc = ps.front().t;
    long w = ps.front().w;
    for (long c = 0; c < k; ++c) {
      for (size_t t = (c == 0 ? 1 : 0); t < ps.size(); ++t) {
        acc = Term::App::mk_app(Sym::Bv::mk_conc(w, ps[t].w), {acc, ps[t].t});
        w += ps[t].w;
      }
    }
    return acc;
  }
  Term acc = a;
  for (long c = 2; c <= k; ++c) acc = mk_conc(n, n * (c - 1), a, acc);
  return acc;
}

Term sigma(const Sym& f, const std::vector<Term>& args) {
  if (Sym::Bv::is(f)) {
    switch (f.op()) {
      case Sym::Op::Const:
        if (args.empty()) return Term::App::mk_const(f);
        break;
      case Sym::Op::Conc:
        if (args.size() == 2) {
          auto [n, m] = Sym::Bv::d_conc(f);
          return mk_conc(n, m, args[0], args[1]);
        }
        break;
      case Sym::Op::Sub:
        if (args.size() == 1) {
          auto [n, i, j] = Sym::Bv::d_sub(f);
          return mk_sub(n, i, j, args[0]);
        }
        break;
      default:
        break;
    }
  }
  throw Failure("Bv.sigma: ill-formed expression");
}

std::pair<Sym, std::vector<Term>> d_interp(const Term& a) {
  if (!is_bv_app(a)) throw NotFound();
  return {a.sym(), a.args()};
}

bool is_interp(const Term& a) { return is_const_app(a) || is_conc_app(a) || is_sub_app(a); }

const Bitv& d_const(const Term& a) {
  if (!is_const_app(a)) throw NotFound();
  return Sym::Bv::d_const(a.sym());
}

std::tuple<long, long, Term, Term> d_conc(const Term& a) {
  if (!is_conc_app(a)) throw NotFound();
  auto [n, m] = Sym::Bv::d_conc(a.sym());
  return {n, m, a.args()[0], a.args()[1]};
}

std::tuple<long, long, long, Term> d_sub(const Term& a) {
  if (!is_sub_app(a)) throw NotFound();
  auto [n, i, j] = Sym::Bv::d_sub(a.sym());
  return {n, i, j, a.args()[0]};
}

bool is_const(const Bitv& c, const Term& a) {
  return is_const_app(a) && Bitv::equal(c, d_const(a));
}
bool is_eps(const Term& a) { return is_const_app(a) && Bitv::length(d_const(a)) == 0; }
bool is_zero(const Term& a) { return is_const_app(a) && Bitv::all_zeros(d_const(a)); }
bool is_one(const Term& a) { return is_const_app(a) && Bitv::all_ones(d_const(a)); }

std::optional<long> width(const Term& a) {
  if (is_bv_app(a)) return Sym::Bv::width(a.sym());
  if (a.is_var()) {
    try {
      return Term::Var::width_of(a);
    } catch (const NotFound&) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

bool is_pure(const Term& a) { return Term::is_pure(Th::bv, a); }

Term mk_fresh(long n) {
  if (n == 0) return mk_eps();
  Term x = Term::Var::mk_fresh(Th::bv, std::nullopt, Var::Cnstrnt::mk_bitvector(n));
  fresh.push_back(x);
  return x;
}

bool is_fresh(const Term& x) {
  return std::any_of(fresh.begin(), fresh.end(), [&x](const Term& f) { return Term::eq(f, x); });
}

namespace {

// A stretch of bits: positions lo..hi of a leaf, or constant bits (leaf
// null).
struct Run {
  Term leaf;
  long lo, hi;
  Bitv bits;
};

// The runs of a (width w), low positions first, with adjacent stretches of
// one leaf and adjacent constants joined.
std::vector<Run> runs(const Term& a, long w) {
  std::vector<Run> out;
  for (Piece& p : pieces(a, w)) {
    Run r;
    if (is_const_app(p.t)) {
      r = {Term(), 0, 0, d_const(p.t)};
    } else if (is_sub_app(p.t)) {
      auto [n, i, j] = Sym::Bv::d_sub(p.t.sym());
      (void)n;
      r = {p.t.args()[0], i, j, Bitv()};
    } else {
      r = {p.t, 0, p.w - 1, Bitv()};
    }
    if (!out.empty()) {
      Run& last = out.back();
      if (last.leaf.is_null() && r.leaf.is_null()) {
        last.bits = Bitv::append(last.bits, r.bits);
        continue;
      }
      if (!last.leaf.is_null() && !r.leaf.is_null() && last.hi + 1 == r.lo &&
          Term::eq(last.leaf, r.leaf)) {
        last.hi = r.hi;
        continue;
      }
    }
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace

bool same_bits(const Term& a, const Term& b) {
  if (Term::eq(a, b)) return true;
  std::optional<long> wa = width(a), wb = width(b);
  if (!wa || !wb || *wa != *wb) return false;
  std::vector<Run> ra = runs(a, *wa), rb = runs(b, *wb);
  if (ra.size() != rb.size()) return false;
  for (size_t k = 0; k < ra.size(); ++k) {
    const Run& x = ra[k];
    const Run& y = rb[k];
    if (x.leaf.is_null() != y.leaf.is_null()) return false;
    if (x.leaf.is_null() ? !Bitv::equal(x.bits, y.bits)
                         : !(Term::eq(x.leaf, y.leaf) && x.lo == y.lo && x.hi == y.hi))
      return false;
  }
  return true;
}

// Numbers.

namespace {
std::map<std::pair<long, Mpa::Z>, Bitv>& nat2bitv_table() {
  static std::map<std::pair<long, Mpa::Z>, Bitv> table;
  return table;
}
}  // namespace

Mpa::Z bitv2nat(const Bitv& c) {
  mpz_class acc = 0;
  for (long i = Bitv::length(c) - 1; i >= 0; --i)
    if (Bitv::get(c, i)) mpz_setbit(acc.get_mpz_t(), static_cast<mp_bitcnt_t>(i));
  return Mpa::Z(acc);
}

Bitv nat2bitv(long n, const Mpa::Z& x) {
  if (n < 0) throw InvalidArgument("Bitvector.nat2bitv: negative width");
  auto key = std::make_pair(n, x);
  auto& table = nat2bitv_table();
  if (auto it = table.find(key); it != table.end()) return it->second;
  Bitv v;
  if (x <= Mpa::Z::zero()) {
    v = Bitv::create(n, false);
  } else {
    const mpz_class& z = x.mpz();
    long digits = static_cast<long>(mpz_sizeinbase(z.get_mpz_t(), 2));
    if (digits > n)
      throw InvalidArgument("Bitvector.nat2bitv: " + Mpa::Z::to_string(x) + " needs " +
                            std::to_string(digits) + " bits, more than " + std::to_string(n));
    // The numeral is written most significant digit first, from bit 0 on,
    // after n - digits leading zeros.
    std::string text(static_cast<size_t>(n), '0');
    for (long t = 0; t < digits; ++t)
      if (mpz_tstbit(z.get_mpz_t(), static_cast<mp_bitcnt_t>(digits - 1 - t)))
        text[static_cast<size_t>(n - digits + t)] = '1';
    v = Bitv::from_string(text);
  }
  table.emplace(std::move(key), v);
  return v;
}

// Traversals.

namespace {

enum class IllFormed { Leaf, Skip, Fail };

// Visits the leaves of a left to right until visit returns true; returns
// whether it did.
template <class Visit>
bool walk(const Term& a, IllFormed ill, Visit&& visit) {
  std::vector<Term> todo{a};
  while (!todo.empty()) {
    Term t = std::move(todo.back());
    todo.pop_back();
    if (!is_bv_app(t)) {
      if (visit(t)) return true;
      continue;
    }
    if (is_const_app(t)) continue;
    if (is_conc_app(t)) {
      todo.push_back(t.args()[1]);
      todo.push_back(t.args()[0]);
      continue;
    }
    if (is_sub_app(t)) {
      todo.push_back(t.args()[0]);
      continue;
    }
    switch (ill) {
      case IllFormed::Leaf:
        if (visit(t)) return true;
        break;
      case IllFormed::Skip:
        break;
      case IllFormed::Fail:
        KAV_ASSERT(false);
    }
  }
  return false;
}

}  // namespace

void iter(const std::function<void(const Term&)>& f, const Term& a) {
  walk(a, IllFormed::Leaf, [&f](const Term& t) {
    f(t);
    return false;
  });
}

std::vector<Term> fold_leaves(const Term& a) {
  std::vector<Term> out;
  walk(a, IllFormed::Fail, [&out](const Term& t) {
    out.push_back(t);
    return false;
  });
  return out;
}

bool exists(const std::function<bool(const Term&)>& p, const Term& a) {
  return walk(a, IllFormed::Skip, p);
}

Term map(const std::function<Term(const Term&)>& f, const Term& a) {
  // Constants are nodes without arguments, so they come back unchanged.
  return TermMap::map(
      a,
      [](const Term& t) {
        if (!is_bv_app(t)) return false;
        KAV_ASSERT(is_const_app(t) || is_conc_app(t) || is_sub_app(t));
        return true;
      },
      [](const Term& t, std::vector<Term> args) {
        if (is_conc_app(t)) {
          auto [n, m] = Sym::Bv::d_conc(t.sym());
          return mk_conc(n, m, args[0], args[1]);
        }
        auto [n, i, j] = Sym::Bv::d_sub(t.sym());
        return mk_sub(n, i, j, args[0]);
      },
      f);
}

Term apply(const std::pair<Term, Term>& e, const Term& a) {
  return map([&e](const Term& t) { return Term::eq(t, e.first) ? e.second : t; }, a);
}

// The solver.

namespace {

const char* const kLevel = "bv'";

void pp_eqn(Formatter& fmt, const Eqn& e) {
  Pretty::infix(fmt, Term::pp, "=", Term::pp, e.first, e.second);
}

// The pending equations are kept with their head at the back.
using Pending = std::vector<Eqn>;

void trace_solve(const Pending& el, const Term::Subst::t& sl) {
  if (!Trace::is_active(kLevel)) return;
  Pending head_first(el.rbegin(), el.rend());
  Trace::msg(
      kLevel, "Solve",
      [](Formatter& fmt, const std::pair<Pending, Term::Subst::t>& p) {
        Pretty::pair(
            fmt, [](Formatter& f, const Pending& l) { Pretty::list(f, pp_eqn, l); },
            Term::Subst::pp, p.first, p.second);
      },
      std::make_pair(head_first, sl));
}

void trace_sub(const Eqn& e) {
  if (!Trace::is_active(kLevel)) return;
  Trace::msg(kLevel, "Solve(sub)", pp_eqn, e);
}

// x occurs in t: t is x, or t is a bit-vector application with x in an
// argument. Terms of other theories are not entered.
bool occurs(const Term& x, const Term& t0) {
  std::vector<Term> todo{t0};
  while (!todo.empty()) {
    Term t = std::move(todo.back());
    todo.pop_back();
    if (Term::eq(x, t)) return true;
    if (is_bv_app(t))
      for (const Term& s : t.args()) todo.push_back(s);
  }
  return false;
}

struct State {
  Pending el;
  Term::Subst::t sl;
};

// Adds the solved equation a = b: substitutes it into the pending and the
// solved equations and records it.
void add(State& st, const Term& a, const Term& b) {
  if (Term::eq(a, b)) return;
  std::optional<long> wa = width(a), wb = width(b);
  if (wa && wb && *wa != *wb) throw Exc::Inconsistent();
  Eqn e{a, b};
  if (a.is_var() && b.is_var()) {
    if (is_fresh(a) && !is_fresh(b))
      e = {b, a};
    else if (Term::cmp(a, b) < 0)
      e = {b, a};
  }
  for (Eqn& p : st.el) p = {Bitvector::apply(e, p.first), Bitvector::apply(e, p.second)};
  if (e.first.is_var() && e.second.is_var() && is_fresh(e.first) && is_fresh(e.second))
    st.sl = Term::Subst::fuse(Bitvector::apply, e, st.sl);
  else
    st.sl = Term::Subst::compose(Bitvector::apply, e, st.sl);
}

// Puts the equations l in front of the pending ones, l's head first.
void push_front(Pending& el, const std::vector<Eqn>& l) {
  for (size_t k = l.size(); k-- > 0;) el.push_back(l[k]);
}

// x = f1 ++ t ++ f2 for the stretch x[i..j] of x (width n) equal to t, with
// f1, f2 fresh of widths i and n - j - 1 (f2 made first).
void add_stretch(State& st, const Term& x, long n, long i, long j, const Term& t) {
  Term f2 = mk_fresh(n - j - 1);
  Term f1 = mk_fresh(i);
  add(st, x, mk_conc3(i, j - i + 1, n - j - 1, f1, t, f2));
}

// x[i..j] = x[k..l] for one vector x of width n: the stretch x[i..l]
// (i < k) has period k - i, so it is a repetition of fresh variables.
void solve_periodic(State& st, const Term& a, const Term& b) {
  auto [n, i0, j0, x] = d_sub(a);
  auto [n2, k0, l0, y] = d_sub(b);
  (void)n2;
  (void)y;
  if (j0 - i0 != l0 - k0) throw Exc::Inconsistent();
  bool swap = k0 < i0;
  Eqn e = swap ? Eqn{b, a} : Eqn{a, b};
  trace_sub(e);
  long i = std::min(i0, k0), k = std::max(i0, k0);
  long l = swap ? j0 : l0;
  long p = k - i;
  long len = l - i + 1;
  long q = len / p, r = len % p;
  Term w;
  if (r == 0) {
    w = mk_iterate(p, mk_fresh(p), q);
  } else {
    Term y1 = mk_fresh(r);
    Term y2 = mk_fresh(p - r);
    w = mk_conc(r, q * p, y1, mk_iterate(p, mk_conc(p - r, r, y2, y1), q));
  }
  trace_sub({mk_sub(n, i, l, x), w});
  add_stretch(st, x, n, i, l, w);
}

// The equation between a constant and an extraction, or between extractions
// of two different vectors: the vector of the extraction a is solved
// (for two extractions, the vector that is greater by Term::cmp).
void solve_stretch(State& st, const Term& a, const Term& b) {
  if (is_sub_app(b)) {
    Term x = std::get<3>(d_sub(a));
    Term y = std::get<3>(d_sub(b));
    if (Term::cmp(x, y) < 0) {
      solve_stretch(st, b, a);
      return;
    }
  }
  auto [n, i, j, x] = d_sub(a);
  add_stretch(st, x, n, i, j, b);
}

void orient_and_add(State& st, const Term& a, const Term& b) {
  if (Term::cmp(a, b) < 0)
    add(st, b, a);
  else
    add(st, a, b);
}

}  // namespace

std::vector<std::pair<Term, Term>> decompose(const std::pair<Term, Term>& e) {
  Pending todo{e};
  std::vector<Eqn> acc;
  while (!todo.empty()) {
    Sys::check_break();
    Eqn p = std::move(todo.back());
    todo.pop_back();
    const Term& a = p.first;
    const Term& b = p.second;
    if (Term::eq(a, b)) continue;
    bool ca = is_conc_app(a), cb = is_conc_app(b);
    if (ca && cb) {
      auto [n1, m1, x1, y1] = d_conc(a);
      auto [n2, m2, x2, y2] = d_conc(b);
      if (n1 == n2) {
        push_front(todo, {{x1, x2}, {y1, y2}});
      } else if (n1 < n2) {
        auto [x2a, x2b] = cut(n2, n1, x2);
        push_front(todo, {{x1, x2a}, {y1, mk_conc(n2 - n1, m2, x2b, y2)}});
      } else {
        auto [x1a, x1b] = cut(n1, n2, x1);
        push_front(todo, {{x1a, x2}, {mk_conc(n1 - n2, m1, x1b, y1), y2}});
      }
    } else if (ca) {
      auto [n1, m1, x1, y1] = d_conc(a);
      long w = n1 + m1;
      push_front(todo, {{mk_sub(w, 0, n1 - 1, b), x1}, {mk_sub(w, n1, w - 1, b), y1}});
    } else if (cb) {
      auto [n2, m2, x2, y2] = d_conc(b);
      long w = n2 + m2;
      push_front(todo, {{mk_sub(w, 0, n2 - 1, a), x2}, {mk_sub(w, n2, w - 1, a), y2}});
    } else {
      acc.push_back(std::move(p));
    }
  }
  std::reverse(acc.begin(), acc.end());
  return acc;
}

Term::Subst::t solvel(std::vector<std::pair<Term, Term>> el, Term::Subst::t sl) {
  State st{Pending(el.rbegin(), el.rend()), std::move(sl)};
  for (;;) {
    Sys::check_break();
    trace_solve(st.el, st.sl);
    if (st.el.empty()) return std::move(st.sl);
    Eqn e = std::move(st.el.back());
    st.el.pop_back();
    const Term& a = e.first;
    const Term& b = e.second;
    if (Term::eq(a, b)) continue;
    const bool ia = is_bv_app(a), ib = is_bv_app(b);
    if (!ia && ib) {
      if (!occurs(a, b)) {
        add(st, a, b);
        continue;
      }
      if (is_conc_app(b)) {
        push_front(st.el, decompose(e));
        continue;
      }
      orient_and_add(st, a, b);
      continue;
    }
    if (ia && !ib && !occurs(b, a)) {
      add(st, b, a);
      continue;
    }
    if (ia) {
      if (is_conc_app(a)) {
        push_front(st.el, decompose(e));
        continue;
      }
      if (is_const_app(a)) {
        if (is_const_app(b)) {
          if (Bitv::equal(d_const(a), d_const(b))) continue;
          throw Exc::Inconsistent();
        }
        if (is_conc_app(b)) {
          push_front(st.el, decompose(e));
          continue;
        }
        if (is_sub_app(b)) {
          solve_stretch(st, b, a);
          continue;
        }
      } else if (is_sub_app(a)) {
        if (is_conc_app(b)) {
          push_front(st.el, decompose(e));
          continue;
        }
        if (is_const_app(b)) {
          solve_stretch(st, a, b);
          continue;
        }
        if (is_sub_app(b)) {
          if (Term::eq(std::get<3>(d_sub(a)), std::get<3>(d_sub(b))))
            solve_periodic(st, a, b);
          else
            solve_stretch(st, a, b);
          continue;
        }
      }
    }
    orient_and_add(st, a, b);
  }
}

Term::Subst::t solve(const std::pair<Term, Term>& e) {
  std::optional<long> wa = width(e.first), wb = width(e.second);
  if (wa && wb && *wa != *wb) throw Exc::Inconsistent();
  fresh.clear();
  return solvel({e}, Term::Subst::empty());
}

bool is_diseq(const Term& a, const Term& b) {
  try {
    solve({a, b});
    return false;
  } catch (const Exc::Inconsistent&) {
    return true;
  }
}

void init() {
  Tools::add_at_reset([] { nat2bitv_table().clear(); });
}

}  // namespace Bitvector
}  // namespace kav
