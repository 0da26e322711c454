/*
 * Checks CIntList by building lists, changing them and comparing what is left, with no list shared
 * between the tests. Make and Values turn a vector into a list and back, so whole contents can be
 * compared at once. Between them they rest on AddTail, GetCount and ValueAt.
 */
#include <gtest/gtest.h>

#include <vector>

#include "CIntList.h"

namespace {

CIntList Make(const std::vector<int>& values) {
  CIntList list;
  for (int v : values) list.AddTail(v);
  return list;
}

std::vector<int> Values(const CIntList& list) {
  std::vector<int> out;
  for (int i = 0; i < list.GetCount(); ++i) out.push_back(list.ValueAt(i));
  return out;
}

TEST(CIntListTest, IndexedAccessAndRemovalWithBoundaries) {
  CIntList list;
  // Each value is three times its first index, so after removals it still tells which element it
  // was.
  for (int i = 0; i < 101; ++i) list.AddTail(i * 3);
  for (int i : {0, 1, 49, 50, 51, 99, 100}) EXPECT_EQ(list.ValueAt(i), i * 3) << i;
  // Starts non-zero so that the 0 below proves a failed GetAt overwrites its output.
  int value = 7;
  EXPECT_FALSE(list.GetAt(101, value));
  EXPECT_EQ(value, 0);
  EXPECT_FALSE(list.GetAt(-1, value));
  EXPECT_EQ(list.ValueAt(-1), 0);
  EXPECT_EQ(list.ValueAt(101), 0);
  EXPECT_TRUE(list.GetAt(100, value));
  EXPECT_EQ(value, 300);

  EXPECT_FALSE(list.RemoveAt(-1));
  EXPECT_FALSE(list.RemoveAt(101));
  EXPECT_TRUE(list.RemoveAt(0));
  EXPECT_TRUE(list.RemoveAt(99));  // the tail
  // With the head gone, index 50 holds 51 * 3 = 153; once that is removed, 150 at index 49 is
  // followed by 156.
  EXPECT_TRUE(list.RemoveAt(50));
  EXPECT_EQ(list.GetCount(), 98);
  EXPECT_EQ(list.ValueAt(0), 3);
  EXPECT_EQ(list.ValueAt(49), 150);
  EXPECT_EQ(list.ValueAt(50), 156);
  EXPECT_EQ(list.ValueAt(97), 297);
  EXPECT_TRUE(list.RemoveTail());
  EXPECT_TRUE(list.RemoveAll());
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_FALSE(list.RemoveTail());
  EXPECT_EQ(list.ValueAt(0), 0);
  list.AddTail(5);  // usable again after emptying
  EXPECT_EQ(Values(list), std::vector<int>{5});
}

TEST(CIntListTest, InsertAtAndSetAt) {
  struct Case {
    std::vector<int> start;
    int index;
    bool ok;
    std::vector<int> result;
  };
  // An index equal to the count appends; one beyond it or below zero is refused and leaves the
  // list as it was.
  const Case cases[] = {
      {{}, 0, true, {9}},
      {{}, 1, false, {}},
      {{1, 2, 3}, 0, true, {9, 1, 2, 3}},
      {{1, 2, 3}, 2, true, {1, 2, 9, 3}},
      {{1, 2, 3}, 3, true, {1, 2, 3, 9}},
      {{1, 2, 3}, 4, false, {1, 2, 3}},
      {{1, 2, 3}, -1, false, {1, 2, 3}},
  };
  for (const auto& c : cases) {
    CIntList list = Make(c.start);
    EXPECT_EQ(list.InsertAt(c.index, 9), c.ok) << c.index;
    EXPECT_EQ(Values(list), c.result) << c.index;
  }

  CIntList list = Make({1, 2, 3, 4});
  ASSERT_TRUE(list.SetCursor(2));
  EXPECT_TRUE(list.SetAt(2, 30));
  EXPECT_EQ(list.GetCursorIndex(), 2);
  EXPECT_EQ(list.NextValue(), 30);
  EXPECT_FALSE(list.SetAt(4, 1));
  EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 30, 4}));
}

