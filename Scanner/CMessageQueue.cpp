/*
 * Guards one list with one mutex. Put appends under the lock and signals m_filled, and the Get
 * variants wait on m_filled and take the head through TakeHead. TakeHead also keeps the count of
 * data blocks and images. Put checks that count against the depth limit and sleeps on m_room until
 * a take or a new limit frees space. RemoveAll, SkipUntilType and ReadAllData are loops over Get,
 * so each message is deleted after the lock has been let go.
 */
#include "CMessageQueue.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>

#include "CMessageLong.h"
#include "CMessageString.h"
#include "CMsgBuffer.h"
#include "Windows.h"

CMessageQueue::CMessageQueue(BOOL ownsMessages) : CPtrList(10), m_ownsMessages(ownsMessages) {}

CMessageQueue::~CMessageQueue()
{
    // RemoveAll goes through Get, so it deletes every message left and also wakes a producer that
    // is waiting for room.
    if (m_ownsMessages)
        RemoveAll();
}

void CMessageQueue::Lock()
{
    m_mutex.lock();
}

void CMessageQueue::Unlock()
{
    m_mutex.unlock();
}

void CMessageQueue::Put(CMessage* msg)
{
    if (!msg)
        return;
    // The type is read before locking, since the message is not in the list yet.
    const bool bulk = IsBulk(msg->GetType());
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (bulk)
        {
            // Waits with the lock released. With a limit of 2 and two blocks queued, a third Put
            // sleeps until TakeHead brings the count down to 1 or SetDepthLimit changes the limit.
            m_room.wait(lock, [this] { return m_nLimit <= 0 || m_nBulk < m_nLimit; });
            ++m_nBulk;
        }
        AddTail(msg);
    }
    // Notified after the lock is released, so the woken consumer does not block on the mutex
    // straight away.
    m_filled.notify_one();
}

void CMessageQueue::PutString(LPCSTR text)
{
    Put(new CMessageString(MSGCODE_STATUS_TEXT, text));
}

CMessage* CMessageQueue::TakeHead()
{
    // The caller holds m_mutex and has already checked that the list is not empty.
    CMessage* msg = static_cast<CMessage*>(RemoveHead());
    // Only bulk types are uncounted, matching Put. With no limit (0) the count never drops below
    // 0, so nobody is notified.
    if (IsBulk(msg->GetType()) && --m_nBulk < m_nLimit)
        m_room.notify_one();
    return msg;
}

CMessage* CMessageQueue::Get(BOOL wait)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (wait)
        m_filled.wait(lock, [this] { return !IsEmpty(); });
    // Without wait, an empty queue answers NULL. With wait, the predicate guards against spurious
    // wakeups, so the list has a message here.
    return IsEmpty() ? NULL : TakeHead();
}

CMessage* CMessageQueue::GetUnlessStopped(int& stop)
{
    // A flag written without WakeWaiters is still seen after one slice.
    const auto slice = std::chrono::milliseconds(20);
    std::unique_lock<std::mutex> lock(m_mutex);
    // Each pass reads stop atomically through atomic_ref before it looks at the list. So a stop
    // that is set while messages are queued still returns NULL.
    for (;;)
    {
        // Once stopped, nothing more is taken: what is queued stays for whoever empties the queue.
        if (std::atomic_ref<int>(stop).load())
            return NULL;
        if (!IsEmpty())
            return TakeHead();
        m_filled.wait_for(lock, slice);
    }
}

void CMessageQueue::WakeWaiters()
{
    {
        // Taking the lock orders the wake after a waiter's look at its flag.
        std::lock_guard<std::mutex> lock(m_mutex);
    }
    m_filled.notify_all();
}

void CMessageQueue::SetDepthLimit(int messages)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A negative value is clamped to 0, the unbounded setting. Producers waiting on m_room
        // then recheck against the new limit after notify_all.
        m_nLimit = std::max(messages, 0);
    }
    m_room.notify_all();
}

int CMessageQueue::GetDepthLimit()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nLimit;
}

// Get(FALSE) takes the lock once per message, so a producer can still Put between deletes.
// Anything it adds is deleted too, until the list is seen empty.
void CMessageQueue::RemoveAll()
{
    // No NULL is ever queued, so an empty answer means the queue is drained.
    while (CMessage* msg = Get(FALSE))
        delete msg;
}

void CMessageQueue::SkipUntilType(int type)
{
    for (;;)
    {
        CMessage* msg = Get(TRUE);
        // The type is read before the delete, because the message is gone afterwards.
        const bool found = msg->GetType() == type;
        delete msg;
        if (found)
            return;
    }
}

namespace
{
const CMsgBuffer* AsData(const void* p)
{
    const CMessage* msg = static_cast<const CMessage*>(p);
    // The type number is checked first so the dynamic_cast runs only on type-5 messages. A type-5
    // message that is not a CMsgBuffer gives NULL and is skipped.
    return msg->GetType() == MSGTYPE_DATA ? dynamic_cast<const CMsgBuffer*>(msg) : NULL;
}
} // namespace

INT_PTR CMessageQueue::GetDataSize()
{
    INT_PTR total = 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Walks the list under the lock without taking anything, so the total is a snapshot that later
    // Puts can change.
    for (POSITION pos = GetHeadPosition(); pos;)
        if (const CMsgBuffer* data = AsData(GetNext(pos)))
            total += data->GetSize();
    return total;
}

BOOL CMessageQueue::ReadAllData(CByteArray& out)
{
    INT_PTR remaining = GetDataSize();
    out.SetSize(remaining);
    INT_PTR at = 0;
    // The loop runs on bytes, not on messages. Non-data messages met on the way are taken and
    // deleted, and the waiting Get blocks until enough data bytes have come. For example, 100
    // bytes queued as 60 then 40 end the loop after the second block.
    while (remaining > 0)
    {
        CMessage* msg = Get(TRUE);
        if (const CMsgBuffer* data = AsData(msg))
        {
            const INT_PTR n = data->GetSize();
            // Data queued after the count was taken is kept, not cut off.
            if (at + n > out.GetSize())
                out.SetSize(at + n);
            if (n > 0)
                std::memcpy(out.GetData() + at, data->GetData(), size_t(n));
            at += n;
            remaining -= n;
        }
        delete msg;
    }
    return TRUE;
}

BOOL CMessageQueue::ReadData(void* out, int size)
{
    CByteArray all;
    ReadAllData(all);
    // All queued data is read and deleted even when size asks for less, and the surplus is
    // dropped. A negative size counts as 0. Asking for 50 bytes when 30 were queued copies 30.
    const INT_PTR n = std::min<INT_PTR>(std::max(size, 0), all.GetSize());
    if (out && n > 0)
        std::memcpy(out, all.GetData(), size_t(n));
    return TRUE;
}

int CMessageQueue::FindLongValue(int value)
{
    int found = -1;
    int index = 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (POSITION pos = GetHeadPosition(); pos; ++index)
    {
        const CMessage* msg = static_cast<const CMessage*>(GetNext(pos));
        if (msg->GetType() != MSGTYPE_LONG)
            continue;
        // The dynamic_cast passes over a type-2 message that is not a CMessageLong.
        const CMessageLong* l = dynamic_cast<const CMessageLong*>(msg);
        if (l && l->GetValue() == value)
        {
            found = index;
            break;
        }
    }
    return found;
}
