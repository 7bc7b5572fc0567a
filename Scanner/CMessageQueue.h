// A first-in first-out queue of heap messages between one producing and one consuming thread.
// Ownership moves with the pointer: whoever takes a message out deletes it or queues it on.
#pragma once

#include <condition_variable>
#include <mutex>

#include "CArrayT.h"
#include "CListT.h"
#include "CMessage.h"
#include "WinTypes.h"

class CMessageQueue : public CPtrList
{
public:
    explicit CMessageQueue(BOOL ownsMessages);
    CMessageQueue(const CMessageQueue&) = delete;
    CMessageQueue& operator=(const CMessageQueue&) = delete;
    // An owning queue deletes what is left; a non-owning one leaves it to whoever holds it.
    ~CMessageQueue() override;

    // Held for a list operation alone; Put and Get take it themselves.
    void Lock();
    void Unlock();

    // NULL is refused: consumers read the type of whatever comes out. A data block or image beyond
    // the depth limit waits until the consumer has taken one.
    void Put(CMessage* msg);
    void PutMessage(CMessage* msg) { Put(msg); }
    void PutString(LPCSTR text);
    // NULL when empty and no wait was asked for; a waiting Get sleeps until a Put.
    CMessage* Get(BOOL wait);
    // A waiting Get that answers NULL, taking nothing, once stop is non-zero. Whoever sets the flag calls
    // WakeWaiters; a flag set without it is still seen within a short slice.
    CMessage* GetUnlessStopped(int& stop);
    void WakeWaiters();

    // At most this many data blocks and images (types 5 and 7) are queued; 0 lifts the bound and
    // releases a producer that waits for room. Other messages are never held back.
    void SetDepthLimit(int messages);
    int GetDepthLimit();

    void RemoveAll();
    // Deletes messages up to and including the first of the given type; waits for it.
    void SkipUntilType(int type);
    // Bytes of the queued data messages.
    INT_PTR GetDataSize();
    // Collects the bytes of the data messages queued now, deleting every message taken.
    BOOL ReadAllData(CByteArray& out);
    BOOL ReadData(void* out, int size);
    // Position of the first CMessageLong with this value, counting every message; -1 if none.
    int FindLongValue(int value);

private:
    static bool IsBulk(int type) { return type == MSGTYPE_DATA || type == MSGTYPE_IMAGE; }
    CMessage* TakeHead();

    std::mutex m_mutex;
    std::condition_variable m_filled;
    std::condition_variable m_room;
    int m_nLimit = 0;
    int m_nBulk = 0;
    BOOL m_ownsMessages;
};
