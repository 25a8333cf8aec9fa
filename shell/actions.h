// The actions of the grammar in the program: they build the values of the
// productions with the canonical constructors of the theories and run the
// commands on the interactor state.
//
// Names resolve against the interactor's symbol table at the moment their
// phrase completes. Every command runs on the interactor state, sat with
// the satisfiability search over the named logical context; split answers
// Failure("to do").
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/atom.h"
#include "foundation/bitv.h"
#include "foundation/error.h"
#include "foundation/jst.h"
#include "foundation/mpa.h"
#include "foundation/name.h"
#include "foundation/sym.h"
#include "foundation/term.h"
#include "foundation/th.h"
#include "foundation/var.h"
#include "sat/prop.h"
#include "shell/commands.h"
#include "shell/grammar.h"
#include "shell/help.h"
#include "shell/istate.h"
#include "shell/out.h"
#include "shell/parameters.h"
#include "theories/apply.h"
#include "theories/arith.h"
#include "theories/bitvector.h"
#include "theories/coproduct.h"
#include "theories/funarr.h"
#include "theories/pprod.h"
#include "theories/product.h"
#include "theories/propset.h"

namespace kav {

// Grammar calls these members while it parses: the term, atom and proposition builders run as
// phrases complete, the do_ members only after the command's final dot has been read. The aliases
// are needed because Grammar takes its value types from A::Term and the like. The struct has no
// data members; what a command changes is kept elsewhere.
struct ShellActions {
  using Term = kav::Term;
  using Atom = kav::Atom;
  using Prop = kav::Prop;
  using Parameter = Parameters;

  // Name resolution.
  template <class T>
  static std::optional<T> copy_of(const T* p) {
    // A null pointer means no entry and becomes nullopt. The value is copied, so the grammar does
    // not keep a pointer into a table that a later command may change.
    return p ? std::optional<T>(*p) : std::nullopt;
  }
  // Grammar::var asks this first, then type_of, and falls back to an unconstrained variable. The
  // definition replaces the name at once, so redefining the name later does not alter terms
  // already built.
  std::optional<Term> term_def(Name x) { return copy_of(Istate::find_term(x)); }
  std::optional<Var::Cnstrnt> type_of(Name x) { return copy_of(Istate::find_type(x)); }
  // Asked only when the token after the name cannot continue a term: in x & y the name x is a
  // proposition, in x = y it is a term.
  std::optional<Prop> prop_def(Name x) { return copy_of(Istate::find_prop(x)); }
  // The grammar takes nullopt to mean not a bit vector, and rejects that or a negative width
  // before it builds a ++ or an extraction.
  std::optional<long> width_of(const Term& t) { return Istate::width_of(t); }
  std::string to_string(const Term& t) { return Term::to_string(t); }

