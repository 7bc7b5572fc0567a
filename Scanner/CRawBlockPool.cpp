#include "CRawBlockPool.h"

#include "CMsgBuffer.h"

CRawBlockPool::~CRawBlockPool() = default;

CMsgBuffer* CRawBlockPool::Take(int size)
{
    std::unique_ptr<CMsgBuffer> block;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_kept.empty())
        {
            block = std::move(m_kept.back());
            m_kept.pop_back();
        }
    }
    if (!block)
        return new CMsgBuffer(size);
    // As a new block would be: the transports leave bytes a device did not deliver as they found them.
    block->SetSize(size > 0 ? size : 0);
    block->Fill(0);
    return block.release();
}

void CRawBlockPool::Give(CMsgBuffer* block)
{
    std::unique_ptr<CMsgBuffer> own(block);
    if (!own)
        return;
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_kept.size() < m_keep)
        m_kept.push_back(std::move(own));
}

size_t CRawBlockPool::GetKeptCount()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_kept.size();
}
