/*
 * Looks up a string id by a linear search over a fixed table and returns NULL for any id the table
 * lacks.
 */
#include "StringResources.h"

#include "resource.h"

namespace
{
struct StringEntry
{
    UINT id;
    LPCSTR text;
};

const StringEntry kStrings[] = {
    {IDS_ABOUTBOX, "&About Service Tool..."},
};
} // namespace

LPCSTR SxhFindStringResource(UINT nID)
{
    for (const StringEntry& e : kStrings)
        if (e.id == nID)
            return e.text;
    return NULL;
}
