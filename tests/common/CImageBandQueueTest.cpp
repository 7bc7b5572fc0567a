/*
 * Tests CImageBandQueue, which takes 8-bit CImage strips by move and later merges them into one
 * image or hands them back one at a time in append order. MakeStrip fills each strip from a
 * running counter, so the merged bytes read 0, 1, 2, ... exactly when strips are joined in order.
 * The tests check the totals the queue reports, that only the first strip sets the format, that an
 * empty queue clears the output image, and that a failed merge stops part way.
 */
#include "CImageBandQueue.h"

#include <vector>

#include <gtest/gtest.h>

namespace
{
// An 8-bit strip whose bytes continue a running count, so the merged order shows.
void MakeStrip(CImage& strip, int width, int lines, BYTE& next)
{
    // A failed ASSERT here returns only from MakeStrip. The counter is a BYTE, so it wraps after
    // 255.
    ASSERT_TRUE(strip.Create(width, lines, 8));
    strip.SetResolution(300, 600);
    for (DWORD i = 0; i < strip.GetDataSize(); ++i)
        strip.GetData()[i] = next++;
}

TEST(CImageBandQueue, StripsMergeInOrder)
{
    CImageBandQueue queue;
    BYTE next = 0;
    for (int lines : {10, 20, 5})
    {
        CImage strip;
        MakeStrip(strip, 4, lines, next);
        ASSERT_TRUE(queue.Append(strip));
        EXPECT_EQ(strip.GetData(), nullptr); // moved, not copied
        EXPECT_EQ(strip.GetHeight(), 0);
    }
    EXPECT_EQ(queue.GetCount(), 3);
    EXPECT_EQ(queue.GetHeight(), 35);
    // 10 + 20 + 5 = 35 lines of 4 bytes each gives 140 bytes. The resolution reported is the
    // strips' 300 x 600.
    EXPECT_EQ(queue.GetDataSize(), 140u);
    EXPECT_EQ(queue.GetWidth(), 4);
    EXPECT_EQ(queue.GetYResolution(), 600);
    EXPECT_EQ(queue.GetData(), nullptr); // the queue itself holds no pixels

    CImage merged;
    ASSERT_TRUE(queue.MergeAll(merged));
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(merged.GetHeight(), 35);
    EXPECT_EQ(merged.GetWidth(), 4);
    EXPECT_EQ(merged.GetXResolution(), 300);
    ASSERT_EQ(merged.GetDataSize(), 140u);
    for (DWORD i = 0; i < 140; ++i)
        ASSERT_EQ(merged.GetData()[i], BYTE(i)) << i;
}

TEST(CImageBandQueue, MergeOfAnEmptyQueueGivesAnEmptyImage)
{
    CImageBandQueue queue;
    CImage out;
    ASSERT_TRUE(out.Create(3, 3, 8));
    // The 3 x 3 image is emptied, not kept, when there is nothing to merge.
    EXPECT_TRUE(queue.MergeAll(out));
    EXPECT_EQ(out.GetHeight(), 0);
    EXPECT_EQ(out.GetDataSize(), 0u);
    EXPECT_EQ(out.GetPlaneLayout(), 1);
}

TEST(CImageBandQueue, OnlyTheFirstStripFixesTheFormat)
{
    BYTE next = 0;
    {
        CImageBandQueue queue;
        CImage a, b;
        MakeStrip(a, 8, 2, next);
        // The merged image is 8 x 5 = 40 bytes and the strips supply 16 + 12 = 28, so bytes 0..27
        // arrive in order and byte 27 is the last byte of b.
        MakeStrip(b, 4, 3, next); // narrower: accepted, and its bytes still fit
        ASSERT_TRUE(queue.Append(a));
        ASSERT_TRUE(queue.Append(b));
        EXPECT_EQ(queue.GetWidth(), 8);
        EXPECT_EQ(queue.GetHeight(), 5);
        CImage out;
        EXPECT_TRUE(queue.MergeAll(out));
        EXPECT_EQ(out.GetDataSize(), 40u);
        EXPECT_EQ(out.GetData()[27], 27);
    }
    {
        CImageBandQueue queue;
        CImage a, b, c;
        MakeStrip(a, 4, 1, next);
        MakeStrip(b, 16, 2, next); // wider: more bytes than the merged image has room for
        MakeStrip(c, 4, 1, next);
        ASSERT_TRUE(queue.Append(a));
        ASSERT_TRUE(queue.Append(b));
        ASSERT_TRUE(queue.Append(c));
        CImage out;
        // The merged size is 4 x 4 = 16 bytes, but a and b together bring 4 + 32 = 36, so the
        // merge fails and one strip is left in the queue.
        EXPECT_FALSE(queue.MergeAll(out));
        EXPECT_EQ(queue.GetCount(), 1); // the rest stays queued and is freed with the queue
    }
}

TEST(CImageBandQueue, PopHandsStripsBackInOrder)
{
    CImageBandQueue queue;
    BYTE next = 0;
    CImage a, b;
    MakeStrip(a, 4, 2, next);
    MakeStrip(b, 4, 3, next);
    BYTE* first = a.GetData();
    ASSERT_TRUE(queue.Append(a));
    ASSERT_TRUE(queue.Append(b));
    CImage out;
    ASSERT_TRUE(queue.Pop(out));
    // Pop hands back the very buffer that was appended, and the queue's height and size drop by
    // that strip: 3 lines of 4 bytes remain.
    EXPECT_EQ(out.GetData(), first);
    EXPECT_EQ(out.GetHeight(), 2);
    EXPECT_EQ(queue.GetHeight(), 3);
    EXPECT_EQ(queue.GetDataSize(), 12u);
    ASSERT_TRUE(queue.Pop(out));
    // b's counter started after a's 4 x 2 = 8 bytes.
    EXPECT_EQ(out.GetData()[0], 8);
    EXPECT_FALSE(queue.Pop(out));
    EXPECT_EQ(queue.GetHeight(), 0);
}
} // namespace
