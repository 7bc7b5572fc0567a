// The entries of one Dokotai capture: per mode and resolution a record header, the measured
// curve and the adjustment values it was measured with.
#pragma once

#include <memory>
#include <vector>

#include "CSumBuf.h"
#include "WinTypes.h"

class CLCAInfoHeaderList
{
public:
    enum
    {
        HEADER_SIZE = 34,
        PARAMETER_SIZE = 46
    };

    CLCAInfoHeaderList() = default;
    virtual ~CLCAInfoHeaderList();
    CLCAInfoHeaderList(const CLCAInfoHeaderList&) = delete;
    CLCAInfoHeaderList& operator=(const CLCAInfoHeaderList&) = delete;

    // Copies all three; 1, or 0 when memory runs out (nothing is kept then).
    int Add(const BYTE* header, const CSumBuf& curve, const BYTE* parameters);
    int GetCount() const { return int(m_Curves.size()); }
    // A missing index throws a CCmdError carrying system error 160.
    BYTE* GetHeader(int index) const;
    CSumBuf* GetCurve(int index) const;
    BYTE* GetParameters(int index) const;

private:
    void CheckIndex(int index) const;

    std::vector<std::unique_ptr<BYTE[]>> m_Headers;
    std::vector<std::unique_ptr<CSumBuf>> m_Curves;
    std::vector<std::unique_ptr<BYTE[]>> m_Parameters;
};
