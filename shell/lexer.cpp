/*
 * Turns the bytes of an input channel into tokens. Lexbuf::fill appends what the descriptor
 * delivers to one buffer, peek looks ahead in it and calls fill when it runs short, and advance
 * moves the read position. Lexer::token picks a scanner by the first character; the scanners
 * measure a lexeme with peek before they consume it. The skipping methods, which the interactive
 * loop calls between commands or after a failed one, work on that same buffer, so they must leave
 * the position at the start of the next text to read.
 */
#include "shell/lexer.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <unordered_map>

#include "foundation/sys.h"
#include "foundation/tools.h"

namespace kav {

using K = Token::Kind;

namespace {

struct Keyword {
  const char* text;
  K kind;
};

constexpr Keyword keywords[] = {
    {"in", K::IN},
    {"notin", K::NOTIN},
    {"int", K::INT},
    {"real", K::REAL},
    {"bitvector", K::BV},
    {"with", K::WITH},
    {"proj", K::PROJ},
    {"cons", K::CONS},
    {"car", K::CAR},
    {"cdr", K::CDR},
    {"conc", K::CONC},
    {"ite", K::BWITE},
    {"drop", K::DROP},
    {"simplify", K::SIMPLIFY},
    {"can", K::CAN},
    {"assert", K::ASSERT},
    {"exit", K::EXIT},
    {"valid", K::VALID},
    {"unsat", K::UNSAT},
    {"save", K::SAVE},
    {"restore", K::RESTORE},
    {"remove", K::REMOVE},
    {"forget", K::FORGET},
    {"reset", K::RESET},
    {"sig", K::SIG},
    {"type", K::TYPE},
    {"def", K::DEF},
    {"prop", K::PROP},
    {"sigma", K::SIGMA},
    {"solve", K::SOLVE},
    {"help", K::HELP},
    {"model", K::MODEL},
    {"check", K::CHECK},
    {"set", K::SET},
    {"toggle", K::TOGGLE},
    {"get", K::GET},
    {"trace", K::TRACE},
    {"untrace", K::UNTRACE},
    {"find", K::FIND},
    {"inv", K::INV},
    {"dep", K::USE},
    {"solution", K::SOLUTION},
    {"partition", K::PARTITION},
    {"syntax", K::SYNTAX},
    {"commands", K::COMMANDS},
    {"ctxt", K::CTXT},
    {"diseq", K::DISEQ},
    {"echo", K::ECHO},
    {"undo", K::UNDO},
    {"show", K::SHOW},
    {"symtab", K::SYMTAB},
    {"sign", K::SIGN},
    {"dom", K::DOM},
    {"split", K::SPLIT},
    {"sat", K::SAT},
    {"load", K::LOAD},
    {"true", K::TRUE},
    {"false", K::FALSE},
    {"empty", K::EMPTY},
    {"full", K::FULL},
    {"union", K::UNION},
    {"inter", K::INTER},
    {"diff", K::DIFF},
    {"sub", K::SUBSET},
    {"tt", K::TT},
    {"ff", K::FF},
    {"S", K::S},
    {"K", K::K},
    {"I", K::I},
    {"C", K::C},
    {"inr", K::INR},
    {"inl", K::INL},
    {"outr", K::OUTR},
    {"outl", K::OUTL},
    {"inj", K::INJ},
    {"out", K::OUT},
    {"hd", K::HEAD},
    {"tl", K::TAIL},
    {"lambda", K::LAMBDA},
    {"if", K::IF},
    {"then", K::THEN},
    {"else", K::ELSE},
    {"end", K::END},
    {"create", K::CREATE},
    {"sup", K::SUP},
    {"inf", K::INF},
};

const std::unordered_map<std::string_view, K>& keyword_table() {
  // Built at the first call and never changed after, so the pointers keyword_token hands out stay
  // valid. The string_view keys refer to string literals, which live as long as the process.
  static const std::unordered_map<std::string_view, K> table = [] {
    std::unordered_map<std::string_view, K> t;
    for (const Keyword& k : keywords) t.emplace(k.text, k.kind);
    return t;
  }();
  return table;
}

// These tests take the int that peek returns: -1 for the end of the input and bytes above 127 fall
// in no class, whatever the locale.
bool is_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
// A quote may continue a name but not begin one: x' is one identifier, while a leading ' reaches
// punctuation.
bool is_ident_char(int c) { return is_letter(c) || is_digit(c) || c == '_' || c == '\''; }

}  // namespace

// The extern declaration in the header gives this const external linkage; without it the constant
// would be private to this file.
const int keyword_count = sizeof keywords / sizeof keywords[0];

const Token::Kind* keyword_token(std::string_view text) {
  const auto& table = keyword_table();
  auto it = table.find(text);
  return it == table.end() ? nullptr : &it->second;
}

Lexbuf::Lexbuf(int fd, bool owned, size_t chunk, std::string text, bool at_end)
    : fd_(fd), owned_(owned), chunk_(chunk), buf_(std::move(text)), at_end_(at_end) {}

Lexbuf::~Lexbuf() {
  if (owned_ && fd_ >= 0) ::close(fd_);
}

std::shared_ptr<Lexbuf> Lexbuf::of_fd(int fd, bool owned, size_t chunk) {
  // With a chunk of zero, read would return 0 and fill would take that for the end of the input.
  KAV_ASSERT(chunk > 0);
  return std::shared_ptr<Lexbuf>(new Lexbuf(fd, owned, chunk, std::string(), false));
}

std::shared_ptr<Lexbuf> Lexbuf::of_string(std::string text) {
  // at_end is set from the start, so fill returns before it could read descriptor -1.
  return std::shared_ptr<Lexbuf>(new Lexbuf(-1, false, 1, std::move(text), true));
}

// Reads one more chunk; false at the end of the input.
bool Lexbuf::fill() {
  if (at_end_) return false;
  // The consumed front is cut off only once it is at least half of the buffer, so no more bytes
  // are moved than were consumed: at 3000 of 4096, 1096 move. The sum dropped_ + pos_ stays the
  // same, which keeps command_start_ comparable. Indices into buf_ taken before a fill are no
  // longer good after it.
  if (pos_ > 0 && pos_ * 2 >= buf_.size()) {
    buf_.erase(0, pos_);
    dropped_ += pos_;
    pos_ = 0;
  }
  for (;;) {
    // Inside the loop, because a read cut short by a signal (EINTR) comes back here, where a
    // pending interrupt is raised before reading again.
    Sys::check_break();
    size_t old = buf_.size();
    buf_.resize(old + chunk_);
    ssize_t n = ::read(fd_, buf_.data() + old, chunk_);
    // Saved at once, since the resize below may change errno.
    int err = errno;
    // Trims the buffer to the bytes that arrived, on failure too, so that no filler is ever taken
    // for input.
    buf_.resize(old + (n > 0 ? static_cast<size_t>(n) : 0));
    if (n > 0) return true;
    if (n == 0) {
      at_end_ = true;
      return false;
    }
    if (err != EINTR) throw ReadError(std::string("read: ") + std::strerror(err));
  }
}

int Lexbuf::peek(size_t k) {
  // Tested before the buffer is, so that the answer does not depend on how
  // much of the input has arrived.
  if (limit_ != 0 && dropped_ + pos_ + k - command_start_ >= limit_) {
    overlong_ = true;
    throw CommandTooLong(limit_);
  }
  while (pos_ + k >= buf_.size()) {
    if (!fill()) return -1;
  }
  // Through unsigned char, so that byte 0xFF gives 255 and not the -1 of the end.
  return static_cast<unsigned char>(buf_[pos_ + k]);
}

void Lexbuf::advance(size_t n) {
  KAV_ASSERT(pos_ + n <= buf_.size());
  pos_ += n;
}

bool Lexbuf::skip_buffered_to_newline() {
  size_t nl = buf_.find('\n', pos_);
  if (nl == std::string::npos) {
    pos_ = buf_.size();
    return false;
  }
  pos_ = nl + 1;
  return true;
}

void Lexbuf::discard_buffered_line() {
  while (!skip_buffered_to_newline()) {
    // A long line arrives in several chunks: go on with what the channel
    // has ready now, but never wait for more.
    if (fd_ < 0 || at_end_) return;
    struct pollfd p = {fd_, POLLIN, 0};
    // A zero timeout makes poll answer at once, and fill reads only after POLLIN, so it does not
    // block here. Not ready, a failed poll and the end of the input all stop the skipping.
    if (::poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN) || !fill()) return;
  }
}

