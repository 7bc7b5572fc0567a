// The growable byte buffer of the imaging library, built for large image buffers on small machines: blocks
// over 1 MiB come straight from virtual memory, and a failed allocation is retried after a pause.
//
// Every allocation starts with an owner word naming the CMemoryBlock that holds it, so the owner of a data
// pointer can be found. The word is pointer-sized here (8 bytes on 64-bit, where the 32-bit layout had 4),
// so the data starts 8 bytes into the allocation and stays 8-byte aligned.
#pragma once

#include <cstddef>

#include "WinTypes.h"

// Tests: from now on no block of more than nBytes can be had, as on a machine whose memory has run
// short; every try of an allocation fails (SIZE_MAX lifts the limit).
void SxhSetMemoryBlockLimitForTest(size_t nBytes);

class CMemoryBlock
{
public:
    enum Kind
    {
        KIND_NONE = 0,
        KIND_HEAP = 1,
        KIND_VIRTUAL = 2,
    };

    CMemoryBlock() = default;
    CMemoryBlock(const CMemoryBlock&) = delete;
    CMemoryBlock& operator=(const CMemoryBlock&) = delete;
    virtual ~CMemoryBlock();
    virtual void Invert();

    // A new allocation of at least nSize data bytes owned by this block (the block itself is not changed);
    // NULL after every try failed. A try that fails waits 5 s before the next. The bytes are 0, so fresh
    // pixels never carry old heap contents into a file.
    BYTE* Allocate(size_t nSize, size_t* pnCapacity, int* pnKind);
    // Gives back what Allocate answered, by the kind it reported.
    static void Release(BYTE* pData, int nKind);
    void Free();
    static CMemoryBlock* GetOwner(const void* pData);
    // The number of tries that an allocation makes on this machine.
    static int GetAllocationTries();

    BOOL SetSize(size_t n);
    BYTE* GetData() const { return m_pData; }
    size_t GetSize() const { return m_nSize; }
    size_t GetCapacity() const { return m_nCapacity; }
    int GetKind() const { return m_nKind; }

    BOOL Append(const CMemoryBlock& other);
    BOOL Append(const void* p, size_t n);
    BOOL Assign(const CMemoryBlock& other);
    BOOL Assign(const void* p, size_t n);
    // The same, answering the new size, or -1 when the operation failed.
    INT_PTR AppendGetSize(const void* p, size_t n);
    INT_PTR AssignGetSize(const void* p, size_t n);
    BOOL Insert(size_t nPos, const CMemoryBlock& other);
    BOOL Insert(size_t nPos, const void* p, size_t n);
    // n is limited to the bytes after the position; pOut, when given, receives the removed bytes.
    BOOL Remove(size_t nPos, void* pOut, size_t n);
    BOOL Remove(size_t nPos, size_t n);

    void MoveFrom(CMemoryBlock& other);
    BOOL Fill(BYTE value);
    BOOL ZeroFill() { return Fill(0); }

    BOOL LoadFile(LPCSTR pszPath);
    // Never replaces an existing file.
    BOOL SaveFile(LPCSTR pszPath) const;

private:
    void SetOwnerWord();

    BYTE* m_pData = nullptr;
    size_t m_nSize = 0;
    size_t m_nCapacity = 0;
    int m_nKind = KIND_NONE;
};
