// The program kav: its options, its three modes and its end.
//
// The options are read left to right; each one's action runs as soon as it
// is read. Then the program serves a TCP port (-server), runs the named
// files through the batch loop, or prints a banner and runs the interactive
// loop on standard input. Exit statuses: 0 for a normal end, -version and
// -help; 2 for an option error or a batch file with a parse error; 1 for an
// interrupted batch file; -2 (254) for a batch file that failed otherwise;
// -1 (255) for an exception that escaped the mode; 2 for one that escaped
// even that guard.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kav::Main {

inline bool timing_flag = false;
inline std::optional<long> portnum_flag;

// Parses the command line; returns the file names in command-line order.
// Ends the program for -version, -help and option errors.
std::vector<std::string> args(int argc, char** argv);

// Writes the usage text on standard error.
void print_usage();

// The interactive banner, on standard error.
void usage();

// The interactive mode on standard input. An exception that ends the loop
// is reported and the loop runs once more, except a failed read or write of
// its channels, which would only fail again: that one leaves at once.
void repl();

// Runs each file through the batch loop, in order; the first non-zero
// result ends the program with that status.
void batch(const std::vector<std::string>& files);

// Runs one file; returns the batch loop's result. The file is closed
// afterwards.
int batch1(const std::string& file);

// Reads the options, runs the chosen mode and ends the program.
[[noreturn]] void main(int argc, char** argv);

// A machine integer as the options read it: an optional "-", an optional
// base prefix 0x, 0o or 0b (either case), then at least one digit of that
// base, with "_" allowed between and after the digits. Empty when the text
// is not such an integer or does not fit.
std::optional<long> int_of_string(const std::string& s);

}  // namespace kav::Main
