#include "shell/parser.h"

#include "shell/actions.h"
#include "shell/grammar.h"

namespace kav::Parser {

namespace {

bool pending = false;

// Records whether the command is still incomplete when the parse ends,
// normally or by an exception.
class Watch {
 public:
  explicit Watch(const Grammar<ShellActions>& g) : g_(g) {}
  ~Watch() { pending = g_.in_command(); }
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;

 private:
  const Grammar<ShellActions>& g_;
};

}  // namespace

void commands(Lexbuf& lb) {
  ShellActions actions;
  Grammar<ShellActions> g(actions, lb);
  Watch watch(g);
  g.commands();
}

void commandsequence(Lexbuf& lb) {
  for (;;) commands(lb);
}

bool in_command() { return pending; }

}  // namespace kav::Parser
