/*
 * Hands out memory by advancing an offset in the current block and chains the blocks backwards, so
 * that the destructor and reset can free them by following the links.
 */
#include "sat/fast_allocator.h"

#include <cstdlib>
#include <cstring>

#include "foundation/error.h"
#include "sat/ustring.h"

namespace kav {

FastAllocator::FastAllocator(unsigned block_size)
    : current_block_(nullptr), block_size_(block_size), block_offset_(kHeader) {
  if (block_size <= kHeader) throw InvalidArgument("FastAllocator: block size too small");
  current_block_ = static_cast<char*>(xmalloc(block_size));
  // Zero filling makes the first block's link null, which ends the loops in the destructor and
  // reset.
  std::memset(current_block_, 0, block_size);
}

FastAllocator::~FastAllocator() {
  while (current_block_ != nullptr) {
    char* prev = link(current_block_);
    std::free(current_block_);
    current_block_ = prev;
  }
}

void* FastAllocator::allocate(unsigned n) {
  if (n > block_size_ - kHeader) throw InvalidArgument("FastAllocator.allocate: request too large");
  // The unused tail of the old block is given up, and the new block, unlike the first, is not
  // cleared here.
  if (block_offset_ + n > block_size_) {
    char* block = static_cast<char*>(xmalloc(block_size_));
    link(block) = current_block_;
    current_block_ = block;
    block_offset_ = kHeader;
  }
  void* p = current_block_ + block_offset_;
  block_offset_ += n;
  return p;
}

void FastAllocator::reset() {
  while (link(current_block_) != nullptr) {
    char* prev = link(current_block_);
    std::free(current_block_);
    current_block_ = prev;
  }
  std::memset(current_block_, 0, block_size_);
  block_offset_ = kHeader;
}

}  // namespace kav
