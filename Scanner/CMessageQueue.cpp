#include "CMessageQueue.h"

#include <algorithm>
#include <cstring>

#include "CMessageLong.h"
#include "CMessageString.h"
#include "CMsgBuffer.h"
#include "Windows.h"

CMessageQueue::CMessageQueue(BOOL ownsMessages) : CPtrList(10), m_ownsMessages(ownsMessages) {}

CMessageQueue::~CMessageQueue()
{
    if (m_ownsMessages)
        RemoveAll();
}

void CMessageQueue::Lock()
{
    while (InterlockedExchange(&m_lock, 1) != 0)
        Sleep(1);
}

void CMessageQueue::Unlock()
{
    InterlockedExchange(&m_lock, 0);
}

void CMessageQueue::Put(CMessage* msg)
{
    if (!msg)
        return;
    Lock();
    AddTail(msg);
    Unlock();
}

void CMessageQueue::PutString(LPCSTR text)
{
    Put(new CMessageString(MSGCODE_STATUS_TEXT, text));
}

CMessage* CMessageQueue::Get(BOOL wait)
{
    for (;;)
    {
        Lock();
        if (!IsEmpty())
        {
            CMessage* msg = static_cast<CMessage*>(RemoveHead());
            Unlock();
            return msg;
        }
        Unlock();
        if (!wait)
            return NULL;
        Sleep(1);
    }
}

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
    return msg->GetType() == MSGTYPE_DATA ? dynamic_cast<const CMsgBuffer*>(msg) : NULL;
}
} // namespace

INT_PTR CMessageQueue::GetDataSize()
{
    INT_PTR total = 0;
    Lock();
    for (POSITION pos = GetHeadPosition(); pos;)
        if (const CMsgBuffer* data = AsData(GetNext(pos)))
            total += data->GetSize();
    Unlock();
    return total;
}

BOOL CMessageQueue::ReadAllData(CByteArray& out)
{
    INT_PTR remaining = GetDataSize();
    out.SetSize(remaining);
    INT_PTR at = 0;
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
    const INT_PTR n = std::min<INT_PTR>(std::max(size, 0), all.GetSize());
    if (out && n > 0)
        std::memcpy(out, all.GetData(), size_t(n));
    return TRUE;
}

int CMessageQueue::FindLongValue(int value)
{
    int found = -1;
    int index = 0;
    Lock();
    for (POSITION pos = GetHeadPosition(); pos; ++index)
    {
        const CMessage* msg = static_cast<const CMessage*>(GetNext(pos));
        if (msg->GetType() != MSGTYPE_LONG)
            continue;
        const CMessageLong* l = dynamic_cast<const CMessageLong*>(msg);
        if (l && l->GetValue() == value)
        {
            found = index;
            break;
        }
    }
    Unlock();
    return found;
}
