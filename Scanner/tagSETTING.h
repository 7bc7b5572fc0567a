// The 596-byte block of scan parameters every scan is built from. The field order and widths
// are fixed: pages, copies and the adjustment records rely on this exact layout.
#pragma once

#include <cstddef>

#include "WinTypes.h"

// Words of one side's LED block, in block order.
enum
{
    LED_RED = 0,
    LED_GREEN,
    LED_BLUE,
    LED_OPP_RED,
    LED_OPP_GREEN,
    LED_OPP_BLUE,
    LED_EXTRA,   // its low byte is the YG value
    LED_WORDS
};

// Bytes of a 9-byte gain or offset group: three first-generation bytes, then front R, G, B,
// then back R, G, B.
enum
{
    AFE_FIRST0 = 0,
    AFE_FIRST1,
    AFE_FIRST2,
    AFE_FRONT_RED,
    AFE_FRONT_GREEN,
    AFE_FRONT_BLUE,
    AFE_BACK_RED,
    AFE_BACK_GREEN,
    AFE_BACK_BLUE,
    AFE_GROUP_BYTES
};

// Gain and offset groups: 0 in use, 1 adjusted, then one per colour mode.
enum
{
    AFE_GROUP_CURRENT = 0,
    AFE_GROUP_ADJUSTED,
    AFE_GROUP_GRAY,
    AFE_GROUP_RED,
    AFE_GROUP_GREEN,
    AFE_GROUP_BLUE,
    AFE_GROUP_RED_EMPHASIS,
    AFE_GROUP_EMBOSS,
    AFE_GROUPS
};

enum
{
    SIDE_FRONT = 0,
    SIDE_BACK = 1,
    SIDES
};

#define SETTING_RECORD_SIZE 596

struct tagSETTING
{
    WORD wRecordSize;
    WORD wReserved0;
    int nScanMode;        // SCAN window id
    int bDuplex;
    int bScanModeFlag;    // page 0x32 byte 10 bit 0x20
    WORD wXResolution;
    WORD wYResolution;
    int nXOffset;
    int nYOffset;
    int nPixelsPerLine;   // per side
    int nBytesPerLine;    // raw data as the pipeline receives it
    int nLines;
    WORD wBitsPerSample;
    WORD wChannels;
    int nComposition;     // 2 gray, 5 colour
    int nReserved1[2];
    BYTE byFilter;        // page 0x36 byte 7
    BYTE byReserved2[3];
    int bScannerFlag;     // SET WINDOW byte 50 = 8
    int nAdditionalPage;  // page 0x30 byte 6
    char szImprinterText[64];
    int bImprinterOn;
    int nImprinterLength;
    int bImprinterScan;
    BYTE byScanFormat;    // 16 sheet feeder, 32 flatbed
    BYTE byReserved3;
    WORD wBasicXResolution;
    WORD wBasicYResolution;
    WORD wReserved4;
    int nMaxWidth;
    int nMaxLength;
    BYTE byCapability1;
    BYTE byCapability2;   // bit 4: connected over the wireless link
    WORD wSP1;
    BYTE byGain[AFE_GROUPS][AFE_GROUP_BYTES];
    BYTE byOffset[AFE_GROUPS][AFE_GROUP_BYTES];
    UINT nPixelType;
    WORD wLedAdjusted[SIDES][LED_WORDS];
    WORD wLedInUse[SIDES][LED_WORDS];
    WORD wLedGray[SIDES][LED_WORDS];
    BYTE byReserved5[28];
    WORD wLedRedDropOut[SIDES][LED_WORDS];
    WORD wLedGreenDropOut[SIDES][LED_WORDS];
    WORD wLedBlueDropOut[SIDES][LED_WORDS];
    WORD wLedRedEmphasis[SIDES][LED_WORDS];
    WORD wLedEmboss[SIDES][LED_WORDS];
    BYTE byLampColour[SIDES];
    BYTE byDropoutColour[SIDES];
    BYTE byEmphasis[SIDES];
    BYTE byReserved6[2];
    int bStop;            // the scan reader stops waiting for requests
    BYTE byReserved7[12];
    int bSelector[2];
};

static_assert(sizeof(tagSETTING) == SETTING_RECORD_SIZE, "tagSETTING must stay 596 bytes");
static_assert(offsetof(tagSETTING, nMaxWidth) == 152);
static_assert(offsetof(tagSETTING, byGain) == 164);
static_assert(offsetof(tagSETTING, byOffset) == 236);
static_assert(offsetof(tagSETTING, wLedAdjusted) == 312);
static_assert(offsetof(tagSETTING, wLedGray) == 368);
static_assert(offsetof(tagSETTING, wLedRedDropOut) == 424);
static_assert(offsetof(tagSETTING, byLampColour) == 564);
static_assert(offsetof(tagSETTING, bStop) == 572);
static_assert(offsetof(tagSETTING, bSelector) == 588);
