// The command loops of the interactor.
//
// Both loops read every command of a channel from the channel's one lexer
// buffer (Istate::inchannel), so that nothing read past the end of one
// command is lost: several commands on one line, or sent in one write, all
// run in order. The line counter Tools::linenumber is set by the loops and
// advanced by the lexer; parse errors are reported with it.
#pragma once

#include <exception>
#include <string>

#include "shell/istate.h"

namespace kav::Kav {

// The text form of an exception in the program's messages: kav::Error's
// render(), "Out of memory" for an allocation failure, Failure("<what>") for
// another standard exception.
std::string render(const std::exception_ptr& e);

// The interactive loop on Istate::inchannel: a prompt before each command;
// parse errors and failing commands are reported and the loop goes on; an
// interrupt is reported and a new prompt follows. Returns at the end of the
// input or at exit (after "\n:End_of_file" on standard error, the exit hooks
// and the end marker), and at once, silently, at drop. A read error of the
// input channel (ReadError) and a failed write to the loop's own output
// (WriteError) end the loop and leave it; when an output channel it was
// switched to fails, the error goes to standard error and the loop answers
// on its own output again. A command longer than the input channel's bound
// is answered with an error and the rest of its line is skipped.
void cmd_rep();

// The batch loop: runs every command of the channel (which becomes
// Istate::inchannel) and returns 0 at the end of the input or at exit, 2
// after a parse error, 1 after an interrupt and -2 after any other failure,
// each reported as it happens; a failed write to the output channel ends the
// run with -2 and its error on standard error. The channel is not closed.
int cmd_batch(const Inchannel& channel);

}  // namespace kav::Kav
