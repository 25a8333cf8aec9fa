#include "shell/kav.h"

#include <new>

#include "foundation/sys.h"
#include "foundation/tools.h"
#include "shell/out.h"
#include "shell/parser.h"

namespace kav::Kav {

std::string render(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const Error& err) {
    return err.render();
  } catch (const std::bad_alloc&) {
    return "Out of memory";
  } catch (const std::exception& err) {
    return Failure(err.what()).render();
  } catch (...) {
    return "_";
  }
}

namespace {

void report_condition(const std::string& rendered) {
  Formatter::err_formatter().printf("\n:%s@.", rendered);
}

bool is_drop(const Failure& f) { return f.message() == "drop"; }

// After an exception in the middle of a command, what is buffered of its
// line belongs to the broken command; it is dropped so that the next pass
// starts afresh. A completed command leaves the rest of the line alone.
void drop_broken_command(Lexbuf& lb) {
  if (Parser::in_command()) lb.discard_buffered_line();
}

// One command per pass, until a condition other than a parse error ends the
// passes.
void passes() {
  for (;;) {
    Sys::check_break();
    // The pass keeps its channel alive: a command may replace inchannel
    // while the parser still reads from it.
    Inchannel channel = Istate::inchannel;
    Lexbuf& lb = *channel;
    lb.skip_overlong_line();
    lb.finish_line();
    lb.start_command();
    Tools::linenumber = 0;
    Istate::print_prompt();
    Out::check_written();
    try {
      Parser::commands(lb);
    } catch (const ParseError&) {
      Istate::do_parse_error(Tools::linenumber);
      lb.discard_buffered_line();
    }
    Out::check_written();
  }
}

}  // namespace

void cmd_rep() {
  Istate::OwnChannels own;
  for (;;) {
    Istate::batch = false;
    try {
      passes();
    } catch (const EndOfFile&) {
      report_condition("End_of_file");
      Istate::run_exit_hooks();
      Out::endmarker();
      return;
    } catch (const Sys::Break& b) {
      drop_broken_command(Istate::lexing());
      report_condition(b.render());
      if (Istate::batch) {
        Istate::run_exit_hooks();
        Out::endmarker();
        return;
      }
    } catch (const ReadError&) {
      // The same read would fail at every later pass.
      throw;
    } catch (const WriteError& e) {
      // The loop cannot go on without its own output; a channel it was
      // switched to is given up for it, once reported.
      if (Istate::outchannel == Istate::home_outchannel) throw;
      Istate::outchannel = Istate::home_outchannel;
      Formatter::err_formatter().printf(":error Exception %s@.", e.render());
    } catch (const CommandTooLong& e) {
      // Not dropped like the rest of another broken command: the next pass
      // skips it, however much of it is still to come.
      Out::error("Exception " + e.render());
    } catch (const Failure& f) {
      if (is_drop(f)) return;
      drop_broken_command(Istate::lexing());
      Out::error("Exception " + f.render());
    } catch (...) {
      drop_broken_command(Istate::lexing());
      Out::error("Exception " + render(std::current_exception()));
    }
  }
}

int cmd_batch(const Inchannel& channel) {
  Istate::batch = true;
  Tools::linenumber = 1;
  Istate::inchannel = channel;
  Istate::OwnChannels own;
  try {
    for (;;) {
      Parser::commands(*channel);
      Out::check_written();
    }
  } catch (const EndOfFile&) {
    return 0;
  } catch (const WriteError& e) {
    Formatter::err_formatter().printf(":error %s@.", e.render());
    return -2;
  } catch (const ParseError&) {
    Istate::outchannel->printf(":error (Parse error on line %d)@.", Tools::linenumber);
    return 2;
  } catch (const Sys::Break& b) {
    report_condition(b.render());
    return 1;
  } catch (...) {
    Istate::outchannel->printf(":error %s@.", render(std::current_exception()));
    return -2;
  }
}

}  // namespace kav::Kav
