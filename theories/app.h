// The canonizer of the uninterpreted theory u.
//
// An application of an uninterpreted function symbol is already canonical:
// its interpretation builds the term as given. The module also destructs
// applications and maps over their arguments one level deep.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "foundation/sym.h"
#include "foundation/term.h"

namespace kav {
namespace App {

// The application of f to l, without simplification.
Term sigma(const Sym& f, const std::vector<Term>& l);
// a itself when l holds, position by position, terms eq to the arguments of
// a (the symbol of a is not compared with f); otherwise the application of f
// to l. NotFound when a is a variable.
Term lazy_sigma(const Term& a, const Sym& f, const std::vector<Term>& l);
// An application whose symbol belongs to the theory u.
bool is_uninterp(const Term& a);
// The symbol and arguments of any application; NotFound for a variable.
std::pair<Sym, std::vector<Term>> d_uninterp(const Term& a);
// g(a) for a variable; for an application, the arguments mapped with g once
// each (not recursively), and a itself when none changed.
Term map(const std::function<Term(const Term&)>& g, const Term& a);

}  // namespace App
}  // namespace kav
