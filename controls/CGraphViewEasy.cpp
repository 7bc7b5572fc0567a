/*
 * Holds the enlarged graph and its strip. OnInitDialog marks the graph as a draggable enlarged
 * copy, builds its back buffer and starts a 100 ms draw timer. Each tick that finds a line in
 * m_Graph.m_Data and a nonzero m_nNewData redraws that line and takes one off the count. A
 * left-button drag anywhere on the dialog moves its window.
 */
#include "CGraphViewEasy.h"

#include "CDataExchange.h"
#include "CRect.h"
#include "Windows.h"
#include "resource.h"

namespace
{
const UINT_PTR kDrawTimer = 120;
}

BEGIN_MESSAGE_MAP(CGraphViewEasy, CDialog)
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_TIMER()
ON_WM_DESTROY()
END_MESSAGE_MAP()

// Built from its template as it stands: the view keeps the template's own font.
CGraphViewEasy::CGraphViewEasy()
    : CDialog(IDD_GRAPH_VIEW_EASY), m_nNewData(0), m_nDragX(0), m_nDragY(0), m_bDragging(FALSE)
{
}

CGraphViewEasy::~CGraphViewEasy() = default;

void CGraphViewEasy::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_GRAPH_VIEW_STRIP, m_Strip);
    DDX_Control(pDX, IDC_GRAPH_VIEW_GRAPH, m_Graph);
}

BOOL CGraphViewEasy::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_Graph.m_bEnlargedCopy = TRUE;
    m_Graph.m_bDragAllowed = TRUE;
    // A double-click on the copy closes the view.
    m_Graph.m_bEnlargeAllowed = TRUE;
    // Runs after CDialog::OnInitDialog, whose DDX has subclassed the graph control.
    m_Graph.CreateBackBuffer();
    SetTimer(kDrawTimer, 100);
    m_Strip.CreateMemoryDC();
    return TRUE;
}

void CGraphViewEasy::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kDrawTimer && m_Graph.m_Data.GetSize() > 0 && m_nNewData != 0)
    {
        // Drawn from a local copy, so the argument is not the very member the graph keeps as its
        // last line.
        const CSumBuf line(m_Graph.m_Data);
        m_Graph.DrawData(line, CSumBuf::RESIZE_MIN, 0);
        // With three lines pending, this tick draws the current m_Data and leaves 2, and the next
        // two ticks redraw whatever m_Data then holds.
        InterlockedDecrement(&m_nNewData);
        return;
    }
    CDialog::OnTimer(nIDEvent);
}

void CGraphViewEasy::OnDestroy()
{
    KillTimer(kDrawTimer);
    CDialog::OnDestroy();
}

void CGraphViewEasy::OnLButtonDown(UINT nFlags, CPoint point)
{
    // Capture keeps mouse moves arriving when the cursor leaves the dialog during the drag.
    SetCapture();
    m_bDragging = TRUE;
    m_nDragX = point.x;
    m_nDragY = point.y;
    CDialog::OnLButtonDown(nFlags, point);
}

void CGraphViewEasy::OnMouseMove(UINT nFlags, CPoint point)
{
    if (m_bDragging)
    {
        CRect r;
        GetWindowRect(&r);
        // Point is client-relative and the window follows it, so the press offset stays fixed:
        // pressed at x=10, moved to x=15, the window shifts 5 px right.
        SetWindowPos(NULL, r.left + point.x - m_nDragX, r.top + point.y - m_nDragY, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER);
    }
    CDialog::OnMouseMove(nFlags, point);
}

void CGraphViewEasy::OnLButtonUp(UINT nFlags, CPoint point)
{
    if (m_bDragging)
    {
        ReleaseCapture();
        m_bDragging = FALSE;
    }
    CDialog::OnLButtonUp(nFlags, point);
}
