/*
 * Tests the array and list containers: growth, bounds and copying of CByteArray and CUIntArray,
 * and the doubly linked CStringList and CPtrList walked by POSITION. Items and ItemsBackwards
 * collect a list into a vector from head or from tail. This lets a test compare both link
 * directions against one expected order. Calls outside the valid range are expected to throw
 * std::out_of_range.
 */
#include <gtest/gtest.h>

#include <vector>

#include "CArrayT.h"
#include "CListT.h"

namespace
{
std::vector<CString> Items(const CStringList& list)
{
    std::vector<CString> out;
    // GetNext returns the current item and moves pos on; after the tail, pos becomes null and the
    // loop ends.
    for (POSITION pos = list.GetHeadPosition(); pos;)
        out.push_back(list.GetNext(pos));
    return out;
}

std::vector<CString> ItemsBackwards(CStringList& list)
{
    std::vector<CString> out;
    for (POSITION pos = list.GetTailPosition(); pos;)
        out.push_back(list.GetPrev(pos));
    return out;
}

using V = std::vector<CString>;
} // namespace

TEST(CByteArray, SizeAddRemoveCopy)
{
    CByteArray a;
    EXPECT_EQ(a.GetData(), nullptr);
    // The second argument is the grow-by step of the usual MFC signature. It does not change the
    // size.
    a.SetSize(4, 64);
    EXPECT_EQ(a.GetSize(), 4);
    for (INT_PTR i = 0; i < 4; ++i)
        EXPECT_EQ(a[i], 0) << "new cells are zero";
    a[1] = 0x11;
    a.Add(0x22);
    // Trace: {0,0x11,0,0}, then Add gives {0,0x11,0,0,0x22}, and removing index 0 leaves
    // {0x11,0,0,0x22}.
    a.RemoveAt(0);
    ASSERT_EQ(a.GetSize(), 4);
    EXPECT_EQ(a[0], 0x11);
    EXPECT_EQ(a[3], 0x22);
    a.SetSize(2);
    EXPECT_EQ(a.GetSize(), 2);

    CByteArray b;
    b.Add(9);
    // b holds {9}, so a's two cells land at indices 1 and 2.
    EXPECT_EQ(b.Append(a), 1) << "Append answers the index of the first appended cell";
    EXPECT_EQ(b.GetSize(), 3);
    CByteArray c;
    c.Copy(b);
    EXPECT_EQ(c.Vector(), b.Vector());
    c.InsertAt(5, 7);
    EXPECT_EQ(c.GetSize(), 6) << "InsertAt past the end grows the array";
    // c has 6 cells, indices 0 to 5. Removing 2 cells from index 5 would reach index 6.
    EXPECT_THROW(c.RemoveAt(5, 2), std::out_of_range);
}

TEST(CUIntArray, SetAtGrowAndBounds)
{
    CUIntArray a;
    // Writing at index 3 of an empty array grows it to 4 cells.
    a.SetAtGrow(3, 42);
    EXPECT_EQ(a.GetSize(), 4);
    EXPECT_EQ(a.GetAt(3), 42u);
    EXPECT_EQ(a.GetUpperBound(), 3);
    EXPECT_THROW(a.GetAt(4), std::out_of_range);
}

TEST(CStringList, RemoveAtWhileWalking)
{
    CStringList list(10);
    for (LPCSTR s : {"CMOS Check.result=OK", "CMOS Check.item=1", "Motor Check.result=OK", "CMOS Check.item=2"})
        list.AddTail(s);
    for (POSITION pos = list.GetHeadPosition(); pos;)
    {
        // here is saved before GetNext moves pos on. Removing here then leaves pos on the next
        // node, so the walk goes on.
        POSITION here = pos;
        const CString& line = list.GetNext(pos);
        if (line.Find("CMOS Check") == 0)
            list.RemoveAt(here);
    }
    EXPECT_EQ(Items(list), V{"Motor Check.result=OK"});
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetHeadPosition(), list.GetTailPosition());
}

TEST(CStringList, InsertAtTheEndsKeepsBothDirections)
{
    CStringList list;
    list.InsertBefore(nullptr, "b");               // empty list: becomes head and tail
    list.InsertBefore(list.GetHeadPosition(), "a"); // new head
    list.InsertAfter(list.GetTailPosition(), "d");  // new tail
    list.InsertAfter(list.FindIndex(1), "c");       // middle
    list.InsertAfter(nullptr, "e");                 // NULL: after the tail
    list.AddHead("0");
    // Walking both ways catches an insert that linked only next or only prev.
    EXPECT_EQ(Items(list), (V{"0", "a", "b", "c", "d", "e"}));
    EXPECT_EQ(ItemsBackwards(list), (V{"e", "d", "c", "b", "a", "0"}));
    EXPECT_STREQ(list.GetHead(), "0");
    EXPECT_STREQ(list.GetTail(), "e");
}

TEST(CStringList, FindIndexFindAndRemoveHead)
{
    CStringList list;
    for (LPCSTR s : {"x", "y", "x"})
        list.AddTail(s);
    EXPECT_STREQ(list.GetAt(list.FindIndex(2)), "x");
    // Any index outside 0 to count-1, negatives included, gives null.
    EXPECT_EQ(list.FindIndex(3), nullptr);
    EXPECT_EQ(list.FindIndex(-1), nullptr);
    POSITION first = list.Find("x");
    EXPECT_EQ(first, list.GetHeadPosition());
    // A start position makes the search begin after it, so the head is skipped and the last x is
    // found.
    EXPECT_EQ(list.Find("x", first), list.GetTailPosition());
    EXPECT_EQ(list.Find("z"), nullptr);
    EXPECT_STREQ(list.RemoveHead(), "x");
    EXPECT_STREQ(list.RemoveTail(), "x");
    EXPECT_STREQ(list.RemoveHead(), "y");
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
    EXPECT_EQ(list.GetTailPosition(), nullptr);
    EXPECT_THROW(list.RemoveHead(), std::out_of_range);
}

TEST(CStringList, AppendingAListToItselfCopiesItOnce)
{
    CStringList list;
    list.AddTail("a");
    list.AddTail("b");
    // Only the two items present at the call are copied, not the ones being appended.
    list.AddTail(list);
    EXPECT_EQ(Items(list), (V{"a", "b", "a", "b"}));
}

TEST(CPtrList, HoldsPointersWithoutOwningThem)
{
    // The pointees live on the stack: a list that deleted them would fail under the sanitizer.
    int a = 1, b = 2;
    CPtrList list;
    list.AddTail(&a);
    list.AddHead(&b);
    EXPECT_EQ(list.GetHead(), &b);
    EXPECT_EQ(list.RemoveTail(), &a);
    EXPECT_EQ(list.GetCount(), 1);
}
