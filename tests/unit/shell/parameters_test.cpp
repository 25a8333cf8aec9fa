/*
 * Checks the shell's settings through Parameters and through the Istate commands do_get, do_set
 * and do_show_vars, comparing the exact reply text. The fixture points the output channel at a
 * string formatter, so a test issues a command and then reads its reply with output(), which hands
 * over what was written since the last call. The settings are static members of other classes and
 * would outlast a test, so TearDown puts start values back.
 */
#include "shell/parameters.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "foundation/error.h"
#include "foundation/pretty.h"
#include "inference/fact.h"
#include "inference/solution.h"
#include "inference/v.h"
#include "sat/prop_sat.h"
#include "shell/init.h"
#include "shell/istate.h"
#include "shell/out.h"
#include "theories/arith.h"

namespace kav {
namespace {

// Replies go to a string formatter standing in for the output channel; the
// settings get their start values back afterwards.
class ParametersTest : public ::testing::Test {
 protected:
  // The redirection comes last, so that neither initialisation can replace the string formatter as
  // the output channel.
  void SetUp() override {
    init();
    Istate::init();
    use_string_output();
  }
  void TearDown() override {
    Parameters::reset();
    // Parameters::reset() leaves compactification off, but the tests expect it to be on at the
    // start, so it is switched on by hand after the reset.
    V::garbage_collection_enabled = true;
    Istate::init();
  }

  void use_string_output() {
    // The function that does nothing leaves out_ to the fixture, which owns it as a member. Istate
    // keeps pointing at it until TearDown's reset puts the standard channel back.
    Istate::outchannel = Outchannel(&out_, [](Formatter*) {});
  }

  // Text may still be pending in the formatter, so it is flushed before it is taken.
  std::string output() {
    out_.flush();
    return out_.take();
  }

