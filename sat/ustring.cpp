/*
 * Interns texts, so that each distinct character sequence has one stored copy. Operations that
 * join or cut texts assemble the result in a shared scratch buffer; uniqueString then looks it up
 * in a hash set and copies it into the current memory block only when it is new. The store behind
 * this is one static object. Scratch contents last only until the buffer's next use, so a result
 * must be interned before another is assembled.
 */
#include "sat/ustring.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "foundation/error.h"

namespace kav {

void* xmalloc(std::size_t n) {
  // malloc(0) may return null, which the next line would take for exhaustion, so zero bytes become
  // one.
  void* p = std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) throw Failure("Memory exhausted...");
  return p;
}

char* xstrdup(const char* s) {
  char* p = strdup(s);
  if (p == nullptr) throw Failure("Memory exhausted...");
  return p;
}

void memoryExhausted() {
  std::fputs("Memory exhausted...\n", stderr);
  // operator new calls its handler again until memory is found, so the handler must leave by an
  // exception; returning would loop.
  throw std::bad_alloc();
}

std::new_handler setNewHandler() { return std::set_new_handler(memoryExhausted); }

namespace {

constexpr int kBlockSize = 8192;

// h = 5h + c over the characters.
struct StrHash {
  std::size_t operator()(const char* s) const {
    unsigned h = 0;
    // Unsigned arithmetic wraps on long texts. "ab" gives 5 * 97 + 98 = 583.
    for (; *s != '\0'; ++s) h = 5 * h + static_cast<unsigned>(*s);
    return h;
  }
};

// Compares characters, not addresses: the default equality on const char* would miss an equal text
// stored elsewhere.
struct EqStr {
  bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) == 0; }
};

// The process-wide string store; created on first use.
struct Store {
  std::unordered_set<const char*, StrHash, EqStr> set{100};
  char* current_block;
  int curr_pos = 0;
  int curr_block_size = kBlockSize;
  std::vector<char*> memory_blocks;
  char* buffer;
  std::size_t buffer_size = kBlockSize;

  Store()
      : current_block(static_cast<char*>(xmalloc(kBlockSize))),
        buffer(static_cast<char*>(xmalloc(kBlockSize))) {}
  ~Store() {
    std::free(buffer);
    std::free(current_block);
    for (char* b : memory_blocks) std::free(b);
  }

  // Room for n bytes in the scratch buffer.
  char* scratch(std::size_t n) {
    if (n > buffer_size) {
      // The new buffer is obtained before the old one is freed, so a throw from xmalloc leaves the
      // store intact.
      char* fresh = static_cast<char*>(xmalloc(n));
      std::free(buffer);
      buffer = fresh;
      buffer_size = n;
    }
    return buffer;
  }
};

Store& store() {
  static Store s;
  return s;
}

}  // namespace

const char* UString::uniqueString(const char* s) {
  Store& st = store();
  auto found = st.set.find(s);
  if (found != st.set.end()) return *found;
  int len = static_cast<int>(std::strlen(s)) + 1;
  char* copy;
  // The terminator counts in len. With 8190 of 8192 bytes used, "a" (2 bytes) still fits, but "ab"
  // (3 bytes) opens a new block.
  if (len > st.curr_block_size - st.curr_pos) {
    // A text above 8192 bytes gets a block twice its size: len 10000 makes 20000 bytes, leaving
    // 10000 for later texts.
    int size = len > kBlockSize ? 2 * len : kBlockSize;
    char* block = static_cast<char*>(xmalloc(static_cast<std::size_t>(size)));
    st.memory_blocks.push_back(st.current_block);
    st.current_block = block;
    st.curr_block_size = size;
    copy = block;
    st.curr_pos = len;
  } else {
    copy = st.current_block + st.curr_pos;
    st.curr_pos += len;
  }
  std::memcpy(copy, s, static_cast<std::size_t>(len));
  // The key must be the stored copy: s may point into the scratch buffer, which the next operation
  // overwrites.
  st.set.insert(copy);
  return copy;
}

void UString::resetMemory() {
  Store& st = store();
  std::free(st.current_block);
  for (char* b : st.memory_blocks) std::free(b);
  st.memory_blocks.clear();
  st.set.clear();
  st.current_block = static_cast<char*>(xmalloc(kBlockSize));
  st.curr_block_size = kBlockSize;
  st.curr_pos = 0;
}

const UString& UString::NullString() {
  // The private constructor takes the interned pointer directly; the default constructor would
  // call NullString again during this initialisation.
  static UString null_string(uniqueString(""), true);
  return null_string;
}

UString::UString() : str_(NullString().str_) {}

UString::UString(const char* s) : str_(uniqueString(s)) {}

UString::UString(char c) {
  char* buf = store().scratch(2);
  buf[0] = c;
  buf[1] = '\0';
  str_ = uniqueString(buf);
}

UString::UString(int n) {
  static char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%d", n);
  str_ = uniqueString(buffer);
}

int UString::length() const { return static_cast<int>(std::strlen(str_)); }

UString& UString::append(const UString& s) {
  std::size_t a = std::strlen(str_), b = std::strlen(s.str_);
  char* buf = store().scratch(a + b + 1);
  std::memcpy(buf, str_, a);
  std::memcpy(buf + a, s.str_, b + 1);
  str_ = uniqueString(buf);
  return *this;
}

UString& UString::append(int n) {
  std::size_t need = std::strlen(str_) + 32;
  char* buf = store().scratch(need);
  std::snprintf(buf, need, "%s%d", str_, n);
  str_ = uniqueString(buf);
  return *this;
}

UString operator+(const char* s, const UString& u) {
  std::size_t a = std::strlen(s), b = std::strlen(u.str_);
  char* buf = store().scratch(a + b + 1);
  std::memmove(buf, s, a);
  std::memcpy(buf + a, u.str_, b + 1);
  return UString(UString::uniqueString(buf), true);
}

UString UString::substr(unsigned start, unsigned len) const {
  char* buf = store().scratch(std::size_t{len} + 1);
  std::memcpy(buf, str_ + start, len);
  buf[len] = '\0';
  return UString(uniqueString(buf), true);
}

bool UString::less(const UString& s) const { return std::strcmp(str_, s.str_) < 0; }
bool UString::less(const char* s) const { return std::strcmp(str_, s) < 0; }
bool operator<(const char* s, const UString& u) { return std::strcmp(s, u.c_str()) < 0; }

int UString::indexOf(char c) const {
  const char* p = std::strchr(str_, c);
  // strchr finds the terminator when c is '\0', so that case is turned into -1 here.
  return (p == nullptr || c == '\0') ? -1 : static_cast<int>(p - str_);
}

int UString::current_block_size() { return store().curr_block_size; }
int UString::current_block_position() { return store().curr_pos; }

}  // namespace kav
