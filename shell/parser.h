// The parser of the command language in the program: the grammar over the
// program's actions, and its two entry points for commands.
//
// Each command runs as soon as the "." that ends it has been read, before any
// later token is read. A syntax error raises ParseError at the first token
// that cannot continue a command; exceptions raised while a command is built
// or run pass through unchanged.
#pragma once

#include "shell/lexer.h"

namespace kav::Parser {

// One command followed by "."; throws EndOfFile at the end of the input
// (and for the exit command).
void commands(Lexbuf& lb);

// Commands, each followed by ".", up to the end of the input, which throws
// EndOfFile; so does exit, skipping the rest.
void commandsequence(Lexbuf& lb);

// True while a command has been begun but its "." not yet read: after an
// exception, the text that follows in the buffer is the rest of a broken
// command rather than the start of a new one.
bool in_command();

}  // namespace kav::Parser
