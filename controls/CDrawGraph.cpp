/*
 * Draws one or three data curves, a grid and an optional range cursor into an off-screen bitmap,
 * then paints that bitmap on WM_PAINT. The memory DC, its bitmap, m_rcClient and m_Data are
 * touched only inside BufferLock, a spin lock on m_nLock. The lock is not reentrant, so code
 * holding it must not call ClientRectLocked or any other locking method. A double click opens an
 * enlarged modal copy of the graph, which a timer keeps fed from m_Data.
 */
#include "CDrawGraph.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "CClientDC.h"
#include "CGraphViewEasy.h"
#include "CPaintDC.h"
#include "CPen.h"
#include "Windows.h"

namespace
{
const COLORREF kBlack = RGB(0, 0, 0);
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kGreen = RGB(0, 255, 0);
const COLORREF kBlue = RGB(0, 0, 255);
const COLORREF kYellow = RGB(255, 255, 0);

class BufferLock
{
public:
    explicit BufferLock(CDrawGraph& g) : m_g(g) { m_g.LockBuffer(); }
    ~BufferLock() { m_g.UnlockBuffer(); }
    BufferLock(const BufferLock&) = delete;
    BufferLock& operator=(const BufferLock&) = delete;

private:
    CDrawGraph& m_g;
};
} // namespace

// Shared by every graph. An enlarged copy sets it before closing its view, and the graph that
// opened that view then stops feeding data from its timer.
BOOL CDrawGraph::s_bViewClosing = FALSE;

BEGIN_MESSAGE_MAP(CDrawGraph, CWnd)
ON_WM_DESTROY()
ON_WM_PAINT()
ON_WM_LBUTTONDBLCLK()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_TIMER()
ON_WM_SIZE()
END_MESSAGE_MAP()

// The range starts at 12-bit full scale, so a graph drawn before its owner sets one still scales.
CDrawGraph::CDrawGraph()
    : m_pView(NULL), m_nCursorWidthPx(0), m_pDragging(NULL), m_nDragX(0), m_nDragY(0), m_bEnlargedCopy(FALSE),
      m_bEnlargeAllowed(FALSE), m_bDragAllowed(FALSE), m_nCursorCenterPx(0), m_nCursorRightPx(0), m_nDivision(100),
      m_nLevel(-1), m_nRange(4096), m_nSpare(0), m_nCursorCenter(0), m_nCursorWidth(0), m_nTotal(0),
      m_bMarker(FALSE), m_bCursorMode(FALSE), m_crLevel(0), m_pOldBitmap(NULL), m_nLock(0)
{
}

CDrawGraph::~CDrawGraph() = default;

void CDrawGraph::LockBuffer()
{
    // Spins, sleeping 1 ms per try, until it swaps 0 for 1. A second lock taken from the same
    // thread would never return.
    while (InterlockedExchange(&m_nLock, 1) != 0)
        Sleep(1);
}

void CDrawGraph::UnlockBuffer() { InterlockedExchange(&m_nLock, 0); }

void CDrawGraph::MakeBitmap(int cx, int cy)
{
    // The old bitmap is put back before the bitmap is deleted, since a bitmap still selected into
    // a DC cannot be deleted. If creation fails, the memory DC stays empty and drawing and
    // painting skip it.
    if (m_MemDC.GetSafeHdc() && m_pOldBitmap)
        m_MemDC.SelectObject(m_pOldBitmap);
    m_Bitmap.DeleteObject();
    m_MemDC.DeleteDC();
    m_pOldBitmap = NULL;
    m_rcClient.SetRect(0, 0, cx, cy);
    CClientDC dc(this);
    if (!m_Bitmap.CreateCompatibleBitmap(&dc, cx, cy) || !m_MemDC.CreateCompatibleDC(&dc))
        return;
    m_pOldBitmap = m_MemDC.SelectObject(&m_Bitmap);
}

CRect CDrawGraph::ClientRectLocked()
{
    BufferLock lock(*this);
    return m_rcClient;
}

void CDrawGraph::CreateBackBuffer()
{
    CRect rc;
    GetClientRect(&rc);
    BufferLock lock(*this);
    MakeBitmap(rc.Width(), rc.Height());
}

