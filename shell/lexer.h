// The lexer of the command language.
//
// Lexer::token cuts the characters of a lexer buffer into tokens by longest
// match; among rules that match equally long prefixes the first listed wins.
// Blanks, tabs, newlines and comments ("%" to the end of the line) separate
// tokens; each newline consumed between tokens adds one to the process-wide
// line counter Tools::linenumber, which the command loops set and read.
//
// A Lexbuf is the one buffer of an input channel: a file descriptor (or a
// fixed string) together with everything read from it that no token has
// consumed yet. The command loops parse every command of a channel from the
// same Lexbuf, so text read past the end of one command is the start of the
// next and nothing is lost, whatever the size of the chunks the channel
// delivers.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "foundation/error.h"
#include "foundation/mpa.h"
#include "foundation/sys.h"

namespace kav {

// Raised by the lexer for a character that begins no token, and by the
// parser for text that the grammar rejects.
class ParseError : public NamedError {
 public:
  ParseError() : NamedError("Parsing.Parse_error") {}
};

// Raised by a buffer whose descriptor cannot be read ("read: <reason>").
// Such a failure (a directory, a closed descriptor) comes back at every
// later read, so the interactive loop ends on it rather than report it and
// read again.
class ReadError : public Sys::SysError {
 public:
  explicit ReadError(std::string message) : Sys::SysError(std::move(message)) {}
};

// Raised by a buffer when the command being read grows past its bound.
class CommandTooLong : public Failure {
 public:
  explicit CommandTooLong(size_t limit)
      : Failure("command longer than " + std::to_string(limit) + " bytes") {}
};

struct Token {
  enum class Kind {
    // Tokens with a value.
    IDENT,     // text
    STRING,    // the whole lexeme, both double quotes included
    INTCONST,  // text: the digits; rat: their exact value; number: the
               // same when it fits a machine integer (then fits is set)
    RATCONST,  // rat
    BVCONST,   // text: the 0s and 1s after "0b"
    FRESH,     // text before "!", number after it (no production takes it)
    // Keywords; the token of a keyword is its text in upper case except
    // for bitvector, ite, dep, sub, hd and tl.
    IN,
    NOTIN,
    INT,
    REAL,
    BV,
    WITH,
    PROJ,
    CONS,
    CAR,
    CDR,
    CONC,
    BWITE,
    DROP,
    SIMPLIFY,
    CAN,
    ASSERT,
    EXIT,
    VALID,
    UNSAT,
    SAVE,
    RESTORE,
    REMOVE,
    FORGET,
    RESET,
    SIG,
    TYPE,
    DEF,
    PROP,
    SIGMA,
    SOLVE,
    HELP,
    MODEL,
    CHECK,
    SET,
    TOGGLE,
    GET,
    TRACE,
    UNTRACE,
    FIND,
    INV,
    USE,
    SOLUTION,
    PARTITION,
    SYNTAX,
    COMMANDS,
    CTXT,
    DISEQ,
    ECHO,
    UNDO,
    SHOW,
    SYMTAB,
    SIGN,
    DOM,
    SPLIT,
    SAT,
    LOAD,
    TRUE,
    FALSE,
    EMPTY,
    FULL,
    UNION,
    INTER,
    DIFF,
    SUBSET,
    TT,
    FF,
    S,
    K,
    I,
    C,
    INR,
    INL,
    OUTR,
    OUTL,
    INJ,
    OUT,
    HEAD,
    TAIL,
    LAMBDA,
    IF,
    THEN,
    ELSE,
    END,
    CREATE,
    SUP,
    INF,
    // Punctuation ("<>" is DISEQ, like the keyword diseq).
    COMMA,
    LPAR,
    RPAR,
    LBRA,
    RBRA,
    NIL,
    LCUR,
    RCUR,
    PLUS,
    MINUS,
    TIMES,
    DIVIDE,
    BACKSLASH,
    EQUAL,
    LESS,
    LESSOREQUAL,
    GREATER,
    GREATEROREQUAL,
    COLON,
    ASSIGN,
    LISTCONS,
    EXPT,
    BVCONC,
    CONJ,
    DISJ,
    XOR,
    BIIMPL,
    IMPL,
    NEG,
    APPLY,
    KLAMMERAFFE,
    DOT,
    DDOT,
    TO,
    UNDERSCORE,
    QUOTE,
    CMP,
    // The end of the input (EOF is taken by the C library).
    END_OF_INPUT,
  };

