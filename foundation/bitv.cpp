/*
 * Implements packed bit vectors in two styles: loops over whole 64-bit words for comparison,
 * bitwise operations, zero tests and hashing, and loops over single bits where bits move or pass
 * through a callback. The whole-word results are right only while the unused bits of the last word
 * are zero, so create and bw_not, which can set them, call clear_tail. Indices and offsets from
 * callers are checked before the words are touched, since bit and put check nothing.
 */
#include "foundation/bitv.h"

#include <algorithm>
#include <climits>

#include "foundation/error.h"

namespace kav {

long Bitv::max_length() {
  static const long max = [] {
    std::size_t words = std::vector<Word>().max_size();
    // The product words * 64 could overflow long, hence the cap. The cap is a multiple of 64,
    // which also keeps n + 63 in the constructor in range: with a 64-bit long, 2^63 - 64 + 63 is
    // exactly LONG_MAX.
    return words > static_cast<std::size_t>(LONG_MAX / kBits) ? LONG_MAX / kBits * kBits
                                                              : static_cast<long>(words) * kBits;
  }();
  return max;
}

Bitv::Bitv(long n) : n_(n) {
  if (n < 0 || n > max_length()) throw InvalidArgument("Bitv.create");
  // Rounds up to whole words: 64 bits take one, 65 take (65 + 63) / 64 = 2, and length 0 takes
  // none.
  words_.assign(static_cast<std::size_t>((n + kBits - 1) / kBits), 0);
}

void Bitv::clear_tail() {
  long r = n_ % kBits;
  // For n = 70, r is 6 and the mask keeps the low six bits. When r is 0 the last word is full, or
  // there is no word and back() would be invalid.
  if (r != 0) words_.back() &= (Word{1} << r) - 1;
}

Bitv Bitv::create(long n, bool b) {
  Bitv v(n);
  if (b) {
    std::fill(v.words_.begin(), v.words_.end(), ~Word{0});
    v.clear_tail();
  }
  return v;
}

Bitv Bitv::init(long n, const std::function<bool(long)>& f) {
  Bitv v(n);
  for (long i = 0; i < n; ++i) v.put(i, f(i));
  return v;
}

bool Bitv::get(const Bitv& v, long i) {
  if (i < 0 || i >= v.n_) throw InvalidArgument("Bitv.get");
  return v.bit(i);
}

void Bitv::set(Bitv& v, long i, bool b) {
  if (i < 0 || i >= v.n_) throw InvalidArgument("Bitv.set");
  v.put(i, b);
}

bool Bitv::equal(const Bitv& a, const Bitv& b) { return a.n_ == b.n_ && a.words_ == b.words_; }

namespace {

// 0 <= ofs, 0 <= len and ofs + len <= n, without overflow.
bool in_range(long ofs, long len, long n) { return ofs >= 0 && len >= 0 && len <= n - ofs; }

}  // namespace

Bitv Bitv::sub(const Bitv& v, long ofs, long len) {
  if (!in_range(ofs, len, v.n_)) throw InvalidArgument("Bitv.sub");
  Bitv r(len);
  for (long i = 0; i < len; ++i) r.put(i, v.bit(ofs + i));
  return r;
}

Bitv Bitv::append(const Bitv& a, const Bitv& b) { return concat({a, b}); }

Bitv Bitv::concat(const std::vector<Bitv>& l) {
  long total = 0;
  for (const Bitv& v : l) {
    // Compares with the room left before adding, so total itself cannot overflow.
    if (v.n_ > max_length() - total) throw InvalidArgument("Bitv.concat");
    total += v.n_;
  }
  Bitv r(total);
  long pos = 0;
  for (const Bitv& v : l) {
    blit(v, 0, r, pos, v.n_);
    pos += v.n_;
  }
  return r;
}

void Bitv::fill(Bitv& v, long ofs, long len, bool b) {
  if (!in_range(ofs, len, v.n_)) throw InvalidArgument("Bitv.fill");
  for (long i = ofs; i < ofs + len; ++i) v.put(i, b);
}

void Bitv::blit(const Bitv& src, long srcofs, Bitv& dst, long dstofs, long len) {
  if (!in_range(srcofs, len, src.n_) || !in_range(dstofs, len, dst.n_)) {
    throw InvalidArgument("Bitv.blit");
  }
  // Copying bits 0..2 to 1..3 from the bottom up would overwrite bit 1 before it was read and
  // spread bit 0 over the range.
  if (&src == &dst && srcofs < dstofs) {
    // Overlapping copy within one vector: copy from the top down.
    for (long i = len - 1; i >= 0; --i) dst.put(dstofs + i, src.bit(srcofs + i));
  } else {
    for (long i = 0; i < len; ++i) dst.put(dstofs + i, src.bit(srcofs + i));
  }
}

void Bitv::iter(const std::function<void(bool)>& f, const Bitv& v) {
  for (long i = 0; i < v.n_; ++i) f(v.bit(i));
}

void Bitv::iteri(const std::function<void(long, bool)>& f, const Bitv& v) {
  for (long i = 0; i < v.n_; ++i) f(i, v.bit(i));
}

Bitv Bitv::map(const std::function<bool(bool)>& f, const Bitv& v) {
  Bitv r(v.n_);
  for (long i = 0; i < v.n_; ++i) r.put(i, f(v.bit(i)));
  return r;
}

Bitv Bitv::mapi(const std::function<bool(long, bool)>& f, const Bitv& v) {
  Bitv r(v.n_);
  for (long i = 0; i < v.n_; ++i) r.put(i, f(i, v.bit(i)));
  return r;
}

Bitv Bitv::bw_and(const Bitv& a, const Bitv& b) {
  if (a.n_ != b.n_) throw InvalidArgument("Bitv.bw_and");
  Bitv r(a.n_);
  for (std::size_t i = 0; i < r.words_.size(); ++i) r.words_[i] = a.words_[i] & b.words_[i];
  return r;
}

Bitv Bitv::bw_or(const Bitv& a, const Bitv& b) {
  if (a.n_ != b.n_) throw InvalidArgument("Bitv.bw_or");
  Bitv r(a.n_);
  for (std::size_t i = 0; i < r.words_.size(); ++i) r.words_[i] = a.words_[i] | b.words_[i];
  return r;
}

Bitv Bitv::bw_xor(const Bitv& a, const Bitv& b) {
  if (a.n_ != b.n_) throw InvalidArgument("Bitv.bw_xor");
  Bitv r(a.n_);
  for (std::size_t i = 0; i < r.words_.size(); ++i) r.words_[i] = a.words_[i] ^ b.words_[i];
  return r;
}

Bitv Bitv::bw_not(const Bitv& v) {
  Bitv r(v.n_);
  for (std::size_t i = 0; i < r.words_.size(); ++i) r.words_[i] = ~v.words_[i];
  // The complement turned the unused high bits into ones; left there, they would break equal,
  // all_zeros and hash.
  r.clear_tail();
  return r;
}

Bitv Bitv::shiftl(const Bitv& v, long d) {
  // -LONG_MIN does not fit in long, and a shift that far drops every bit anyway.
  if (d < 0) return d == LONG_MIN ? create(v.n_, false) : shiftr(v, -d);
  Bitv r(v.n_);
  // Bits pushed past the end are lost and vacated ones stay zero: "0011" shifted by 1 gives
  // "0001". With d >= n the loop never runs.
  for (long i = 0; d < v.n_ && i < v.n_ - d; ++i) r.put(i + d, v.bit(i));
  return r;
}

Bitv Bitv::shiftr(const Bitv& v, long d) {
  if (d < 0) return d == LONG_MIN ? create(v.n_, false) : shiftl(v, -d);
  Bitv r(v.n_);
  for (long i = 0; d < v.n_ && i < v.n_ - d; ++i) r.put(i, v.bit(i + d));
  return r;
}

bool Bitv::all_zeros(const Bitv& v) {
  return std::all_of(v.words_.begin(), v.words_.end(), [](Word w) { return w == 0; });
}

// An empty vector passes both this test and all_zeros.
bool Bitv::all_ones(const Bitv& v) { return all_zeros(bw_not(v)); }

std::string Bitv::to_string(const Bitv& v) {
  std::string s(static_cast<std::size_t>(v.n_), '0');
  for (long i = 0; i < v.n_; ++i) {
    if (v.bit(i)) s[static_cast<std::size_t>(i)] = '1';
  }
  return s;
}

Bitv Bitv::from_string(std::string_view s) {
  if (s.size() > static_cast<std::size_t>(max_length())) throw InvalidArgument("Bitv.from_string");
  Bitv v(static_cast<long>(s.size()));
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '0' && s[i] != '1') throw InvalidArgument("Bitv.from_string");
    v.put(static_cast<long>(i), s[i] == '1');
  }
  return v;
}

long Bitv::hash(const Bitv& v) {
  // FNV-1a over the length and the words, folded to a non-negative value.
  std::uint64_t h = 1469598103934665603ULL;
  // Takes the bytes by shifting, lowest first, so the hash does not depend on the machine's byte
  // order.
  auto mix = [&h](std::uint64_t x) {
    for (int k = 0; k < 8; ++k) {
      h ^= (x >> (8 * k)) & 0xff;
      h *= 1099511628211ULL;
    }
  };
  // Mixing in the length separates "0" from "00", whose words are identical.
  mix(static_cast<std::uint64_t>(v.n_));
  for (Word w : v.words_) mix(w);
  return static_cast<long>(h & 0x3FFFFFFF);
}

}  // namespace kav
