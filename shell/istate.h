// The interactor state: the one process-wide state that the command language
// works on.
//
// Its cells are created once by Istate::init, before the options are read,
// and live for the whole process: the current and the previous context, the
// symbol table, the channel commands are read from (with its one persistent
// lexer buffer), the formatter replies go to, the end-of-transmission marker,
// the counter behind fresh state names, the prompt, and the flags diff,
// batch, progress and help_enabled.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/formatter.h"
#include "foundation/name.h"
#include "inference/context.h"
#include "shell/lexer.h"
#include "shell/symtab.h"

namespace kav {

// An output channel: a formatter, shared by the cells that hold it; one made
// on a file closes the file when the last holder lets go.
using Outchannel = std::shared_ptr<Formatter>;
// An input channel is its lexer buffer: what was read and not yet consumed
// stays with the channel.
using Inchannel = std::shared_ptr<Lexbuf>;

namespace Istate {

extern Context current;
extern Context previous;
extern Symtab symtab;
extern Inchannel inchannel;
extern Outchannel outchannel;
extern std::string eot;
extern long counter;
extern std::string prompt;
extern bool diff;
extern bool batch;
extern bool progress;
extern bool help_enabled;
// Whether the parameters inchannel and outchannel may be set at all (to
// files and the standard streams). A server connection clears it: its peer
// is not authenticated, and the files are those of the server's user.
extern bool channels_by_name;
// The channels of the command loop that runs: the ones it was started on,
// which reset gives back to it (a connection's loop keeps its connection).
extern Inchannel home_inchannel;
extern Outchannel home_outchannel;

// Makes the channels in inchannel and outchannel the running loop's own for
// as long as it lives; the loop's own channels before it come back after.
class OwnChannels {
 public:
  OwnChannels();
  ~OwnChannels();
  OwnChannels(const OwnChannels&) = delete;
  OwnChannels& operator=(const OwnChannels&) = delete;

 private:
  Inchannel in_;
  Outchannel out_;
};

// Gives every cell its initial value.
void init();

void set_prompt(const std::string& s);
void set_eot(const std::string& s);

// The lexer buffer of the current input channel.
Lexbuf& lexing();

// Writes "\n", the prompt and a blank to the output channel and flushes it.
void print_prompt();

// The entry bound to n; throws NotFound when n is unbound.
const Symtab::Entry& entry_of(Name n);
// The context saved under n; throws NotFound when n is unbound or bound to
// anything but a state.
const Context& context_of(Name n);
// The term defined as n; throws NotFound when n is unbound or bound to
// anything but a term definition.
const Term& term_of(Name n);
// The same, or null instead of NotFound.
const Term* find_term(Name n);
// The proposition defined as n; throws NotFound when n is unbound or bound
// to anything but a proposition definition.
const Prop& prop_of(Name n);
// The same, or null instead of NotFound.
const Prop* find_prop(Name n);
// The bit-vector width of t: the one the bit-vector theory knows, else, for
// a variable whose name has an arity entry, that arity; else none.
std::optional<long> width_of(const Term& t);
// The constraint declared for n; throws NotFound when n is unbound or bound
// to anything but a type.
const Var::Cnstrnt& type_of(Name n);
// The same, or null instead of NotFound.
const Var::Cnstrnt* find_type(Name n);

// The standard channels, compared by identity.
const Inchannel& stdin_channel();
const Outchannel& stdout_channel();
const Outchannel& stderr_channel();

// "stdin" gives standard input; any other text is opened as a file for
// reading. Throws Sys::SysError when it cannot be opened.
Inchannel inchannel_of_string(const std::string& s);
// "stdin" for standard input, "<abst>" for any other channel.
std::string inchannel_to_string(const Inchannel& c);
// "stdout" and "stderr" give the standard formatters; any other text is
// opened as a file for writing (created, truncated, mode 0666 less the
// umask). Throws Sys::SysError when it cannot be opened.
Outchannel outchannel_of_string(const std::string& s);
// "stdout", "stderr", or "<abst>" for any other formatter.
std::string outchannel_to_string(const Outchannel& f);
// The same conversions for the parameters, which also refuse, with
// InvalidArgument, a regular file that the other channel already uses: the
// loop would read its own replies back as commands, without end.
Inchannel inchannel_for_parameter(const std::string& s);
Outchannel outchannel_for_parameter(const std::string& s);

// Logical states.

// The context of a command's optional "@name": current without a name, else
// the state saved under it; NotFound when it is unbound or not a state.
Context get_context(const std::optional<Name>& n);
// "s" and the next value of counter that no binding of symtab has taken.
Name fresh_state_name();
// Binds the given name, or a fresh one, to the current context; returns the
// name. InvalidArgument when the given name is bound.
Name save_state(const std::optional<Name>& n);

// Commands of the interactor that the command loops and the parser call.

// Runs f() and gives back its result; whether f returns or raises,
// previous, current, symtab and counter are set back to their values before
// it. What f printed, and every other cell it changed, stays.
template <class F>
decltype(auto) protect(F&& f) {
  struct Restore {
    Context current_ = current, previous_ = previous;
    Symtab symtab_ = symtab;
    long counter_ = counter;
    ~Restore() {
      previous = std::move(previous_);
      current = std::move(current_);
      symtab = std::move(symtab_);
      counter = counter_;
    }
  } restore;
  return f();
}

// The arity declaration: binds n to an arity entry, then replies ":unit";
// InvalidArgument when n is bound.
void do_sgn(Name n, long arity);
// load: files are not loaded; always Failure("Loading of files: next
// version").
[[noreturn]] void do_load(const std::optional<Name>& n, const std::string& file);

// save: replies ":name" with the name the current context was saved under.
void do_save(const std::optional<Name>& n);
// restore: makes the state saved under n current (":unit"), or replies
// ":invalid <n>: not a state name" and changes nothing.
void do_restore(Name n);
// undo: exchanges current and previous; replies nothing.
void do_undo();
// forget: current becomes the empty context, the old one previous.
void do_forget();
// reset: runs the reset hooks, empties both contexts, the symbol table and
// the counter, resets the parameters (the channels to the running loop's
// own), then replies ":unit".
void do_reset();

// inchannel := c, outchannel := f; each replies ":unit".
void do_set_inchannel(Inchannel c);
void do_set_outchannel(Outchannel f);
// The error reply with message m.
void do_error(const std::string& m);
// The error reply "Parse error on line <line>".
void do_parse_error(long line);
// Runs the exit hooks, then writes the end marker.
void do_quit();
// Replies with the whole symbol table, or with the entry of one name.
void do_symtab(std::optional<Name> n);
// Declares each name of l, in that order, with constraint c, then replies
// ":unit". A name already bound raises InvalidArgument; the names before it
// stay declared and nothing is replied.
void do_typ(const std::vector<Name>& l, const Var::Cnstrnt& c);
// Binds n to the definition of the term t, or of the proposition p, then
// replies ":unit"; InvalidArgument when n is bound.
void do_def(Name n, const Term& t);
void do_prop(Name n, const Prop& p);
// Unbinds n ("empty" stays), then replies ":unit".
void do_remove(Name n);
// Activates each level, then replies with the active levels.
void do_trace(const std::vector<std::string>& levels);
// Deactivates the given levels, or all, then replies with the active ones.
void do_untrace(const std::optional<std::vector<std::string>>& levels);

// Runs the exit hooks (Tools::do_at_exit) unless this process already ran
// them: the end of the interactive loop, the quit command and the end of the
// program all want them run, but they are to run once.
void run_exit_hooks();

}  // namespace Istate

}  // namespace kav