TEST(CIntListTest, CursorWalksAndFallsOffTheEnds) {
  CIntList list = Make({10, 20, 30});
  int value = 0;
  EXPECT_EQ(list.GetCursorIndex(), -1);
  EXPECT_FALSE(list.Next(value));
  EXPECT_EQ(list.NextValue(), 0);
  EXPECT_FALSE(list.MoveCursor(1));
  EXPECT_FALSE(list.SetCursor(3));

  ASSERT_TRUE(list.SetCursor(1));
  // Next hands out the element under the cursor and then steps: 20 from index 1, leaving the
  // cursor at 2.
  EXPECT_TRUE(list.Next(value));
  EXPECT_EQ(value, 20);
  EXPECT_EQ(list.GetCursorIndex(), 2);
  EXPECT_EQ(list.NextValue(), 30);
  EXPECT_EQ(list.GetCursorIndex(), -1) << "past the end: no cursor";
  EXPECT_FALSE(list.Prev(value));

  ASSERT_TRUE(list.SetCursor(0));
  EXPECT_EQ(list.PrevValue(), 10);
  EXPECT_EQ(list.GetCursorIndex(), -1);

  ASSERT_TRUE(list.SetCursor(0));
  EXPECT_TRUE(list.MoveCursor(2));
  EXPECT_EQ(list.GetCursorIndex(), 2);
  EXPECT_TRUE(list.MoveCursor(-1));
  EXPECT_EQ(list.GetCursorIndex(), 1);
  // From index 1 this would land on -1: the move fails and the cursor is lost, not left where it
  // was.
  EXPECT_FALSE(list.MoveCursor(-2));
  EXPECT_EQ(list.GetCursorIndex(), -1);

  // The cursor keeps its element when others come or go before it.
  ASSERT_TRUE(list.SetCursor(1));
  list.InsertAt(0, 5);
  EXPECT_EQ(list.GetCursorIndex(), 2);
  list.RemoveAt(0);
  EXPECT_EQ(list.GetCursorIndex(), 1);
  EXPECT_EQ(list.NextValue(), 20);
  // NextValue has moved the cursor on to index 2, so it is put back on the element about to be
  // removed.
  ASSERT_TRUE(list.SetCursor(1));
  list.RemoveAt(1);
  EXPECT_EQ(list.GetCursorIndex(), -1) << "its element is gone";
}

TEST(CIntListTest, FindCopyAppendAndCompare) {
  CIntList list = Make({4, 7, 4, 9});
  EXPECT_EQ(list.Find(4), 0);
  EXPECT_EQ(list.Find(4, 1), 2);
  EXPECT_EQ(list.Find(4, 3), -1);
  EXPECT_EQ(list.Find(8), -1);

  CIntList copy(list);
  EXPECT_TRUE(copy == list);
  copy.SetAt(3, 8);
  EXPECT_TRUE(copy != list);
  EXPECT_FALSE(Make({1, 2}) == Make({1, 2, 3}));

  CIntList assigned = Make({1});
  assigned = list;
  EXPECT_EQ(Values(assigned), Values(list));
  const CIntList& self = assigned;
  // Assigning a list to itself must keep its elements, which emptying the target before copying
  // would lose.
  assigned = self;
  EXPECT_EQ(Values(assigned), Values(list));

  CIntList sum = Make({1, 2}) + Make({3});
  EXPECT_EQ(Values(sum), (std::vector<int>{1, 2, 3}));
  // The source grows while it is read, so the append has to stop at the three elements it started
  // with.
  sum.Append(sum);
  EXPECT_EQ(Values(sum), (std::vector<int>{1, 2, 3, 1, 2, 3}));
}

}  // namespace
