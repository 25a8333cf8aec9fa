/*
 * Tracks the atoms that an answer depends on, and combines functions on terms so that this record
 * follows every step. The dep functions unite atom sets, or return an empty Jst when
 * Mode::is_none() holds. Eqtrans functions return a term with its justification, Pred and Pred2
 * functions an optional justification that is absent when they do not succeed, and Rel1 and Rel2
 * functions a Three, whose X leaves the question open. The closures returned here own the
 * functions given to them, so they can outlive the call that built them. Where same() shows that a
 * term did not change, mapargs() and the apply functions leave out the justification of that step.
 */
#include "foundation/jst.h"

#include "foundation/trace.h"

namespace kav {

Jst::Mode Jst::Mode::of_string(const std::string& s) {
  // The match is exact. Any other text throws, and "foo" renders as Invalid_argument("foo : no
  // such proof mode").
  if (s == "dep") return Dep;
  if (s == "no") return No;
  throw InvalidArgument(s + " : no such proof mode");
}

std::string Jst::Mode::to_string(Mode m) { return m == No ? "no" : "dep"; }

void Jst::pp(Formatter& fmt, const Jst& rho) {
  // In this mode the functions below return an empty Jst whatever they are given, so printing the
  // set would tell nothing about the real dependencies.
  if (Mode::is_none()) {
    Pretty::string(fmt, "Unjustified");
    return;
  }
  Pretty::set(
      fmt, [](Formatter& f, const Atom& a) { Atom::pp(f, a); }, rho.s_.elements());
}

std::string Jst::to_string(const Jst& rho) {
  return Pretty::to_string([](Formatter& f, const Jst& j) { Jst::pp(f, j); }, rho);
}

Jst Jst::axiom(const Atom& a) {
  if (Mode::is_none()) return Jst();
  return Jst(Atom::Set::singleton(a));
}

Jst Jst::dep1(const Jst& rho) {
  if (Mode::is_none()) return Jst();
  return rho;
}

Jst Jst::dep2(const Jst& a, const Jst& b) {
  if (Mode::is_none()) return Jst();
  return union2(a, b);
}

Jst Jst::dep3(const Jst& a, const Jst& b, const Jst& c) {
  if (Mode::is_none()) return Jst();
  return union2(union2(a, b), c);
}

Jst Jst::dep4(const Jst& a, const Jst& b, const Jst& c, const Jst& d) {
  if (Mode::is_none()) return Jst();
  return union2(union2(a, b), union2(c, d));
}

Jst Jst::dep5(const Jst& a, const Jst& b, const Jst& c, const Jst& d, const Jst& e) {
  if (Mode::is_none()) return Jst();
  return union2(union2(union2(a, b), union2(c, d)), e);
}

Jst Jst::dep(const std::vector<Jst>& l) {
  // An empty list gives the empty justification, as does any list when justifications are off.
  Jst acc;
  if (Mode::is_none()) return acc;
  for (const Jst& rho : l) acc = union2(acc, rho);
  return acc;
}

// Justified answers.

void Jst::Three::pp(Formatter& fmt, const Three& t) {
  auto pj = [](Formatter& f, const Jst& j) { Jst::pp(f, j); };
  switch (t.kind()) {
    case X:
      Pretty::string(fmt, ":x");
      return;
    case Yes:
      Pretty::apply(fmt, pj, ":yes", std::vector<Jst>{t.jst()});
      return;
    case No:
      Pretty::apply(fmt, pj, ":no", std::vector<Jst>{t.jst()});
      return;
  }
}

// Term transformers.

std::pair<Term, Jst> Jst::Eqtrans::id(const Term& a) { return {a, Jst()}; }

Jst::Eqtrans::t Jst::Eqtrans::compose(t f, t g) {
  return [f = std::move(f), g = std::move(g)](const Term& a) -> std::pair<Term, Jst> {
    // g runs first, so the result maps a to f(g(a)) and depends on the atoms of both steps.
    auto [b, rho] = g(a);
    auto [c, tau] = f(b);
    return {std::move(c), dep2(rho, tau)};
  };
}

Jst::Eqtrans::t Jst::Eqtrans::compose3(t f, t g, t h) {
  // The rightmost function runs first: a becomes f(g(h(a))).
  return compose(std::move(f), compose(std::move(g), std::move(h)));
}

Jst::Eqtrans::t Jst::Eqtrans::totalize(t f) {
  return [f = std::move(f)](const Term& a) -> std::pair<Term, Jst> {
    // NotFound means that f has no result for a, and the identity with an empty justification
    // takes its place. Other exceptions pass through.
    try {
      return f(a);
    } catch (const NotFound&) {
      return {a, Jst()};
    }
  };
}

Jst::Eqtrans::t Jst::Eqtrans::compose_partial1(t f, t g) {
  return [f = std::move(f), g = std::move(g)](const Term& a) -> std::pair<Term, Jst> {
    // Outside the try on purpose: a NotFound from g reaches the caller, while one from f only
    // means that g's result stands as it is.
    auto [b, rho] = g(a);
    std::pair<Term, Jst> r;
    try {
      r = f(b);
    } catch (const NotFound&) {
      return {std::move(b), std::move(rho)};
    }
    return {std::move(r.first), dep2(rho, r.second)};
  };
}

// Lets map walk the term and supply the traversal, while f rewrites the parts that map looks up. A
// part for which f throws NotFound stays as it is.
Jst::Eqtrans::t Jst::Eqtrans::replace(
    std::function<Term(const std::function<Term(const Term&)>&, const Term&)> map, t f) {
  return [map = std::move(map), f = std::move(f)](const Term& a) -> std::pair<Term, Jst> {
    // Collects the justifications of all look-ups of one call. lookup refers to this local, so map
    // may use it only while it runs and must not store it.
    Jst hyps;
    auto lookup = [&f, &hyps](const Term& x) -> Term {
      std::pair<Term, Jst> r;
      try {
        r = f(x);
      } catch (const NotFound&) {
        return x;
      }
      if (!r.second.is_empty()) hyps = dep2(r.second, hyps);
      return r.first;
    };
    // This has to finish before the return statement moves hyps out, since the look-ups fill it.
    Term b = map(lookup, a);
    return {std::move(b), std::move(hyps)};
  };
}

std::pair<std::vector<Term>, Jst> Jst::Eqtrans::pointwise(t f, const std::vector<Term>& al) {
  // Filled as a side effect of the mapping below, uniting the justifications of all elements,
  // including those that f left unchanged.
  Jst acc;
  std::vector<Term> bl = Term::mapl(
      [&f, &acc](const Term& a) {
        auto [b, rho] = f(a);
        acc = dep2(rho, acc);
        return b;
      },
      al);
  return {std::move(bl), std::move(acc)};
}

std::pair<Term, Jst> Jst::Eqtrans::mapargs(
    const std::function<std::pair<Term, Jst>(const Sym&, const std::vector<Term>&)>& mk_app,
    const std::function<t(const Sym&)>& f, const Term& a) {
  // Only applications have arguments to map; wrapped in totalize(), this exception becomes the
  // identity.
  if (!a.is_app()) throw NotFound();
  const Sym& op = a.sym();
  const std::vector<Term>& al = a.args();
  // A constant is returned before f is even asked for the transformer of its symbol.
  if (al.empty()) return {a, Jst()};
  t fop = f(op);
  if (al.size() == 1) {
    auto [b1, rho1] = fop(al[0]);
    // Returning a itself, not a rebuilt copy, keeps same() true for the caller. rho1 is dropped
    // because no rewriting took place that needs a reason.
    if (b1.same(al[0])) return {a, Jst()};
    auto [b, tau] = mk_app(op, {b1});
    return {std::move(b), dep2(tau, rho1)};
  }
  auto [bl, acc] = pointwise(fop, al);
  if (Term::same_list(bl, al)) return {a, Jst()};
  // mk_app may simplify what it builds and then has its own justification tau, which is joined to
  // that of the arguments. For f(x) with x rewritten to y because of rho, the result is mk_app(f,
  // [y]) with tau and rho.
  auto [b, tau] = mk_app(op, bl);
  return {std::move(b), dep2(tau, acc)};
}

namespace {
void pp_term(Formatter& f, const Term& t) { Term::pp(f, t); }
void pp_jst(Formatter& f, const Jst& j) { Jst::pp(f, j); }
void pp_opt_jst(Formatter& f, const std::optional<Jst>& o) { Pretty::option(f, pp_jst, o); }
void pp_three(Formatter& f, const Jst::Three& t) { Jst::Three::pp(f, t); }
void pp_term_jst(Formatter& f, const std::pair<Term, Jst>& r) {
  Pretty::pair(f, pp_term, pp_jst, r.first, r.second);
}
}  // namespace

Jst::Eqtrans::t Jst::Eqtrans::trace(const std::string& lvl, const std::string& name, t f) {
  // lvl and name are captured by copy, because the references would dangle once trace() has
  // returned.
  return [lvl, name, f = std::move(f)](const Term& a) {
    return Trace::func(lvl, name, pp_term, pp_term_jst, f, a);
  };
}

// Predicates.

Jst::Pred::t Jst::Pred::disj(t p, t q) {
  return [p = std::move(p), q = std::move(q)](const Term& a) {
    std::optional<Jst> r = p(a);
    // q is called only when p gives no answer, so p's justification wins where both would succeed.
    return r ? r : q(a);
  };
}

Jst::Pred::t Jst::Pred::apply(Eqtrans::t f, t p) {
  return [f = std::move(f), p = std::move(p)](const Term& a) -> std::optional<Jst> {
    auto [b, rho] = f(a);
    std::optional<Jst> tau = p(b);
    // If f left a alone, p's answer is about a itself and needs no more. Otherwise it is about b,
    // and rho, the reason for passing from a to b, must be added.
    if (!tau || b.same(a)) return tau;
    return dep2(*tau, rho);
  };
}

Jst::Pred::t Jst::Pred::trace(const std::string& lvl, const std::string& name, t p) {
  return [lvl, name, p = std::move(p)](const Term& a) {
    return Trace::func(lvl, name, pp_term, pp_opt_jst, p, a);
  };
}

Jst::Pred2::t Jst::Pred2::apply(Eqtrans::t f, t p) {
  return [f = std::move(f), p = std::move(p)](const Term& a, const Term& b) -> std::optional<Jst> {
    auto [a1, alpha] = f(a);
    auto [b1, beta] = f(b);
    std::optional<Jst> tau = p(a1, b1);
    // Both terms must be unchanged to skip the join; if just one was rewritten, alpha and beta are
    // both added.
    if (!tau || (a1.same(a) && b1.same(b))) return tau;
    return dep3(*tau, alpha, beta);
  };
}

Jst::Pred2::t Jst::Pred2::orelse(t p, t q) {
  return [p = std::move(p), q = std::move(q)](const Term& a, const Term& b) {
    std::optional<Jst> r = p(a, b);
    return r ? r : q(a, b);
  };
}

Jst::Pred2::t Jst::Pred2::inj(std::function<bool(const Term&, const Term&)> p) {
  return [p = std::move(p)](const Term& a, const Term& b) -> std::optional<Jst> {
    // An empty justification is still a success: the optional holds a value, unlike the nullopt
    // below.
    if (p(a, b)) return Jst();
    return std::nullopt;
  };
}

Jst::Pred2::t Jst::Pred2::trace(const std::string& lvl, const std::string& name, t p) {
  return [lvl, name, p = std::move(p)](const Term& a, const Term& b) {
    return Trace::func2(lvl, name, pp_term, pp_term, pp_opt_jst, p, a, b);
  };
}

// Relations.

namespace {
// r's answer, with rho joined in unless the arguments were unchanged.
Jst::Three rejustify(const Jst::Three& r, bool unchanged, const std::vector<Jst>& extra) {
  // X claims nothing, so it needs no justification, and jst() is read only for Yes and No.
  if (r.kind() == Jst::Three::X || unchanged) return r;
  std::vector<Jst> all{r.jst()};
  all.insert(all.end(), extra.begin(), extra.end());
  Jst rho = Jst::dep(all);
  // Only the justification grows; the verdict is that of r.
  return r.kind() == Jst::Three::Yes ? Jst::Three::yes(rho) : Jst::Three::no(rho);
}
}  // namespace

Jst::Rel1::t Jst::Rel1::apply(Eqtrans::t f, t r) {
  return [f = std::move(f), r = std::move(r)](const Term& a) {
    auto [b, rho] = f(a);
    // r is asked about the rewritten term b, and its verdict is handed back as one about a, hence
    // rho is passed along.
    return rejustify(r(b), b.same(a), {rho});
  };
}

Jst::Rel1::t Jst::Rel1::orelse(t r, t s) {
  return [r = std::move(r), s = std::move(s)](const Term& a) {
    Three x = r(a);
    // s is consulted only when r leaves the question open; a definite No from r is final.
    return x.kind() == Three::X ? s(a) : x;
  };
}

Jst::Rel1::t Jst::Rel1::yes_or_no(Pred::t p, Pred::t q) {
  return [p = std::move(p), q = std::move(q)](const Term& a) {
    // p is tried first, so Yes wins if both predicates would succeed, and q is not called then.
    if (std::optional<Jst> rho = p(a)) return Three::yes(*rho);
    if (std::optional<Jst> rho = q(a)) return Three::no(*rho);
    return Three::x();
  };
}

Jst::Rel1::t Jst::Rel1::trace(const std::string& lvl, const std::string& name, t r) {
  return [lvl, name, r = std::move(r)](const Term& a) {
    return Trace::func(lvl, name, pp_term, pp_three, r, a);
  };
}

Jst::Rel2::t Jst::Rel2::apply(Eqtrans::t f, t r) {
  return [f = std::move(f), r = std::move(r)](const Term& a, const Term& b) {
    auto [a1, alpha] = f(a);
    auto [b1, beta] = f(b);
    return rejustify(r(a1, b1), a1.same(a) && b1.same(b), {alpha, beta});
  };
}

Jst::Rel2::t Jst::Rel2::orelse(t r, t s) {
  return [r = std::move(r), s = std::move(s)](const Term& a, const Term& b) {
    Three x = r(a, b);
    return x.kind() == Three::X ? s(a, b) : x;
  };
}

Jst::Rel2::t Jst::Rel2::yes(Pred2::t p) {
  return [p = std::move(p)](const Term& a, const Term& b) {
    if (std::optional<Jst> rho = p(a, b)) return Three::yes(*rho);
    // That p fails does not show the opposite, so the answer is X and not No; this lets orelse()
    // go on to another relation.
    return Three::x();
  };
}

Jst::Rel2::t Jst::Rel2::no(Pred2::t p) {
  return [p = std::move(p)](const Term& a, const Term& b) {
    if (std::optional<Jst> rho = p(a, b)) return Three::no(*rho);
    // Here too failure of p gives X: a failed disproof is no proof.
    return Three::x();
  };
}

Jst::Rel2::t Jst::Rel2::yes_or_no(Pred2::t p, Pred2::t q) {
  return [p = std::move(p), q = std::move(q)](const Term& a, const Term& b) {
    // For example, with p testing equality and q testing disequality, a pair that neither can
    // settle comes out as X.
    if (std::optional<Jst> rho = p(a, b)) return Three::yes(*rho);
    if (std::optional<Jst> rho = q(a, b)) return Three::no(*rho);
    return Three::x();
  };
}

Jst::Rel2::t Jst::Rel2::trace(const std::string& lvl, const std::string& name, t r) {
  return [lvl, name, r = std::move(r)](const Term& a, const Term& b) {
    return Trace::func2(lvl, name, pp_term, pp_term, pp_three, r, a, b);
  };
}

}  // namespace kav
