/*
 * Writes the interactor's replies to the current output channel and decides which of them batch
 * mode silences. Short silenced replies go through the template reply; those that pretty-print a
 * value straight into the formatter test Istate::batch themselves and fall back to nothing.
 * Answers that must appear in batch mode skip that test. Replies flush as they finish, and a
 * failed write surfaces when a caller asks check_written.
 */
#include "shell/out.h"

#include <cstring>

#include "foundation/pretty.h"
#include "shell/istate.h"

namespace kav::Out {

namespace {

// Prints a silenced reply: nothing in batch mode, else the format on the
// output channel.
template <class... Args>
void reply(const char* format, const Args&... args) {
  // This test is what silences a reply, so an answer that batch mode must show cannot be sent
  // through this template.
  if (Istate::batch) {
    nothing();
    return;
  }
  Istate::outchannel->printf(format, args...);
}

}  // namespace

void nothing() {
  // Does not look at Istate::batch itself; callers test it first. The dots go to standard error
  // and so stay out of the replies on the output channel.
  if (Istate::progress) Formatter::err_formatter().printf(".@?");
}

void nl() { reply("\n@?"); }
void unit() { reply(":unit@?"); }
void tt() { reply(":true@?"); }
void ff() { reply(":false@?"); }
void string(const std::string& s) { reply(":string %s@?", s); }
void none() { reply(":none@?"); }

void trace(const std::vector<std::string>& levels) {
  // The list is rendered to a string first because reply takes it as a %s argument; this happens
  // even when the reply is then silenced.
  std::string text = Pretty::to_string(
      [](Formatter& f, const std::vector<std::string>& l) { Pretty::list(f, Pretty::string, l); },
      levels);
  reply(":trace %s@?", text);
}

void ok(Name n) {
  Formatter& f = *Istate::outchannel;
  f.print_string(":ok ");
  Name::pp(f, n);
  f.flush();
}

void prop_unsat() { Istate::outchannel->printf(":unsat@?"); }
// Prints the same text as incomplete below, but also in batch mode; prop_unsat and inconsistent
// differ in the same way. Choose by whether a batch run must show the answer.
void prop_incomplete() { Istate::outchannel->printf(":incomplete@?"); }

void prop_sat(Name n, const PropSat::Assignment& rho) {
  Formatter& f = *Istate::outchannel;
  f.print_string(":sat ");
  Name::pp(f, n);
  f.print_string("\n:model ");
  PropSat::Assignment::pp(f, rho);
  f.flush();
}
void incomplete() { reply(":incomplete@?"); }
void inconsistent() { reply(":unsat@?"); }

void name(Name n) {
  if (Istate::batch) return nothing();
  Formatter& f = *Istate::outchannel;
  f.print_string(":name ");
  Name::pp(f, n);
  f.flush();
}

void invalid(const std::string& s) { reply(":invalid %s @?", s); }

void symtab(const Symtab& t) {
  if (Istate::batch) return nothing();
  Formatter& f = *Istate::outchannel;
  f.print_string(":symtab ");
  Symtab::pp(f, t);
  f.flush();
}

void integer(long k) { reply(":int %d@?", k); }

void term0(const Term& t) { reply(":term %s@?", Term::to_string(t)); }

void prop(const Prop& p) {
  if (Istate::batch) return nothing();
  Formatter& f = *Istate::outchannel;
  f.print_string(":prop ");
  Prop::pp(f, p);
  f.flush();
}

void cnstrnt0(const Var::Cnstrnt& c) {
  if (Istate::batch) return nothing();
  Formatter& f = *Istate::outchannel;
  f.print_string("cnstrnt ");
  Var::Cnstrnt::pp(f, c);
  f.flush();
}

namespace {

// The justification suffix of the term, domain and fact replies.
void justification(Formatter& f, const Jst& j) {
  // Writes to the caller's formatter without flushing, so the caller must flush afterwards.
  // Without proof recording the whole suffix is left out, keyword included.
  if (Jst::Mode::is_none()) return;
  f.print_string("\n:justification ");
  Jst::pp(f, j);
}

}  // namespace

void term(const Term& t, const Jst& j) {
  if (Istate::batch) return nothing();
  Formatter& f = *Istate::outchannel;
  f.print_string(":term ");
  Term::pp(f, t);
  justification(f, j);
  f.flush();
}

void dom(Dom d, const Jst& j) {
  if (Istate::batch) return nothing();
  Formatter& f = *Istate::outchannel;
  f.print_string(":dom ");
  Dom::pp(f, d);
  justification(f, j);
  f.flush();
}

void fact(const Atom& a, const Jst& j) {
  if (Istate::batch) return nothing();
  Formatter& f = *Istate::outchannel;
  f.print_string("\n:atom ");
  Atom::pp(f, a);
  justification(f, j);
  f.flush();
}

void unsat(const Jst& j) {
  Formatter& f = *Istate::outchannel;
  f.printf(":unsat @.");
  // Tests the mode here instead of calling justification, because the proof follows directly,
  // without the ":justification" keyword.
  if (!Jst::Mode::is_none()) Jst::pp(f, j);
  f.flush();
}

void valid(const Jst& j) {
  Formatter& f = *Istate::outchannel;
  f.print_string(":valid ");
  if (!Jst::Mode::is_none()) Jst::pp(f, j);
  f.flush();
}

void terms(const std::vector<Term>& l) {
  if (Istate::batch) return nothing();
  Formatter& f = *Istate::outchannel;
  f.print_string(":terms ");
  Pretty::set(f, Term::pp, l);
  f.flush();
}

void hypotheses(const std::vector<Atom>& l) {
  if (Istate::batch) return nothing();
  Formatter& f = *Istate::outchannel;
  f.print_string("\n:atoms ");
  Pretty::list(f, Atom::pp, l);
  f.flush();
}

void assignment(const Term::Subst::t& s) {
  if (Istate::batch) return nothing();
  Formatter& f = *Istate::outchannel;
  f.print_string(":subst ");
  Term::Subst::pp(f, s);
  f.flush();
}

void context(const Context& s) {
  if (Istate::batch) return nothing();
  Formatter& f = *Istate::outchannel;
  // The flag changes just the keyword; s is printed as passed, so a caller that wants a difference
  // must supply it.
  f.print_string(Istate::diff ? ":diff " : ":state ");
  Context::pp(f, s);
  f.flush();
}

void error(const std::string& m) {
  // In batch mode the error leaves the output channel, so it is neither silenced nor mixed with
  // the answers there.
  Formatter& f = Istate::batch ? Formatter::err_formatter() : *Istate::outchannel;
  f.printf(":error %s@.", m);
}

void endmarker() {
  Formatter& f = *Istate::outchannel;
  // The marker is passed as an argument, not as the format, so a "%" or "@" in it is not read as a
  // directive. With the marker "END" a newline and END are written.
  if (!Istate::eot.empty()) f.printf("\n%s", Istate::eot);
  f.flush();
}

void check_written() {
  // Zero means no failure; otherwise the value is an error number that strerror turns into the
  // reason, for example "write: Broken pipe" for EPIPE.
  if (int e = Istate::outchannel->write_error())
    throw WriteError(std::string("write: ") + std::strerror(e));
}

void symtab_all() { symtab(Istate::symtab); }

// Dispatches on the kind of entry to replies that are all silenced in batch mode, so there a
// lookup shows at most a progress dot, even for an unbound name.
void symtab1(Name n) {
  const Symtab::Entry* e = Istate::symtab.find(n);
  if (!e) return none();
  if (const auto* d = std::get_if<Symtab::Def>(e)) {
    // A definition holds either a term or a proposition; std::get on the next line relies on there
    // being no third kind.
    if (const Term* t = std::get_if<Term>(&d->defn)) return term0(*t);
    return prop(std::get<Prop>(d->defn));
  }
  if (const auto* a = std::get_if<Symtab::Arity>(e)) return integer(a->arity);
  if (const auto* t = std::get_if<Symtab::Type>(e)) return cnstrnt0(t->cnstrnt);
  // Reached when the entry is none of the kinds above. A new kind of entry needs its own test
  // before this line, or std::get throws std::bad_variant_access.
  context(std::get<Symtab::State>(*e).context);
}

}  // namespace kav::Out