void Lexbuf::skip_overlong_line() {
  if (!overlong_) return;
  overlong_ = false;
  // Uses fill rather than peek, which would raise CommandTooLong again. Each failed search
  // consumes the whole buffer, so the next fill empties it first and it never grows past one
  // chunk.
  while (!skip_buffered_to_newline()) {
    if (!fill()) return;
  }
}

void Lexbuf::finish_line() {
  size_t i = pos_;
  while (i < buf_.size() && (buf_[i] == ' ' || buf_[i] == '\t')) ++i;
  if (i < buf_.size() && buf_[i] == '%') {
    size_t nl = buf_.find('\n', i);
    // The comment's newline has not arrived: nothing is consumed, and token skips the comment
    // later.
    if (nl == std::string::npos) return;
    i = nl;
  }
  // Any other character leaves pos_ alone, so a second command on the same line is kept, blanks
  // included.
  if (i < buf_.size() && buf_[i] == '\n') pos_ = i + 1;
}

namespace Lexer {

namespace {

// The text of the n characters at the read position, consumed.
std::string take(Lexbuf& lb, size_t n) {
  std::string s;
  s.reserve(n);
  // Callers have already peeked this far, so this neither waits nor meets the end. Offsets count
  // from the new position afterwards.
  for (size_t i = 0; i < n; ++i) s += static_cast<char>(lb.peek(i));
  lb.advance(n);
  return s;
}

// The length of the run of decimal digits that starts k places ahead.
size_t digits_at(Lexbuf& lb, size_t k) {
  size_t n = 0;
  while (is_digit(lb.peek(k + n))) ++n;
  return n;
}

// The value of a digit string, or nullopt when it does not fit.
std::optional<long> to_machine_integer(const std::string& digits) {
  long v = 0;
  for (char c : digits) {
    int d = c - '0';
    // Tested before multiplying, since signed overflow is undefined. With a 64-bit long,
    // 9223372036854775807 passes; with a last digit of 8 the quotient drops by one, below v, and
    // the result is nullopt.
    if (v > (LONG_MAX - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

Token simple(K kind, Lexbuf& lb, size_t n) {
  lb.advance(n);
  Token t;
  t.kind = kind;
  return t;
}

// Digits, possibly a rational "digits/digits"; negative when the lexeme
// begins with the "-" at the read position.
Token number(Lexbuf& lb, bool negative) {
  size_t start = negative ? 1 : 0;
  size_t n = digits_at(lb, start);
  // m is 0 without a slash and also when no digit follows it, so "3/x" gives the integer 3 and
  // leaves "/" for the next token.
  size_t m = lb.peek(start + n) == '/' ? digits_at(lb, start + n + 1) : 0;
  Token t;
  if (m == 0) {
    // token asks for a negative number only after it has seen a digit behind the slash, so a sign
    // never comes with a plain integer.
    KAV_ASSERT(!negative);
    t.kind = K::INTCONST;
    t.text = take(lb, n);
    t.rat = Mpa::Q::of_string(t.text);
    // When the value does not fit, number stays 0 and fits false; only text and rat then hold the
    // constant.
    if (auto v = to_machine_integer(t.text)) {
      t.number = *v;
      t.fits = true;
    }
    return t;
  }
  lb.advance(start);
  std::string num = take(lb, n);
  lb.advance(1);
  std::string den = take(lb, m);
  t.kind = K::RATCONST;
  // The whole lexeme is consumed before a zero denominator raises, so the read position is already
  // behind it.
  t.rat = Mpa::Q::of_string(num + "/" + den);
  if (negative) t.rat = Mpa::Q::minus(t.rat);
  return t;
}

Token identifier(Lexbuf& lb) {
  size_t n = 1;
  while (is_ident_char(lb.peek(n))) ++n;
  // Tested before the keywords, so "in!3" is FRESH as well. In "x!y" no digit follows: x becomes
  // an ordinary identifier and "!" is left to fail in punctuation.
  if (lb.peek(n) == '!' && is_digit(lb.peek(n + 1))) {
    Token t;
    t.kind = K::FRESH;
    t.text = take(lb, n);
    lb.advance(1);
    std::string digits = take(lb, digits_at(lb, 0));
    // A number too large is capped at LONG_MAX, so such names share one number.
    t.number = to_machine_integer(digits).value_or(LONG_MAX);
    return t;
  }
  Token t;
  t.text = take(lb, n);
  // The lookup takes the whole run of characters: "int" is a keyword, "int1" an identifier.
  if (const K* kw = keyword_token(t.text)) {
    t.kind = *kw;
    t.text.clear();
  } else {
    t.kind = K::IDENT;
  }
  return t;
}

Token string_literal(Lexbuf& lb) {
  size_t n = 1;
  for (;;) {
    // There are no escapes: the next double quote ends the string. A newline inside belongs to the
    // text and does not advance Tools::linenumber.
    int c = lb.peek(n);
    if (c < 0) throw ParseError();  // the lone opening quote begins no token
    ++n;
    if (c == '"') break;
  }
  Token t;
  t.kind = K::STRING;
  t.text = take(lb, n);
  return t;
}

Token bitvector(Lexbuf& lb) {
  // Starts behind "0b" and may find no digit, which gives an empty text. "0b012" gives the text
  // "01" and leaves 2 as an integer.
  size_t n = 2;
  while (lb.peek(n) == '0' || lb.peek(n) == '1') ++n;
  lb.advance(2);
  Token t;
  t.kind = K::BVCONST;
  t.text = take(lb, n - 2);
  return t;
}

Token punctuation(Lexbuf& lb, int c) {
  // At the end of the input d is -1, which matches no second character, so the one-character token
  // is chosen.
  int d = lb.peek(1);
  switch (c) {
    case ',':
      return simple(K::COMMA, lb, 1);
    case '(':
      return simple(K::LPAR, lb, 1);
    case ')':
      return simple(K::RPAR, lb, 1);
    case '[':
      return d == ']' ? simple(K::NIL, lb, 2) : simple(K::LBRA, lb, 1);
    case ']':
      return simple(K::RBRA, lb, 1);
    case '{':
      return simple(K::LCUR, lb, 1);
    case '}':
      return simple(K::RCUR, lb, 1);
    case '+':
      return d == '+' ? simple(K::BVCONC, lb, 2) : simple(K::PLUS, lb, 1);
    case '-':
      return d == '>' ? simple(K::TO, lb, 2) : simple(K::MINUS, lb, 1);
    case '*':
      return simple(K::TIMES, lb, 1);
    case '/':
      return simple(K::DIVIDE, lb, 1);
    case '\\':
      return simple(K::BACKSLASH, lb, 1);
    case '=':
      return d == '>' ? simple(K::IMPL, lb, 2) : simple(K::EQUAL, lb, 1);
    case '<':
      // The third character decides between "<=>" and "<="; testing only two would split "<=>"
      // into "<=" and ">".
      if (d == '=')
        return lb.peek(2) == '>' ? simple(K::BIIMPL, lb, 3) : simple(K::LESSOREQUAL, lb, 2);
      if (d == '>') return simple(K::DISEQ, lb, 2);
      if (d == '<') return simple(K::CMP, lb, 2);
      return simple(K::LESS, lb, 1);
    case '>':
      return d == '=' ? simple(K::GREATEROREQUAL, lb, 2) : simple(K::GREATER, lb, 1);
    case ':':
      if (d == '=') return simple(K::ASSIGN, lb, 2);
      if (d == ':') return simple(K::LISTCONS, lb, 2);
      return simple(K::COLON, lb, 1);
    case '^':
      return simple(K::EXPT, lb, 1);
    case '&':
      return simple(K::CONJ, lb, 1);
    case '|':
      return simple(K::DISJ, lb, 1);
    case '#':
      return simple(K::XOR, lb, 1);
    case '~':
      return simple(K::NEG, lb, 1);
    case '$':
      return simple(K::APPLY, lb, 1);
    case '@':
      return simple(K::KLAMMERAFFE, lb, 1);
    case '.':
      return d == '.' ? simple(K::DDOT, lb, 2) : simple(K::DOT, lb, 1);
    case '_':
      return simple(K::UNDERSCORE, lb, 1);
    case '\'':
      return simple(K::QUOTE, lb, 1);
    default:
      // Nothing is consumed here, so the caller has to move past the character; the interactive
      // loop does so by discarding the line.
      throw ParseError();
  }
}

}  // namespace

Token token(Lexbuf& lb) {
  for (;;) {
    // Long input is read and parsed without waiting on the channel.
    Sys::check_break();
    int c = lb.peek();
    // The end is not consumed, and the default kind of a Token is END_OF_INPUT, so later calls
    // answer the same.
    if (c < 0) return Token{};
    if (c == ' ' || c == '\t') {
      lb.advance(1);
    } else if (c == '\n') {
      lb.advance(1);
      ++Tools::linenumber;
    } else if (c == '%') {
      size_t n = 1;
      // Stops in front of the newline, so that the next round consumes and counts it.
      for (int d = lb.peek(n); d >= 0 && d != '\n'; d = lb.peek(n)) ++n;
      lb.advance(n);
    } else if (is_letter(c)) {
      return identifier(lb);
    } else if (c == '0' && lb.peek(1) == 'b') {
      return bitvector(lb);
    } else if (is_digit(c)) {
      return number(lb, false);
    } else if (c == '-' && is_digit(lb.peek(1))) {
      size_t n = digits_at(lb, 1);
      // Only a full rational takes the sign: "-3/4" is one constant, "-3" is MINUS and then 3. The
      // preceding token plays no part, so "x-1/2" gives x and the constant -1/2.
      if (lb.peek(1 + n) == '/' && is_digit(lb.peek(2 + n))) return number(lb, true);
      return simple(K::MINUS, lb, 1);
    } else if (c == '"') {
      return string_literal(lb);
    } else {
      return punctuation(lb, c);
    }
  }
}

}  // namespace Lexer

}  // namespace kav
