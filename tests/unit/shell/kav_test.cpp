#include "shell/kav.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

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

// The address space this process has mapped, in bytes.
long mapped_bytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  statm >> pages;
  return pages * sysconf(_SC_PAGESIZE);
}

TEST_F(LoopTest, OversizedConstructsAreRefusedBeforeAnyMemoryIsTaken) {
  // Each would take gigabytes or more if it were built.
  const std::vector<std::string> oversized = {
      "sigma x ^ 10000000.",
      "sigma x ^ 9223372036854775807.",
      "can out[1073741823](x).",
      "sigma inj[1073741823](x).",
      "sig w : bitvector[9223372036854775807].",
      "assert conc[9223372036854775807,3](x, y) = z.",
      "sigma conc[1073741824,1073741824](x, y).",
  };
  // In a child process whose address space may grow by 256 MB only: an
  // allocation beyond it ends the child, and the sanitized build reports it.
  auto child = [&] {
    const rlim_t limit = static_cast<rlim_t>(mapped_bytes()) + (256L << 20);
    const rlimit r{limit, limit};
    if (setrlimit(RLIMIT_AS, &r) != 0) _exit(3);
    std::string script;
    // An error drops the rest of its line: the next command is on the next.
    for (const std::string& c : oversized) script += c + "\nsigma x.\n";
    Istate::inchannel = Lexbuf::of_string(script);
    Kav::cmd_rep();
    const std::string out = output();
    // Replies follow the prompts: an error for each oversized construct,
    // then the normal reply to the command after it.
    std::vector<std::string> replies;
    for (std::size_t at = out.find("kav>  "); at != std::string::npos;) {
      std::size_t next = out.find("kav>  ", at + 6);
      replies.push_back(out.substr(at + 6, next == std::string::npos ? next : next - at - 6));
      at = next;
    }
    bool ok = replies.size() == 2 * oversized.size() + 1;
    for (std::size_t i = 0; ok && i < oversized.size(); ++i)
      ok = replies[2 * i].rfind(":error ", 0) == 0 && replies[2 * i + 1].rfind(":term x\n", 0) == 0;
    if (!ok) fprintf(stderr, "%s", out.c_str());
    _exit(ok ? 0 : 1);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kav
