// The actions of the grammar in the program: they build the values of the
// productions and run the commands on the interactor state.
//
// The engine's terms, atoms, logical contexts, propositional search and
// parameters are not part of the program yet. Until they are, the values of
// terms, atoms and propositions are the placeholder Pending, every
// constructor of one fails with Failure("<what>: not available yet"), and so
// does every command whose operation needs the engine; the commands on the
// symbol table and on tracing run. The engine's actions replace this struct
// with the same operations over Term, Atom and Prop.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/error.h"
#include "foundation/mpa.h"
#include "foundation/name.h"
#include "foundation/th.h"
#include "foundation/var.h"
#include "shell/grammar.h"
#include "shell/istate.h"

namespace kav {

struct ShellActions {
  struct Pending {};
  using Term = Pending;
  using Atom = Pending;
  using Prop = Pending;
  using Parameter = Pending;

  [[noreturn]] static void unavailable(const std::string& what) {
    throw Failure(what + ": not available yet");
  }
  [[noreturn]] static Pending term() { unavailable("terms"); }
  [[noreturn]] static Pending atom() { unavailable("atoms"); }
  [[noreturn]] static Pending prop() { unavailable("propositions"); }

  // Name resolution.
  std::optional<Term> term_def(Name) { return std::nullopt; }
  std::optional<Var::Cnstrnt> type_of(Name x) {
    const Symtab::Entry* e = Istate::symtab.find(x);
    const auto* t = e ? std::get_if<Symtab::Type>(e) : nullptr;
    if (!t) return std::nullopt;
    return t->cnstrnt;
  }
  std::optional<Prop> prop_def(Name) { return std::nullopt; }
  std::optional<long> width_of(const Term&) { return std::nullopt; }
  std::string to_string(const Term&) { term(); }

  // Terms.
  Term mk_var(Name, const Var::Cnstrnt&) { term(); }
  Term mk_app(Name, const std::vector<Term>&) { term(); }
  Term mk_num(const Mpa::Q&) { term(); }
  Term mk_add(const Term&, const Term&) { term(); }
  Term mk_sub(const Term&, const Term&) { term(); }
  Term mk_neg(const Term&) { term(); }
  Term mk_mult(const Term&, const Term&) { term(); }
  Term mk_expt(const Term&, long) { term(); }
  Term mk_create(const Term&) { term(); }
  Term mk_select(const Term&, const Term&) { term(); }
  Term mk_update(const Term&, const Term&, const Term&) { term(); }
  Term mk_bvconst(const std::string&) { term(); }
  Term mk_conc(long, long, const Term&, const Term&) { term(); }
  Term mk_sub(long, long, long, const Term&) { term(); }
  Term mk_one(long) { term(); }
  Term mk_zero(long) { term(); }
  Term mk_eps() { term(); }
  Term mk_cons(const Term&, const Term&) { term(); }
  Term mk_car(const Term&) { term(); }
  Term mk_cdr(const Term&) { term(); }
  Term mk_inl(const Term&) { term(); }
  Term mk_inr(const Term&) { term(); }
  Term mk_outl(const Term&) { term(); }
  Term mk_outr(const Term&) { term(); }
  Term mk_inj(long, const Term&) { term(); }
  Term mk_out(long, const Term&) { term(); }
  Term mk_apply(const Term&, const Term&) { term(); }
  Term mk_combinator(char) { term(); }
  Term abstract(Name, const Term&) { term(); }
  Term mk_empty() { term(); }
  Term mk_full() { term(); }
  Term mk_ite(const Term&, const Term&, const Term&) { term(); }

  // Atoms.
  Atom mk_true() { atom(); }
  Atom mk_false() { atom(); }
  Atom mk_equal(const Term&, const Term&) { atom(); }
  Atom mk_diseq(const Term&, const Term&) { atom(); }
  Atom mk_pos(const Term&) { atom(); }
  Atom mk_nonneg(const Term&) { atom(); }

  // Propositions.
  Prop prop_var(Name) { prop(); }
  Prop prop_poslit(const Atom&) { prop(); }
  Prop prop_conj(const std::vector<Prop>&) { prop(); }
  Prop prop_disj(const std::vector<Prop>&) { prop(); }
  Prop prop_iff(const Prop&, const Prop&) { prop(); }
  Prop prop_neg(const Prop&) { prop(); }
  Prop prop_ite(const Prop&, const Prop&, const Prop&) { prop(); }

  Parameter parameter_of_string(const std::string&) { unavailable("parameters"); }

  // Commands.
  void do_process1(std::optional<Name>, const Atom&) { unavailable("assert"); }
  void do_process(std::optional<Name>, const std::vector<Atom>&) { unavailable("assert"); }
  void do_valid(std::optional<Name>, const std::vector<Atom>&) { unavailable("valid"); }
  void do_unsat(std::optional<Name>, const std::vector<Atom>&) { unavailable("unsat"); }
  void do_can(const Term&) { unavailable("can"); }
  void do_sigma(const Term&) { unavailable("sigma"); }
  void do_simplify(const Atom&) { unavailable("simplify"); }
  void do_cmp(const Term&, const Term&) { unavailable("cmp"); }
  void do_ctxt(std::optional<Name>) { unavailable("ctxt"); }
  void do_split(std::optional<Name>) { unavailable("split"); }
  void do_check_sat(std::optional<Name>) { unavailable("check"); }
  void do_show(std::optional<Name>, std::optional<ThSel>) { unavailable("show"); }
  void do_find(std::optional<Name>, ThSel, const Term&) { unavailable("find"); }
  void do_inv(std::optional<Name>, Th, const Term&) { unavailable("inv"); }
  void do_dep(std::optional<Name>, Th, const Term&) { unavailable("dep"); }
  void do_dom(std::optional<Name>, const Term&) { unavailable("dom"); }
  void do_diseq(std::optional<Name>, const Term&) { unavailable("diseq"); }
  void do_sup(std::optional<Name>, const Term&) { unavailable("sup"); }
  void do_inf(std::optional<Name>, const Term&) { unavailable("inf"); }
  void do_solve(Th, const std::pair<Term, Term>&) { unavailable("solve"); }
  void do_model(std::optional<Name>, const std::vector<Name>&) { unavailable("model"); }
  void do_sat(std::optional<Name>, const Prop&) { unavailable("sat"); }
  void do_save(std::optional<Name>) { unavailable("save"); }
  void do_restore(Name) { unavailable("restore"); }
  void do_remove(Name n) { Istate::do_remove(n); }
  void do_forget() { unavailable("forget"); }
  void do_undo() { unavailable("undo"); }
  void do_reset() { unavailable("reset"); }
  void do_def(Name, const Term&) { unavailable("def"); }
  void do_prop(Name, const Prop&) { unavailable("prop"); }
  void do_typ(const std::vector<Name>& l, const Var::Cnstrnt& c) { Istate::do_typ(l, c); }
  void do_symtab(std::optional<Name> n) { Istate::do_symtab(n); }
  void do_trace(const std::vector<std::string>& l) { Istate::do_trace(l); }
  void do_untrace(const std::optional<std::vector<std::string>>& l) { Istate::do_untrace(l); }
  void do_show_vars() { unavailable("get"); }
  void do_get(const Parameter&) { unavailable("get"); }
  void do_set(const Parameter&, const std::string&) { unavailable("set"); }
  void do_help(const HelpRequest&) { unavailable("help"); }
};

}  // namespace kav
