/*
 * Feeds short texts to Lexer::token and checks the kinds, values and errors that come back.
 * Table-like cases go through lex, which flattens a whole text into strings, with k spelling the
 * expected kinds in the same form. Tests that look at state between tokens hold their own Lexbuf
 * and call the lexer step by step. The line counter in Tools is global, so the tests that read it
 * set it to zero first.
 */
#include "shell/lexer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

#include "foundation/tools.h"

namespace kav {
namespace {

using K = Token::Kind;

// The tokens of a text up to the end of input; a value token is followed by
// its value as text, so a table can state both.
std::vector<std::string> lex(const std::string& text) {
  auto lb = Lexbuf::of_string(text);
  std::vector<std::string> out;
  for (;;) {
    Token t = Lexer::token(*lb);
    switch (t.kind) {
      case K::END_OF_INPUT:
        return out;
      case K::IDENT:
        out.push_back("id:" + t.text);
        break;
      case K::STRING:
        out.push_back("str:" + t.text);
        break;
      case K::INTCONST:
        // Only constants that fit a machine integer may pass through here, because the string is
        // built from t.number; a larger one has its exact value in t.rat.
        EXPECT_TRUE(t.fits);
        out.push_back("int:" + std::to_string(t.number));
        break;
      case K::RATCONST:
        out.push_back("rat:" + Mpa::Q::to_string(t.rat));
        break;
      case K::BVCONST:
        out.push_back("bv:" + t.text);
        break;
      case K::FRESH:
        out.push_back("fresh:" + t.text + "!" + std::to_string(t.number));
        break;
      default:
        // Kinds without a case of their own show only their enum number, so a mismatch prints as
        // something like "#12".
        out.push_back("#" + std::to_string(static_cast<int>(t.kind)));
    }
  }
}

// Must give the same text as the default branch of lex, or no expected punctuation or keyword
// would match.
std::string k(K kind) { return "#" + std::to_string(static_cast<int>(kind)); }

TEST(LexerTest, LongestMatchAndRuleOrder) {
  struct Case {
    const char* input;
    std::vector<std::string> tokens;
  };
  // A sign joins a fraction but not an integer: "-3/4" is one rational, "-3" is MINUS and 3, so
  // "x-1/2" holds no MINUS at all. Fractions come out reduced, 6/4 as 3/2. A binary constant stops
  // at the first other digit, so "0b012" gives 01 and then the integer 2. NIL needs its brackets
  // adjacent; a blank or newline between them gives LBRA and RBRA.
  const Case cases[] = {
      {"<=> <= <> << < := :: : ++ + => = [] [ ] -> - .. .",
       {k(K::BIIMPL), k(K::LESSOREQUAL), k(K::DISEQ), k(K::CMP), k(K::LESS), k(K::ASSIGN),
        k(K::LISTCONS), k(K::COLON), k(K::BVCONC), k(K::PLUS), k(K::IMPL), k(K::EQUAL), k(K::NIL),
        k(K::LBRA), k(K::RBRA), k(K::TO), k(K::MINUS), k(K::DDOT), k(K::DOT)}},
      {"0b101", {"bv:101"}},
      {"0b", {"bv:"}},
      {"0b012", {"bv:01", "int:2"}},
      {"007 12/5 6/4", {"int:7", "rat:12/5", "rat:3/2"}},
      {"-3/4", {"rat:-3/4"}},
      {"-3", {k(K::MINUS), "int:3"}},
      {"[] [ ] [\n]", {k(K::NIL), k(K::LBRA), k(K::RBRA), k(K::LBRA), k(K::RBRA)}},
      {"- 3/4", {k(K::MINUS), "rat:3/4"}},
      {"x-1/2", {"id:x", "rat:-1/2"}},
      {"x-1", {"id:x", k(K::MINUS), "int:1"}},
      {"1.5", {"int:1", k(K::DOT), "int:5"}},
      {"5/x", {"int:5", k(K::DIVIDE), "id:x"}},
      {"x!12", {"fresh:x!12"}},
      {"x' x_1 X1 Can cans s", {"id:x'", "id:x_1", "id:X1", "id:Can", "id:cans", "id:s"}},
      {"set type diff S can dep <> diseq",
       {k(K::SET), k(K::TYPE), k(K::DIFF), k(K::S), k(K::CAN), k(K::USE), k(K::DISEQ),
        k(K::DISEQ)}},
      {"bitvector ite sub hd tl", {k(K::BV), k(K::BWITE), k(K::SUBSET), k(K::HEAD), k(K::TAIL)}},
      {"echo \"a b\"", {k(K::ECHO), "str:\"a b\""}},
      {"\"two\nlines\"", {"str:\"two\nlines\""}},
      {"x % a comment", {"id:x"}},
      {"% only\n\t y", {"id:y"}},
      {"\\ / * ^ & | # ~ $ @ _ ' , ( ) { } > >=",
       {k(K::BACKSLASH), k(K::DIVIDE), k(K::TIMES), k(K::EXPT), k(K::CONJ), k(K::DISJ), k(K::XOR),
        k(K::NEG), k(K::APPLY), k(K::KLAMMERAFFE), k(K::UNDERSCORE), k(K::QUOTE), k(K::COMMA),
        k(K::LPAR), k(K::RPAR), k(K::LCUR), k(K::RCUR), k(K::GREATER), k(K::GREATEROREQUAL)}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(lex(c.input), c.tokens) << "input: " << c.input;
}

TEST(LexerTest, KeywordTableIsCompleteAndCaseSensitive) {
  // An exact count, so adding or removing a keyword means changing this number too.
  EXPECT_EQ(keyword_count, 86);
  ASSERT_NE(keyword_token("S"), nullptr);
  EXPECT_EQ(keyword_token("s"), nullptr);
  EXPECT_EQ(*keyword_token("in"), K::IN);
  EXPECT_EQ(*keyword_token("inf"), K::INF);
  EXPECT_EQ(keyword_token("Exit"), nullptr);
}

TEST(LexerTest, CharactersThatBeginNoTokenAreParseErrors) {
  for (const char* input : {"x! ", "!", ";", "?", "`", "\x7f", "\xc3\xa9", "\r\n", "\"open"}) {
    auto lb = Lexbuf::of_string(input);
    // The bad character may follow a good token, as in "x! ", so the loop reads on until something
    // throws. Reaching the end of input leaves the loop quietly and fails the expectation.
    EXPECT_THROW(
        {
          for (;;)
            if (Lexer::token(*lb).kind == K::END_OF_INPUT) break;
        },
        ParseError)
        << "input: " << input;
  }
}

TEST(LexerTest, ZeroDenominatorAndHugeIntegersRaiseTheirOwnErrors) {
  EXPECT_THROW(lex("1/0"), Mpa::Q::ZeroDivision);
  // The largest 64-bit signed value still counts as fitting, which lex checks on the way.
  EXPECT_EQ(lex("9223372036854775807"), std::vector<std::string>{"int:9223372036854775807"});
}

TEST(LexerTest, IntegerConstantsBeyondTheMachineIntegersStayExact) {
  auto lb = Lexbuf::of_string("99999999999999999999 x!99999999999999999999");
  Token t = Lexer::token(*lb);
  EXPECT_EQ(t.kind, K::INTCONST);
  EXPECT_FALSE(t.fits);
  EXPECT_EQ(Mpa::Q::to_string(t.rat), "99999999999999999999");
  EXPECT_EQ(Lexer::token(*lb).kind, K::FRESH);
}

TEST(LexerTest, CountsNewlinesBetweenTokensOnly) {
  Tools::linenumber = 0;
  // Four newlines, three counted: the one after a, the one after the string and the one ending the
  // comment. The one inside the string literal is skipped.
  auto lb = Lexbuf::of_string("a\n\"x\ny\"\n% c\nb");
  EXPECT_EQ(Lexer::token(*lb).text, "a");
  EXPECT_EQ(Tools::linenumber, 0);
  EXPECT_EQ(Lexer::token(*lb).kind, K::STRING);
  EXPECT_EQ(Tools::linenumber, 1);
  EXPECT_EQ(Lexer::token(*lb).text, "b");
  EXPECT_EQ(Tools::linenumber, 3);
  EXPECT_EQ(Lexer::token(*lb).kind, K::END_OF_INPUT);
  // Asking again after the end must repeat END_OF_INPUT.
  EXPECT_EQ(Lexer::token(*lb).kind, K::END_OF_INPUT);
}

TEST(LexerTest, CarriageReturnFailsBeforeTheNewlineIsCounted) {
  Tools::linenumber = 0;
  auto lb = Lexbuf::of_string("a\r\nb");
  Lexer::token(*lb);
  EXPECT_THROW(Lexer::token(*lb), ParseError);
  EXPECT_EQ(Tools::linenumber, 0);
}

// A channel that delivers its text in pieces split inside tokens still gives
// the same tokens, and what one parse leaves unread is there for the next.
TEST(LexerTest, ChannelBufferPersistsAcrossTokensSplitBetweenChunks) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // With one byte per read, even "<=>" has to be assembled from three reads.
  auto lb = Lexbuf::of_fd(fds[0], true, 1);
  const std::string text = "<=> 12/5 0b10 \"s t\" x!3 exit. drop.";
  ASSERT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  // Without closing the write end, the reader would wait for more bytes instead of seeing the end
  // of input.
  close(fds[1]);
  std::vector<K> kinds;
  for (Token t = Lexer::token(*lb); t.kind != K::END_OF_INPUT; t = Lexer::token(*lb))
    kinds.push_back(t.kind);
  EXPECT_EQ(kinds, (std::vector<K>{K::BIIMPL, K::RATCONST, K::BVCONST, K::STRING, K::FRESH, K::EXIT,
                                   K::DOT, K::DROP, K::DOT}));
}

}  // namespace
}  // namespace kav
