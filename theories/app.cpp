/*
 * Builds applications without simplifying them, and hands back the existing term when its
 * arguments are unchanged.
 */
#include "theories/app.h"

namespace kav {
namespace App {

Term sigma(const Sym& f, const std::vector<Term>& l) { return Term::App::mk_app(f, l); }

Term lazy_sigma(const Term& a, const Sym& f, const std::vector<Term>& l) {
  if (!a.is_app()) throw NotFound();
  // For a = g(x) and l = [x] this gives g(x), whatever f is.
  if (Term::eql(a.args(), l)) return a;
  return Term::App::mk_app(f, l);
}

bool is_uninterp(const Term& a) { return a.is_app() && Sym::theory_of(a.sym()) == Th::u; }

std::pair<Sym, std::vector<Term>> d_uninterp(const Term& a) { return Term::App::destruct(a); }

Term map(const std::function<Term(const Term&)>& g, const Term& a) {
  if (a.is_var()) return g(a);
  std::vector<Term> args = Term::mapl(g, a.args());
  if (Term::same_list(args, a.args())) return a;
  // No theory's canonizer runs here, so an interpreted application can come back unnormalised.
  return Term::App::mk_app(a.sym(), std::move(args));
}

}  // namespace App
}  // namespace kav
