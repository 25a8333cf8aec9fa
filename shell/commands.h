// The commands of the interactor that work on logical contexts: assertion,
// the case split, and the queries.
//
// A command that takes an optional "@name" works on the context that
// Istate::get_context gives for it; only assert changes current, previous,
// symtab and counter, and only after the engine has answered, so a failure
// of the engine leaves them as they were. Each command prints its reply
// with Out; the replies that have no answer to give are ":none".
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "foundation/atom.h"
#include "foundation/name.h"
#include "foundation/term.h"
#include "foundation/th.h"
#include "sat/prop.h"
#include "shell/grammar.h"

namespace kav::Istate {

// assert with one atom: ":valid" (nothing changes), ":unsat" (nothing
// changes; in batch mode the command file then ends, by EndOfFile), or the
// extension becomes current, the old current previous, and ":ok" with the
// fresh name it was saved under.
void do_process1(const std::optional<Name>& n, const Atom& a);
// assert with several atoms, added one after the other: as do_process1,
// but never ":valid".
void do_process(const std::optional<Name>& n, const std::vector<Atom>& l);
// check: saves the context of the case split under a fresh name, ":ok".
void do_check_sat(const std::optional<Name>& n);
// sat: ":unsat" when p has no model together with the context; otherwise the
// context that the search reached is saved under a fresh name, and ":sat"
// with that name and the model. current and previous do not change.
void do_sat(const std::optional<Name>& n, const Prop& p);

// valid: ":true" when each atom on its own follows from the context.
void do_valid(const std::optional<Name>& n, const std::vector<Atom>& l);
// unsat: ":true" when adding the atoms in turn meets an inconsistency.
void do_unsat(const std::optional<Name>& n, const std::vector<Atom>& l);
// model: the linear-arithmetic model (":subst", the greatest variable
// first), of the named variables only when names are given; ":none" when
// the state or the model is not found.
void do_model(const std::optional<Name>& n, const std::vector<Name>& names);
// can, simplify: the canonical term, the simplified atom in current.
void do_can(const Term& t);
void do_simplify(const Atom& a);
// diseq: one term reply per term known disequal to t, ":none" for none.
void do_diseq(const std::optional<Name>& n, const Term& t);
// dom: the arithmetic domain of t, ":none" when it has none.
void do_dom(const std::optional<Name>& n, const Term& t);
// sup, inf: the bound form of t, ":none" when t is unbounded that way.
void do_sup(const std::optional<Name>& n, const Term& t);
void do_inf(const std::optional<Name>& n, const Term& t);
// find: t's representative in the partition, or its solved right-hand side
// in a theory.
void do_find(const std::optional<Name>& n, ThSel sel, const Term& t);
// inv: the variable solved for t in t's own theory, else t's
// representative; ":none" when the state is not found.
void do_inv(const std::optional<Name>& n, Th i, const Term& t);
// use: the variables of theory i whose right-hand sides mention t;
// NotFound when the index does not hold t.
void do_dep(const std::optional<Name>& n, Th i, const Term& t);
// solve: the solved form (":subst"), ":unsat" or ":incomplete".
void do_solve(Th i, const std::pair<Term, Term>& e);
// ctxt: the asserted atoms, most recent first.
void do_ctxt(const std::optional<Name>& n);
// show: the context (":state", or ":diff" against previous when showdiff is
// on and no name is given); with a selector the partition or the theory's
// solution set, printed without a keyword.
void do_show(const std::optional<Name>& n, const std::optional<ThSel>& sel);

}  // namespace kav::Istate
