/*
 * Holds six LED entries, each with a target and a setting id per side. Targets start at 0 and are
 * set one at a time or all together by SetTargets. Every getter and setter ignores an index
 * outside 0 to 5.
 */
#include "CLEDAdjustment.h"

#include "tagSETTING.h"

CLEDAdjustment::CLEDAdjustment()
{
    for (int i = 0; i < ENTRIES; i++)
    {
        // Ids run in pairs starting at 23: entry 0 gets 23 and 24, and entry 5 gets 33 and 34.
        m_Entries[i].nFrontID = 23 + 2 * i;
        m_Entries[i].nBackID = 24 + 2 * i;
    }
}

CLEDAdjustment::~CLEDAdjustment() = default;

int CLEDAdjustment::GetFrontTarget(int index) { return IsEntry(index) ? m_Entries[index].nFrontTarget : 0; }
int CLEDAdjustment::GetBackTarget(int index) { return IsEntry(index) ? m_Entries[index].nBackTarget : 0; }
int CLEDAdjustment::GetFrontID(int index) { return IsEntry(index) ? m_Entries[index].nFrontID : 0; }
int CLEDAdjustment::GetBackID(int index) { return IsEntry(index) ? m_Entries[index].nBackID : 0; }

void CLEDAdjustment::SetFrontTarget(int index, int target)
{
    if (IsEntry(index))
        m_Entries[index].nFrontTarget = target;
}

void CLEDAdjustment::SetBackTarget(int index, int target)
{
    if (IsEntry(index))
        m_Entries[index].nBackTarget = target;
}

void CLEDAdjustment::SetTargets(BOOL gray, int front, int back)
{
    for (int i = 0; i < ENTRIES; i++)
    {
        int f = front, b = back;
        if (gray)
        {
            // Using i % 3 puts an LED and its opposite in the same case. For gray, a front target
            // of 300 gives red 100, because the division truncates.
            switch (i % 3)
            {
            case LED_RED: f = front / 3; b = back / 3; break;
            case LED_GREEN: break;
            default: f = b = 1; break;
            }
        }
        m_Entries[i].nFrontTarget = f;
        m_Entries[i].nBackTarget = b;
    }
}
