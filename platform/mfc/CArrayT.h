// The MFC typed arrays (CByteArray, CWordArray, CDWordArray, CUIntArray) over std::vector.
#pragma once

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "CObject.h"

// Every indexed access goes through std::vector::at, so an index past the end throws
// std::out_of_range; a negative index turns into a huge size_t and throws the same way. The four
// typed arrays below add no members.
template <class T> class CArrayT : public CObject
{
public:
    INT_PTR GetSize() const { return INT_PTR(m_v.size()); }
    INT_PTR GetCount() const { return INT_PTR(m_v.size()); }
    BOOL IsEmpty() const { return m_v.empty(); }
    // Minus one for an empty array, so a loop from 0 to GetUpperBound runs no times.
    INT_PTR GetUpperBound() const { return INT_PTR(m_v.size()) - 1; }

    // nGrowBy only tunes reallocation in MFC; std::vector decides that here.
    void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1)
    {
        (void)nGrowBy;
        if (nNewSize < 0)
            throw std::invalid_argument("CArray::SetSize");
        // Shrinking drops the tail; growing fills the new slots with T(), which is zero for the
        // integer types used below.
        m_v.resize(size_t(nNewSize), T());
    }
    void FreeExtra() { m_v.shrink_to_fit(); }
    void RemoveAll() { m_v.clear(); }

    T GetAt(INT_PTR i) const { return m_v.at(size_t(i)); }
    void SetAt(INT_PTR i, T v) { m_v.at(size_t(i)) = v; }
    T& ElementAt(INT_PTR i) { return m_v.at(size_t(i)); }
    const T& ElementAt(INT_PTR i) const { return m_v.at(size_t(i)); }
    T& operator[](INT_PTR i) { return m_v.at(size_t(i)); }
    T operator[](INT_PTR i) const { return m_v.at(size_t(i)); }
    // Null rather than a pointer into empty storage; any growth may move the storage and end older
    // pointers.
    T* GetData() { return m_v.empty() ? nullptr : m_v.data(); }
    const T* GetData() const { return m_v.empty() ? nullptr : m_v.data(); }

    void SetAtGrow(INT_PTR i, T v)
    {
        if (i < 0)
            throw std::invalid_argument("CArray::SetAtGrow");
        // Pads with zeros up to the index: size 3 and SetAtGrow(5, v) gives size 6 with slots 3
        // and 4 set to zero.
        if (size_t(i) >= m_v.size())
            m_v.resize(size_t(i) + 1, T());
        m_v[size_t(i)] = v;
    }
    INT_PTR Add(T v)
    {
        m_v.push_back(v);
        return INT_PTR(m_v.size()) - 1;
    }
    INT_PTR Append(const CArrayT& src)
    {
        INT_PTR old = GetSize();
        m_v.insert(m_v.end(), src.m_v.begin(), src.m_v.end());
        // Answers the index of the first appended element, which is the size before the append.
        return old;
    }
    void Copy(const CArrayT& src)
    {
        if (this != &src)
            m_v = src.m_v;
    }
    void InsertAt(INT_PTR i, T v, INT_PTR nCount = 1)
    {
        if (i < 0 || nCount < 0)
            throw std::invalid_argument("CArray::InsertAt");
        // An index past the end first pads to it: size 2 and InsertAt(4, v, 2) gives size 6 with v
        // at 4 and 5.
        if (size_t(i) > m_v.size())
            m_v.resize(size_t(i), T());
        m_v.insert(m_v.begin() + i, size_t(nCount), v);
    }
    void RemoveAt(INT_PTR i, INT_PTR nCount = 1)
    {
        if (i < 0 || nCount < 0 || size_t(i + nCount) > m_v.size())
            throw std::out_of_range("CArray::RemoveAt");
        m_v.erase(m_v.begin() + i, m_v.begin() + i + nCount);
    }

    std::vector<T>& Vector() { return m_v; }
    const std::vector<T>& Vector() const { return m_v; }

private:
    std::vector<T> m_v;
};

class CByteArray : public CArrayT<BYTE>
{
};
class CWordArray : public CArrayT<WORD>
{
};
class CDWordArray : public CArrayT<DWORD>
{
};
class CUIntArray : public CArrayT<UINT>
{
};
