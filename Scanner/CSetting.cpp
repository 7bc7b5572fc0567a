/*
 * Wraps the tagSETTING block with constructors that copy or zero it, and with rules that turn a
 * numeric setting id and value into field writes. Sizes come from the maximum width and length
 * scaled by resolution, and ApplySetting uses them to fill defaults. For that reason the
 * resolution has to be set before any pixel count or offset that asks for a default. SetPixelType
 * rebuilds the LED and gain choices from the adjusted copies on each call.
 */
#include "CSetting.h"

#include <cstring>

#include "CCmdError.h"
#include "CMessageLong.h"

namespace
{
void ZeroBlock(tagSETTING& s) { std::memset(&s, 0, sizeof(s)); }

// Keeps only the colour words of one LED of each side; the extra word stays.
void KeepLedColour(tagSETTING& s, int colour, int opposite)
{
    // Walks the range LED_RED to LED_OPP_BLUE on both sides, so the two kept indexes survive on
    // each side.
    for (int side = 0; side < SIDES; side++)
        for (int w = LED_RED; w <= LED_OPP_BLUE; w++)
            if (w != colour && w != opposite)
                s.wLedInUse[side][w] = 0;
}

void SetSwitches(tagSETTING& s, BYTE lamp, BYTE dropout, BYTE emphasis)
{
    for (int side = 0; side < SIDES; side++)
    {
        s.byLampColour[side] = lamp;
        s.byDropoutColour[side] = dropout;
        s.byEmphasis[side] = emphasis;
    }
}
} // namespace

CSetting::CSetting() { ZeroBlock(*this); }

CSetting::CSetting(const CSetting& src) : tagSETTING(src) {}

CSetting::CSetting(const CSetting* src)
{
    if (src)
        static_cast<tagSETTING&>(*this) = *src;
    else
        ZeroBlock(*this);
}

CSetting& CSetting::operator=(const CSetting& src)
{
    static_cast<tagSETTING&>(*this) = src;
    return *this;
}

CSetting::~CSetting() = default;

int CSetting::GetLinePixels() { return GetMaxPixels(); }

int CSetting::GetMaxPixels() const
{
    // Scales the maximum width by the resolution ratio: wXResolution 300, wBasicXResolution 600
    // and nMaxWidth 5000 give 2500 pixels, and the division truncates.
    if (wBasicXResolution == 0)
        return 0;
    return int(wXResolution) * nMaxWidth / int(wBasicXResolution);
}

int CSetting::GetMaxLines() const
{
    if (wBasicYResolution == 0)
        return 0;
    return int(wYResolution) * nMaxLength / int(wBasicYResolution);
}

void CSetting::ClearSettings() { ZeroBlock(*this); }

void CSetting::ApplyMessage(CMessage* msg)
{
    CMessageLong* setting = dynamic_cast<CMessageLong*>(msg);
    if (setting)
        ApplySetting(setting->GetCode(), setting->GetValue());
}

void CSetting::ApplySetting(int id, int value)
{
    // Keeps only the low bits of values narrower than int: 0x1234 stored through low becomes 0x34.
    const BYTE low = BYTE(value & 0xFF);
    const WORD word = WORD(value & 0xFFFF);
    switch (id)
    {
    case 1: bDuplex = value; break;
    case 2: wXResolution = word; break;
    case 3: wYResolution = word; break;
    // A negative count means the whole range, and an offset of exactly -1 centres the area: with a
    // maximum of 2500 and 2000 pixels per line, the offset is (2500 - 2000) / 2 = 250.
    case 4: nPixelsPerLine = value < 0 ? GetMaxPixels() : value; break;
    case 5: nLines = value < 0 ? GetMaxLines() : value; break;
    case 6: nXOffset = value == -1 ? (GetMaxPixels() - nPixelsPerLine) / 2 : value; break;
    case 7: nYOffset = value == -1 ? (GetMaxLines() - nLines) / 2 : value; break;
    case 8: wBitsPerSample = word; break;
    case 9: wChannels = word; break;
    case 10: nBytesPerLine = value; break;
    case 11: nScanMode = value; break;
    case 12: wSP1 = word; break;
    case 13:
    case 17:
    {
        // Fills every offset or gain group with the byte except the adjusted one, which keeps its
        // values.
        BYTE(*groups)[AFE_GROUP_BYTES] = id == 13 ? byOffset : byGain;
        for (int g = 0; g < AFE_GROUPS; g++)
            if (g != AFE_GROUP_ADJUSTED)
                std::memset(groups[g], low, AFE_GROUP_BYTES);
        break;
    }
    case 14: byOffset[0][0] = low; break;
    // Ids 16 and 15 map to indexes 1 and 2, which is not id order.
    case 16: byOffset[0][1] = low; break;
    case 15: byOffset[0][2] = low; break;
    case 18: byGain[0][0] = low; break;
    case 20: byGain[0][1] = low; break;
    case 19: byGain[0][2] = low; break;
    case 21:
    case 22:
    {
        WORD* led = wLedInUse[id - 21];
        led[LED_RED] = led[LED_GREEN] = led[LED_BLUE] = word;
        break;
    }
    case 23: case 24: case 25: case 26: case 27: case 28:
        // The parity of id - 23 picks the side and half of it picks the colour: id 26 writes side
        // 1, colour LED_RED + 1.
        wLedInUse[(id - 23) % 2][LED_RED + (id - 23) / 2] = word;
        break;
    case 29: case 30: case 31: case 32: case 33: case 34:
        wLedInUse[(id - 29) % 2][LED_OPP_RED + (id - 29) / 2] = word;
        break;
    case 35:
    case 36:
    {
        WORD& extra = wLedInUse[id - 35][LED_EXTRA];
        // Replaces only the low byte: an extra word of 0x1234 with value 0x56 becomes 0x1256.
        extra = WORD((extra & 0xFF00) | low);
        break;
    }
    case 37:
    case 38:
        wLedInUse[id - 37][LED_GREEN] = low;
        wLedInUse[id - 37][LED_BLUE] = low;
        break;
    case 39: byLampColour[SIDE_FRONT] = byLampColour[SIDE_BACK] = low; break;
    case 40: byLampColour[SIDE_FRONT] = low; break;
    case 41: byLampColour[SIDE_BACK] = low; break;
    case 42: byDropoutColour[SIDE_FRONT] = byDropoutColour[SIDE_BACK] = low; break;
    case 43: byDropoutColour[SIDE_FRONT] = low; break;
    case 44: byDropoutColour[SIDE_BACK] = low; break;
    case 45: byEmphasis[SIDE_FRONT] = byEmphasis[SIDE_BACK] = low; break;
    case 46: byEmphasis[SIDE_FRONT] = low; break;
    case 47: byEmphasis[SIDE_BACK] = low; break;
    case 53:
        // Values 2 and 3 only set their own flag, so 3 followed by 2 leaves both set and
        // GetFlagMode reports 2; any other value leaves the flags unchanged.
        if (value == 1)
            bSelector[0] = bSelector[1] = 0;
        else if (value == 2)
            bSelector[0] = 1;
        else if (value == 3)
            bSelector[1] = 1;
        break;
    default: break;
    }
}

