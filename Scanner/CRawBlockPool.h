// Raw scan blocks the image builder is done with, kept for the reader's next reads: a page's blocks then
// cycle through the same few buffers instead of each coming fresh from the system and being given back.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

class CMsgBuffer;

class CRawBlockPool
{
public:
    explicit CRawBlockPool(size_t keep) : m_keep(keep) {}
    CRawBlockPool(const CRawBlockPool&) = delete;
    CRawBlockPool& operator=(const CRawBlockPool&) = delete;
    ~CRawBlockPool();

    // A block of `size` zero bytes, owned by the caller: a kept one when there is one, else a new one.
    CMsgBuffer* Take(int size);
    // Keeps the block for a later Take, or deletes it when enough are kept already.
    void Give(CMsgBuffer* block);
    size_t GetKeptCount();

private:
    std::mutex m_lock;
    std::vector<std::unique_ptr<CMsgBuffer>> m_kept;
    const size_t m_keep;
};
