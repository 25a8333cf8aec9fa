/*
 * Fills two lookup tables, one for command help and one for grammar nonterminals, and prints
 * entries from them to Istate::outchannel. init must run before the printing functions, since it
 * clears and refills both tables. Registration puts new entries at the front and lookups return
 * the first match, so the latest entry for a name wins. Unknown names raise InvalidArgument.
 */
#include "shell/help.h"

#include <algorithm>

#include "foundation/error.h"
#include "foundation/th.h"
#include "foundation/trace.h"
#include "shell/help_texts.h"
#include "shell/istate.h"
#include "shell/parameters.h"

namespace kav {

namespace Command {

namespace {

// The commands in the order of their registration.
constexpr const char* registration_order[] = {
    "help",   "symtab", "def",   "prop",    "sig",    "typ",      "cmp",   "ctxt",
    "undo",   "load",   "show",  "can",     "sigma",  "simplify", "save",  "restore",
    "remove", "forget", "trace", "untrace", "assert", "valid",    "unsat", "model",
    "check",  "diseq",  "dom",   "sup",     "inf",    "split",    "find",  "inv",
    "dep",    "solve",  "sat",   "get",     "set",    "reset"};

// Scans the static help texts; a name in registration_order without a text makes init throw, even
// when help is disabled.
const Description& text_of(const std::string& name) {
  for (const auto& [n, d] : HelpTexts::commands()) {
    if (n == name) return d;
  }
  throw InvalidArgument("Command.init: no help text for " + name);
}

// Builds the nonterminals whose alternatives depend on the theories, parameters and trace levels
// known at run time.
void register_computed_nonterminals() {
  std::vector<std::string> theories;
  Th::iter([&](Th th) { theories.push_back(Th::to_string(th)); });
  Nonterminal::register_("th", theories, "Builtin equality theories");

  std::vector<std::string> names;
  std::string lines;
  Parameters::iter([&](Parameters p) {
    // Both names and lines grow at the front, so they stay in the same, reversed order: visiting a
    // then b gives b, a in each.
    names.insert(names.begin(), Parameters::to_string(p));
    lines = Parameters::to_string(p) + "\t" + Parameters::description(p) + "\n" + lines;
  });
  Nonterminal::register_("parameters", names, lines);

  std::vector<std::string> levels;
  std::string text;
  for (const auto& [level, description] : Trace::registered) {
    levels.push_back(level);
    text += "     " + level + "\t" + description + "\n";
  }
  Nonterminal::register_("levels", levels, text);
}

}  // namespace

void register_(const std::string& name, const Description& d) {
  // With help disabled the command table stays empty, so description_of throws for every name.
  if (Istate::help_enabled) descriptions.insert(descriptions.begin(), {name, d});
}

// The result refers into descriptions, so it must not be kept across a call to init, which clears
// the table.
const Description& description_of(const std::string& name) {
  for (const auto& [n, d] : descriptions) {
    if (n == name) return d;
  }
  throw InvalidArgument(name + ": no such command");
}

void init() {
  descriptions.clear();
  for (const char* name : registration_order) register_(name, text_of(name));
  // A stable sort keeps entries of equal name newest first, which the first-match lookup relies
  // on.
  std::stable_sort(descriptions.begin(), descriptions.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  Nonterminal::registration.clear();
  for (const Nonterminal::Definition& d : HelpTexts::nonterminals())
    Nonterminal::register_(d.name, d.alternatives, d.description);
  // Runs after the static definitions, so a computed entry hides a static one of the same name.
  register_computed_nonterminals();
}

void helpall() {
  size_t width = 10;
  // Taking the maximum keeps the unsigned subtraction below from wrapping; at width 10, "simplify"
  // is followed by 10 - 8 + 1 = 3 spaces.
  for (const auto& [name, d] : descriptions) width = std::max(width, name.size());
  Formatter& f = *Istate::outchannel;
  for (const auto& [name, d] : descriptions) {
    f.printf("\n%s", name);
    f.print_string(std::string(width - name.size() + 1, ' '));
    f.printf("%s", d.args);
  }
}

void help1(const std::string& n) {
  // The lookup comes before any printing, so an unknown name throws without leaving partial
  // output.
  const Description& d = description_of(n);
  Formatter& f = *Istate::outchannel;
  f.print_string("NAME");
  f.printf("\n     %s - %s ", n, d.short_);
  f.print_string("\nSYNOPSIS");
  f.printf("\n     %s %s", n, d.args);
  if (!d.description.empty()) f.printf("\nDESCRIPTION\n %s", d.description);
  if (!d.examples.empty()) {
    f.printf("\n%s", d.examples.size() == 1 ? "EXAMPLE" : "EXAMPLES");
    for (const auto& [e, x] : d.examples) {
      // An example without an explanation is printed without the trailing dash.
      if (x.empty())
        f.printf("\n     %s", e);
      else
        f.printf("\n     %s - %s", e, x);
    }
  }
  if (!d.seealso.empty()) f.printf("\nSEE ALSO\n %s", d.seealso);
}

void syntax(const std::string& n) {
  const Nonterminal::Definition& d = Nonterminal::definition_of(n);
  Formatter& f = *Istate::outchannel;
  f.print_string("DEFINITION");
  // Each alternative gets its own production line, with the nonterminal's name repeated on the
  // left.
  for (const std::string& a : d.alternatives) f.printf("\n     <%s> ::= %s", n, a);
  if (!d.description.empty()) {
    f.print_string("\nDESCRIPTION");
    f.printf("\n%s", d.description);
  }
}

}  // namespace Command

namespace Nonterminal {

void register_(const std::string& name, const std::vector<std::string>& alternatives,
               const std::string& description) {
  registration.insert(registration.begin(), {name, alternatives, description});
}

const Definition& definition_of(const std::string& name) {
  for (const Definition& d : registration) {
    if (d.name == name) return d;
  }
  throw InvalidArgument("No help available for nonterminal <" + name + ">");
}

}  // namespace Nonterminal

}  // namespace kav
