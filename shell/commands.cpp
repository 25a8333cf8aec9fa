/*
 * Carries out the interactor's commands on logical contexts. Apart from solve, which needs none, a
 * command takes current or the context that get_context gives for its optional name, hands it to
 * the inference or satisfiability layer and prints the outcome through Out. Assertions go through
 * process, which alone moves current and previous; check and sat only add a saved state to symtab.
 * Exceptions from the engine become replies where a handler names them and otherwise reach the
 * caller.
 */
#include "shell/commands.h"

#include <algorithm>

#include "foundation/error.h"
#include "foundation/exc.h"
#include "foundation/jst.h"
#include "inference/combine.h"
#include "inference/context.h"
#include "inference/fact.h"
#include "inference/la.h"
#include "sat/prop_sat.h"
#include "shell/istate.h"
#include "shell/out.h"

namespace kav::Istate {

namespace {

// The answer of an assertion into s: the reply, and for a consistent one
// the new current context saved under a fresh name.
void process(const Context::Status& st) {
  switch (st.kind()) {
    case Context::Status::Kind::Valid:
      return Out::valid(st.jst());
    case Context::Status::Kind::Inconsistent:
      Out::unsat(st.jst());
      // A command file ends at its first inconsistency.
      if (batch) throw EndOfFile();
      return;
    case Context::Status::Kind::Ok: {
      // previous takes the old current even when the assertion extended another, named context, so
      // current need not be an extension of previous. In the opposite order both would hold the
      // new context.
      previous = current;
      current = st.context();
      Out::ok(save_state(std::nullopt));
      return;
    }
  }
}

void answer(bool b) {
  if (b)
    Out::tt();
  else
    Out::ff();
}

}  // namespace

void do_process1(const std::optional<Name>& n, const Atom& a) {
  process(Context::add(get_context(n), a));
}

void do_process(const std::optional<Name>& n, const std::vector<Atom>& l) {
  process(Context::addl(get_context(n), l));
}

void do_check_sat(const std::optional<Name>& n) {
  std::optional<Context> c = Context::check_sat(get_context(n));
  if (!c) return Out::prop_unsat();
  // The name is drawn only after the search has succeeded, so an unsatisfiable context uses none
  // up.
  Name name = fresh_state_name();
  symtab = symtab.add(name, Symtab::State{*c});
  Out::ok(name);
}

void do_sat(const std::optional<Name>& n, const Prop& p) {
  std::optional<std::pair<PropSat::Assignment, Context>> r;
  try {
    r = PropSat::sat(get_context(n), p);
  } catch (const Exc::Incomplete&) {
    return Out::prop_incomplete();
  }
  if (!r) return Out::prop_unsat();
  Name name = fresh_state_name();
  symtab = symtab.add(name, Symtab::State{r->second});
  Out::prop_sat(name, r->first);
}

void do_valid(const std::optional<Name>& n, const std::vector<Atom>& l) {
  answer(Context::is_valid(get_context(n), l));
}

void do_unsat(const std::optional<Name>& n, const std::vector<Atom>& l) {
  answer(Context::is_inconsistent(get_context(n), l));
}

void do_model(const std::optional<Name>& n, const std::vector<Name>& names) {
  try {
    // Looked up inside the try, so an unknown state name also answers with none; do_dom does this
    // outside its try, and there the exception reaches the caller.
    Context s = get_context(n);
    Term::Map<Term> m = Combine::model(s.config_of());
    Term::Subst::t bindings;
    for (const auto& [x, t] : m.bindings()) {
      // With no names given, every variable is wanted. Otherwise a variable that is not external
      // is left out, and name_of is not called on it.
      bool wanted = names.empty();
      if (!wanted && Term::Var::is_external(x))
        for (const Name& y : names) wanted = wanted || Term::Var::name_of(x) == y;
      if (wanted) bindings.emplace_back(x, t);
    }
    std::reverse(bindings.begin(), bindings.end());
    Out::assignment(bindings);
  } catch (const NotFound&) {
    Out::none();
  }
}

void do_can(const Term& t) {
  auto [a, rho] = Combine::can(current.config_of(), t);
  Out::term(a, rho);
}

void do_simplify(const Atom& a) {
  auto [b, rho] = Combine::simplify(current.config_of(), a);
  Out::fact(b, rho);
}

void do_diseq(const std::optional<Name>& n, const Term& t) {
  Context s = get_context(n);
  // The partition is asked about the canonical form, not t itself, so rho, the justification of
  // that step, is joined into each reply's justification unless the mode is none.
  auto [a, rho] = Combine::can(s.config_of(), t);
  D::Set ds = s.partition_of().diseqs(a);
  if (ds.is_empty()) return Out::none();
  ds.iter([&](const D::Set::Elt& yj) {
    Out::term(yj.first, Jst::Mode::is_none() ? Jst() : Jst::dep2(yj.second, rho));
  });
}

void do_dom(const std::optional<Name>& n, const Term& t) {
  Context s = get_context(n);
  try {
    auto [d, rho] = Combine::dom(s.config_of(), t);
    Out::dom(d, rho);
  } catch (const NotFound&) {
    Out::none();
  }
}

void do_sup(const std::optional<Name>& n, const Term& t) {
  Context s = get_context(n);
  try {
    auto [b, rho] = Combine::maximize(s.config_of(), t);
    Out::term(b, rho);
  } catch (const La::Unbounded&) {
    Out::none();
  }
}

void do_inf(const std::optional<Name>& n, const Term& t) {
  Context s = get_context(n);
  try {
    auto [b, rho] = Combine::minimize(s.config_of(), t);
    Out::term(b, rho);
  } catch (const La::Unbounded&) {
    Out::none();
  }
}

void do_find(const std::optional<Name>& n, ThSel sel, const Term& t) {
  Context s = get_context(n);
  // An engaged sel.th asks that theory's solution set; an empty one asks the variable partition.
  auto [b, rho] = sel.th ? Combine::E::find(s.eqs_of(), s.partition_of(), *sel.th, t)
                         : s.partition_of().find(t);
  Out::term(b, rho);
}

void do_inv(const std::optional<Name>& n, Th, const Term& t) {
  try {
    Context s = get_context(n);
    auto [x, rho] = Combine::E::inv(s.eqs_of(), s.partition_of(), t);
    Out::term(x, rho);
  } catch (const NotFound&) {
    Out::none();
  }
}

void do_dep(const std::optional<Name>& n, Th i, const Term& t) {
  Context s = get_context(n);
  Term::Var::Set xs = Combine::E::dep(i, s.eqs_of(), t);
  // The index keeps no empty entries: an empty set means it holds nothing
  // for t.
  if (xs.is_empty()) throw NotFound();
  std::vector<Term> l;
  xs.iter([&](const Term& x) { l.push_back(x); });
  Out::terms(l);
}

void do_solve(Th i, const std::pair<Term, Term>& e) {
  try {
    // The equality carries a default Jst and is solved on its own, without the facts of any
    // context.
    Term::Subst::t sl = Combine::solve(i, Fact::Equal::make(e.first, e.second, Jst()));
    Out::assignment(sl);
  } catch (const Exc::Inconsistent&) {
    Out::inconsistent();
  } catch (const Exc::Incomplete&) {
    Out::incomplete();
  }
}

void do_ctxt(const std::optional<Name>& n) {
  Out::hypotheses(get_context(n).ctxt_of().to_vector());
}

void do_show(const std::optional<Name>& n, const std::optional<ThSel>& sel) {
  // A given name wins over diff: the difference against previous is shown only when the command
  // names no context and diff is on.
  Context s = n ? get_context(n) : diff ? Context::diff(current, previous) : current;
  if (!sel) return Out::context(s);
  Formatter& f = *outchannel;
  // sel is engaged from here on, but its th may still be empty: the grammar passes the selector
  // "v" that way.
  if (!sel->th)
    Partition::pp(f, s.partition_of());
  else
    Combine::E::pp_i(*sel->th, f, s.eqs_of());
}

}  // namespace kav::Istate