void CDrawGraph::DrawFrame(int nLabelStep)
{
    const CRect rc = ClientRectLocked();
    const int cx = rc.Width(), cy = rc.Height();
    if (cx <= 0 || cy <= 0)
        return;
    // The frame is drawn into a separate DC without the lock and only copied into the back buffer
    // under it, so painting waits just for the copy.
    CDC dc;
    CBitmap bmp;
    if (!dc.CreateCompatibleDC(NULL) || !bmp.CreateCompatibleBitmap(&dc, cx, cy))
        return;
    CBitmap* pOldBmp = dc.SelectObject(&bmp);
    dc.FillSolidRect(0, 0, cx, cy, kBlack);
    CPen white(PS_SOLID, 1, kWhite);
    CPen* pOldPen = dc.SelectObject(&white);
    CGdiObject* pOldBrush = dc.SelectStockObject(NULL_BRUSH);
    dc.Rectangle(0, 0, cx, cy);

    CPen red(PS_SOLID, 1, kRed);
    dc.SelectObject(&red);
    for (int i = 1; i < m_nDivision; ++i)
    {
        // Grid line i sits at i * cx / m_nDivision: 4 divisions over 400 pixels give lines at 100,
        // 200 and 300.
        const int x = int(LONGLONG(i) * cx / m_nDivision);
        dc.MoveTo(x, 0);
        dc.LineTo(x, cy);
    }

    BOOL bCopy = TRUE;
    CPen dashDot(PS_DASHDOT, 1, kWhite);
    if (nLabelStep != 0 && m_nDivision == 2)
    {
        // With two divisions, label lines go out from the centre every nLabelStep * cx / m_nTotal
        // pixels. Step 50, cx 400 and total 1000 give 20 pixels, labelled 0.5, 1.0 and so on to
        // the right and -0.5, -1.0 to the left. A step of 0 leaves the back buffer untouched.
        const int step = m_nTotal != 0 ? int(LONGLONG(nLabelStep) * cx / m_nTotal) : 0;
        if (step <= 0)
            bCopy = FALSE;
        else
        {
            dc.SelectObject(&dashDot);
            dc.SetTextColor(kWhite);
            dc.SetBkMode(TRANSPARENT);
            char text[32];
            const int x0 = cx / 2;
            int k = 1;
            for (int x = x0 + step; x < cx; x += step, ++k)
            {
                dc.MoveTo(x, 0);
                dc.LineTo(x, cy);
                std::snprintf(text, sizeof text, "%0.1f", 0.5 * k);
                CRect box(x, 1, x + 25, 25);
                dc.DrawText(text, -1, &box, DT_CENTER | DT_SINGLELINE);
            }
            k = 1;
            for (int x = x0 - step; x > 0; x -= step, ++k)
            {
                dc.MoveTo(x, 0);
                dc.LineTo(x, cy);
                std::snprintf(text, sizeof text, "%0.1f", -0.5 * k);
                CRect box(x - 32, 1, x, 25);
                dc.DrawText(text, -1, &box, DT_CENTER | DT_SINGLELINE);
            }
        }
    }
    dc.SelectObject(pOldPen);
    dc.SelectObject(pOldBrush);
    if (bCopy)
    {
        BufferLock lock(*this);
        if (m_MemDC.GetSafeHdc())
            m_MemDC.BitBlt(0, 0, cx, cy, &dc, 0, 0, SRCCOPY);
    }
    dc.SelectObject(pOldBmp);
}

void CDrawGraph::ScaleLine(CSumBuf& line, int nReduceType, int cx, int cy) const
{
    line.Resize(cx, nReduceType);
    // Scales each value as value * cy / m_nRange, so a range of 4096 and a height of 200 take 2048
    // to 100.
    line.Multiply(UINT(cy));
    line.Divide(UINT(m_nRange));
}

// The caller holds the lock. A value at full range lands on the top row and higher ones stay
// there, rather than leaving the picture.
void CDrawGraph::DrawLine(const CSumBuf& line, COLORREF color, int cy)
{
    const int n = int(line.GetSize());
    if (n == 0 || !m_MemDC.GetSafeHdc())
        return;
    std::vector<POINT> pts(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        // Rows count down from the bottom: with a height of 200, value 0 lands on row 199 and
        // value 100 on row 99.
        const LONGLONG y = LONGLONG(cy) - LONGLONG(line[i]) - 1;
        pts[size_t(i)] = POINT{i, LONG(std::max<LONGLONG>(y, 0))};
    }
    CPen pen(PS_SOLID, 1, color);
    CPen* pOld = m_MemDC.SelectObject(&pen);
    m_MemDC.Polyline(pts.data(), n);
    m_MemDC.SelectObject(pOld);
}

