// The scan settings block with the operations that apply a setting update by its id.
#pragma once

#include "WinTypes.h"
#include "tagSETTING.h"

class CMessage;

class CSetting : public tagSETTING
{
public:
    CSetting();
    CSetting(const CSetting& src);
    // A missing source gives a zero-filled block (a scanner object converts to its block).
    explicit CSetting(const CSetting* src);
    CSetting& operator=(const CSetting& src);
    virtual ~CSetting();

    // The pixels of one side that carry image.
    virtual int GetLinePixels();

    // 0 while the basic resolution is unknown (boot mode, failed vital-data read).
    int GetMaxPixels() const;
    int GetMaxLines() const;

    // Only type-2 messages carry a setting id; anything else is ignored.
    void ApplyMessage(CMessage* msg);

    int GetFlagMode() const;
    // Throws a CCmdError for a type no adjustment mode uses.
    void SetPixelType(unsigned type);

    // Zeroes the block.
    void ClearSettings();

    // Small presets kept with the block.
    void SetDefaultSP1();
    BOOL SetFirstGainPair();
    BOOL ClearFirstOffsetPair();
    void CopyFirstOffsetPair(const tagSETTING& src);

protected:
    void ApplySetting(int id, int value);
};