  Kind kind = Kind::END_OF_INPUT;
  std::string text;
  long number = 0;
  bool fits = false;
  Mpa::Q rat;
};

// The number of keywords and the token of a keyword text; nullptr when the
// text is no keyword (the comparison is whole and case-sensitive).
const Token::Kind* keyword_token(std::string_view text);
extern const int keyword_count;

class Lexbuf {
 public:
  // A buffer reading the descriptor fd on demand, in chunks of whatever it
  // has ready, at most chunk bytes at a time; it closes fd when destroyed if
  // it owns it.
  static std::shared_ptr<Lexbuf> of_fd(int fd, bool owned, size_t chunk = 4096);
  // A buffer over a fixed text.
  static std::shared_ptr<Lexbuf> of_string(std::string text);
  ~Lexbuf();
  Lexbuf(const Lexbuf&) = delete;
  Lexbuf& operator=(const Lexbuf&) = delete;

  // The character k places ahead of the read position, or -1 when the input
  // ends before it. Blocks until the channel delivers that far; an interrupt
  // during the wait raises Sys::Break, a read error ReadError, and reaching
  // beyond the command bound CommandTooLong.
  int peek(size_t k = 0);
  // Consumes n characters, all of which peek has already delivered.
  void advance(size_t n);
  // Drops the rest of the current line, up to and including its newline,
  // as far as the channel has delivered it or has it ready; it never waits
  // for more input. After a broken command this is the rest of the line the
  // user typed.
  void discard_buffered_line();
  // Consumes what is buffered of the rest of the current line when it holds
  // only blanks and a comment, together with its newline; reads nothing.
  // The interactive loop calls it between commands, so that the end of the
  // line that held the previous command does not count as a line of the
  // next.
  void finish_line();
  // Bounds every command read from this buffer to `limit` bytes, counted
  // from the last start_command; 0 means no bound. A peer that sends one
  // endless command then costs at most the bound in memory.
  void set_command_limit(size_t limit) { limit_ = limit; }
  // The next command begins at the read position.
  void start_command() { command_start_ = dropped_ + pos_; }
  // After a command that broke the bound: consumes the rest of its line and
  // the newline, waiting for the channel to deliver them but keeping none of
  // it, so that the rest of that command is skipped in bounded memory. Does
  // nothing otherwise.
  void skip_overlong_line();
  // The descriptor read from, or -1 for a string buffer.
  int fd() const { return fd_; }

 private:
  Lexbuf(int fd, bool owned, size_t chunk, std::string text, bool at_end);
  bool fill();
  // Moves the read position past the next buffered newline; false, with
  // everything buffered consumed, when the buffer holds none.
  bool skip_buffered_to_newline();

  int fd_;
  bool owned_;
  size_t chunk_;
  std::string buf_;
  size_t pos_ = 0;
  bool at_end_;
  size_t limit_ = 0;
  bool overlong_ = false;
  // Offsets in the whole input: how much of it left buf_, and where the
  // command being read began.
  size_t dropped_ = 0;
  size_t command_start_ = 0;
};

namespace Lexer {

// The next token of lb; END_OF_INPUT at the end of the input and on every
// later call. Throws ParseError for a character that begins no token (and
// for a string that is never closed), Mpa::Q::ZeroDivision for a rational with a
// zero denominator. An integer constant beyond the machine integers is
// kept exact; the parser decides where that is an error.
Token token(Lexbuf& lb);

}  // namespace Lexer

}  // namespace kav
