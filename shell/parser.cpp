#include "shell/parser.h"

#include <optional>

#include "foundation/formatter.h"
#include "foundation/name.h"
#include "shell/istate.h"

namespace kav::Parser {

namespace {

using K = Token::Kind;

bool pending = false;

// Reads the "." that ends a command; the command is then complete.
void expect_dot(Lexbuf& lb) {
  if (Lexer::token(lb).kind != K::DOT) throw ParseError();
  pending = false;
}

// Parses one command whose first token is t, and runs it after its ".".
void command(Lexbuf& lb, const Token& t) {
  switch (t.kind) {
    case K::EXIT:
      expect_dot(lb);
      throw EndOfFile();
    case K::DROP:
      expect_dot(lb);
      throw Failure("drop");
    case K::ECHO: {
      Token s = Lexer::token(lb);
      if (s.kind != K::STRING) throw ParseError();
      expect_dot(lb);
      Formatter::err_formatter().printf("%s@.", s.text);
      return;
    }
    case K::SYMTAB: {
      Token n = Lexer::token(lb);
      std::optional<Name> name;
      if (n.kind == K::IDENT) {
        name = Name::of_string(n.text);
        expect_dot(lb);
      } else if (n.kind == K::DOT) {
        pending = false;
      } else {
        throw ParseError();
      }
      Istate::do_symtab(name);
      return;
    }
    default:
      throw ParseError();
  }
}

}  // namespace

void commands(Lexbuf& lb) {
  pending = true;
  Token t = Lexer::token(lb);
  if (t.kind == K::END_OF_INPUT) {
    pending = false;
    throw EndOfFile();
  }
  command(lb, t);
}

void commandsequence(Lexbuf& lb) {
  for (;;) commands(lb);
}

bool in_command() { return pending; }

}  // namespace kav::Parser
