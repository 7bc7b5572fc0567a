// The simulated scanner's persistent state: named numbers and named byte blocks (service pages,
// counters, flash blocks, ...), saved to the state file as a whole.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "WinTypes.h"

class SimStore
{
public:
    DWORD GetInt(const std::string& name, DWORD def = 0) const;
    void SetInt(const std::string& name, DWORD value);
    // NULL when the block was never written.
    const std::vector<BYTE>* FindBlob(const std::string& name) const;
    // Creates the block (with size zero bytes) when missing; marks the store changed.
    std::vector<BYTE>& EditBlob(const std::string& name, size_t size = 0);
    void Clear();

    bool IsDirty() const { return m_dirty; }
    void ClearDirty() { m_dirty = false; }

    // A missing, unreadable or damaged file leaves the store empty and answers false.
    bool Load(const std::string& path);
    // Written to a temporary file beside it and renamed over it, so a crash never leaves a
    // half-written state.
    bool Save(const std::string& path) const;

    std::string Serialize() const;
    bool Parse(const std::string& text);

private:
    std::map<std::string, DWORD> m_ints;
    std::map<std::string, std::vector<BYTE>> m_blobs;
    bool m_dirty = false;
};
