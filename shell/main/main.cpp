/*
 * Turns the command line into settings and file names, runs one mode and ends the process with a
 * status. One static option table drives both the parser and the help text; its actions set a
 * variable directly or call an operation by name through Kav::call. The parser runs each action as
 * it reads the option, so flags such as timing_flag and portnum_flag are settled before main picks
 * a mode. Batch results and exceptions caught in main end through finish, which runs the exit
 * hooks, whereas help and option errors flush and exit without them.
 */
#include "shell/main/main.h"

#include <sys/resource.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <variant>

#include "foundation/formatter.h"
#include "foundation/jst.h"
#include "foundation/pretty.h"
#include "foundation/sys.h"
#include "foundation/tools.h"
#include "foundation/trace.h"
#include "foundation/version.h"
#include "inference/context.h"
#include "inference/solution.h"
#include "inference/v.h"
#include "sat/prop_sat.h"
#include "shell/istate.h"
#include "shell/kav.h"
#include "shell/main/server.h"
#include "shell/out.h"
#include "shell/published.h"
#include "theories/arith.h"

namespace kav::Main {

namespace {

using UnitAction = std::function<void()>;
using StringAction = std::function<void(const std::string&)>;
using IntAction = std::function<void(long)>;

// One row of the option table. The alternative held by action tells args how to parse: a
// UnitAction takes no further word, while a StringAction or an IntAction consumes the next one.
struct Option {
  const char* keyword;
  std::variant<UnitAction, StringAction, IntAction> action;
  const char* description;
};

UnitAction set_true(std::function<void(bool)> op) {
  return [op] { op(true); };
}
UnitAction set_false(std::function<void(bool)> op) {
  return [op] { op(false); };
}
// The returned setter keeps a reference to b, and the option table that stores it is static, so b
// must live as long as the program; pass a flag with static storage, not a local.
std::function<void(bool)> cell(bool& b) {
  return [&b](bool v) { b = v; };
}

// Shared by the three cone-of-influence options: giving one of them also turns Context::statistics
// on, whatever number follows it, 0 included.
void enable_statistics() { Context::statistics = true; }

// Actions of the options that act through the operations published by name,
// so that the program and a host of the shared library change the same
// settings in the same way.
StringAction through(const char* op) {
  // The lambda copies the pointer op, not its text, so callers must pass a string literal or other
  // storage that outlives the option table. The same holds for the two helpers below.
  return [op](const std::string& s) { Kav::call(op, {Value::box(s)}); };
}
IntAction through_int(const char* op) {
  return [op](long n) { Kav::call(op, {Value::of_int(n)}); };
}
UnitAction through_flag(const char* op, bool b) {
  return [op, b] { Kav::call(op, {Value::of_bool(b)}); };
}

// The table is built on the first call and then shared by args and print_usage, so a row added
// here is both parsed and listed in the help. The words -help and --help have no row: args tests
// for them first and print_usage lists them by hand.
const std::vector<Option>& options() {
  static const std::vector<Option> table = {
      {"-timings", set_true(cell(timing_flag)), "Print timings"},
      {"-profiles", set_true(cell(Tools::profiling)), "Print profiles"},
      {"-index", set_true(cell(Solution::pp_index)), "Print internal indices"},
      {"-prompt", through("set_prompt"), "Set prompt"},
      {"-pp", through("set_pretty"), "Pretty-printing mode ([mixfix | prefix | sexpr]) "},
      {"-nohelp", set_false(cell(Istate::help_enabled)), "Disable help feature"},
      {"-trace", through("trace_add"), "Enable tracing"},
      {"-show_explanations", through_flag("set_show_explanations", true),
       "Display explanations generated for SAT solver on stderr"},
      {"-version", UnitAction([] {
         Formatter::std_formatter().printf("%s@.", Version::version);
         // Exits in the middle of parsing: options to the left have already acted, words to the
         // right are not looked at, and the exit hooks do not run.
         std::exit(0);
       }),
       "Display version number"},
      {"-compactify", through_flag("set_compactify", true),
       "Disable compactification in SAT solver"},
      {"-proofmode", through("set_proofmode"), "Set proofmode to [No | Dep]"},
      {"-eot", through("set_eot"), "Print string argument after each transmission"},
      {"-cone_of_influence", IntAction([](long n) {
         Context::coi_enabled = static_cast<int>(n);
         enable_statistics();
       }),
       "Cone of influence reduction for explanations [0 = disabled; 1 = syntactic; 2 = "
       "semantic]"},
      {"-syntactic_cone_of_influence", IntAction([](long n) {
         Context::syntactic_coi_min = static_cast<int>(n);
         enable_statistics();
       }),
       "Enable syntactic cone of influence deduction for explanations [>= n]."},
      {"-semantic_cone_of_influence", IntAction([](long n) {
         Context::semantic_coi_min = static_cast<int>(n);
         enable_statistics();
       }),
       "Enable semantic cone of influence deduction for explanations [>= n]."},
      {"-server", IntAction([](long n) { portnum_flag = n; }), "Run in server mode"},
      {"-verbose", through_flag("set_verbose", true), "Verbose flag for SAT solver"},
      {"-progress", set_true(cell(Istate::progress)), "Print progress in batch mode"},
      {"-remove_subsumed_clauses", through_flag("set_remove_subsumed_clauses", true),
       "Removing subsumed clauses in SAT solver"},
      {"-validate", through_flag("set_validate", true),
       "Validate SAT assignments and explanations (for debugging)"},
      {"-polarity_optimization", through_flag("set_polarity_optimization", true),
       "Optimizations for SAT solver based on polarities"},
      {"-clause_relevance", through_int("set_clause_relevance"),
       "Deletion of conflict clauses (default 50) in SAT"},
      {"-cleanup_period", through_int("set_cleanup_period"),
       "Garbage collection for SAT after number of conflicts (default 2000)"},
      {"-frequency", through_int("set_assertion_frequency"),
       "Minimal frequency of asserting ground atoms in SAT solver"},
      {"-statistics", through_flag("set_statistic", true), "Print statistics for SAT solver"},
      {"-integersolve", through_flag("set_integer_solve", false),
       "Disables Solving for the integers (incomplete)"},
      {"-gc_space_overhead", through_int("set_gc_space_overhead"),
       "GC will work more if [space_overhead] is smaller (default 80)"},
      {"-gc_max_overhead", through_int("set_gc_max_overhead"),
       "Controlling heap compaction (default 500), [gc_max_overhead >= 1000000] disables "
       "compaction"},
      {"-gc", through("set_gc_mode"), "Coarse-grained control over GC (lazy, eager)"},
  };
  return table;
}

// Flushes both standard formatters and ends the process.
[[noreturn]] void exit_with(int status) {
  // The flushes come before std::exit because it ends the process without returning here, so this
  // is the last point at which this code can push out queued text.
  Formatter::std_formatter().flush();
  Formatter::err_formatter().flush();
  std::exit(status);
}

// Runs the exit hooks and ends the process.
[[noreturn]] void finish(int status) {
  Istate::run_exit_hooks();
  exit_with(status);
}

[[noreturn]] void option_error(const std::string& message) {
  Formatter::err_formatter().print_string(message);
  print_usage();
  exit_with(2);
}

// The result 99 exceeds all the bases in use, so the single test "digit >= base" rejects both a
// character that is no digit and a digit too large for the base, such as '8' in base 8.
int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// CPU time spent in user mode, not elapsed time, so waiting for input does not count. For example,
// 1 s and 250000 µs give 1.25.
double user_time() {
  struct rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_utime.tv_sec) + static_cast<double>(ru.ru_utime.tv_usec) / 1e6;
}

// Reports the peak of the whole process so far, not its present memory use.
void print_memory_statistics() {
  struct rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  Formatter::err_formatter().printf("maximum resident set size: %d kB\n", ru.ru_maxrss);
}

}  // namespace

