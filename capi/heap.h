// The engine values that cross the C boundary, and what keeps them alive.
//
// An engine value word is an immediate (low bit 1: the integer n is 2n+1,
// in 32 bits, so an engine integer keeps 31 of them) or a reference (low bit
// 0): twice the index of a slot of the heap, a table of Values. Roots keep
// slots alive: the registered cells of the root set (value handles), kept in
// address order, and the temporary roots of the direct stub that is
// running. A collection frees every slot that no root reaches; it runs on
// request (Gc::collect) and by itself when the allocations since the last
// one exceed Gc::space_overhead percent of the slots it left live. Slots
// never move; a collection that leaves more than Gc::max_overhead percent of
// free over live slots gives back the free slots at the end of the table.
#pragma once

#include <cstdint>
#include <vector>

#include "capi/kav.h"
#include "shell/value.h"

namespace kav::Capi {

using Word = kav_value;

// The immediate of n, wrapped to 31 bits.
inline Word word_of_int(long n) { return static_cast<Word>(static_cast<uint32_t>(n) * 2u + 1u); }
// The integer of an immediate: the word shifted right keeping its sign.
inline long int_of_word(Word w) { return static_cast<long>(w >> 1); }
inline bool is_immediate(Word w) { return (w & 1) != 0; }

// The word of v: its immediate, or a new slot holding it. May collect first.
Word word_of(const Value& v);
// The value of w; InvalidArgument for a word that names no live slot (a
// reference that was never handed out, or one that a collection freed).
Value value_of(Word w);

// The value in the cell of a handle; InvalidArgument for the null pointer and
// for a released handle that holds a reference (its slot may have been freed
// and given to another value since), as for value_of.
Value value_of_handle(const Word* handle);

// The root set of registered cells.
void register_cell(Word* cell);
void remove_cell(Word* cell);
bool is_registered(const void* address);

// Links locations as temporary roots for its lifetime; frames nest.
class TempRoots {
 public:
  explicit TempRoots(std::vector<Word*> locations);
  ~TempRoots();
  TempRoots(const TempRoots&) = delete;
  TempRoots& operator=(const TempRoots&) = delete;

 private:
  size_t count_;
};

// A full collection.
void collect();
// The number of slots in use, for tests.
size_t live_slots();

}  // namespace kav::Capi
