/*
 * Checks bit vectors through their text form, where the leftmost character is bit 0. Short
 * literals are turned into vectors, an operation is applied, and the result is converted back for
 * comparison. Bad digits, ranges and mismatched lengths must throw InvalidArgument with the
 * operation's name as the message.
 */
#include "foundation/bitv.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/error.h"

namespace kav {
namespace {

Bitv bv(const char* s) { return Bitv::from_string(s); }
std::string str(const Bitv& v) { return Bitv::to_string(v); }

// Both a missing exception and a wrong message count as failures. Another exception type is not
// caught here and fails the test through the framework.
void expect_invalid(const char* message, const std::function<void()>& f) {
  try {
    f();
    ADD_FAILURE() << "no exception for " << message;
  } catch (const InvalidArgument& e) {
    EXPECT_EQ(e.message(), message);
  }
}

TEST(Bitv, TextFormAndBitOrder) {
  Bitv v = bv("0011");
  EXPECT_FALSE(Bitv::get(v, 0));
  EXPECT_TRUE(Bitv::get(v, 2) && Bitv::get(v, 3));
  EXPECT_EQ(str(v), "0011");
  Bitv e = bv("");
  EXPECT_EQ(Bitv::length(e), 0);
  EXPECT_EQ(str(e), "");
  // An empty vector satisfies both predicates, since it has no bit that could contradict either.
  EXPECT_TRUE(Bitv::all_zeros(e) && Bitv::all_ones(e));
  // At 132 bits the text is longer than two 64-bit words, so the round trip also covers word
  // boundaries.
  std::string long_text = std::string(70, '1') + "0" + std::string(60, '0') + "1";
  EXPECT_EQ(str(bv(long_text.c_str())), long_text);
  expect_invalid("Bitv.from_string", [] { bv("0120"); });
  expect_invalid("Bitv.get", [&] { Bitv::get(v, 4); });
  expect_invalid("Bitv.set", [&] { Bitv::set(v, -1, true); });
}

TEST(Bitv, Equality) {
  EXPECT_FALSE(Bitv::equal(bv("01"), bv("010")));
  std::string a(40, '0');
  std::string b = a;
  b.back() = '1';
  EXPECT_FALSE(Bitv::equal(bv(a.c_str()), bv(b.c_str())));
  EXPECT_TRUE(Bitv::equal(bv(b.c_str()), bv(b.c_str())));
  // Operations that produce a vector keep the unused high bits clear.
  Bitv ones = Bitv::bw_not(bv("00000"));
  EXPECT_EQ(str(ones), "11111");
  EXPECT_TRUE(Bitv::all_ones(ones));
  EXPECT_TRUE(Bitv::equal(ones, Bitv::create(5, true)));
  EXPECT_TRUE(Bitv::equal(Bitv::shiftl(Bitv::create(70, true), 3),
                          bv(("000" + std::string(67, '1')).c_str())));
  // Bits 1 to 4 of 10101 are 0101. Equal contents must hash alike even when cut from an unaligned
  // position.
  EXPECT_EQ(Bitv::hash(bv("0101")), Bitv::hash(Bitv::sub(bv("10101"), 1, 4)));
}

TEST(Bitv, CutJoinAndShift) {
  EXPECT_EQ(str(Bitv::sub(bv("110100"), 2, 4)), "0100");
  // The arguments are start and length, so 2 + 5 = 7 runs past the six bits, while 2 + 4 above
  // just fits.
  expect_invalid("Bitv.sub", [] { Bitv::sub(bv("110100"), 2, 5); });
  expect_invalid("Bitv.sub", [] { Bitv::sub(bv("110100"), -1, 1); });
  EXPECT_EQ(str(Bitv::append(bv("10"), bv("001"))), "10001");
  EXPECT_EQ(str(Bitv::concat({bv("1"), bv(""), bv("01"), bv("1")})), "1011");
  // shiftl moves bits towards higher indexes, which is rightwards in the text. A negative amount
  // shifts the other way.
  EXPECT_EQ(str(Bitv::shiftl(bv("1000"), 1)), "0100");
  EXPECT_EQ(str(Bitv::shiftr(bv("0100"), 1)), "1000");
  EXPECT_EQ(str(Bitv::shiftl(bv("1101"), -1)), "1010");
  EXPECT_EQ(str(Bitv::shiftl(bv("1101"), 4)), "0000");
  // LONG_MIN has no positive counterpart in long, so the amount cannot simply be negated to
  // reverse the direction.
  EXPECT_EQ(str(Bitv::shiftr(bv("1101"), LONG_MIN)), "0000");
  EXPECT_EQ(str(Bitv::shiftr(bv("1101"), 0)), "1101");
}

TEST(Bitv, InPlaceAndBitwise) {
  Bitv v = Bitv::create(6, false);
  Bitv::fill(v, 1, 3, true);
  EXPECT_EQ(str(v), "011100");
  expect_invalid("Bitv.fill", [&] { Bitv::fill(v, 4, 3, true); });
  Bitv::blit(bv("11"), 0, v, 4, 2);
  EXPECT_EQ(str(v), "011111");
  // Source and destination overlap. Copying upwards bit by bit would spread the leading 0 over the
  // whole vector; the result must be as if the source were read first.
  Bitv::blit(v, 0, v, 1, 5);
  EXPECT_EQ(str(v), "001111");
  expect_invalid("Bitv.blit", [&] { Bitv::blit(bv("11"), 1, v, 0, 2); });
  EXPECT_EQ(str(Bitv::bw_and(bv("1100"), bv("1010"))), "1000");
  EXPECT_EQ(str(Bitv::bw_or(bv("1100"), bv("1010"))), "1110");
  EXPECT_EQ(str(Bitv::bw_xor(bv("1100"), bv("1010"))), "0110");
  expect_invalid("Bitv.bw_and", [] { Bitv::bw_and(bv("1"), bv("10")); });
  expect_invalid("Bitv.bw_or", [] { Bitv::bw_or(bv("1"), bv("10")); });
  expect_invalid("Bitv.bw_xor", [] { Bitv::bw_xor(bv("1"), bv("10")); });
  EXPECT_EQ(str(Bitv::mapi([](long i, bool b) { return i == 0 ? !b : b; }, bv("011"))), "111");
  std::string order;
  // The appended digits show that init calls the function in ascending index order.
  Bitv::init(3, [&](long i) {
    order += std::to_string(i);
    return i == 1;
  });
  EXPECT_EQ(order, "012");
  auto digits = [](std::string acc, bool b) { return acc + (b ? "1" : "0"); };
  EXPECT_EQ(Bitv::fold_left(digits, std::string(), bv("001")), "001");
  EXPECT_EQ(Bitv::fold_right([](bool b, std::string acc) { return acc + (b ? "1" : "0"); },
                             bv("001"), std::string()),
            "100");
}

}  // namespace
}  // namespace kav
