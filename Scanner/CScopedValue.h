// Sets a settings field for the length of a scope and puts the old value back when the scope
// ends, also when an exception passes.
#pragma once

#include "WinTypes.h"

template <class T> class CScopedValue
{
public:
    CScopedValue(T& field, T value) : m_field(field), m_saved(field) { m_field = value; }
    CScopedValue(const CScopedValue&) = delete;
    CScopedValue& operator=(const CScopedValue&) = delete;
    ~CScopedValue() { m_field = m_saved; }

    T GetSaved() const { return m_saved; }

private:
    T& m_field;
    T m_saved;
};

typedef CScopedValue<BYTE> CScopedByte;
typedef CScopedValue<int> CScopedLong;