int CSetting::GetFlagMode() const
{
    if (bSelector[0])
        return 2;
    if (bSelector[1])
        return 3;
    return 1;
}

void CSetting::SetPixelType(unsigned type)
{
    // Each call first restores the LED words and the current gain group from their adjusted
    // copies, so the trimming done for an earlier type does not build up.
    std::memcpy(wLedInUse, wLedAdjusted, sizeof(wLedInUse));
    std::memcpy(byGain[AFE_GROUP_CURRENT], byGain[AFE_GROUP_ADJUSTED], AFE_GROUP_BYTES);

    // Mode types with their own gain group light no LED from the words in use.
    auto modeGroup = [this](int group, BYTE lamp, BYTE dropout, BYTE emphasis) {
        std::memcpy(byGain[AFE_GROUP_CURRENT], byGain[group], AFE_GROUP_BYTES);
        std::memset(wLedInUse, 0, sizeof(wLedInUse));
        SetSwitches(*this, lamp, dropout, emphasis);
    };

    switch (type)
    {
    case 0: SetSwitches(*this, 0, 0, 0); break;
    case 1: KeepLedColour(*this, LED_RED, LED_OPP_RED); SetSwitches(*this, 0, 0, 0); break;
    case 2: KeepLedColour(*this, LED_GREEN, LED_OPP_GREEN); SetSwitches(*this, 0, 0, 0); break;
    case 4: KeepLedColour(*this, LED_BLUE, LED_OPP_BLUE); SetSwitches(*this, 0, 0, 0); break;
    case 6: SetSwitches(*this, 0, 1, 0); break;
    case 7: SetSwitches(*this, 0, 0, 0); break;
    case 23: SetSwitches(*this, 0, 0, 1); break;
    case 0x4001: modeGroup(AFE_GROUP_RED, 1, 0, 0); break;
    case 0x4002: modeGroup(AFE_GROUP_GREEN, 2, 0, 0); break;
    case 0x4004: modeGroup(AFE_GROUP_BLUE, 3, 0, 0); break;
    case 0x4006: modeGroup(AFE_GROUP_RED_EMPHASIS, 0, 1, 0); break;
    case 0x4007: modeGroup(AFE_GROUP_GRAY, 0, 0, 0); break;
    case 0x4017: modeGroup(AFE_GROUP_EMBOSS, 0, 0, 1); break;
    default:
        // The source path and the word run together: the text users have always seen.
        throw new CCmdError(".\\Scanner\\SettingSoftware");
    }
    // Set only after a known type; an unknown type throws after the LED and gain values are
    // already restored, and nPixelType stays unchanged.
    nPixelType = type;
}

void CSetting::SetDefaultSP1() { wSP1 = 852; }

BOOL CSetting::SetFirstGainPair()
{
    byGain[0][0] = byGain[0][1] = 1;
    return TRUE;
}

BOOL CSetting::ClearFirstOffsetPair()
{
    byOffset[0][0] = byOffset[0][1] = 0;
    return FALSE;
}

void CSetting::CopyFirstOffsetPair(const tagSETTING& src)
{
    byOffset[0][0] = src.byOffset[0][0];
    byOffset[0][1] = src.byOffset[0][1];
}
