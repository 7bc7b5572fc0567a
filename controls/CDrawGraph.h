// The line graph: one or three lines of sensor values over a black frame with a grid, drawn off
// screen (from any thread, under a spin lock) and copied to the window when it paints.
#pragma once

#include "AfxUi.h"
#include "CBitmap.h"
#include "CDC.h"
#include "CRect.h"
#include "CSumBuf.h"
#include "CWnd.h"

class CGraphViewEasy;

class CDrawGraph : public CWnd
{
public:
    CDrawGraph();
    ~CDrawGraph() override;

    // Once, after the control is subclassed.
    void CreateBackBuffer();
    void DrawData(const CSumBuf& data, int nReduceType, int nLabelStep);
    void DrawRGBData(const CSumBuf& a, const CSumBuf& b, const CSumBuf& c, int nReduceType);
    void DrawFrame(int nLabelStep);
    void InitRangeCursor();
    void MoveRangeCursor(int x);
    void DrawRangeCursor();
    void LockBuffer();
    void UnlockBuffer();

    // Set while the enlarged view is closing; read and written on the UI thread only.
    static BOOL s_bViewClosing;
    // Runs on the source graph only while its enlarged view is open, copying each new line over.
    static const UINT_PTR kFeedTimer = 140;

    CGraphViewEasy* m_pView;
    int m_nCursorWidthPx;
    CWnd* m_pDragging;
    int m_nDragX;
    int m_nDragY;
    BOOL m_bEnlargedCopy;
    BOOL m_bEnlargeAllowed;
    BOOL m_bDragAllowed;
    int m_nCursorCenterPx;
    int m_nCursorRightPx;
    // Vertical grid lines; 2 switches on the value labels.
    int m_nDivision;
    int m_nLevel;
    // The data value that the graph's height stands for.
    int m_nRange;
    int m_nSpare;
    // The range cursor in data units; m_nTotal is the number of points the width stands for.
    int m_nCursorCenter;
    int m_nCursorWidth;
    int m_nTotal;
    BOOL m_bMarker;
    BOOL m_bCursorMode;
    // The last line drawn; taken under the lock.
    CSumBuf m_Data;
    COLORREF m_crLevel;

protected:
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    // The caller holds the lock.
    void MakeBitmap(int cx, int cy);
    CRect ClientRectLocked();
    void ScaleLine(CSumBuf& line, int nReduceType, int cx, int cy) const;
    void DrawLine(const CSumBuf& line, COLORREF color, int cy);

    CDC m_MemDC;
    CBitmap m_Bitmap;
    CBitmap* m_pOldBitmap;
    CRect m_rcClient;
    volatile LONG m_nLock;
};
