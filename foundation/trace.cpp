/*
 * Keeps the table of known trace levels and the set of active ones, and ends a traced call that
 * fails. init fills the table that is_registered and pp read; add and remove do not consult it, so
 * an unregistered name can be active too.
 */
#include "foundation/trace.h"

#include "foundation/error.h"
#include "foundation/th.h"
#include "foundation/tools.h"

namespace kav {
namespace Trace {

bool is_registered(const std::string& name) {
  for (const auto& [level, description] : registered) {
    if (level == name) return true;
  }
  return false;
}

void pp(Formatter& fmt) {
  fmt.printf("\nTrace levels: ");
  for (const auto& [level, description] : registered) {
    fmt.printf("\n%s : %s", level, description);
  }
}

void reset() { levels.clear(); }
void add(const std::string& name) { levels.insert(name); }
void remove(const std::string& name) { levels.erase(name); }

std::vector<std::string> get() { return {levels.begin(), levels.end()}; }

bool is_active(const std::string& name) {
  return !levels.empty() && (levels.count(name) > 0 || levels.count("all") > 0);
}

void whitespace(const std::string& level, int n) {
  if (!is_active(level)) return;
  for (int i = n; i >= 1; --i) out().printf("%d ", i);
}

std::string current_exception_text() {
  try {
    // Raises the current exception again to learn its type, so a handler must be active; otherwise
    // this terminates the program.
    throw;
  } catch (const Error& e) {
    return e.render();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "_";
  }
}

void fail(const std::string& level, const std::string& op, bool lowered) {
  // Done before the level is tested: the call raised the depth on entry, even if its level has
  // since been switched off.
  if (!lowered && indent > 0) --indent;
  // Printing must not replace the exception that is travelling.
  try {
    whitespace(level, indent);
    if (is_active(level)) out().printf("Exit %s: %s@.", op, current_exception_text());
  } catch (...) {
  }
  throw;
}

void init() {
  registered = {{"all", "Enable all trace levels"},
                {"rule", "Trace top-level integration methods"},
                {"v", "Tracing modifications of variable equalities"},
                {"d", "Tracing modifications of variable diesequalities"}};
  Th::iter([](Th th) {
    std::string name = Th::to_string(th);
    // Inserting at the front reverses the enumeration order: pset ends up first and u last of the
    // theories, just before "all".
    registered.insert(registered.begin(), {name, "Tracing modifications in solution set " + name});
  });
  levels.clear();
  indent = 0;
  Tools::add_at_reset(reset);
}

}  // namespace Trace
}  // namespace kav
