// The twelve named parameters of the interactor.
//
// A parameter names a setting that lives elsewhere (a switch of the engine,
// the printing mode, a cell of the interactor state, or the process clock,
// which is read only) and reads and writes it as text. Parameters keeps no
// copy of any value: get reads the setting at the moment of the call, set
// writes it, and a failed set leaves it as it was.
#pragma once

#include <string>
#include <string_view>

#include "foundation/formatter.h"

namespace kav {

class Parameters {
 public:
  enum Value {
    Compactify,
    Pretty,
    Statistics,
    Justifications,
    Inchannel,
    Outchannel,
    Eot,
    Prompt,
    IntegerSolve,
    Index,
    Clock,
    Diff
  };
  constexpr Parameters(Value v) : v_(v) {}
  constexpr operator Value() const { return v_; }

  // The name used in commands ("compactify", ..., "showdiff").
  static std::string to_string(Parameters p);
  // The parameter of that exact name; throws InvalidArgument
  // ("<s> : no such variable") for any other text.
  static Parameters of_string(std::string_view s);
  // The current value as text.
  static std::string get(Parameters p);
  // Sets the parameter from the text v. Throws InvalidArgument for a switch
  // given anything but "true" or "false" ("bool_of_string"), for an unknown
  // printing mode and for the clock ("Can not reset clock"), and Sys::SysError
  // for a channel file that cannot be opened; the setting is then unchanged.
  static void set(Parameters p, const std::string& v);
  // Gives every parameter but the clock its reset value.
  static void reset();
  // "\n<name> = <value>" on f.
  static void show(Formatter& f, Parameters p);
  // The one-line description.
  static std::string description(Parameters p);

  // Applies f to every parameter but the clock, in the order compactify,
  // pretty, statistics, justifications, inchannel, outchannel, eot, prompt,
  // index, integersolve, showdiff.
  template <class F>
  static void iter(F&& f) {
    for (Value v : {Compactify, Pretty, Statistics, Justifications, Inchannel, Outchannel, Eot,
                    Prompt, Index, IntegerSolve, Diff})
      f(Parameters(v));
  }

 private:
  Value v_;
};

// The parameter commands of the interactor.
namespace Istate {

// get p: ":string <value>", a newline and ":unit"; any failure is answered
// with the error reply carrying the rendered exception.
void do_get(Parameters p);
// p := v: sets p, then ":unit"; a failure is answered with the error reply
// and changes nothing. While Istate::channels_by_name is false, inchannel and
// outchannel refuse every value that way.
void do_set(Parameters p, const std::string& v);
// get alone: every parameter of Parameters::iter as "\n<name> = <value>" on
// the output channel, a newline, then ":unit".
void do_show_vars();

}  // namespace Istate

}  // namespace kav
