/*
 * Moves strips into the owned list and keeps the inherited record describing the whole: format
 * from the first strip, height and data size as running sums updated by Append and Pop. MergeAll
 * sizes one image from that record and pops every strip into it back to back.
 */
#include "CImageBandQueue.h"

#include <cstring>
#include <memory>
#include <new>

CImageBandQueue::~CImageBandQueue()
{
    RemoveAll();
}

BOOL CImageBandQueue::Append(CImage& strip)
{
    // Both sums are checked before anything moves, so a FALSE here leaves the strip as it was.
    if (uint64_t(m_info.dwHeight) + DWORD(strip.GetHeight()) > 0xFFFFFFFFu ||
        uint64_t(m_info.dwDataSize) + strip.GetDataSize() > 0xFFFFFFFFu)
        return FALSE;
    std::unique_ptr<CImage> image(new (std::nothrow) CImage);
    if (!image)
        return FALSE;
    image->MoveFrom(strip);
    const tagQOZIMAGEINFO2& info = image->GetInfo();
    // Only the first strip sets the format; later strips are not compared with it.
    if (IsEmpty())
    {
        m_info.dwWidth = info.dwWidth;
        m_info.dwStride = info.dwStride;
        m_info.dwBitsPerSample = info.dwBitsPerSample;
        m_info.dwSamplesPerPixel = info.dwSamplesPerPixel;
        m_info.dwPlaneLayout = info.dwPlaneLayout;
        m_info.dwXResolution = info.dwXResolution;
        m_info.dwYResolution = info.dwYResolution;
    }
    const DWORD height = info.dwHeight, size = info.dwDataSize;
    if (!AddTail(image))
    {
        // The image goes back to the caller, as the header promises.
        strip.MoveFrom(*image);
        return FALSE;
    }
    m_info.dwHeight += height;
    m_info.dwDataSize += size;
    return TRUE;
}

BOOL CImageBandQueue::Pop(CImage& out)
{
    std::unique_ptr<CImage> strip = RemoveHead();
    if (!strip)
        return FALSE;
    m_info.dwHeight -= strip->GetInfo().dwHeight;
    m_info.dwDataSize -= strip->GetDataSize();
    out.MoveFrom(*strip);
    return TRUE;
}

BOOL CImageBandQueue::MergeAll(CImage& out)
{
    if (!out.CreateLike(*this))
        return FALSE;
    size_t done = 0;
    const size_t total = out.GetDataSize();
    CImage strip;
    while (!IsEmpty())
    {
        if (!Pop(strip))
            continue; // a node without an image
        const size_t n = strip.GetDataSize();
        if (n > total - done)
            return FALSE;
        if (n)
            std::memcpy(out.GetData() + done, strip.GetData(), n);
        done += n;
        strip.Destroy();
    }
    return TRUE;
}
