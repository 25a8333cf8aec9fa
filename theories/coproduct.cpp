/*
 * Normalises and solves equations over left and right injections and projections. The constructors
 * cancel an injection against the projection of the same direction, and sigma, map and apply
 * rebuild through them, so substitution reduces terms as it goes. The solver keeps a stack of
 * equations: step either replaces one by an equation with a shorter left side or installs it as a
 * binding, which rewrites the pending equations and the solution. A contradiction surfaces as
 * Exc::Inconsistent, which is_diseq turns into a truth value.
 */
#include "theories/coproduct.h"

#include <memory>

#include "foundation/error.h"
#include "foundation/exc.h"
#include "foundation/sys.h"
#include "theories/term_map.h"

namespace kav::Coproduct {

namespace {

// Decides what the traversals enter: a coproduct symbol with any other number of arguments counts
// as a leaf.
bool is_unary(const Term& a) {
  return a.is_app() && Sym::Coproduct::is(a.sym()) && a.args().size() == 1;
}

bool is_op(const Term& a, Sym::Op op) { return is_unary(a) && a.sym().op() == op; }

Term d_op(const Term& a, Sym::Op op) {
  if (!is_op(a, op)) throw NotFound();
  return a.args()[0];
}

// A coproduct application read as injection or projection, direction and
// argument.
struct Shape {
  bool in;
  Direction dir;
  Term arg;
};

// For the solver, nullopt means a leaf, which can become the left side of a binding.
std::optional<Shape> shape_of(const Term& a) {
  if (!is_unary(a)) return std::nullopt;
  switch (a.sym().op()) {
    case Sym::Op::InLeft:
      return Shape{true, Direction::Left, a.args()[0]};
    case Sym::Op::InRight:
      return Shape{true, Direction::Right, a.args()[0]};
    case Sym::Op::OutLeft:
      return Shape{false, Direction::Left, a.args()[0]};
    case Sym::Op::OutRight:
      return Shape{false, Direction::Right, a.args()[0]};
    default:
      return std::nullopt;
  }
}

// Goes through sigma so that a replaced argument can cancel with the symbol around it: inl(x) with
// x replaced by outl(y) becomes y.
Term rebuild(const Term& a, std::vector<Term> args) { return sigma(a.sym(), args); }

// The equations still to solve, front at the back.
using Work = std::vector<Equation>;

// The left side of e must be a leaf that does not occur in its right side; step ensures this
// before calling. Rewriting work as well keeps the eliminated leaf out of later steps.
void do_install(const Equation& e, Work& work, Solution& s) {
  for (Equation& r : work)
    r = Equation(Coproduct::apply(e, r.first), Coproduct::apply(e, r.second));
  s = Term::Subst::compose(
      [](const Equation& xt, const Term& u) { return Coproduct::apply(xt, u); }, e, s);
}

// One step of the solver on a, b; new equations go to the front of work.
//
// Between two coproduct applications the outer symbol of a always moves to
// b as its inverse, so a's chain shrinks at every step and the loop ends.
// Moving the injection of b to a instead, when a is a projection, would
// make the two sides trade symbols back and forth for ever on equations
// such as outl(outr x) = inr(inl(outr(outl x))).
void step(const Term& a, const Term& b, Work& work, Solution& s) {
  if (Term::eq(a, b)) return;
  std::optional<Shape> sa = shape_of(a);
  std::optional<Shape> sb = shape_of(b);
  if (sa && sb) {
    const Direction d = sa->dir;
    const Direction e = sb->dir;
    if (sa->in && sb->in) {
      // No value is both a left and a right injection, so inl(x) = inr(y) has no solution. With
      // equal directions, inl(x) = inl(y) leaves x = y.
      if (d != e) throw Exc::Inconsistent();
      work.emplace_back(sa->arg, sb->arg);
    } else if (sa->in) {
      // Here b is a projection, so nothing cancels and its side grows by one symbol: inl(x) =
      // outr(y) becomes x = outl(outr(y)).
      work.emplace_back(sa->arg, mk_outX(d)(b));
    } else {
      // in_d cancels the projection out_d of b.
      work.emplace_back(sa->arg, mk_inX(d)(b));
    }
    return;
  }
  if (sa) {
    // Equal sides have already returned, so an occurrence puts b beneath at least one symbol of a,
    // as in inl(x) = x. Binding it would make the substitution cyclic.
    if (occurs(b, a)) throw Exc::Inconsistent();
    do_install({b, a}, work, s);
  } else if (sb) {
    if (occurs(a, b)) throw Exc::Inconsistent();
    do_install({a, b}, work, s);
  } else {
    // Both sides are leaves. The greater one under Term::cmp is eliminated, so x = y and y = x
    // give the same binding.
    do_install(Term::cmp(a, b) >= 0 ? Equation{a, b} : Equation{b, a}, work, s);
  }
}

Solution run(Work work, Solution s) {
  while (!work.empty()) {
    Sys::check_break();
    // Moved out before the step, because step may append to work and rewrite its entries, which
    // would invalidate a reference into it.
    Equation e = std::move(work.back());
    work.pop_back();
    step(e.first, e.second, work, s);
  }
  return s;
}

}  // namespace

// Looks at the symbol only, while the destructors below also require exactly one argument.
bool is_interp(const Term& a) { return a.is_app() && Sym::Coproduct::is(a.sym()); }

bool is_pure(const Term& a) { return Term::is_pure(Th::cop, a); }

std::pair<Sym, Term> d_interp(const Term& a) {
  if (!is_unary(a)) throw NotFound();
  return {a.sym(), a.args()[0]};
}

std::optional<std::pair<Sym, Term>> destruct(const Term& a) {
  if (!is_unary(a)) return std::nullopt;
  return std::pair<Sym, Term>{a.sym(), a.args()[0]};
}

Term d_inl(const Term& a) { return d_op(a, Sym::Op::InLeft); }
Term d_inr(const Term& a) { return d_op(a, Sym::Op::InRight); }
Term d_outl(const Term& a) { return d_op(a, Sym::Op::OutLeft); }
Term d_outr(const Term& a) { return d_op(a, Sym::Op::OutRight); }

std::pair<Direction, Term> d_in(const Term& a) {
  std::optional<Shape> sh = shape_of(a);
  if (!sh || !sh->in) throw NotFound();
  return {sh->dir, sh->arg};
}

std::pair<Direction, Term> d_out(const Term& a) {
  std::optional<Shape> sh = shape_of(a);
  if (!sh || sh->in) throw NotFound();
  return {sh->dir, sh->arg};
}

// Only the matching projection cancels: inl(outl(x)) is x, but inl(outr(x)) stays an application.
// Checking the outermost symbol is enough when the argument is already reduced.
Term mk_inl(const Term& a) {
  if (is_op(a, Sym::Op::OutLeft)) return a.args()[0];
  return Term::App::mk_app(Sym::Coproduct::mk_inl(), {a});
}

Term mk_inr(const Term& a) {
  if (is_op(a, Sym::Op::OutRight)) return a.args()[0];
  return Term::App::mk_app(Sym::Coproduct::mk_inr(), {a});
}

Term mk_outl(const Term& a) {
  if (is_op(a, Sym::Op::InLeft)) return a.args()[0];
  return Term::App::mk_app(Sym::Coproduct::mk_outl(), {a});
}

Term mk_outr(const Term& a) {
  if (is_op(a, Sym::Op::InRight)) return a.args()[0];
  return Term::App::mk_app(Sym::Coproduct::mk_outr(), {a});
}

Constructor mk_inX(Direction d) { return d == Direction::Left ? mk_inl : mk_inr; }

Constructor mk_outX(Direction d) { return d == Direction::Left ? mk_outl : mk_outr; }

namespace {

// Bounds the number of symbols the loops below can stack up. Negative indices pass, and the
// callers treat them as 0.
void check_index(const char* what, long i) {
  if (i > max_index)
    throw InvalidArgument(std::string(what) + "[" + std::to_string(i) +
                          "]: index beyond the bound of " + std::to_string(max_index));
}

}  // namespace

Term mk_inj(long i, const Term& a) {
  check_index("inj", i);
  // Index 0 is a single inl, while a positive i gives i layers of inr with no inl inside:
  // mk_inj(2, x) is inr(inr(x)) for a variable x.
  if (i <= 0) return mk_inl(a);
  Term t = a;
  for (long j = 0; j < i; ++j) t = mk_inr(t);
  return t;
}

// Undoes mk_inj for the same index, one layer at a time from the outside: for i = 2, inr(inr(x))
// becomes inr(x), then x.
Term mk_out(long i, const Term& a) {
  check_index("out", i);
  if (i <= 0) return mk_outl(a);
  Term t = a;
  for (long j = 0; j < i; ++j) t = mk_outr(t);
  return t;
}

Term map(const std::function<Term(const Term&)>& f, const Term& a) {
  return TermMap::map(a, is_unary, rebuild, f);
}

std::function<Term(const Term&)> memo_map(std::function<Term(const Term&)> f) {
  // Shared by all copies of the returned function, so f must keep giving the same result for the
  // same term while any copy is in use.
  auto done = std::make_shared<TermMap::Kept>();
  return [f = std::move(f), done](const Term& a) {
    return TermMap::map_kept(a, is_unary, rebuild, f, *done);
  };
}

std::function<std::optional<TermMap::VarDelta>(const Term&, const Term&)> var_delta(const Term& x,
                                                                                    const Term& b) {
  // A chain of injections and projections has one leaf, which no normal
  // form drops: c's variable was x, and c1's are b's.
  auto plain = [](const Term& t) { return Term::is_pure(Th::cop, t); };
  auto leaves = std::make_shared<TermMap::LeafDelta>(x, b);
  const bool plain_b = plain(b);
  return [plain, plain_b, leaves](const Term& c, const Term&) -> std::optional<TermMap::VarDelta> {
    // With a term of another theory in b or c, the single-leaf argument no longer accounts for the
    // variables, so no delta is offered.
    if (!plain_b || !plain(c)) return std::nullopt;
    return (*leaves)();
  };
}

// Compares whole leaves, so e.first has to be a leaf itself to be found.
Term apply(const Equation& e, const Term& a) {
  return map([&e](const Term& y) { return Term::eq(y, e.first) ? e.second : y; }, a);
}

Term sigma(const Sym& op, const std::vector<Term>& args) {
  // Holds for calls from rebuild, since map enters only unary applications.
  KAV_ASSERT(args.size() == 1);
  switch (op.op()) {
    case Sym::Op::InLeft:
      return mk_inl(args[0]);
    case Sym::Op::InRight:
      return mk_inr(args[0]);
    case Sym::Op::OutLeft:
      return mk_outl(args[0]);
    case Sym::Op::OutRight:
      return mk_outr(args[0]);
    default:
      break;
  }
  KAV_ASSERT(false);
  return Term();
}

Solution solve(const Equation& e) { return run({e}, Solution{}); }

Solution solvel(std::vector<Equation> eqs, Solution s) {
  // Reversed because run takes equations from the back; the first of eqs is thus solved first.
  return run(Work(eqs.rbegin(), eqs.rend()), std::move(s));
}

Solution solve1(const Equation& e, std::vector<Equation> rest, Solution s) {
  Work work(rest.rbegin(), rest.rend());
  // Whatever e leaves behind lands at the back of work, so it is solved before rest.
  step(e.first, e.second, work, s);
  return run(std::move(work), std::move(s));
}

// Works on copies and restores the order of rest. Neither orientation nor occurrence is checked
// here, so e must already be in solved form.
std::pair<std::vector<Equation>, Solution> install(const Equation& e,
                                                   const std::vector<Equation>& rest,
                                                   const Solution& s) {
  Work work(rest.rbegin(), rest.rend());
  Solution s1 = s;
  do_install(e, work, s1);
  return {std::vector<Equation>(work.rbegin(), work.rend()), std::move(s1)};
}

// Keeps order and length: an equation whose sides become equal stays in the list.
std::vector<Equation> substitute(const Equation& e, const std::vector<Equation>& eqs) {
  std::vector<Equation> out;
  out.reserve(eqs.size());
  for (const Equation& r : eqs)
    out.emplace_back(Coproduct::apply(e, r.first), Coproduct::apply(e, r.second));
  return out;
}

// A chain of unary symbols ends in one leaf, so comparing x with that leaf suffices. An x that is
// itself a unary application is not found, nor is one inside a term of another theory.
bool occurs(const Term& x, const Term& t) {
  Term u = t;
  while (is_unary(u)) u = u.args()[0];
  return Term::eq(x, u);
}

bool is_diseq(const Term& a, const Term& b) {
  try {
    solve({a, b});
    return false;
  } catch (const Exc::Inconsistent&) {
    return true;
  }
}

}  // namespace kav::Coproduct
