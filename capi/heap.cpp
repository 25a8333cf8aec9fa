/*
 * Maps engine values to 32-bit words and back through one process-wide table of slots. word_of
 * stores a value and hands out its slot's word, value_of looks it up again, and collect frees the
 * slots that neither a registered cell nor a temporary root names. Since word_of may collect, a
 * reference has to be rooted before the next call to it.
 */
#include "capi/heap.h"

#include <set>

#include "shell/published.h"

namespace kav::Capi {

namespace {

constexpr size_t kMinThreshold = 4096;

// slots and used have equal length, and each unused slot but slot 0 is in free_list once, so
// slots.size() is 1 + live + free_list.size().
struct Heap {
  std::vector<Value> slots{Value()};  // slot 0 is never used: the word 0 is no value
  std::vector<bool> used{false};
  std::vector<size_t> free_list;
  std::set<const void*> roots;
  std::vector<Word*> temp_roots;
  size_t live = 0;
  size_t since_collection = 0;
  size_t live_after_collection = 0;
};

Heap& heap() {
  static Heap* h = new Heap();  // lives as long as the handles that point into it
  return *h;
}

void mark(const Heap& h, Word w, std::vector<bool>& marked) {
  if (is_immediate(w) || w <= 0) return;
  size_t i = static_cast<size_t>(w) >> 1;
  if (i < h.slots.size() && h.used[i]) marked[i] = true;
}

// Shrinks the table when free slots exceed max_overhead percent of live ones; a setting of 1000000
// or more turns this off. With 100 live and a setting of 500, 501 free slots pass the test and 500
// do not.
void give_back(Heap& h) {
  if (Gc::max_overhead >= 1000000) return;
  size_t free = h.slots.size() - 1 - h.live;
  if (free * 100 <= h.live * static_cast<size_t>(std::max<long>(Gc::max_overhead, 0))) return;
  // Only the tail can go, because words already handed out encode slot indices.
  while (h.slots.size() > 1 && !h.used.back()) {
    h.slots.pop_back();
    h.used.pop_back();
  }
  // An index past the new end would make word_of write outside the table.
  std::erase_if(h.free_list, [&](size_t i) { return i >= h.slots.size(); });
  h.slots.shrink_to_fit();
  h.used.shrink_to_fit();
}

}  // namespace

Word word_of(const Value& v) {
  if (v.is_immediate()) return word_of_int(v.to_int());
  Heap& h = heap();
  // 10,000 live slots at 80 percent give 8,000 allocations; 1,000 would give 800, so the minimum
  // of 4,096 applies.
  size_t threshold =
      std::max(kMinThreshold, h.live_after_collection *
                                  static_cast<size_t>(std::max<long>(Gc::space_overhead, 1)) / 100);
  // Collecting comes before the slot is chosen: the new slot has no root yet and would be swept.
  if (h.since_collection > threshold) collect();
  size_t i;
  if (!h.free_list.empty()) {
    i = h.free_list.back();
    h.free_list.pop_back();
    h.slots[i] = v;
    h.used[i] = true;
  } else {
    i = h.slots.size();
    // Below 2^30 the doubled index still fits a positive 32-bit word; slot 5 becomes word 10.
    if (i >= (size_t{1} << 30)) throw Failure("Capi.word_of: the engine value table is full");
    h.slots.push_back(v);
    h.used.push_back(true);
  }
  ++h.live;
  ++h.since_collection;
  return static_cast<Word>(i << 1);
}

Value value_of(Word w) {
  if (is_immediate(w)) return Value::of_int(int_of_word(w));
  const Heap& h = heap();
  size_t i = static_cast<size_t>(static_cast<uint32_t>(w)) >> 1;
  if (w <= 0 || i >= h.slots.size() || !h.used[i])
    throw InvalidArgument("Capi.value_of: no live engine value");
  return h.slots[i];
}

Value value_of_handle(const Word* handle) {
  if (handle == nullptr) throw InvalidArgument("Capi.value_of_handle: null handle");
  // A live handle that holds a reference is registered: it keeps its slot.
  if (!is_immediate(*handle) && !is_registered(handle))
    throw InvalidArgument("Capi.value_of_handle: released handle");
  return value_of(*handle);
}

void register_cell(Word* cell) { heap().roots.insert(cell); }
void remove_cell(Word* cell) { heap().roots.erase(cell); }
bool is_registered(const void* address) { return heap().roots.count(address) != 0; }

// The destructor drops the last count_ entries, so frames must end in reverse order of creation.
// Locations are read at collection time and must outlive the frame.
TempRoots::TempRoots(std::vector<Word*> locations) : count_(locations.size()) {
  Heap& h = heap();
  h.temp_roots.insert(h.temp_roots.end(), locations.begin(), locations.end());
}

TempRoots::~TempRoots() {
  Heap& h = heap();
  h.temp_roots.resize(h.temp_roots.size() - count_);
}

void collect() {
  Heap& h = heap();
  std::vector<bool> marked(h.slots.size(), false);
  for (const void* cell : h.roots) mark(h, *static_cast<const Word*>(cell), marked);
  for (const Word* loc : h.temp_roots) mark(h, *loc, marked);
  for (size_t i = 1; i < h.slots.size(); ++i) {
    if (h.used[i] && !marked[i]) {
      h.slots[i] = Value();
      h.used[i] = false;
      h.free_list.push_back(i);
      --h.live;
    }
  }
  h.since_collection = 0;
  h.live_after_collection = h.live;
  // Needs the swept live count and free list, so it runs last.
  give_back(h);
}

size_t live_slots() { return heap().live; }

}  // namespace kav::Capi