void CDrawGraph::DrawData(const CSumBuf& data, int nReduceType, int nLabelStep)
{
    // m_Data keeps the raw values for the enlarged view, while work is the copy that gets scaled.
    CSumBuf work(data);
    {
        BufferLock lock(*this);
        m_Data.Copy(data);
    }
    if (m_bCursorMode)
        DrawRangeCursor();
    else
        DrawFrame(nLabelStep);
    const CRect rc = ClientRectLocked();
    const int cx = rc.Width(), cy = rc.Height();
    if (cx > 0 && cy > 0 && m_nRange > 0)
    {
        ScaleLine(work, nReduceType, cx, cy);
        BufferLock lock(*this);
        DrawLine(work, kYellow, cy);
        const int c = m_nCursorCenter, w = m_nCursorWidth, d = m_nTotal / 2;
        if (m_bMarker && w != 0 && c <= d && d <= c + w && m_MemDC.GetSafeHdc())
        {
            // The marker sits at the middle of the total when that middle falls inside the cursor
            // window. Centre 450, width 200 and total 1000 give d = 500 and x = (100 + 500 - 450)
            // * cx / 200, which is 300 for cx 400.
            const int x = int(LONGLONG(w / 2 + d - c) * cx / w);
            CPen red(PS_SOLID, 1, kRed);
            CPen* pOld = m_MemDC.SelectObject(&red);
            m_MemDC.MoveTo(x, 0);
            m_MemDC.LineTo(x, cy);
            m_MemDC.SelectObject(pOld);
        }
    }
    Invalidate();
}

void CDrawGraph::DrawRGBData(const CSumBuf& a, const CSumBuf& b, const CSumBuf& c, int nReduceType)
{
    {
        BufferLock lock(*this);
        m_Data.Copy(a);
    }
    DrawFrame(0);
    const CRect rc = ClientRectLocked();
    const int cx = rc.Width(), cy = rc.Height();
    if (cx > 0 && cy > 0 && m_nRange > 0)
    {
        CSumBuf lines[3] = {a, b, c};
        for (CSumBuf& line : lines)
            if (line.GetSize() > 0)
                ScaleLine(line, nReduceType, cx, cy);
        BufferLock lock(*this);
        // Three colours are used when b or c has data, or when a is empty. A single curve a is
        // drawn in yellow, as DrawData draws it.
        if (b.GetSize() > 0 || c.GetSize() > 0 || a.GetSize() == 0)
        {
            DrawLine(lines[0], kRed, cy);
            DrawLine(lines[1], kGreen, cy);
            DrawLine(lines[2], kBlue, cy);
        }
        else
            DrawLine(lines[0], kYellow, cy);
    }
    Invalidate();
}

void CDrawGraph::InitRangeCursor()
{
    CreateBackBuffer();
    const int cx = ClientRectLocked().Width();
    if (m_nTotal != 0)
    {
        // Converts the cursor from data units to pixels. Total 1000, cx 500, width 200 and centre
        // 500 give 100 and 250 pixels, and the centre's right limit becomes 500 - 50 = 450.
        m_nCursorWidthPx = int(LONGLONG(cx) * m_nCursorWidth / m_nTotal);
        m_nCursorCenterPx = int(LONGLONG(cx) * m_nCursorCenter / m_nTotal);
    }
    else
        m_nCursorWidthPx = m_nCursorCenterPx = 0;
    m_nCursorRightPx = cx - m_nCursorWidthPx / 2;
    DrawRangeCursor();
}

void CDrawGraph::DrawRangeCursor()
{
    DrawFrame(0);
    const CRect rc = ClientRectLocked();
    const int cx = rc.Width(), cy = rc.Height();
    {
        BufferLock lock(*this);
        if (m_MemDC.GetSafeHdc())
        {
            CPen red(PS_SOLID, 1, kRed);
            CPen* pOldPen = m_MemDC.SelectObject(&red);
            CGdiObject* pOldBrush = m_MemDC.SelectStockObject(NULL_BRUSH);
            const int half = m_nCursorWidthPx / 2;
            m_MemDC.Rectangle(m_nCursorCenterPx - half, 0, m_nCursorCenterPx + half, cy);
            m_MemDC.SelectObject(pOldPen);
            m_MemDC.SelectObject(pOldBrush);
        }
    }
    if (cx > 0)
        m_nCursorCenter = std::max(int(LONGLONG(m_nTotal) * m_nCursorCenterPx / cx), m_nCursorWidth / 2);
}

