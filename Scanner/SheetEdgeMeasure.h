// The sheet measurements of the registration and scale rate adjustments, from two columns of a
// scanned chart.
#pragma once

#include "CMemoryBlock.h"
#include "CString.h"
#include "WinTypes.h"

// Registration: the edges of the chart in both columns and the corrections they imply.
struct tagREGISTMEASURE
{
    int top;    // mean leading margin of the two columns, in lines
    int bottom; // mean trailing margin, less one line
    int on;     // leading correction against the widest setting, in 600-dpi dots
    int off;
    BOOL topInBoth; // each column showed its leading edge
    BOOL bottomInBoth;
};

tagREGISTMEASURE MeasureRegist(const CMemoryBlock& left, const CMemoryBlock& right, int yResolution, int max);
// Throws the translated failure text of the first value out of -max..max, or of an edge that one
// of the columns did not show.
void CheckRegistLimits(const tagREGISTMEASURE& m, int max);

// Scale rate: the edge search settings of the program INI.
struct tagSCALESEARCH
{
    int type;
    int threshold;
    int start;
    int span;
    double lengthMm; // the chart's true length
};

// Reads section "ScaleAdjust" of the INI file (the program's); a span below 1 or a start below the
// span takes the defaults of both.
tagSCALESEARCH ReadScaleSearchSettings(LPCSTR ini);

struct tagSCALEMEASURE
{
    int topR, bottomR, linesR;
    DWORD sizeR;
    int topL, bottomL, linesL;
    DWORD sizeL;
    DWORD length; // the shorter column's sheet, in lines
    double currentMm;
    double ratio; // true length / measured length
};

// repeatBottom searches the bottom once more from past the first edge found (a model whose chart
// shows a second band there).
tagSCALEMEASURE MeasureScale(const CMemoryBlock& right, const CMemoryBlock& left, const tagSCALESEARCH& s,
                             int yResolution, BOOL repeatBottom);
// The factory scale of a ratio from 0.99 to 1.01 (Q15, 0x8000 = 1); FALSE outside them.
BOOL ScaleFromRatio(double ratio, WORD* value);

// Shows a message of an adjustment to the operator (through the scan message handler).
void ShowAdjustMessage(LPCSTR text);
