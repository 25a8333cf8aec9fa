/*
 * Reads and writes the settings of the engine and the interactor as text, under fixed parameter
 * names. Settings with a plain bool behind them go through switch_of, which hands out a pointer to
 * the live variable; get and set try that first and handle the others case by case. of_string and
 * to_string map between names and parameters. do_get and do_set wrap get and set for the
 * interactor: they answer on its output channel and turn an exception into an error reply.
 */
#include "shell/parameters.h"

#include <sys/resource.h>

#include <cstdio>

#include "foundation/error.h"
#include "foundation/pretty.h"
#include "inference/fact.h"
#include "inference/solution.h"
#include "inference/v.h"
#include "sat/prop_sat.h"
#include "shell/istate.h"
#include "shell/kav.h"
#include "shell/out.h"
#include "theories/arith.h"

namespace kav {

namespace {

// The switch behind a boolean parameter, or null for the others.
bool* switch_of(Parameters p) {
  // A new boolean parameter needs its address here; get and set then handle it through the
  // pointer, and their own switches merely list it.
  switch (p) {
    case Parameters::Compactify:
      return &V::garbage_collection_enabled;
    case Parameters::Statistics:
      return &PropSat::statistics;
    case Parameters::Justifications:
      return &Fact::print_justification;
    case Parameters::IntegerSolve:
      return &Arith::integer_solve;
    case Parameters::Index:
      return &Solution::pp_index;
    case Parameters::Diff:
      return &Istate::diff;
    // Null sends get and set on to their own switch, where these six are handled.
    case Parameters::Pretty:
    case Parameters::Inchannel:
    case Parameters::Outchannel:
    case Parameters::Eot:
    case Parameters::Prompt:
    case Parameters::Clock:
      return nullptr;
  }
  return nullptr;
}

// The match is exact, so "True", "1" and an empty text all throw.
bool bool_of_string(const std::string& v) {
  if (v == "true") return true;
  if (v == "false") return false;
  throw InvalidArgument("bool_of_string");
}

// The microseconds become the fraction: 2 s and 500000 us give 2.5.
double seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// RUSAGE_SELF counts the CPU time of the whole process, not wall-clock time and not that of its
// children. With %f the text has six decimals, as in "utime = 2.500000, systime = 0.250000".
std::string clock_text() {
  struct rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  char buf[128];
  std::snprintf(buf, sizeof buf, "utime = %f, systime = %f", seconds(ru.ru_utime),
                seconds(ru.ru_stime));
  return buf;
}

}  // namespace

std::string Parameters::to_string(Parameters p) {
  switch (p) {
    case Compactify:
      return "compactify";
    case Pretty:
      return "pretty";
    case Statistics:
      return "statistics";
    case Justifications:
      return "justifications";
    case Inchannel:
      return "inchannel";
    case Outchannel:
      return "outchannel";
    case Eot:
      return "eot";
    case Prompt:
      return "prompt";
    case IntegerSolve:
      return "integersolve";
    case Index:
      return "index";
    case Clock:
      return "clock";
    case Diff:
      return "showdiff";
  }
  return "";
}

// Compares s with to_string of each listed value, so the two directions cannot disagree:
// "showdiff" gives Diff, while "diff" throws. A new parameter has to be added to this list too, or
// its name is not found.
Parameters Parameters::of_string(std::string_view s) {
  for (Value v : {Compactify, Pretty, Statistics, Justifications, Inchannel, Outchannel, Eot,
                  Prompt, IntegerSolve, Index, Clock, Diff}) {
    if (to_string(v) == s) return v;
  }
  throw InvalidArgument(std::string(s) + " : no such variable");
}

std::string Parameters::description(Parameters p) {
  switch (p) {
    case Compactify:
      return "Enables garbage collection of noncanonical, internal variables";
    case Pretty:
      return "Enables infix/mixfix printing and suppression of domain restrictions";
    case Statistics:
      return "Print statistics of propositional SAT solver";
    case Justifications:
      return "Enables printing of justifications";
    case Inchannel:
      return "Current value of input channel";
    case Outchannel:
      return "Current value of output channel";
    case Eot:
      return "End of terminal marker sent at end of every transmission";
    case Prompt:
      return "Value of prompt";
    case IntegerSolve:
      return "Enable integer solver";
    case Index:
      return "Enable printing of indices";
    case Clock:
      return "Current user and system time";
    case Diff:
      return "Enable display of differences only in show command";
  }
  return "";
}

std::string Parameters::get(Parameters p) {
  if (bool* b = switch_of(p)) return *b ? "true" : "false";
  switch (p) {
    case Pretty:
      return kav::Pretty::Mode::to_string(kav::Pretty::flag);
    case Inchannel:
      return Istate::inchannel_to_string(Istate::inchannel);
    case Outchannel:
      return Istate::outchannel_to_string(Istate::outchannel);
    case Eot:
      return Istate::eot;
    case Prompt:
      return Istate::prompt;
    case Clock:
      return clock_text();
    // The pointer test above has already answered for these; they are listed so that the switch
    // names every parameter.
    case Compactify:
    case Statistics:
    case Justifications:
    case IntegerSolve:
    case Index:
    case Diff:
      break;
  }
  return "";
}

void Parameters::set(Parameters p, const std::string& v) {
  // bool_of_string throws before the assignment takes place, so a bad text leaves the switch as it
  // was.
  if (bool* b = switch_of(p)) {
    *b = bool_of_string(v);
    return;
  }
  switch (p) {
    case Pretty:
      kav::Pretty::flag = kav::Pretty::Mode::of_string(v);
      return;
    case Inchannel:
      Istate::inchannel = Istate::inchannel_for_parameter(v);
      return;
    case Outchannel:
      Istate::outchannel = Istate::outchannel_for_parameter(v);
      return;
    case Eot:
      Istate::set_eot(v);
      return;
    case Prompt:
      Istate::set_prompt(v);
      return;
    // The clock is computed from process times at each get, so there is no variable to write.
    case Clock:
      throw InvalidArgument("Can not reset clock");
    case Compactify:
    case Statistics:
    case Justifications:
    case IntegerSolve:
    case Index:
    case Diff:
      return;
  }
}

// Goes through set, so the reset values are written in the same text form a user would type. The
// clock is left out because set throws for it.
void Parameters::reset() {
  set(Compactify, "false");
  set(Statistics, "false");
  set(Justifications, "false");
  set(Inchannel, "stdin");
  set(Outchannel, "stdout");
  set(Eot, "");
  set(Prompt, "kav> ");
  set(IntegerSolve, "true");
  set(Index, "false");
  set(Pretty, "mixfix");
  set(Diff, "false");
}

void Parameters::show(Formatter& f, Parameters p) { f.printf("\n%s = %s", to_string(p), get(p)); }

namespace Istate {

void do_get(Parameters p) {
  // The value is fetched before anything is written, so a failing get produces the error reply
  // alone and no half-finished answer.
  try {
    std::string value = Parameters::get(p);
    Out::string(value);
    Out::nl();
    Out::unit();
  } catch (...) {
    Out::error(Kav::render(std::current_exception()));
  }
}

void do_set(Parameters p, const std::string& v) {
  try {
    // This test comes before Parameters::set because opening a channel by name may already touch a
    // file; refused values must not get that far.
    if ((p == Parameters::Inchannel || p == Parameters::Outchannel) && !channels_by_name)
      throw InvalidArgument(v + ": a server connection reads and answers only on itself");
    Parameters::set(p, v);
    Out::unit();
  } catch (...) {
    Out::error(Kav::render(std::current_exception()));
  }
}

void do_show_vars() {
  // One formatter for the whole listing, even should a value change it.
  Outchannel out = outchannel;
  Parameters::iter([&](Parameters p) { Parameters::show(*out, p); });
  out->print_string("\n");
  Out::unit();
}

}  // namespace Istate

}  // namespace kav
