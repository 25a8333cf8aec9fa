/*
 * Holds the interactor's global state (logical contexts, symbol table, channels, name counter) and
 * the commands that change it. Most commands update these globals first and then answer through
 * Out. The table is updated by assigning the result of add or remove back to symtab, and the
 * lookups return pointers or references into its entries. init() must run before anything else,
 * since the channels are unset until then.
 */
#include "shell/istate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "foundation/sys.h"
#include "foundation/tools.h"
#include "foundation/trace.h"
#include "shell/out.h"
#include "shell/parameters.h"
#include "theories/bitvector.h"

namespace kav::Istate {

Context current;
// One step of history: do_restore and do_forget move the old current context here, and do_undo
// swaps the two.
Context previous;
Symtab symtab;
Inchannel inchannel;
Outchannel outchannel;
std::string eot;
long counter = 0;
std::string prompt;
bool diff = false;
bool batch = false;
bool progress = false;
bool help_enabled = true;
bool channels_by_name = true;
// The channels do_reset goes back to, which need not be standard input and output; see
// OwnChannels.
Inchannel home_inchannel;
Outchannel home_outchannel;

namespace {

bool exit_hooks_ran = false;

// Whether descriptors a and b are open on the same regular file.
bool same_regular_file(int a, int b) {
  struct stat sa, sb;
  // Descriptors that are negative or cannot be examined count as different, so the callers then
  // let the channel through.
  if (a < 0 || b < 0 || ::fstat(a, &sa) != 0 || ::fstat(b, &sb) != 0) return false;
  // Device and inode identify the file, so another path, a symbolic link or a hard link to it
  // still matches. Terminals, pipes and /dev/null never do.
  return S_ISREG(sa.st_mode) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The returned channel owns fd. The formatter has to be deleted before the close, because its
// queued text still goes to that descriptor.
Outchannel outchannel_on(int fd) {
  return Outchannel(new Formatter(fd), [fd](Formatter* f) {
    delete f;  // flushes what is still queued
    ::close(fd);
  });
}

}  // namespace

const Inchannel& stdin_channel() {
  static const Inchannel c = Lexbuf::of_fd(STDIN_FILENO, false);
  return c;
}

const Outchannel& stdout_channel() {
  // The deleter does nothing because the formatter belongs to Formatter and must outlive every
  // channel that refers to it.
  static const Outchannel c(&Formatter::std_formatter(), [](Formatter*) {});
  return c;
}

const Outchannel& stderr_channel() {
  static const Outchannel c(&Formatter::err_formatter(), [](Formatter*) {});
  return c;
}

void init() {
  current = Context::empty();
  previous = Context::empty();
  symtab = Symtab::empty();
  inchannel = stdin_channel();
  outchannel = stdout_channel();
  eot = "";
  counter = 0;
  prompt = "kav> ";
  diff = false;
  batch = false;
  progress = false;
  help_enabled = true;
  // Taken after the two channels are set above; before that they would be empty.
  home_inchannel = inchannel;
  home_outchannel = outchannel;
}

// Makes the channels in use at this moment the home of do_reset for the lifetime of the object, so
// they must be installed beforehand. Nested objects must end in reverse order, as each puts back
// the home it found.
OwnChannels::OwnChannels() : in_(home_inchannel), out_(home_outchannel) {
  home_inchannel = inchannel;
  home_outchannel = outchannel;
}

OwnChannels::~OwnChannels() {
  home_inchannel = std::move(in_);
  home_outchannel = std::move(out_);
}

void set_prompt(const std::string& s) { prompt = s; }
void set_eot(const std::string& s) { eot = s; }

Lexbuf& lexing() { return *inchannel; }

void print_prompt() { outchannel->printf("\n%s @?", prompt); }

const Symtab::Entry& entry_of(Name n) { return symtab.lookup(n); }

const Context& context_of(Name n) {
  const auto* s = std::get_if<Symtab::State>(&entry_of(n));
  if (!s) throw NotFound();
  return s->context;
}

// Null when n is absent or names something else. Terms and propositions share the Def entry, so
// after do_prop(x, p) this gives null for x while find_prop finds p.
const Term* find_term(Name n) {
  const Symtab::Entry* e = symtab.find(n);
  const auto* d = e ? std::get_if<Symtab::Def>(e) : nullptr;
  return d ? std::get_if<Term>(&d->defn) : nullptr;
}

const Term& term_of(Name n) {
  const Term* t = find_term(n);
  if (!t) throw NotFound();
  return *t;
}

const Prop* find_prop(Name n) {
  const Symtab::Entry* e = symtab.find(n);
  const auto* d = e ? std::get_if<Symtab::Def>(e) : nullptr;
  return d ? std::get_if<Prop>(&d->defn) : nullptr;
}

const Prop& prop_of(Name n) {
  const Prop* p = find_prop(n);
  if (!p) throw NotFound();
  return *p;
}

std::optional<long> width_of(const Term& t) {
  // A width the term itself yields wins over a declaration. Otherwise only a variable with a name
  // can have one: after do_sgn(x, 5) the answer for such an x is 5.
  if (std::optional<long> w = Bitvector::width(t)) return w;
  if (!t.is_var()) return std::nullopt;
  std::optional<Name> x;
  try {
    x = Term::Var::name_of(t);
  } catch (const NotFound&) {
    return std::nullopt;
  }
  const Symtab::Entry* e = symtab.find(*x);
  const auto* a = e ? std::get_if<Symtab::Arity>(e) : nullptr;
  if (!a) return std::nullopt;
  return a->arity;
}

const Var::Cnstrnt* find_type(Name n) {
  const Symtab::Entry* e = symtab.find(n);
  const auto* t = e ? std::get_if<Symtab::Type>(e) : nullptr;
  return t ? &t->cnstrnt : nullptr;
}

const Var::Cnstrnt& type_of(Name n) {
  const Var::Cnstrnt* c = find_type(n);
  if (!c) throw NotFound();
  return *c;
}

Inchannel inchannel_of_string(const std::string& s) {
  if (s == "stdin") return stdin_channel();
  int fd = ::open(s.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Sys::raise_errno(s, errno);
  return Lexbuf::of_fd(fd, true);
}

std::string inchannel_to_string(const Inchannel& c) {
  return c == stdin_channel() ? "stdin" : "<abst>";
}

Outchannel outchannel_of_string(const std::string& s) {
  if (s == "stdout") return stdout_channel();
  if (s == "stderr") return stderr_channel();
  int fd = ::open(s.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) Sys::raise_errno(s, errno);
  return outchannel_on(fd);
}

Inchannel inchannel_for_parameter(const std::string& s) {
  if (s == "stdin") return stdin_channel();
  Inchannel c = inchannel_of_string(s);
  // Compared after opening, because the test needs a descriptor and not a path.
  if (same_regular_file(c->fd(), outchannel->fd()))
    throw InvalidArgument(
        s + ": the output channel writes this file; its replies would come back as commands");
  return c;
}

Outchannel outchannel_for_parameter(const std::string& s) {
  if (s == "stdout" || s == "stderr") return outchannel_of_string(s);
  // Truncated only once it is known not to be the file that is read.
  int fd = ::open(s.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) Sys::raise_errno(s, errno);
  if (same_regular_file(fd, inchannel->fd())) {
    ::close(fd);
    throw InvalidArgument(
        s + ": the input channel reads this file; the replies would come back as commands");
  }
  struct stat st;
  // Only regular files are cut to length zero; on a pipe or terminal ftruncate would fail and
  // reject a usable channel.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0) {
    // Saved first, since close may overwrite errno.
    int e = errno;
    ::close(fd);
    Sys::raise_errno(s, e);
  }
  return outchannel_on(fd);
}

std::string outchannel_to_string(const Outchannel& f) {
  if (f.get() == stdout_channel().get()) return "stdout";
  if (f.get() == stderr_channel().get()) return "stderr";
  return "<abst>";
}

Context get_context(const std::optional<Name>& n) { return n ? context_of(*n) : current; }

Name fresh_state_name() {
  for (;;) {
    // Counts up before use, so the first name is s1; if the user already took s1 and s2, the
    // result is s3. The counter never steps back here, so removing an entry does not free its
    // generated name for reuse.
    ++counter;
    Name n = Name::of_string("s" + std::to_string(counter));
    if (!symtab.find(n)) return n;
  }
}

Name save_state(const std::optional<Name>& n) {
  Name name = n ? *n : fresh_state_name();
  symtab = symtab.add(name, Symtab::State{current});
  return name;
}

void do_sgn(Name n, long arity) {
  symtab = symtab.add(n, Symtab::Arity{arity});
  Out::unit();
}

void do_load(const std::optional<Name>&, const std::string&) {
  throw Failure("Loading of files: next version");
}

void do_save(const std::optional<Name>& n) { Out::name(save_state(n)); }

void do_restore(Name n) {
  const Symtab::Entry* e = symtab.find(n);
  const auto* s = e ? std::get_if<Symtab::State>(e) : nullptr;
  // Leaves both contexts untouched, so a mistyped name does not cost the user the undo step.
  if (!s) return Out::invalid(Name::to_string(n) + ": not a state name");
  Context c = s->context;
  previous = current;
  current = std::move(c);
  Out::unit();
}

// Swapping makes a second undo cancel the first: (A, B) becomes (B, A), then (A, B) again. Unlike
// its neighbours it prints no reply.
void do_undo() { std::swap(current, previous); }

void do_forget() {
  previous = current;
  current = Context::empty();
  Out::unit();
}

void do_reset() {
  Tools::do_at_reset();
  // Both contexts are emptied, so undo cannot bring back the state before a reset, as it can after
  // do_forget.
  previous = Context::empty();
  current = Context::empty();
  symtab = Symtab::empty();
  // Has to come before the channel assignments below, which must have the last word.
  Parameters::reset();
  // The parameters name standard input and output, which are the channels
  // of the interactive loop only: a connection or a batch file keeps
  // reading and answering on its own.
  inchannel = home_inchannel;
  outchannel = home_outchannel;
  // Generated names start at s1 again, which cannot clash because the symbol table was just
  // emptied.
  counter = 0;
  Out::unit();
}

void do_set_inchannel(Inchannel c) {
  // Assigning drops this holder's share of the old channel.
  inchannel = std::move(c);
  Out::unit();
}

void do_set_outchannel(Outchannel f) {
  outchannel = std::move(f);
  Out::unit();
}

void do_error(const std::string& m) { Out::error(m); }

void do_parse_error(long line) { Out::error("Parse error on line " + std::to_string(line)); }

void do_quit() {
  // The hooks run before the end marker, so whatever they print precedes it.
  run_exit_hooks();
  Out::endmarker();
}

void do_symtab(std::optional<Name> n) {
  if (n)
    Out::symtab1(*n);
  else
    Out::symtab_all();
}

void do_typ(const std::vector<Name>& l, const Var::Cnstrnt& c) {
  // Every name gets the same constraint, and the whole list gets one reply.
  for (const Name& n : l) symtab = symtab.add(n, Symtab::Type{c});
  Out::unit();
}

void do_def(Name n, const Term& t) {
  symtab = symtab.add(n, Symtab::Def{t});
  Out::unit();
}

void do_prop(Name n, const Prop& p) {
  symtab = symtab.add(n, Symtab::Def{p});
  Out::unit();
}

void do_remove(Name n) {
  symtab = symtab.remove(n);
  Out::unit();
}

void do_trace(const std::vector<std::string>& levels) {
  for (const std::string& l : levels) Trace::add(l);
  Out::trace(Trace::get());
}

void do_untrace(const std::optional<std::vector<std::string>>& levels) {
  // No list at all disables all tracing, whereas an empty list removes nothing.
  if (!levels) {
    Trace::reset();
  } else {
    for (const std::string& l : *levels) Trace::remove(l);
  }
  Out::trace(Trace::get());
}

void run_exit_hooks() {
  if (exit_hooks_ran) return;
  // Set before the call, so a hook that ends up here again, or one that throws, does not start the
  // hooks a second time.
  exit_hooks_ran = true;
  Tools::do_at_exit();
}

}  // namespace kav::Istate