std::optional<long> int_of_string(const std::string& s) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && s[i] == '-') {
    negative = true;
    ++i;
  }
  // A prefix is recognized after the sign, so "-0b101" reads as -5. A plain leading zero does not
  // change the base: "010" is 10.
  int base = 10;
  if (i + 1 < s.size() && s[i] == '0') {
    switch (s[i + 1]) {
      case 'x':
      case 'X':
        base = 16;
        break;
      case 'o':
      case 'O':
        base = 8;
        break;
      case 'b':
      case 'B':
        base = 2;
        break;
      default:
        break;
    }
    if (base != 10) i += 2;
  }
  // At least one digit must follow the sign and prefix. This rejects "", "-" and "0x", and also a
  // leading underscore as in "_1", since '_' has digit value 99.
  if (i >= s.size() || digit_value(s[i]) >= base) return std::nullopt;
  // Accumulate negatively, so that the most negative integer is readable.
  long v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] == '_') continue;
    int d = digit_value(s[i]);
    if (d >= base) return std::nullopt;
    // Tests for overflow before the multiplication, because signed overflow is undefined. Division
    // truncates toward zero, which makes the bound exact: with a 64-bit long and base 10, v =
    // -922337203685477580 accepts the digit 8, giving LONG_MIN, and refuses 9.
    if (v < (LONG_MIN + d) / base) return std::nullopt;
    // For "0x1F", v goes from 0 to -1 and then to -1 * 16 - 15 = -31, which is negated to 31
    // below.
    v = v * base - d;
  }
  if (!negative) {
    // LONG_MIN has no positive counterpart, so its digits are valid only after a minus sign;
    // negating it would overflow.
    if (v == LONG_MIN) return std::nullopt;
    v = -v;
  }
  return v;
}

