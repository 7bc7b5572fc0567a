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

    // True when the file was read whole. Otherwise the store is left empty and the answer is
    // false: with `damage` left empty when there is no such file, and set to one line that names
    // the file and the line when it exists but cannot be read whole ("<file>:<line>: <why>"; a
    // file that cannot be opened or read has no line: "<file>: <why>").
    bool Load(const std::string& path, std::string* damage = nullptr);
    // The one line that tells a user why a unit with such a damaged file is not offered.
    static std::string NotOfferedText(const std::string& damage);
    // Written to a temporary file beside it and renamed over it, so a crash never leaves a
    // half-written state.
    bool Save(const std::string& path) const;

    std::string Serialize() const;
    // False, with the store unchanged, when any line cannot be read; then `line` is the number of
    // the first such line (counted from 1) and `why` says what is wrong with it.
    bool Parse(const std::string& text, int* line = nullptr, std::string* why = nullptr);

private:
    std::map<std::string, DWORD> m_ints;
    std::map<std::string, std::vector<BYTE>> m_blobs;
    bool m_dirty = false;
};
