// Interned strings of the satisfiability solver, and its allocation helpers.
//
// A UString holds a pointer to an interned text: equal texts are stored once,
// in a process-wide store of 8192-byte blocks, so two UString values are equal
// exactly when their pointers are. Interned texts never change and live until
// resetMemory (which the system itself never calls). A text never spans two
// blocks; the space left at the end of a block that is given up is not reused.
//
// xmalloc and xstrdup allocate or fail with "Memory exhausted...": inside the
// library a failure is an exception (kav::Failure) that the C entry points turn
// into a report to the host, never an abort.
#pragma once

#include <cstddef>
#include <new>

namespace kav {

// malloc of n bytes; throws Failure("Memory exhausted...") when none is left.
void* xmalloc(std::size_t n);
// strdup of s; throws Failure("Memory exhausted...") when none is left.
char* xstrdup(const char* s);
// Writes "Memory exhausted...\n" to standard error and throws std::bad_alloc.
[[noreturn]] void memoryExhausted();
// Installs memoryExhausted as the handler of failed allocations by new and
// returns the previous handler. The system does not install it.
std::new_handler setNewHandler();

class UString {
 public:
  // The interned empty text.
  UString();
  UString(const UString& other) = default;
  UString& operator=(const UString& other) = default;
  // Interns s.
  UString(const char* s);  // NOLINT: implicit like a string literal
  // Interns the one-character text c.
  explicit UString(char c);
  // Interns the decimal form of n.
  explicit UString(int n);

  // The interned copy of s; the same pointer for equal texts.
  static const char* uniqueString(const char* s);
  // Releases every block of the store; no interned text may be used afterwards.
  static void resetMemory();

  // The interned empty text.
  static const UString& NullString();

  const char* c_str() const { return str_; }
  // Number of characters.
  int length() const;
  // Becomes the interned concatenation of this text and s; returns *this.
  UString& append(const UString& s);
  // Becomes the interned text "%s%d" of this text and n; returns *this.
  UString& append(int n);
  // The interned text of len characters from start; start + len must not
  // exceed the length.
  UString substr(unsigned start, unsigned len) const;
  // The text compares below the argument by strcmp.
  bool less(const UString& s) const;
  bool less(const char* s) const;
  // Position of the first c, -1 when there is none.
  int indexOf(char c) const;

  bool operator==(const UString& o) const { return str_ == o.str_; }
  bool operator!=(const UString& o) const { return str_ != o.str_; }

  // Size of the store's current block and the bytes used in it.
  static int current_block_size();
  static int current_block_position();

 private:
  explicit UString(const char* interned, bool) : str_(interned) {}
  friend UString operator+(const char* s, const UString& u);
  const char* str_;
};

// The interned concatenation of s and u.
UString operator+(const char* s, const UString& u);
// s compares below u by strcmp.
bool operator<(const char* s, const UString& u);

}  // namespace kav
