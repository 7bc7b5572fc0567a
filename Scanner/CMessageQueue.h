// A first-in first-out queue of heap messages between one producing and one consuming thread.
// Ownership moves with the pointer: whoever takes a message out deletes it or queues it on.
#pragma once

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

    void Lock();
    void Unlock();

    // NULL is refused: consumers read the type of whatever comes out.
    void Put(CMessage* msg);
    void PutMessage(CMessage* msg) { Put(msg); }
    void PutString(LPCSTR text);
    // NULL when empty and no wait was asked for; a waiting Get polls every millisecond.
    CMessage* Get(BOOL wait);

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
    volatile LONG m_lock = 0;
    BOOL m_ownsMessages;
};
