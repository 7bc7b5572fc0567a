#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CMsgBuffer.h"
#include "CRawBlockPool.h"

// A block back from the builder may be short (the last of a page) and full of the old page's bytes: the
// reader's next block must still be whole and zero, as a new one is. No more than the bound are kept.
TEST(CRawBlockPool, AKeptBlockComesBackWholeAndZeroAndTheBoundHolds)
{
    CRawBlockPool pool(2);
    std::unique_ptr<CMsgBuffer> first(pool.Take(4096));
    ASSERT_EQ(4096, first->GetSize());
    first->Fill(0x5A);
    first->SetSize(100);
    CMsgBuffer* kept = first.get();
    pool.Give(first.release());
    EXPECT_EQ(1u, pool.GetKeptCount());

    std::unique_ptr<CMsgBuffer> again(pool.Take(4096));
    EXPECT_EQ(kept, again.get());
    EXPECT_EQ(std::vector<BYTE>(4096, 0), again->Vector());
    EXPECT_EQ(0u, pool.GetKeptCount());

    for (int i = 0; i < 4; ++i)
        pool.Give(new CMsgBuffer(16));
    pool.Give(nullptr);
    EXPECT_EQ(2u, pool.GetKeptCount());
}
