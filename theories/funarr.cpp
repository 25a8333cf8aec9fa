/*
 * Builds, takes apart and rewrites array terms. Shape tests that check both symbol and argument
 * count come first, and the destructors and canonical constructors rely on them before indexing
 * arguments. The plain builders apply a symbol as given, while mk_select and mk_update ask the
 * equality oracle and simplify before they fall back on those builders. Both sigma and map rebuild
 * through the canonical constructors, whereas Flat works without an oracle. No state is kept
 * between calls.
 */
#include "theories/funarr.h"

#include "theories/term_map.h"

namespace kav {
namespace Funarr {

namespace {

bool has(const Term& a, Sym::Op op, size_t arity) {
  return a.is_app() && a.sym().op() == op && a.args().size() == arity;
}
// Tests the symbol alone, so an application with a wrong argument count passes here but fails
// is_well_formed.
bool is_array_app(const Term& a) { return a.is_app() && Sym::Array::is(a.sym()); }
}  // namespace

bool is_create(const Term& a) { return has(a, Sym::Op::Create, 1); }
bool is_select(const Term& a) { return has(a, Sym::Op::Select, 2); }
bool is_update(const Term& a) { return has(a, Sym::Op::Update, 3); }

namespace {

// An array application with the right number of arguments.
bool is_well_formed(const Term& a) { return is_create(a) || is_select(a) || is_update(a); }

}  // namespace

std::pair<Sym, std::vector<Term>> d_interp(const Term& a) {
  if (!is_array_app(a)) throw NotFound();
  return {a.sym(), a.args()};
}

bool is_interp(const Term& a) { return is_array_app(a); }

Term d_create(const Term& a) {
  if (!is_create(a)) throw NotFound();
  return a.args()[0];
}

std::pair<Term, Term> d_select(const Term& a) {
  if (!is_select(a)) throw NotFound();
  return {a.args()[0], a.args()[1]};
}

std::tuple<Term, Term, Term> d_update(const Term& a) {
  if (!is_update(a)) throw NotFound();
  return {a.args()[0], a.args()[1], a.args()[2]};
}

std::tuple<Term, Term, Term, Term> d_select_update(const Term& a) {
  // The select test must come first: it guarantees that args()[0] exists.
  if (!is_select(a) || !is_update(a.args()[0])) throw NotFound();
  const std::vector<Term>& u = a.args()[0].args();
  return {u[0], u[1], u[2], a.args()[1]};
}

Term mk_create(const Term& x) { return Term::App::mk_app(Sym::Array::mk_create(), {x}); }
Term select(const Term& a, const Term& j) {
  return Term::App::mk_app(Sym::Array::mk_select(), {a, j});
}
Term update(const Term& a, const Term& i, const Term& x) {
  return Term::App::mk_app(Sym::Array::mk_update(), {a, i, x});
}

// The No case calls select, not mk_select, so the inner array is not examined again: reading j
// from update(update(c, j, y), i, x) with i and j known to differ gives select(update(c, j, y),
// j), not y.
Term mk_select(const Oracle& eq, const Term& a, const Term& j) {
  if (is_create(a)) return a.args()[0];
  if (is_update(a)) {
    const std::vector<Term>& u = a.args();
    switch (eq(u[1], j)) {
      case Three::Yes:
        return u[2];
      case Three::No:
        return select(u[0], j);
      case Three::X:
        break;
    }
  }
  return select(a, j);
}

// With indices ordered 1 < 2 < 3 and known to differ, writing at 2 into update(update(b, 1, p), 3,
// q) sets (3, q) aside, writes 2 over the write at 1, then puts (3, q) back outermost.
Term mk_update(const Oracle& eq, const Term& a0, const Term& i0, const Term& x0) {
  // A write moving inside an outer write update(b, i', x') is written into
  // b first, and (i', x') written over the result afterwards: `outer` holds
  // those pending writes, innermost last, in place of the recursion.
  std::vector<std::pair<Term, Term>> outer;
  Term a = a0, i = i0, x = x0;
  for (;;) {
    Term r;
    if (is_update(a)) {
      const std::vector<Term>& u = a.args();
      Three ans = eq(u[1], i);
      if (ans == Three::Yes) {
        r = update(u[0], u[1], x);
      } else if (ans == Three::No && Term::cmp(u[1], i) > 0) {
        outer.emplace_back(u[1], u[2]);
        // u may refer into a's own arguments, so the inner array is copied out before a is
        // overwritten.
        Term b = u[0];
        a = std::move(b);
        continue;
      } else {
        // An undecided index also ends the descent: the two writes might hit the same element, so
        // swapping them could change the array.
        r = update(a, i, x);
      }
    } else {
      r = update(a, i, x);
    }
    if (outer.empty()) return r;
    // The pending write goes through the loop again, so it is compared with the new top write
    // rather than just wrapped around it.
    a = std::move(r);
    i = std::move(outer.back().first);
    x = std::move(outer.back().second);
    outer.pop_back();
  }
}

Term sigma(const Oracle& eq, const Sym& f, const std::vector<Term>& args) {
  KAV_ASSERT(Sym::Array::is(f));
  switch (f.op()) {
    case Sym::Op::Create:
      KAV_ASSERT(args.size() == 1);
      return mk_create(args[0]);
    case Sym::Op::Select:
      KAV_ASSERT(args.size() == 2);
      return mk_select(eq, args[0], args[1]);
    case Sym::Op::Update:
      KAV_ASSERT(args.size() == 3);
      return mk_update(eq, args[0], args[1], args[2]);
    default:
      KAV_ASSERT(false);
  }
  throw AssertFailure(__FILE__, __LINE__);
}

Term map(const Oracle& eq, const std::function<Term(const Term&)>& f, const Term& a) {
  // Descending only into well-formed applications is what makes args[0] to args[2] valid in the
  // rebuild step.
  return TermMap::map(
      a, is_well_formed,
      [&eq](const Term& t, std::vector<Term> args) {
        if (is_create(t)) return mk_create(args[0]);
        if (is_select(t)) return mk_select(eq, args[0], args[1]);
        return mk_update(eq, args[0], args[1], args[2]);
      },
      f);
}

Splits splits(const Term& a) {
  Splits out;
  std::vector<Term> todo{a};
  while (!todo.empty()) {
    Term t = std::move(todo.back());
    todo.pop_back();
    if (!is_well_formed(t)) continue;
    if (is_select(t) && is_update(t.args()[0])) {
      const Term& i = t.args()[0].args()[1];
      const Term& j = t.args()[1];
      // Ordering the pair makes (i, j) and (j, i) the same set element.
      out = out.add(Term::cmp(i, j) >= 0 ? std::make_pair(i, j) : std::make_pair(j, i));
    }
    for (const Term& s : t.args()) todo.push_back(s);
  }
  return out;
}

namespace Flat {

bool is(const Term& a) {
  if (a.is_var()) return true;
  if (!is_array_app(a)) return false;
  for (const Term& s : a.args())
    if (!s.is_var()) return false;
  return true;
}

Term mk_create(const Term& x) { return Funarr::mk_create(x); }
// With variables as arguments no reduction could apply, since each needs a create or update in
// array position; hence no oracle.
Term mk_select(const Term& a, const Term& j) { return select(a, j); }
Term mk_update(const Term& a, const Term& i, const Term& x) { return update(a, i, x); }

// Replacement is a single pass and e.second is not searched again: for e = (x, y), update(a, x, x)
// becomes update(a, y, y).
Term apply(const std::pair<Term, Term>& e, const Term& a) {
  if (is_array_app(a)) {
    std::vector<Term> args = a.args();
    bool changed = false;
    for (Term& s : args) {
      if (Term::eq(s, e.first)) {
        s = e.second;
        changed = true;
      }
    }
    if (!changed) return a;
    return Term::App::mk_app(a.sym(), std::move(args));
  }
  return Term::eq(a, e.first) ? e.second : a;
}

}  // namespace Flat

}  // namespace Funarr
}  // namespace kav
