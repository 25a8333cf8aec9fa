/*
 * Exercises the growable array: argument checks, edits, overlapping copies, traversals and the
 * capacities chosen by its resizers. Contents are compared as plain lists, and capacity is checked
 * separately because it depends on the resizer and on the history of growth and deletion. A
 * resizer is a function from the current slots and lengths to a new slot count, and it travels
 * with copies and mapped arrays.
 */
#include "foundation/dynarray.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/error.h"

namespace kav {
namespace {

using IntArray = Dynarray<int>;

IntArray of(std::vector<int> xs) { return IntArray::of_list(xs); }

// Runs f and returns the InvalidArg it throws, rendered.
std::string invalid(const std::function<void()>& f) {
  try {
    f();
  } catch (const DynarrayBase::InvalidArg& e) {
    return e.render();
  }
  // Returned as text so that a call that wrongly succeeds shows up as a mismatch with the expected
  // message.
  return "no exception";
}

TEST(Dynarray, InvalidArgumentsAreReportedAndChangeNothing) {
  // The lambdas below capture these arrays by reference and run one after another on the same
  // objects, so a rejected call that changed one would show in the checks at the end.
  IntArray d = of({1, 2, 3});
  IntArray e;
  IntArray s = of({7, 8});
  struct Case {
    std::function<void()> op;
    const char* text;
  };
  std::vector<Case> cases = {
      {[&] { IntArray::make(-2); }, "Dynarray.Invalid_arg(-2, \"make\", \"size\")"},
      {[&] { IntArray::init(-1, [](long) { return 0; }); },
       "Dynarray.Invalid_arg(-1, \"init\", \"len\")"},
      {[&] { d.get(-1); }, "Dynarray.Invalid_arg(-1, \"get\", \"index\")"},
      {[&] { d.get(3); }, "Dynarray.Invalid_arg(3, \"get\", \"index\")"},
      {[&] { e.last(); }, "Dynarray.Invalid_arg(0, \"last\", \"<array len is 0>\")"},
      {[&] { d.set(3, 0); }, "Dynarray.Invalid_arg(3, \"set\", \"index\")"},
      {[&] { d.insert(4, 0); }, "Dynarray.Invalid_arg(4, \"insert\", \"index\")"},
      {[&] { d.insert(-1, 0); }, "Dynarray.Invalid_arg(-1, \"insert\", \"index\")"},
      {[&] { d.delete_(3); }, "Dynarray.Invalid_arg(3, \"delete\", \"index\")"},
      {[&] { e.delete_last(); }, "Dynarray.Invalid_arg(0, \"delete_last\", \"<array len is 0>\")"},
      {[&] { IntArray::blit(s, 0, d, 0, -1); }, "Dynarray.Invalid_arg(-1, \"blit\", \"len\")"},
      {[&] { IntArray::blit(s, 1, d, 0, 2); },
       "Dynarray.Invalid_arg(1, \"blit\", \"source index\")"},
      {[&] { IntArray::blit(s, 0, d, 4, 2); }, "Dynarray.Invalid_arg(4, \"blit\", \"dest index\")"},
      {[&] { d.sub(0, -1); }, "Dynarray.Invalid_arg(-1, \"sub\", \"len\")"},
      {[&] { d.sub(2, 2); }, "Dynarray.Invalid_arg(2, \"sub\", \"start\")"},
      {[&] { DynarrayBase::step_resizer(0); },
       "Dynarray.Invalid_arg(0, \"step_resizer\", \"step\")"},
  };
  for (const Case& c : cases) EXPECT_EQ(invalid(c.op), c.text);
  EXPECT_EQ(d.to_list(), (std::vector<int>{1, 2, 3}));
  // A rejected insert must fail before it reserves room, or the capacity would have grown past 3.
  EXPECT_EQ(d.capacity(), 3);
  EXPECT_TRUE(e.empty());
}

TEST(Dynarray, EditingOperations) {
  IntArray d = of({1, 2, 3});
  d.insert(3, 4);
  d.insert(0, 0);
  // The positions refer to the array as already edited: it is 0, 1, 2, 3, 4 at this point, so 9
  // goes between 1 and 2.
  d.insert(2, 9);
  EXPECT_EQ(d.to_list(), (std::vector<int>{0, 1, 9, 2, 3, 4}));
  d.delete_(2);
  d.delete_(0);
  d.delete_(d.length() - 1);
  EXPECT_EQ(d.to_list(), (std::vector<int>{1, 2, 3}));
  d.set(1, 20);
  EXPECT_EQ(d.get(1), 20);
  EXPECT_EQ(d.last(), 3);
  d.append(of({5, 6}));
  EXPECT_EQ(d.to_list(), (std::vector<int>{1, 20, 3, 5, 6}));
  // Appending an array to itself needs the old length fixed first and must cope with its storage
  // being replaced while it is also the source.
  d.append(d);
  EXPECT_EQ(d.to_list(), (std::vector<int>{1, 20, 3, 5, 6, 1, 20, 3, 5, 6}));
  d.delete_last();
  EXPECT_EQ(d.length(), 9);
  EXPECT_EQ(d.sub(1, 3).to_list(), (std::vector<int>{20, 3, 5}));
  EXPECT_EQ(d.index_of([](int x) { return x == 5; }), 3);
  EXPECT_THROW(d.index_of([](int x) { return x == 42; }), NotFound);
}

TEST(Dynarray, BlitWithinOneArray) {
  IntArray up = of({1, 2, 3, 4, 5});
  // The destination lies above the source. An ascending copy would overwrite 1 at index 2 before
  // reading 3 there, and end in 1, 2, 1.
  IntArray::blit(up, 0, up, 2, 3);
  EXPECT_EQ(up.to_list(), (std::vector<int>{1, 2, 1, 2, 3}));
  IntArray down = of({1, 2, 3, 4, 5});
  // The opposite overlap needs the opposite order: a descending copy would put 5 in the first slot
  // instead of 3.
  IntArray::blit(down, 2, down, 0, 3);
  EXPECT_EQ(down.to_list(), (std::vector<int>{3, 4, 5, 4, 5}));
  IntArray past = of({1, 2, 3});
  // The destination may run past the end as long as it starts within the array or at its end: 2 +
  // 3 makes the length 5.
  IntArray::blit(past, 0, past, 2, 3);
  EXPECT_EQ(past.to_list(), (std::vector<int>{1, 2, 1, 2, 3}));
}

TEST(Dynarray, DefaultResizerCapacities) {
  IntArray d;
  std::vector<long> caps;
  for (int i = 0; i < 5; ++i) d.add(i), caps.push_back(d.capacity());
  EXPECT_EQ(caps, (std::vector<long>{1, 4, 4, 4, 8}));
  // make reserves three slots but leaves the length at 0. The fourth add then doubles 3 to 6 and
  // the seventh doubles 6 to 12.
  IntArray three = IntArray::make(3);
  for (int i = 0; i < 4; ++i) three.add(i);
  EXPECT_EQ(three.capacity(), 6);
  for (int i = 0; i < 3; ++i) three.add(i);
  EXPECT_EQ(three.capacity(), 12);
  three.delete_(0);
  three.delete_last();
  // The default resizer keeps its slots after these deletions; compact is what cuts the capacity
  // down to the length.
  EXPECT_EQ(three.capacity(), 12);
  three.compact();
  EXPECT_EQ(three.capacity(), 5);
  EXPECT_EQ(three.to_list(), (std::vector<int>{1, 2, 3, 0, 1}));
}

TEST(Dynarray, OtherResizers) {
  IntArray d;
  d.set_resizer(DynarrayBase::step_resizer(3));
  std::vector<long> caps;
  for (int i = 0; i < 7; ++i) d.add(i), caps.push_back(d.capacity());
  EXPECT_EQ(caps, (std::vector<long>{3, 3, 3, 6, 6, 6, 9}));
  while (d.length() > 2) d.delete_last();
  // The step resizer also shrinks: two elements need just one step of three slots.
  EXPECT_EQ(d.capacity(), 3);
  EXPECT_EQ(d.to_list(), (std::vector<int>{0, 1}));

  IntArray e;
  e.set_resizer(&DynarrayBase::exponential_resizer);
  for (int i = 0; i < 9; ++i) e.add(i);
  EXPECT_EQ(e.capacity(), 16);
  e.delete_(0);
  // Dropping from nine to eight elements lets the capacity halve from 16 to 8 at once.
  EXPECT_EQ(e.capacity(), 8);
  EXPECT_EQ(e.to_list(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

// Growing an empty store by several slots at once, and shrinking to nothing
// with the exponential resizer, used to loop for ever.
TEST(Dynarray, ResizersReachTheirTargets) {
  IntArray d;
  IntArray::blit(of({1, 2, 3, 4, 5}), 0, d, 0, 5);
  EXPECT_EQ(d.to_list(), (std::vector<int>{1, 2, 3, 4, 5}));
  // Five elements do not fit in 4 slots, so the capacity goes to 8 in a single request.
  EXPECT_EQ(d.capacity(), 8);
  IntArray f;
  f.append(of({1, 2}));
  EXPECT_EQ(f.to_list(), (std::vector<int>{1, 2}));
  EXPECT_EQ(DynarrayBase::conservative_exponential_resizer(0, 0, 2), 4);
  // The last argument is the length needed: 3 rounds up to the power of two 4, even when starting
  // from no slots.
  EXPECT_EQ(DynarrayBase::exponential_resizer(0, 0, 3), 4);

  IntArray e = of({1, 2, 3});
  e.set_resizer(&DynarrayBase::exponential_resizer);
  e.delete_last();
  e.delete_last();
  e.delete_last();
  EXPECT_TRUE(e.empty());
  EXPECT_EQ(e.capacity(), 0);
  EXPECT_EQ(DynarrayBase::exponential_resizer(8, 1, 0), 0);
  // After shrinking to no slots at all, the array must still be able to grow again.
  e.add(7);
  EXPECT_EQ(e.to_list(), (std::vector<int>{7}));
}

TEST(Dynarray, TraversalsAndCopies) {
  int calls = 0;
  // The counter makes the call order visible: the third call, for index 2, gives 3 * 10 + 2 = 32.
  // A repeated or reordered call would change the values.
  IntArray d = IntArray::init(4, [&calls](long i) { return ++calls * 10 + static_cast<int>(i); });
  EXPECT_EQ(d.to_list(), (std::vector<int>{10, 21, 32, 43}));
  EXPECT_EQ(
      d.fold_left([](std::string a, int x) { return a + std::to_string(x) + ","; }, std::string()),
      "10,21,32,43,");
  EXPECT_EQ(
      d.fold_right([](int x, std::string a) { return a + std::to_string(x) + ","; }, std::string()),
      "43,32,21,10,");
  std::vector<long> seen;
  d.iteri([&seen](long i, int) { seen.push_back(i); });
  EXPECT_EQ(seen, (std::vector<long>{0, 1, 2, 3}));
  // iter reads the length once: elements added by f are not visited, and a
  // walk over an array that f empties stops.
  int visited = 0;
  d.iter([&](int x) {
    ++visited;
    // Each add may move the storage during the walk, so the traversal cannot hold on to old
    // element addresses.
    d.add(x);
  });
  EXPECT_EQ(visited, 4);
  EXPECT_EQ(d.length(), 8);
  visited = 0;
  d.iter([&](int) {
    ++visited;
    while (!d.empty()) d.delete_last();
  });
  EXPECT_EQ(visited, 1);

  IntArray src = of({1, 2, 3});
  src.set_resizer(DynarrayBase::step_resizer(5));
  IntArray copy = src.copy();
  copy.set(0, 100);
  EXPECT_EQ(src.get(0), 1);
  copy.add(4);
  // The copy starts with three slots and grows to 5, not 6, which shows that it took over the step
  // resizer.
  EXPECT_EQ(copy.capacity(), 5);
  Dynarray<std::string> names = src.mapi([](long i, int x) { return std::to_string(i * x); });
  EXPECT_EQ(names.to_list(), (std::vector<std::string>{"0", "2", "6"}));
  EXPECT_EQ(names.capacity(), 3);
  names.add("x");
  // mapi passes the resizer on as well, even though the element type changes from int to string.
  EXPECT_EQ(names.capacity(), 5);
}

TEST(Dynarray, RemovedElementsAreReleased) {
  auto p = std::make_shared<int>(1);
  Dynarray<std::shared_ptr<int>> d;
  for (int i = 0; i < 4; ++i) d.add(p);
  // Four stored copies plus p itself make five owners.
  EXPECT_EQ(p.use_count(), 5);
  d.delete_last();
  d.delete_(0);
  // Slots past the length must not keep their old pointers. After two deletions just p and two
  // elements may own the integer, so a leftover copy would show as a higher count.
  EXPECT_EQ(p.use_count(), 3);
  d.compact();
  EXPECT_EQ(p.use_count(), 3);
}

}  // namespace
}  // namespace kav
