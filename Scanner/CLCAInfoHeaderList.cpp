/*
 * Keeps three parallel lists with one header, one curve copy and one parameter block per entry,
 * always of equal length. Add allocates and reserves everything before the first push, so a failed
 * allocation returns 0 and leaves all three lists unchanged. The getters share one index check
 * that throws a CCmdError with code 160.
 */
#include "CLCAInfoHeaderList.h"

#include <cstring>
#include <new>

#include "CCmdError.h"

CLCAInfoHeaderList::~CLCAInfoHeaderList() = default;

int CLCAInfoHeaderList::Add(const BYTE* header, const CSumBuf& curve, const BYTE* parameters)
{
    try
    {
        auto h = std::make_unique<BYTE[]>(HEADER_SIZE);
        auto c = std::make_unique<CSumBuf>(curve);
        auto p = std::make_unique<BYTE[]>(PARAMETER_SIZE);
        // header and parameters must point at HEADER_SIZE and PARAMETER_SIZE readable bytes.
        std::memcpy(h.get(), header, HEADER_SIZE);
        std::memcpy(p.get(), parameters, PARAMETER_SIZE);
        m_Headers.reserve(m_Headers.size() + 1);
        m_Curves.reserve(m_Curves.size() + 1);
        m_Parameters.reserve(m_Parameters.size() + 1);
        // After the reserves these pushes do not reallocate, so the three lists grow together.
        m_Headers.push_back(std::move(h));
        m_Curves.push_back(std::move(c));
        m_Parameters.push_back(std::move(p));
        return 1;
    }
    catch (const std::bad_alloc&)
    {
        return 0;
    }
}

void CLCAInfoHeaderList::CheckIndex(int index) const
{
    // The thrown error is owned by its catcher.
    if (index < 0 || index >= GetCount())
        throw new CCmdError(DWORD(160));
}

BYTE* CLCAInfoHeaderList::GetHeader(int index) const
{
    CheckIndex(index);
    return m_Headers[size_t(index)].get();
}

CSumBuf* CLCAInfoHeaderList::GetCurve(int index) const
{
    CheckIndex(index);
    return m_Curves[size_t(index)].get();
}

BYTE* CLCAInfoHeaderList::GetParameters(int index) const
{
    CheckIndex(index);
    return m_Parameters[size_t(index)].get();
}
