/*
 * Keeps two process-wide lists of actions, one for exit and one for reset, and supplies the clock
 * and the output line for profiling. Actions are appended and never removed, so running a list
 * twice runs its actions twice.
 */
#include "foundation/tools.h"

#include <sys/resource.h>

#include "foundation/formatter.h"

namespace kav {
namespace Tools {

namespace {

std::vector<std::function<void()>>& at_exit_functions() {
  // Created on first use, so registration works even during static initialisation, and never
  // deleted, so the list outlives static destructors.
  static auto* l = new std::vector<std::function<void()>>();
  return *l;
}

std::vector<std::function<void()>>& at_reset_functions() {
  static auto* l = new std::vector<std::function<void()>>();
  return *l;
}

void run(const std::vector<std::function<void()>>& l) {
  // A copy: an action may register further actions.
  std::vector<std::function<void()>> actions = l;
  for (const auto& f : actions) f();
}

}  // namespace

void add_at_exit(std::function<void()> f) { at_exit_functions().push_back(std::move(f)); }
void do_at_exit() { run(at_exit_functions()); }
void add_at_reset(std::function<void()> f) { at_reset_functions().push_back(std::move(f)); }
void do_at_reset() { run(at_reset_functions()); }

double user_time() {
  struct rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_utime.tv_sec) + static_cast<double>(ru.ru_utime.tv_usec) / 1e6;
}

void print_profile(const std::string& name, double time, long calls) {
  Formatter& fmt = Formatter::std_formatter();
  fmt.printf("%s: utime = %f  calls = %d\n@,", name, time, calls);
  fmt.flush();
}

}  // namespace Tools
}  // namespace kav