  Formatter out_;
};

TEST_F(ParametersTest, NamesAreExactAndCaseSensitive) {
  const char* names[] = {"compactify",   "pretty",     "statistics", "justifications",
                         "inchannel",    "outchannel", "eot",        "prompt",
                         "integersolve", "index",      "clock",      "showdiff"};
  for (const char* n : names) EXPECT_EQ(Parameters::to_string(Parameters::of_string(n)), n);
  EXPECT_EQ(Parameters::of_string("showdiff"), Parameters::Diff);
  EXPECT_EQ(Parameters::of_string("integersolve"), Parameters::IntegerSolve);
  // "diff" is the enumerator's name in lower case, not the parameter's, and "clock " differs by a
  // trailing blank. Without ADD_FAILURE a name that is wrongly accepted would go unnoticed.
  for (const char* bad : {"foo", "Prompt", "diff", "clock ", ""}) {
    try {
      Parameters::of_string(bad);
      ADD_FAILURE() << bad;
    } catch (const InvalidArgument& e) {
      EXPECT_EQ(e.message(), std::string(bad) + " : no such variable");
    }
  }
}

TEST_F(ParametersTest, GetRepliesWithTheValueANewlineAndUnit) {
  Istate::do_get(Parameters::IntegerSolve);
  EXPECT_EQ(output(), ":string true\n:unit");
  Istate::do_get(Parameters::Prompt);
  EXPECT_EQ(output(), ":string kav> \n:unit");
  Istate::do_get(Parameters::Pretty);
  EXPECT_EQ(output(), ":string mixfix\n:unit");
}

// A reset is not quite a return to the start: compactify begins as true and ends as false.
TEST_F(ParametersTest, ResetKeepsIntegerSolvingOnAndSwitchesCompactificationOff) {
  EXPECT_EQ(Parameters::get(Parameters::Compactify), "true");
  Parameters::set(Parameters::IntegerSolve, "false");
  Parameters::set(Parameters::Pretty, "sexpr");
  Parameters::set(Parameters::Eot, "EOT");
  Parameters::set(Parameters::Diff, "true");
  Parameters::reset();
  EXPECT_EQ(Parameters::get(Parameters::IntegerSolve), "true");
  EXPECT_EQ(Parameters::get(Parameters::Compactify), "false");
  EXPECT_EQ(Parameters::get(Parameters::Pretty), "mixfix");
  EXPECT_EQ(Parameters::get(Parameters::Eot), "");
  EXPECT_FALSE(Istate::diff);
}

TEST_F(ParametersTest, SetReachesTheSettingsThatTheOptionsWrite) {
  struct Case {
    Parameters p;
    bool* setting;
  };
  const Case cases[] = {
      {Parameters::Compactify, &V::garbage_collection_enabled},
      {Parameters::Statistics, &PropSat::statistics},
      {Parameters::Justifications, &Fact::print_justification},
      {Parameters::IntegerSolve, &Arith::integer_solve},
      {Parameters::Index, &Solution::pp_index},
      {Parameters::Diff, &Istate::diff},
  };
  for (const Case& c : cases) {
    // The last pass leaves the flag false, so integer solving comes back on only with the reset in
    // TearDown.
    for (bool v : {true, false, true}) {
      Istate::do_set(c.p, v ? "true" : "false");
      EXPECT_EQ(output(), ":unit");
      EXPECT_EQ(*c.setting, v) << Parameters::to_string(c.p);
      *c.setting = !v;
      // The flag has just been changed behind the parameter's back. After do_set with "true" and a
      // direct write of false, get must answer "false", so it cannot rely on a remembered copy.
      EXPECT_EQ(Parameters::get(c.p), v ? "false" : "true");
    }
  }
  Istate::do_set(Parameters::Pretty, "prefix");
  EXPECT_EQ(Pretty::flag, Pretty::Mode::Prefix);
}

TEST_F(ParametersTest, BadValuesAreAnsweredWithTheErrorReplyAndChangeNothing) {
  struct Case {
    Parameters p;
    const char* value;
    const char* reply;
  };
  const Case cases[] = {
      {Parameters::Diff, "yes", ":error Invalid_argument(\"bool_of_string\")\n"},
      {Parameters::Compactify, "True", ":error Invalid_argument(\"bool_of_string\")\n"},
      {Parameters::IntegerSolve, "", ":error Invalid_argument(\"bool_of_string\")\n"},
      {Parameters::Pretty, "infix",
       ":error Invalid_argument(\"infix: no such pretty-printing mode\")\n"},
      {Parameters::Clock, "true", ":error Invalid_argument(\"Can not reset clock\")\n"},
      {Parameters::Inchannel, "/nonexistent/in.kav",
       ":error Sys_error(\"/nonexistent/in.kav: No such file or directory\")\n"},
      {Parameters::Outchannel, "/nonexistent/out.txt",
       ":error Sys_error(\"/nonexistent/out.txt: No such file or directory\")\n"},
  };
  for (const Case& c : cases) {
    // The clock may advance between two reads, so no before and after values are compared for it.
    std::string before = c.p == Parameters::Clock ? "" : Parameters::get(c.p);
    Istate::do_set(c.p, c.value);
    EXPECT_EQ(output(), c.reply) << Parameters::to_string(c.p);
    if (c.p != Parameters::Clock) {
      EXPECT_EQ(Parameters::get(c.p), before);
    }
  }
  // A file that cannot be opened must leave the previous input channel in place.
  EXPECT_EQ(Istate::inchannel, Istate::stdin_channel());
}

TEST_F(ParametersTest, TheClockIsReadAtEveryGetAndCannotBeSet) {
  const std::regex form("utime = [0-9]+\\.[0-9]{6}, systime = [0-9]+\\.[0-9]{6}");
  EXPECT_TRUE(std::regex_match(Parameters::get(Parameters::Clock), form));
  Istate::do_set(Parameters::Clock, "0");
  EXPECT_EQ(output(), ":error Invalid_argument(\"Can not reset clock\")\n");
  Istate::do_get(Parameters::Clock);
  std::string reply = output();
  ASSERT_EQ(reply.rfind(":string ", 0), 0u);
  ASSERT_EQ(reply.substr(reply.size() - 6), "\n:unit");
  // The prefix ":string " has 8 characters and the suffix "\n:unit" has 6, so the value is what
  // remains after taking away 14. The assertions above make sure both are there.
  EXPECT_TRUE(std::regex_match(reply.substr(8, reply.size() - 14), form));
}

TEST_F(ParametersTest, GetAloneListsElevenParametersWithoutTheClock) {
  Istate::do_show_vars();
  // The output channel shows as <abst> because it is the fixture's formatter, not a standard
  // stream.
  EXPECT_EQ(output(),
            "\ncompactify = true"
            "\npretty = mixfix"
            "\nstatistics = false"
            "\njustifications = false"
            "\ninchannel = stdin"
            "\noutchannel = <abst>"
            "\neot = "
            "\nprompt = kav> "
            "\nindex = false"
            "\nintegersolve = true"
            "\nshowdiff = false"
            "\n:unit");
}

TEST_F(ParametersTest, InBatchModeTheListingPrintsButTheRepliesAreSilenced) {
  Istate::batch = true;
  Istate::do_get(Parameters::Eot);
  EXPECT_EQ(output(), "");
  Istate::do_show_vars();
  std::string listing = output();
  EXPECT_EQ(listing.rfind("\ncompactify = true\npretty = mixfix", 0), 0u);
  // The 18 characters are the last entry with the newlines around it; the ":unit" that follows
  // outside batch mode is missing.
  EXPECT_EQ(listing.substr(listing.size() - 18), "\nshowdiff = false\n");
  // Errors go to standard error in batch mode.
  ::testing::internal::CaptureStderr();
  Istate::do_set(Parameters::Index, "1");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            ":error Invalid_argument(\"bool_of_string\")\n");
  EXPECT_EQ(output(), "");
}

TEST_F(ParametersTest, ShowdiffSelectsTheDifferenceKeywordOfContexts) {
  Istate::do_set(Parameters::Diff, "true");
  EXPECT_EQ(output(), ":unit");
  Out::context(Istate::current);
  EXPECT_EQ(output(), ":diff ");
  Istate::do_set(Parameters::Diff, "false");
  Out::context(Istate::current);
  // The ":unit" is the reply to the second do_set, which was not taken before the context was
  // printed.
  EXPECT_EQ(output(), ":unit:state ");
}

TEST_F(ParametersTest, PromptAndEotTakeTheTextItself) {
  Istate::do_set(Parameters::Prompt, "ok?");
  Istate::do_set(Parameters::Eot, "EOT");
  EXPECT_EQ(output(), ":unit:unit");
  Istate::print_prompt();
  Out::endmarker();
  // The prompt is a newline, the text and one blank; the end marker is a newline and its text. The
  // default "kav> " already ends in a blank, so two follow it below.
  EXPECT_EQ(output(), "\nok? \nEOT");
  Parameters::reset();
  // The reset has put standard output back, so the string formatter must be installed again.
  use_string_output();
  Istate::print_prompt();
  EXPECT_EQ(output(), "\nkav>  ");
}

TEST_F(ParametersTest, OutchannelSendsLaterRepliesToAFileAndResetRestoresTheStandardOnes) {
  char path[] = "/tmp/kav_parameters_XXXXXX";
  // Only a unique name is needed, so the descriptor is closed at once.
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  Istate::do_set(Parameters::Outchannel, path);
  EXPECT_EQ(output(), "");  // the acknowledgement went to the file already
  Istate::do_get(Parameters::Outchannel);
  Istate::inchannel = Istate::inchannel_of_string(path);
  EXPECT_EQ(Parameters::get(Parameters::Inchannel), "<abst>");
  Parameters::reset();
  EXPECT_EQ(Istate::outchannel, Istate::stdout_channel());
  EXPECT_EQ(Istate::inchannel, Istate::stdin_channel());
  EXPECT_EQ(Parameters::get(Parameters::Outchannel), "stdout");
  Parameters::set(Parameters::Outchannel, "stderr");
  EXPECT_EQ(Parameters::get(Parameters::Outchannel), "stderr");
  Parameters::set(Parameters::Outchannel, "stdout");
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  // The first ":unit" acknowledges do_set, and the rest answers do_get; a channel on a file has no
  // name to show.
  EXPECT_EQ(text.str(), ":unit:string <abst>\n:unit");
  std::remove(path);
}

}  // namespace
}  // namespace kav