  // Terms.
  Term mk_var(Name x, const Var::Cnstrnt& c) { return Term::Var::mk_var(x, c); }
  Term mk_app(Name f, const std::vector<Term>& l) {
    return Term::App::mk_app(Sym::Uninterp::make(f), l);
  }
  Term mk_num(const Mpa::Q& q) { return Arith::mk_num(q); }
  Term mk_add(const Term& a, const Term& b) { return Arith::mk_add(a, b); }
  Term mk_sub(const Term& a, const Term& b) { return Arith::mk_sub(a, b); }
  Term mk_neg(const Term& a) { return Arith::mk_neg(a); }
  // l0 ± l1 ± ... ± ln, minus[i - 1] telling the sign of li; built in one
  // pass, since the canonical sum is the same however it is bracketed.
  Term mk_sum(const std::vector<Term>& l, const std::vector<bool>& minus) {
    // l must not be empty, and minus holds one entry fewer than l. For a - b + c, minus is {true,
    // false} and terms becomes a, mk_neg(b), c.
    std::vector<Term> terms{l.front()};
    for (size_t i = 1; i < l.size(); ++i)
      terms.push_back(minus[i - 1] ? Arith::mk_neg(l[i]) : l[i]);
    return Arith::mk_addl(terms);
  }
  Term mk_mult(const Term& a, const Term& b) { return Pprod::mk_mult(a, b); }
  Term mk_expt(const Term& a, long n) { return Pprod::mk_expt(a, n); }
  Term mk_create(const Term& a) { return Term::App::mk_app(Sym::Array::mk_create(), {a}); }
  Term mk_select(const Term& a, const Term& i) { return Funarr::mk_select(Term::is_equal, a, i); }
  Term mk_update(const Term& a, const Term& i, const Term& x) {
    return Funarr::mk_update(Term::is_equal, a, i, x);
  }
  Term mk_bvconst(const std::string& bits) { return Bitvector::mk_const(Bitv::from_string(bits)); }
  // For a ++ b the grammar passes the widths it measured; for conc[n, m](a, b) it passes the
  // numbers as written.
  Term mk_conc(long n, long m, const Term& a, const Term& b) {
    return Bitvector::mk_conc(n, m, a, b);
  }
  // l0 ++ (l1 ++ (... ++ ln)) over (width, term) pairs.
  Term mk_concl(const std::vector<std::pair<long, Term>>& l) { return Bitvector::mk_concl(l); }
  // Extraction from a term of width n, told from subtraction by its four arguments. The grammar
  // has checked 0 <= i <= j < n: with width 8, a[2:5] arrives as mk_sub(8, 2, 5, a).
  Term mk_sub(long n, long i, long j, const Term& a) { return Bitvector::mk_sub(n, i, j, a); }
  Term mk_one(long n) { return Bitvector::mk_one(n); }
  Term mk_zero(long n) { return Bitvector::mk_zero(n); }
  Term mk_eps() { return Bitvector::mk_eps(); }
  // Lists are built on this: x :: y is mk_inj(1, mk_cons(x, y)) and nil is mk_inj(0, mk_eps()), so
  // head must undo the injection with mk_out(1, a) before it applies mk_car.
  Term mk_cons(const Term& a, const Term& b) { return Product::mk_cons(a, b); }
  Term mk_car(const Term& a) { return Product::mk_car(a); }
  Term mk_cdr(const Term& a) { return Product::mk_cdr(a); }
  Term mk_inl(const Term& a) { return Coproduct::mk_inl(a); }
  Term mk_inr(const Term& a) { return Coproduct::mk_inr(a); }
  Term mk_outl(const Term& a) { return Coproduct::mk_outl(a); }
  Term mk_outr(const Term& a) { return Coproduct::mk_outr(a); }
  Term mk_inj(long i, const Term& a) { return Coproduct::mk_inj(i, a); }
  Term mk_out(long i, const Term& a) { return Coproduct::mk_out(i, a); }
  Term mk_apply(const Term& a, const Term& b) { return Apply::mk_apply(a, b); }
  // l0 $ l1 $ ... $ ln, the left fold of mk_apply.
  Term mk_apply_star(const Term& a, const std::vector<Term>& l) {
    return Apply::mk_apply_star(a, l);
  }
  Term mk_combinator(char c) {
    switch (c) {
      case 'S':
        return Apply::mk_s();
      case 'K':
        return Apply::mk_k();
      case 'I':
        return Apply::mk_i();
      // The grammar sends only 'S', 'K', 'I' and 'C', so this branch stands for 'C'.
      default:
        return Apply::mk_c();
    }
  }
  // Called once per bound name, last-written first: for a lambda over x, y the grammar abstracts
  // y, then x, which leaves x outermost.
  Term abstract(Name x, const Term& t) { return Apply::abstract(x, t); }
  Term mk_empty() { return Propset::mk_empty(); }
  Term mk_full() { return Propset::mk_full(); }
  // Also encodes the set operators: union is mk_ite(x, full, y), inter is mk_ite(x, y, empty), and
  // x subset y is the equation mk_ite(x, y, empty) = x.
  Term mk_ite(const Term& a, const Term& b, const Term& c) { return Propset::mk_ite(a, b, c); }

  // Atoms.
  Atom mk_true() { return Atom::mk_true(); }
  Atom mk_false() { return Atom::mk_false(); }
  Atom mk_equal(const Term& a, const Term& b) { return Atom::mk_equal(a, b); }
  Atom mk_diseq(const Term& a, const Term& b) { return Atom::mk_diseq(a, b); }
  // Strict order reaches this as a difference: x < y is mk_pos(mk_sub(y, x)), and x > y swaps the
  // operands. The non-strict relations do the same with mk_nonneg.
  Atom mk_pos(const Term& a) { return Atom::of_atom(Atom::Structure::pos(a)); }
  Atom mk_nonneg(const Term& a) { return Atom::of_atom(Atom::Structure::nonneg(a)); }

  // Propositions.
  Prop prop_var(Name x) { return Prop::mk_var(x); }
  Prop prop_poslit(const Atom& a) { return Prop::mk_poslit(a); }
  Prop prop_conj(const std::vector<Prop>& l) { return Prop::mk_conj(l); }
  // Implication has no constructor of its own here: p => q arrives as prop_disj({prop_neg(p), q}).
  Prop prop_disj(const std::vector<Prop>& l) { return Prop::mk_disj(l); }
  Prop prop_iff(const Prop& p, const Prop& q) { return Prop::mk_iff(p, q); }
  Prop prop_neg(const Prop& p) { return Prop::mk_neg(p); }
  Prop prop_ite(const Prop& c, const Prop& p, const Prop& q) { return Prop::mk_ite(c, p, q); }

