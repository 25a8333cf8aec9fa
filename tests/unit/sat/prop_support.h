// Judges of the satisfiability tests: random formulas with definitions,
// their SMT-LIB text, and their value under a partial model.
#pragma once

#include <functional>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "foundation/atom.h"
#include "foundation/name.h"
#include "sat/prop.h"

namespace kav::prop_test {

Prop pvar(int i) { return Prop::mk_var(Name::of_string("p" + std::to_string(i))); }

// A random formula over the atoms and p0..p(vars-1), with definitions.
Prop random_prop(std::mt19937& rng, const std::vector<Atom>& atoms, int vars, int depth) {
  if (depth == 0 || rng() % 4 == 0) {
    if (!atoms.empty() && rng() % 3 != 0) return Prop::mk_poslit(atoms[rng() % atoms.size()]);
    return pvar(static_cast<int>(rng() % static_cast<unsigned>(vars)));
  }
  auto sub = [&] { return random_prop(rng, atoms, vars, depth - 1); };
  switch (rng() % 7) {
    case 0:
      return Prop::mk_disj({sub(), sub(), sub()});
    case 1:
      return Prop::mk_conj({sub(), sub()});
    case 2:
      return Prop::mk_iff(sub(), sub());
    case 3:
      return Prop::mk_ite(sub(), sub(), sub());
    case 4:
      return Prop::mk_neg(sub());
    case 5: {
      // let q := d in b, where b uses q.
      Name q = Name::of_string("q" + std::to_string(depth));
      Prop d = Prop::mk_disj({sub(), sub()});
      return Prop::mk_let(q, d, Prop::mk_disj({Prop::mk_var(q), Prop::mk_neg(sub())}));
    }
    default:
      return Prop::mk_disj({sub(), sub()});
  }
}

// Bindings of the dynamically scoped definitions, most recent first.
using Env = std::vector<std::pair<Name, Prop>>;

// The formula in SMT-LIB, definitions expanded at every use.
template <class AtomText>
std::string to_smt(const Prop& p, const Env& env, const AtomText& text) {
  using K = Prop::Kind;
  switch (p.kind()) {
    case K::True:
      return "true";
    case K::False:
      return "false";
    case K::Var: {
      Name x = Prop::d_var(p);
      for (const auto& [n, d] : env)
        if (Name::eq(n, x)) return to_smt(d, env, text);
      return Name::to_string(x);
    }
    case K::Atom:
      return text(Prop::d_atom(p));
    case K::Disj: {
      std::string s = "(or false";
      for (const Prop& m : Prop::d_disj(p)) s += " " + to_smt(m, env, text);
      return s + ")";
    }
    case K::Iff: {
      auto [a, b] = Prop::d_iff(p);
      return "(= " + to_smt(a, env, text) + " " + to_smt(b, env, text) + ")";
    }
    case K::Ite: {
      auto [c, a, b] = Prop::d_ite(p);
      return "(ite " + to_smt(c, env, text) + " " + to_smt(a, env, text) + " " +
             to_smt(b, env, text) + ")";
    }
    case K::Neg:
      return "(not " + to_smt(Prop::d_neg(p), env, text) + ")";
    case K::Let: {
      auto [x, d, b] = Prop::d_let(p);
      Env inner = env;
      inner.insert(inner.begin(), {x, d});
      return to_smt(b, inner, text);
    }
  }
  return "";
}

// Kleene evaluation under a partial model: 1 true, 0 unknown, -1 false.
int eval(const Prop& p, const Env& env, const std::function<int(const Name&)>& var_value,
         const std::function<int(const Atom&)>& atom_value) {
  using K = Prop::Kind;
  auto ev = [&](const Prop& q, const Env& e) { return eval(q, e, var_value, atom_value); };
  switch (p.kind()) {
    case K::True:
      return 1;
    case K::False:
      return -1;
    case K::Var: {
      Name x = Prop::d_var(p);
      for (const auto& [n, d] : env)
        if (Name::eq(n, x)) return ev(d, env);
      return var_value(x);
    }
    case K::Atom:
      return atom_value(Prop::d_atom(p));
    case K::Disj: {
      int v = -1;
      for (const Prop& m : Prop::d_disj(p)) v = std::max(v, ev(m, env));
      return v;
    }
    case K::Iff: {
      auto [a, b] = Prop::d_iff(p);
      return ev(a, env) * ev(b, env);
    }
    case K::Ite: {
      auto [c, a, b] = Prop::d_ite(p);
      int vc = ev(c, env), va = ev(a, env), vb = ev(b, env);
      if (vc == 1) return va;
      if (vc == -1) return vb;
      return va == vb ? va : 0;
    }
    case K::Neg:
      return -ev(Prop::d_neg(p), env);
    case K::Let: {
      auto [x, d, b] = Prop::d_let(p);
      Env inner = env;
      inner.insert(inner.begin(), {x, d});
      return ev(b, inner);
    }
  }
  return 0;
}

// The model leaves out what the formula does not depend on: the formula must
// be true under the model for every value of the variables and atoms that it
// leaves out (an atom and its negation take opposite values).
template <class Assignment>
bool true_in_model(const Assignment& a, const Prop& p) {
  std::map<std::string, int> unknown;  // key -> index in the completion
  long completion = 0;
  auto value_of = [&](const std::string& key, int known) {
    if (known != 0) return known;
    auto [it, fresh] = unknown.emplace(key, static_cast<int>(unknown.size()));
    (void)fresh;
    return (completion >> it->second) & 1 ? 1 : -1;
  };
  auto var_value = [&](const Name& x) {
    for (const auto& [n, v] : a.valuation)
      if (Name::eq(n, x)) return v ? 1 : -1;
    return value_of("v" + Name::to_string(x), 0);
  };
  auto atom_value = [&](const Atom& at) {
    Atom n = PropAtoms::negate(at);
    if (a.literals.mem(at)) return 1;
    if (a.literals.mem(n)) return -1;
    bool first = at.index() < n.index();
    int v = value_of("a" + std::to_string(first ? at.index() : n.index()), 0);
    return first ? v : -v;
  };
  eval(p, {}, var_value, atom_value);  // collects the unknowns
  for (completion = 0; completion < (1L << unknown.size()); ++completion)
    if (eval(p, {}, var_value, atom_value) != 1) return false;
  return true;
}

}  // namespace kav::prop_test
