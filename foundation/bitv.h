// Constant bit vectors: fixed-length vectors of bits, packed 64 to a word.
//
// Bit i of a vector of length n (0 <= i < n) is bit i % 64 of word i / 64.
// The bits of the last word beyond n are always zero, so two vectors of equal
// length and equal bits have equal words; every operation that produces a
// vector keeps this invariant. The text form has one character per bit,
// bit 0 first: "0011" has bits 2 and 3 set. Vectors are values; only set,
// fill and blit change one in place. Failures are InvalidArgument with the
// operation's name as the message ("Bitv.sub").
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kav {

class Bitv {
 public:
  Bitv() = default;

  // The largest representable length.
  static long max_length();
  // n bits, all equal to b; throws for n < 0 or n > max_length().
  static Bitv create(long n, bool b);
  // Bit i is f(i), computed for i = 0, 1, ..., n-1 in this order.
  static Bitv init(long n, const std::function<bool(long)>& f);
  static long length(const Bitv& v) { return v.n_; }
  // Bit i; throws unless 0 <= i < length.
  static bool get(const Bitv& v, long i);
  // In place: bit i becomes b; throws unless 0 <= i < length.
  static void set(Bitv& v, long i, bool b);
  static Bitv copy(const Bitv& v) { return v; }
  // Same length and the same bits.
  static bool equal(const Bitv& a, const Bitv& b);
  // The len bits of v from ofs on; throws unless 0 <= ofs, 0 <= len,
  // ofs + len <= length.
  static Bitv sub(const Bitv& v, long ofs, long len);
  // The bits of a at the lowest indices, then those of b.
  static Bitv append(const Bitv& a, const Bitv& b);
  // The vectors joined in order, the first at the lowest indices.
  static Bitv concat(const std::vector<Bitv>& l);
  // In place: bits ofs .. ofs+len-1 become b; throws as sub does.
  static void fill(Bitv& v, long ofs, long len, bool b);
  // In place: len bits of src from srcofs go to dst from dstofs; throws
  // unless both ranges lie within their vectors.
  static void blit(const Bitv& src, long srcofs, Bitv& dst, long dstofs, long len);
  static void iter(const std::function<void(bool)>& f, const Bitv& v);
  static void iteri(const std::function<void(long, bool)>& f, const Bitv& v);
  static Bitv map(const std::function<bool(bool)>& f, const Bitv& v);
  static Bitv mapi(const std::function<bool(long, bool)>& f, const Bitv& v);
  // Combines the seed with bits 0, 1, ..., n-1 in this order.
  template <class A, class F>
  static A fold_left(F f, A seed, const Bitv& v) {
    for (long i = 0; i < v.n_; ++i) seed = f(std::move(seed), v.bit(i));
    return seed;
  }
  // Combines bit n-1 with the seed first and bit 0 last.
  template <class A, class F>
  static A fold_right(F f, const Bitv& v, A seed) {
    for (long i = v.n_ - 1; i >= 0; --i) seed = f(v.bit(i), std::move(seed));
    return seed;
  }
  // Bitwise operations on vectors of equal length; throw otherwise.
  static Bitv bw_and(const Bitv& a, const Bitv& b);
  static Bitv bw_or(const Bitv& a, const Bitv& b);
  static Bitv bw_xor(const Bitv& a, const Bitv& b);
  static Bitv bw_not(const Bitv& v);
  // Bit i+d of the result is bit i of v; d < 0 shifts right by -d.
  static Bitv shiftl(const Bitv& v, long d);
  // Bit i of the result is bit i+d of v; d < 0 shifts left by -d.
  static Bitv shiftr(const Bitv& v, long d);
  static bool all_zeros(const Bitv& v);
  static bool all_ones(const Bitv& v);
  // One '0' or '1' per bit, bit 0 first.
  static std::string to_string(const Bitv& v);
  // The vector of a text of '0' and '1'; throws on any other character.
  static Bitv from_string(std::string_view s);
  // A fixed hash of the length and the bits.
  static long hash(const Bitv& v);

  friend bool operator==(const Bitv& a, const Bitv& b) { return equal(a, b); }

 private:
  using Word = std::uint64_t;
  static constexpr long kBits = 64;

  explicit Bitv(long n);
  bool bit(long i) const { return (words_[i / kBits] >> (i % kBits)) & 1; }
  void put(long i, bool b) {
    Word mask = Word{1} << (i % kBits);
    if (b) {
      words_[i / kBits] |= mask;
    } else {
      words_[i / kBits] &= ~mask;
    }
  }
  void clear_tail();

  long n_ = 0;
  std::vector<Word> words_;
};

}  // namespace kav
