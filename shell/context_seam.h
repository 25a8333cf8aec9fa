// The shell's stand-in for the logical context.
//
// The logical context belongs to the inference layer, which does not provide
// one yet. Until it does, the interactor state, the symbol table and the
// replies hold this opaque value instead: an immutable context of which the
// only instance is the empty one, with no asserted atoms. When the inference
// layer's Context lands, this header goes, the alias ShellContext becomes
// kav::Context, empty() becomes Context::empty, eq Context::eq and pp
// Context::pp; nothing else in the shell names the representation.
#pragma once

#include <string>
#include <vector>

#include "foundation/formatter.h"
#include "foundation/pretty.h"

namespace kav {

class ShellContext {
 public:
  // The empty context: no atoms, nothing derived.
  static ShellContext empty() { return ShellContext(); }
  // Contexts are values; the empty one equals itself.
  static bool eq(const ShellContext&, const ShellContext&) { return true; }
  // The number of asserted atoms (always 0 for the stand-in).
  long size() const { return 0; }
  // Prints the asserted atoms as a list: "[]" for the empty context.
  static void pp_atoms(Formatter& f, const ShellContext&) {
    Pretty::list(f, Pretty::string, std::vector<std::string>());
  }
  // Prints the context (the stand-in has only its empty list of atoms).
  static void pp(Formatter& f, const ShellContext& s) { pp_atoms(f, s); }
};

}  // namespace kav