  Parameter parameter_of_string(const std::string& s) { return Parameters::of_string(s); }

  // Commands.
  void do_process1(std::optional<Name> n, const Atom& a) { Istate::do_process1(n, a); }
  // The first atom leads and the rest come reversed, so assert a, b, c passes {a, c, b}. A comma
  // directly before the dot gives a one-atom list that lands here and not in do_process1.
  void do_process(std::optional<Name> n, const std::vector<Atom>& l) { Istate::do_process(n, l); }
  // The atoms come last-written first: valid a, b passes {b, a}. The list may be empty.
  void do_valid(std::optional<Name> n, const std::vector<Atom>& l) { Istate::do_valid(n, l); }
  void do_unsat(std::optional<Name> n, const std::vector<Atom>& l) { Istate::do_unsat(n, l); }
  void do_can(const Term& t) { Istate::do_can(t); }
  // The grammar built t with the canonical constructors: it is its own
  // theory normal form.
  void do_sigma(const Term& t) { Out::term(t, Jst()); }
  void do_simplify(const Atom& a) { Istate::do_simplify(a); }
  void do_cmp(const Term& a, const Term& b) { Out::integer(Term::cmp(a, b)); }
  void do_ctxt(std::optional<Name> n) { Istate::do_ctxt(n); }
  void do_split(std::optional<Name> n) {
    Istate::get_context(n);
    throw Failure("to do");
  }
  void do_check_sat(std::optional<Name> n) { Istate::do_check_sat(n); }
  void do_show(std::optional<Name> n, std::optional<ThSel> s) { Istate::do_show(n, s); }
  void do_find(std::optional<Name> n, ThSel s, const Term& t) { Istate::do_find(n, s, t); }
  void do_inv(std::optional<Name> n, Th i, const Term& t) { Istate::do_inv(n, i, t); }
  void do_dep(std::optional<Name> n, Th i, const Term& t) { Istate::do_dep(n, i, t); }
  void do_dom(std::optional<Name> n, const Term& t) { Istate::do_dom(n, t); }
  void do_diseq(std::optional<Name> n, const Term& t) { Istate::do_diseq(n, t); }
  void do_sup(std::optional<Name> n, const Term& t) { Istate::do_sup(n, t); }
  void do_inf(std::optional<Name> n, const Term& t) { Istate::do_inf(n, t); }
  void do_solve(Th i, const std::pair<Term, Term>& e) { Istate::do_solve(i, e); }
  // The grammar passes an empty l, which Istate::do_model reads as all variables.
  void do_model(std::optional<Name> n, const std::vector<Name>& l) { Istate::do_model(n, l); }
  void do_sat(std::optional<Name> n, const Prop& p) { Istate::do_sat(n, p); }
  void do_save(std::optional<Name> n) { Istate::do_save(n); }
  void do_restore(Name n) { Istate::do_restore(n); }
  void do_remove(Name n) { Istate::do_remove(n); }
  void do_forget() { Istate::do_forget(); }
  void do_undo() { Istate::do_undo(); }
  void do_reset() { Istate::do_reset(); }
  void do_def(Name n, const Term& t) { Istate::do_def(n, t); }
  void do_prop(Name n, const Prop& p) { Istate::do_prop(n, p); }
  void do_typ(const std::vector<Name>& l, const Var::Cnstrnt& c) { Istate::do_typ(l, c); }
  void do_symtab(std::optional<Name> n) { Istate::do_symtab(n); }
  void do_trace(const std::vector<std::string>& l) { Istate::do_trace(l); }
  void do_untrace(const std::optional<std::vector<std::string>>& l) { Istate::do_untrace(l); }
  void do_show_vars() { Istate::do_show_vars(); }
  void do_get(const Parameter& p) { Istate::do_get(p); }
  void do_set(const Parameter& p, const std::string& v) { Istate::do_set(p, v); }
  void do_help(const HelpRequest& r) {
    // The name is read only for Command and Nonterminal; the grammar leaves it empty for All.
    switch (r.kind) {
      case HelpRequest::Kind::All:
        return Command::helpall();
      case HelpRequest::Kind::Command:
        return Command::help1(r.name);
      case HelpRequest::Kind::Nonterminal:
        return Command::syntax(r.name);
    }
  }
};

}  // namespace kav
