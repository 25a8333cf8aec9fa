// The replies of the interactor.
//
// Every reply begins with a colon and a keyword, goes to the formatter in
// Istate::outchannel (looked up at each call) and is flushed at once. While
// the batch loop runs, the silenced replies print nothing, or a progress dot
// on standard error when Istate::progress is set; the answers of assertions
// and satisfiability checks, errors and the end marker always print. Errors
// go to standard error in batch mode and to the output channel otherwise.
//
// The replies that carry terms, atoms, domains, justifications, propositions
// and variable constraints join this group with those values.
#pragma once

#include <string>
#include <vector>

#include "foundation/atom.h"
#include "foundation/dom.h"
#include "foundation/jst.h"
#include "foundation/name.h"
#include "foundation/sys.h"
#include "foundation/term.h"
#include "inference/context.h"
#include "sat/prop_sat.h"
#include "shell/symtab.h"

namespace kav {

// Raised when the output channel did not take what was written to it
// ("write: <reason>"). A formatter drops everything after its first failed
// write, so the failure is reported once, where it is found.
class WriteError : public Sys::SysError {
 public:
  explicit WriteError(std::string message) : Sys::SysError(std::move(message)) {}
};

}  // namespace kav

namespace kav::Out {

// The stand-in for a silenced reply: "." on standard error when progress
// dots are on, otherwise nothing.
void nothing();

void nl();                          // "\n"
void unit();                        // ":unit"
void tt();                          // ":true"
void ff();                          // ":false"
void string(const std::string& s);  // ":string <s>"
void none();                        // ":none"
// ":trace [l1; l2; ...]" with the active trace levels.
void trace(const std::vector<std::string>& levels);
void ok(Name n);         // ":ok <n>", always printed
void prop_unsat();       // ":unsat", always printed
void prop_incomplete();  // ":incomplete", always printed
// ":sat <n>", then "\n:model <rho>"; always printed.
void prop_sat(Name n, const PropSat::Assignment& rho);
void incomplete();                     // ":incomplete"
void inconsistent();                   // ":unsat"
void name(Name n);                     // ":name <n>"
void invalid(const std::string& s);    // ":invalid <s> "
void symtab(const Symtab& t);          // ":symtab <table>"
void integer(long k);                  // ":int <k>"
void cnstrnt0(const Var::Cnstrnt& c);  // "cnstrnt <c>", with no colon
void term0(const Term& t);             // ":term <t>"
void prop(const Prop& p);              // ":prop <p>"
// ":term <t>", then "\n:justification <j>" in proof mode Dep.
void term(const Term& t, const Jst& j);
// ":dom <d>" and the justification suffix.
void dom(Dom d, const Jst& j);
// "\n:atom <a>" and the justification suffix.
void fact(const Atom& a, const Jst& j);
// ":unsat " and a newline, then <j> in proof mode Dep; always printed.
void unsat(const Jst& j);
// ":valid ", then <j> in proof mode Dep; always printed.
void valid(const Jst& j);
// ":terms {t1, t2, ...}" in the order of the list.
void terms(const std::vector<Term>& l);
// "\n:atoms [a1; a2; ...]".
void hypotheses(const std::vector<Atom>& l);
// ":subst <bindings>".
void assignment(const Term::Subst::t& s);
// ":state <s>", or ":diff <s>" when Istate::diff is set.
void context(const Context& s);
// ":error <m>" and a newline, never silenced: on standard error in batch
// mode, on the output channel otherwise.
void error(const std::string& m);
// The end-of-transmission marker ("\n" and Istate::eot unless it is empty),
// then a flush of the output channel.
void endmarker();

// The replies of the symtab command: the whole table, or the entry of one
// name by its kind (":none" when unbound).
void symtab_all();
void symtab1(Name n);

// Throws WriteError when a write to the output channel has failed.
void check_written();

}  // namespace kav::Out
