// The fixed help texts: the description of every command and the definition
// of every syntactic category whose text does not depend on other modules.
// They are data only; shell/help.h registers and prints them.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "shell/help.h"

namespace kav::HelpTexts {

// The 38 command descriptions, by name in byte order.
const std::vector<std::pair<std::string, Command::Description>>& commands();
// The 18 fixed nonterminal definitions, in the order of their registration.
const std::vector<Nonterminal::Definition>& nonterminals();

}  // namespace kav::HelpTexts
