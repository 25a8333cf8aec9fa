#include "shell/kav.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "foundation/tools.h"
#include "shell/init.h"
#include "shell/istate.h"

namespace kav {
namespace {

// Runs the loops on a text, replies going to a string formatter.
class LoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    init();
    Istate::init();
    Istate::outchannel = Outchannel(&out_, [](Formatter*) {});
  }
  void TearDown() override { Istate::init(); }

  std::string output() {
    out_.flush();
    return out_.take();
  }

  Formatter out_;
};

TEST_F(LoopTest, ExitHooksRunOnceAlthoughTheLoopAndTheProgramEndBothAskForThem) {
  int runs = 0;
  Tools::add_at_exit([&runs] { ++runs; });
  Istate::inchannel = Lexbuf::of_string("symtab foo.\n");
  Kav::cmd_rep();
  EXPECT_EQ(runs, 1);
  Istate::run_exit_hooks();  // what the program's end does
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(output(), "\nkav>  :none\nkav>  ");
}

TEST_F(LoopTest, EveryCommandOfOneBufferRunsWhateverTheChunksTheChannelDelivers) {
  // One byte per read: the commands straddle every possible chunk boundary.
  char path[] = "/tmp/kav_loop_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const std::string text = "symtab a. symtab b.\nsymtab\nc. symtab.";
  ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  lseek(fd, 0, SEEK_SET);
  unlink(path);
  EXPECT_EQ(Kav::cmd_batch(Lexbuf::of_fd(fd, true, 1)), 0);
  Istate::batch = false;
  Istate::inchannel = Lexbuf::of_string(text);
  Kav::cmd_rep();
  EXPECT_EQ(output(),
            "\nkav>  :none\nkav>  :none\nkav>  :none\nkav>  :symtab [empty |-> []]\nkav>  ");
}

TEST_F(LoopTest, ResetKeepsTheLoopOnTheChannelsItRunsOn) {
  // A connection's loop: reset must not hand it standard input and output.
  Outchannel own = Istate::outchannel;
  Istate::inchannel = Lexbuf::of_string("save. reset.\nsymtab.\n");
  Kav::cmd_rep();
  EXPECT_EQ(output(), "\nkav>  :name s1\nkav>  :unit\nkav>  :symtab [empty |-> []]\nkav>  ");
  EXPECT_EQ(Istate::outchannel, own);
}

TEST_F(LoopTest, ABatchFileThatResetsGoesOnAnsweringWhereItWas) {
  Istate::inchannel = Istate::stdin_channel();
  Inchannel file = Lexbuf::of_string("save a. reset. save a.");
  EXPECT_EQ(Kav::cmd_batch(file), 0);
  EXPECT_EQ(Istate::inchannel, file);
  EXPECT_EQ(Istate::outchannel.get(), &out_);
}

TEST_F(LoopTest, AChannelOpenedOnAFileClosesItWhenLetGo) {
  Inchannel c = Istate::inchannel_of_string("/dev/null");
  int fd = c->fd();
  ASSERT_NE(fcntl(fd, F_GETFD), -1);
  EXPECT_EQ(Istate::inchannel_to_string(c), "<abst>");
  c.reset();
  EXPECT_EQ(fcntl(fd, F_GETFD), -1);
  EXPECT_EQ(Istate::inchannel_to_string(Istate::inchannel_of_string("stdin")), "stdin");
}

}  // namespace
}  // namespace kav