void print_usage() {
  Formatter& err = Formatter::err_formatter();
  err.print_string("Usage: kav [args] <file> ... <file>\n");
  for (const Option& o : options()) err.printf("  %s %s\n", o.keyword, o.description);
  err.print_string("  -help  display this list of options\n");
  err.print_string("  --help display this list of options\n");
  err.flush();
}

std::vector<std::string> args(int argc, char** argv) {
  const std::string program = argc > 0 ? argv[0] : "kav";
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    // An empty word counts as a file name. A lone "-" does not: it is looked up as an option and
    // ends in the unknown option error.
    if (word.empty() || word[0] != '-') {
      files.push_back(word);
      continue;
    }
    if (word == "-help" || word == "--help") {
      print_usage();
      exit_with(0);
    }
    const Option* found = nullptr;
    // Keywords must match in full, so abbreviations are not accepted.
    for (const Option& o : options())
      if (word == o.keyword) found = &o;
    if (!found) option_error(program + ": unknown option `" + word + "'.\n");
    if (const auto* unit = std::get_if<UnitAction>(&found->action)) {
      (*unit)();
      continue;
    }
    if (i + 1 >= argc) option_error(program + ": option `" + word + "' needs an argument.\n");
    // The next word is taken as the argument even if it starts with "-", so "-server -1" passes -1
    // on. Advancing i keeps that word from being read again as an option or a file.
    const std::string arg = argv[++i];
    if (const auto* str = std::get_if<StringAction>(&found->action)) {
      (*str)(arg);
    } else {
      std::optional<long> n = int_of_string(arg);
      if (!n)
        option_error(program + ": wrong argument `" + arg + "'; option `" + word +
                     "' expects an integer.\n");
      std::get<IntAction>(found->action)(*n);
    }
  }
  return files;
}

void usage() {
  Formatter::err_formatter().printf(
      "%s: Kavorin.\nType 'help help.' for help about help, and 'Ctrl-d' to exit.@.",
      Version::version);
}

void repl() {
  usage();
  try {
    Kav::cmd_rep();
  } catch (const ReadError&) {
    // These two handlers must stand before the catch-all, which would otherwise report the failure
    // and start the loop again.
    throw;  // a second run would fail on the same channel
  } catch (const WriteError&) {
    throw;
  } catch (...) {
    Formatter::err_formatter().printf("%s@.", Kav::render(std::current_exception()));
    // This second run has no guard here: whatever it throws reaches main, which reports it and
    // ends with status -1.
    Kav::cmd_rep();
  }
}

int batch1(const std::string& file) {
  Inchannel channel = Istate::inchannel_of_string(file);
  // The batch loop reads from the file through the interactor's input
  // channel; put the previous channel back so that the file is closed.
  struct Restore {
    // Saved when restore is declared, so the declaration must precede cmd_batch. The destructor
    // puts the channel back on a normal return and when an exception leaves this function.
    Inchannel saved = Istate::inchannel;
    ~Restore() { Istate::inchannel = saved; }
  } restore;
  double start = timing_flag ? user_time() : 0;
  int result = Kav::cmd_batch(channel);
  if (timing_flag)
    Formatter::err_formatter().printf("\n%s processed in %f seconds.@.", file, user_time() - start);
  return result;
}

void batch(const std::vector<std::string>& files) {
  Istate::set_prompt("");
  for (const std::string& f : files) {
    int result = batch1(f);
    // Ends the process, so later files are not opened and the statistics in main are not printed.
    if (result != 0) finish(result);
  }
}

void main(int argc, char** argv) {
  try {
    // Break handling is set up inside the try, as are option parsing and the modes, so an
    // exception from an option's action is also rendered and ends with -1.
    Sys::catch_break(true);
    std::vector<std::string> files = args(argc, argv);
    // Tests whether a port was given, not its value, so port 0 selects server mode too. File names
    // given along with -server are ignored.
    if (portnum_flag)
      server(*portnum_flag);
    else if (files.empty())
      repl();
    else
      batch(files);
    if (Tools::profiling) {
      Formatter::err_formatter().print_string("\nGC statistics:\n");
      print_memory_statistics();
    }
    Formatter::err_formatter().printf("@.");
  } catch (...) {
    Formatter::err_formatter().printf("%s@.", Kav::render(std::current_exception()));
    finish(-1);
  }
  finish(0);
}

}  // namespace kav::Main
