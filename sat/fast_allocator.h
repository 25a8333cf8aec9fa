// A bump allocator over chained blocks, for structures whose nodes are all
// released together.
//
// Every block has block_size bytes; its first kHeader bytes hold the link to
// the block allocated before it (none for the first), so block_offset is
// kHeader right after a block is started. No alignment is applied: callers
// choose sizes that keep their objects aligned. Nodes are never freed one by
// one; reset keeps only the first block.
#pragma once

#include <cstddef>

namespace kav {

class FastAllocator {
 public:
  // Room for the link at the start of every block.
  static constexpr unsigned kHeader = sizeof(void*);

  // Allocates the first, zero-filled block; block_size must exceed kHeader.
  explicit FastAllocator(unsigned block_size);
  FastAllocator(const FastAllocator&) = delete;
  FastAllocator& operator=(const FastAllocator&) = delete;
  ~FastAllocator();

  // n bytes from the current block, or from a new one when they do not fit;
  // n must not exceed block_size - kHeader.
  void* allocate(unsigned n);
  // Releases every block but the first, which is zero-filled and current again.
  void reset();

  unsigned block_size() const { return block_size_; }
  unsigned block_offset() const { return block_offset_; }

 private:
  static char*& link(char* block) { return *reinterpret_cast<char**>(block); }

  char* current_block_;
  unsigned block_size_;
  unsigned block_offset_;
};

}  // namespace kav