void CDrawGraph::MoveRangeCursor(int x)
{
    // Clamps the centre so the cursor rectangle stays inside the graph.
    x = std::max(x, m_nCursorWidthPx / 2);
    x = std::min(x, m_nCursorRightPx);
    m_nCursorCenterPx = x;
    DrawRangeCursor();
    Invalidate();
}

void CDrawGraph::OnPaint()
{
    CPaintDC dc(this);
    BufferLock lock(*this);
    if (m_MemDC.GetSafeHdc())
        dc.BitBlt(0, 0, m_rcClient.Width(), m_rcClient.Height(), &m_MemDC, 0, 0, SRCCOPY);
}

void CDrawGraph::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    BufferLock lock(*this);
    // Resizes the back buffer only when one exists; before CreateBackBuffer there is none to
    // resize.
    if (m_MemDC.GetSafeHdc())
        MakeBitmap(cx, cy);
}

void CDrawGraph::OnDestroy()
{
    CWnd::OnDestroy();
    BufferLock lock(*this);
    // Putting the old bitmap back lets the member DC and bitmap be destroyed later with no bitmap
    // selected.
    if (m_MemDC.GetSafeHdc() && m_pOldBitmap)
        m_MemDC.SelectObject(m_pOldBitmap);
    m_pOldBitmap = NULL;
}

void CDrawGraph::OnLButtonDown(UINT nFlags, CPoint point)
{
    if (m_bDragAllowed)
    {
        SetCapture();
        m_pDragging = this;
        m_nDragX = point.x;
        m_nDragY = point.y;
    }
    CWnd::OnLButtonDown(nFlags, point);
}

void CDrawGraph::OnMouseMove(UINT nFlags, CPoint point)
{
    if (m_bCursorMode)
        MoveRangeCursor(point.x);
    if (m_pDragging)
    {
        // The owner, or else the parent, is moved by the mouse offset from the press point.
        CWnd* pMoved = GetOwner() ? GetOwner() : GetParent();
        if (pMoved)
        {
            CRect r;
            pMoved->GetWindowRect(&r);
            pMoved->SetWindowPos(NULL, r.left + point.x - m_nDragX, r.top + point.y - m_nDragY, 0, 0,
                                 SWP_NOSIZE | SWP_NOZORDER);
        }
    }
    CWnd::OnMouseMove(nFlags, point);
}

void CDrawGraph::OnLButtonUp(UINT nFlags, CPoint point)
{
    if (m_pDragging)
    {
        ReleaseCapture();
        m_pDragging = NULL;
    }
    CWnd::OnLButtonUp(nFlags, point);
}

void CDrawGraph::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    if (!m_bEnlargeAllowed)
    {
        CWnd::OnLButtonDblClk(nFlags, point);
        return;
    }
    // An enlarged copy closes its view instead of opening another one, and setting the flag first
    // stops the opener's timer.
    if (m_bEnlargedCopy)
    {
        s_bViewClosing = TRUE;
        if (CWnd* pView = GetParent())
            pView->SendMessage(WM_CLOSE);
        return;
    }
    auto view = std::make_unique<CGraphViewEasy>();
    m_pView = view.get();
    s_bViewClosing = FALSE;
    view->m_Graph.m_nDivision = m_nDivision;
    view->m_Graph.m_nLevel = m_nLevel;
    view->m_Graph.m_nRange = m_nRange;
    view->m_Graph.m_crLevel = m_crLevel;
    {
        BufferLock lock(*this);
        view->m_Graph.m_Data.Copy(m_Data);
    }
    view->m_Strip.m_nValue = m_nSpare;
    view->m_Strip.m_nDivision = m_nDivision;
    // The counter tells the view that new data is waiting. The timer, every 100 ms, adds more only
    // after the view has set it back to 0.
    InterlockedIncrement(&view->m_nNewData);
    SetTimer(kFeedTimer, 100);
    view->DoModal();
    KillTimer(kFeedTimer);
    m_pView = NULL;
}

void CDrawGraph::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kFeedTimer)
    {
        CWnd::OnTimer(nIDEvent);
        return;
    }
    // Skips while the view is closing or still holds unread data.
    if (s_bViewClosing || !m_pView || m_pView->m_nNewData != 0)
        return;
    {
        BufferLock lock(*this);
        m_pView->m_Graph.m_Data.Copy(m_Data);
    }
    InterlockedIncrement(&m_pView->m_nNewData);
}
