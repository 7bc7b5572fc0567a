/*
 * Maps each key of the LED file to one field of a tagSETTING through a single table, so writing
 * and reading share both the key order and the field each key names. FormatLedFile walks the table
 * and writes a key line and then a value line for each entry. ReadLedFile reads the lines back in
 * pairs and looks each key up in the same table.
 */
#include "CmosLedFile.h"

#include <cstdlib>

namespace
{
struct LedKey
{
    const char* key;
    BOOL isWord;
    int a, b; // gain: group byte (a) with b = 0; offset: b = 1; LED: side a, word b
};
// In the order of the file.
const LedKey kLedKeys[18] = {
    {"Gain Front and Red", FALSE, AFE_FIRST0, 0},
    {"Offset Front and Red", FALSE, AFE_FIRST0, 1},
    {"Gain Back and Blue", FALSE, AFE_FIRST1, 0},
    {"Offset Back and Blue", FALSE, AFE_FIRST1, 1},
    {"Gain Green", FALSE, AFE_FIRST2, 0},
    {"Offset Green", FALSE, AFE_FIRST2, 1},
    {"LED Front Red", TRUE, SIDE_FRONT, LED_RED},
    {"LED Front Green", TRUE, SIDE_FRONT, LED_GREEN},
    {"LED Front Blue", TRUE, SIDE_FRONT, LED_BLUE},
    {"LED Back Red", TRUE, SIDE_BACK, LED_RED},
    {"LED Back Green", TRUE, SIDE_BACK, LED_GREEN},
    {"LED Back Blue", TRUE, SIDE_BACK, LED_BLUE},
    {"LED Front Opposite Red", TRUE, SIDE_FRONT, LED_OPP_RED},
    {"LED Front Opposite Green", TRUE, SIDE_FRONT, LED_OPP_GREEN},
    {"LED Front Opposite Blue", TRUE, SIDE_FRONT, LED_OPP_BLUE},
    {"LED Back Opposite Red", TRUE, SIDE_BACK, LED_OPP_RED},
    {"LED Back Opposite Green", TRUE, SIDE_BACK, LED_OPP_GREEN},
    {"LED Back Opposite Blue", TRUE, SIDE_BACK, LED_OPP_BLUE},
};

// Word entries index wLedInUse by side (a) and LED (b). Byte entries always come from the current
// AFE group: the offset when b is 1, the gain when b is 0.
int GetLedField(const tagSETTING& s, const LedKey& k)
{
    if (k.isWord)
        return s.wLedInUse[k.a][k.b];
    return k.b ? s.byOffset[AFE_GROUP_CURRENT][k.a] : s.byGain[AFE_GROUP_CURRENT][k.a];
}

void SetLedField(tagSETTING& s, const LedKey& k, int value)
{
    if (k.isWord)
        s.wLedInUse[k.a][k.b] = WORD(value);
    else if (k.b)
        s.byOffset[AFE_GROUP_CURRENT][k.a] = BYTE(value);
    else
        s.byGain[AFE_GROUP_CURRENT][k.a] = BYTE(value);
}
} // namespace

CString FormatLedFile(const tagSETTING& s)
{
    CString text;
    for (const LedKey& k : kLedKeys)
    {
        CString pair;
        pair.Format("%s\n%d\n", k.key, GetLedField(s, k));
        text += pair;
    }
    return text;
}

void ReadLedFile(CStdioFile& file, tagSETTING& s)
{
    CString key;
    while (file.ReadString(key))
    {
        CString value;
        // A key on the last line, with no value line after it, is set from an empty text, which
        // atoi reads as 0.
        if (!file.ReadString(value))
            value.Empty();
        // Each matching entry is set as it is met, so a key that appears twice in the file keeps
        // its later value.
        for (const LedKey& k : kLedKeys)
            if (key == k.key)
                SetLedField(s, k, std::atoi(value));
    }
}
