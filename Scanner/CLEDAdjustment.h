// The targets of the first-generation LED adjustment: one entry per LED of a side, in the
// order Red, Green, Blue, OppositeRed, OppositeGreen, OppositeBlue.
#pragma once

#include "CLight.h"
#include "WinTypes.h"

class CLEDAdjustment : public CLight
{
public:
    enum
    {
        ENTRIES = 6
    };

    CLEDAdjustment();
    ~CLEDAdjustment() override;

    // 0 for an index outside the entries.
    int GetFrontTarget(int index) override;
    int GetBackTarget(int index) override;
    int GetFrontID(int index) override;
    int GetBackID(int index) override;
    int GetCount() const { return ENTRIES; }

    void SetFrontTarget(int index, int target);
    void SetBackTarget(int index, int target);
    // Gray lights green fully, red at a third and blue barely; colour lights every LED alike.
    void SetTargets(BOOL gray, int front, int back);

private:
    struct Entry
    {
        int nFrontTarget = 0;
        int nBackTarget = 0;
        int nFrontID = 0;
        int nBackID = 0;
    };
    static BOOL IsEntry(int index) { return index >= 0 && index < ENTRIES; }

    Entry m_Entries[ENTRIES];
};
