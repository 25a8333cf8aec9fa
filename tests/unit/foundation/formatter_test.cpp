#include "foundation/formatter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "foundation/error.h"

namespace kav {
namespace {

TEST(Formatter, PrintfConversionsAndDirectives) {
  struct Case {
    std::string text;
    std::string expected;
  };
  Formatter f;
  f.printf("%s: %s <-- ", "la", "solve");
  EXPECT_EQ(f.take(), "la: solve <-- ");
  f.printf("%s: utime = %f  calls = %d", "p", 1.5, 3);
  EXPECT_EQ(f.take(), "p: utime = 1.500000  calls = 3");
  f.printf("@[a@,b@ c@]@?");
  EXPECT_EQ(f.take(), "ab c");
  f.printf("x@.y");
  EXPECT_EQ(f.take(), "x\ny");
  f.printf("100%% @@home @x %d", -7L);
  EXPECT_EQ(f.take(), "100% @home @x -7");
}

TEST(Formatter, PrintfRejectsBadArguments) {
  Formatter f;
  EXPECT_THROW(f.printf("%d", "text"), InvalidArgument);
  EXPECT_THROW(f.printf("%s", 3), InvalidArgument);
  EXPECT_THROW(f.printf("%s %s", "one"), InvalidArgument);
  EXPECT_THROW(f.printf("%s", "one", "two"), InvalidArgument);
  EXPECT_THROW(f.printf("%x", 3), InvalidArgument);
}

TEST(Formatter, BreaksOnlyWhereTheLineIsFull) {
  Formatter f;
  f.set_margin(10);
  f.printf("@[<abcd>@ <efgh>@ <ijkl>@]@?");
  EXPECT_EQ(f.take(), "<abcd>\n<efgh>\n<ijkl>");
  // A box that fits prints flat.
  f.printf("@[ab@ cd@]@?");
  EXPECT_EQ(f.take(), "ab cd");
  // Broken lines indent to the column where the box opened.
  f.printf("xy@[aaaa@ bbbb@ cccc@]@?");
  EXPECT_EQ(f.take(), "xyaaaa\n  bbbb\n  cccc");
}

TEST(Formatter, FlushClosesBoxesAndTracksTheColumn) {
  Formatter f;
  f.set_margin(10);
  f.printf("@[12345@?");
  // Still at column 5 after the flush: the next segment does not fit.
  f.printf("@,678901@?");
  EXPECT_EQ(f.take(), "12345\n678901");
  // Unbalanced closes are ignored.
  f.printf("@]@]a@?");
  EXPECT_EQ(f.take(), "a");
  // Text with a line break restarts at column 0.
  f.printf("\nV: @[x@]@?");
  EXPECT_EQ(f.take(), "\nV: x");
}

TEST(Formatter, WritesToAFileDescriptorOnFlush) {
  char path[] = "/tmp/kav_formatter_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  {
    Formatter f(fd);
    f.printf(":ok %s", "s1");
    f.printf("@.");
    f.printf("pending");
  }  // the destructor flushes what is pending
  std::string text(64, '\0');
  ssize_t n = pread(fd, text.data(), text.size(), 0);
  ASSERT_GE(n, 0);
  text.resize(static_cast<std::size_t>(n));
  EXPECT_EQ(text, ":ok s1\npending");
  close(fd);
  unlink(path);
}

}  // namespace
}  // namespace kav
