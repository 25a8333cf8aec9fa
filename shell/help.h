// On-line help of the command language: the list of commands, the manual
// page of one command, and the definition of one syntactic category.
//
// Two registries hold the texts, both filled once by Command::init at
// start-up and read only afterwards: one description per command (recorded
// only while Istate::help_enabled is true) and one definition per
// nonterminal. Help output goes to the output channel; it is not a reply, so
// batch mode does not silence it, and it is not flushed: it goes out with the
// next prompt, reply or end marker.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kav {

namespace Command {

// The help texts of one command; string fields are empty when absent.
struct Description {
  std::string args;         // the synopsis arguments, after the name
  std::string short_;       // the one-line summary
  std::string description;  // the long description
  std::vector<std::pair<std::string, std::string>> examples;  // (text, explanation)
  std::string seealso;                                        // related entries
};

// (command name, description), sorted by name after start-up.
inline std::vector<std::pair<std::string, Description>> descriptions;

// Records the description of a command, in front of the others, when
// Istate::help_enabled is true; otherwise does nothing.
void register_(const std::string& name, const Description& d);
// The description of a registered command; throws InvalidArgument
// ("<name>: no such command") when there is none.
const Description& description_of(const std::string& name);

// Fills both registries from scratch: the 38 commands, sorted by name, and
// the nonterminals, the computed th, parameters and levels last.
void init();

// Every command with its synopsis, one per line, the synopses aligned.
void helpall();
// The manual page of command n; throws as description_of.
void help1(const std::string& n);
// The definition of nonterminal n; throws as Nonterminal::definition_of.
void syntax(const std::string& n);

}  // namespace Command

namespace Nonterminal {

// A nonterminal with its alternatives (right-hand sides, as text) and its
// description (possibly empty).
struct Definition {
  std::string name;
  std::vector<std::string> alternatives;
  std::string description;
};

// The registered nonterminals, the latest first.
inline std::vector<Definition> registration;

// Records a definition in front of the others.
void register_(const std::string& name, const std::vector<std::string>& alternatives,
               const std::string& description);
// The most recent definition of name; throws InvalidArgument
// ("No help available for nonterminal <name>") when there is none.
const Definition& definition_of(const std::string& name);

}  // namespace Nonterminal

}  // namespace kav
