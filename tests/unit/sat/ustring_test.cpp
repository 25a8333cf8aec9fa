/*
 * Checks that equal texts share one interned pointer however they are built, and that the
 * character blocks behind them fill and roll over at exact boundaries. It also checks how
 * FastAllocator starts new blocks and reuses them after a reset. The interned texts and their
 * current block are static state shared by the whole process, so the block test first creates a
 * text of its own and measures from there.
 */
#include "sat/ustring.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/error.h"
#include "sat/fast_allocator.h"

namespace kav {
namespace {

TEST(UStringTest, InterningGivesOnePointerPerText) {
  std::string a = "alpha";
  // EXPECT_EQ on `const char*` compares addresses, not characters, so these lines test identity of
  // the stored text.
  EXPECT_EQ(UString::uniqueString(a.c_str()), UString::uniqueString("alpha"));
  EXPECT_NE(UString::uniqueString("alpha"), UString::uniqueString("alphb"));
  UString prefix("al");
  UString joined = prefix;
  joined.append(UString("pha"));
  EXPECT_EQ(joined.c_str(), UString("alpha").c_str());
  EXPECT_EQ(("al" + UString("pha")).c_str(), UString("alpha").c_str());
  EXPECT_EQ(UString("x").append(42).c_str(), UString("x42").c_str());
  EXPECT_EQ(UString(-7).c_str(), UString("-7").c_str());
  EXPECT_EQ(UString('q').c_str(), UString("q").c_str());
  EXPECT_EQ(UString("abcdef").substr(2, 3).c_str(), UString("cde").c_str());
  EXPECT_EQ(UString().c_str(), UString::NullString().c_str());
  EXPECT_EQ(UString().c_str(), UString("").c_str());
}

TEST(UStringTest, QueriesAndOrder) {
  UString s("banana");
  EXPECT_EQ(s.length(), 6);
  EXPECT_EQ(s.indexOf('n'), 2);
  EXPECT_EQ(s.indexOf('z'), -1);
  EXPECT_TRUE(UString("apple").less(s));
  EXPECT_FALSE(s.less("apple"));
  EXPECT_TRUE("apple" < s);
  EXPECT_FALSE("cherry" < s);
}

TEST(UStringTest, LongTextGetsABlockOfTwiceItsSize) {
  std::string big(10000, 'b');
  big += std::to_string(UString::current_block_position());  // a text not yet interned
  const char* p = UString::uniqueString(big.c_str());
  // The terminating zero is stored too, hence the + 1. If two digits were appended, the text has
  // 10002 characters, `len` is 10003 and the block is 20006 bytes.
  int len = static_cast<int>(big.size()) + 1;
  EXPECT_EQ(UString::current_block_size(), 2 * len);
  EXPECT_EQ(UString::current_block_position(), len);
  // A short text fits after it in the same block.
  const char* q = UString::uniqueString("short text after the long one");
  EXPECT_EQ(q, p + len);
  EXPECT_EQ(UString::current_block_size(), 2 * len);
  // A text that fills the rest exactly stays in the block; the next one does
  // not fit and starts a fresh 8192-byte block.
  std::string rest(static_cast<std::size_t>(2 * len - UString::current_block_position() - 1), 'r');
  UString::uniqueString(rest.c_str());
  EXPECT_EQ(UString::current_block_size(), 2 * len);
  EXPECT_EQ(UString::current_block_position(), 2 * len);
  UString::uniqueString("a fresh block");
  EXPECT_EQ(UString::current_block_size(), 8192);
  // Thirteen characters plus the terminating zero.
  EXPECT_EQ(UString::current_block_position(), 14);
  // Interning it again stores nothing.
  int pos = UString::current_block_position();
  UString::uniqueString(big.c_str());
  EXPECT_EQ(UString::current_block_position(), pos);
}

TEST(FastAllocatorTest, BlocksAndReset) {
  constexpr unsigned kSize = 64;
  FastAllocator a(kSize);
  // Together with the header this fills the block exactly, so even a one-byte request has to open
  // a second block.
  char* first = static_cast<char*>(a.allocate(kSize - FastAllocator::kHeader));
  EXPECT_EQ(a.block_offset(), kSize);
  char* second = static_cast<char*>(a.allocate(1));
  EXPECT_EQ(a.block_offset(), FastAllocator::kHeader + 1);
  EXPECT_NE(second, first + (kSize - FastAllocator::kHeader));
  // Dirties the block so that the zero check after the reset means something.
  std::memset(first, 0x5a, kSize - FastAllocator::kHeader);
  for (int i = 0; i < 10; ++i) a.allocate(40);
  a.reset();
  char* again = static_cast<char*>(a.allocate(8));
  EXPECT_EQ(again, first);
  // Looks at the whole usable block, not just the 8 bytes requested, because later allocations
  // rely on zeroed memory as well.
  for (unsigned i = 0; i < kSize - FastAllocator::kHeader; ++i) ASSERT_EQ(first[i], 0);
  // A request of the full block size leaves no room for the header and must be refused.
  EXPECT_THROW(a.allocate(kSize), InvalidArgument);
}

}  // namespace
}  // namespace kav
