// The line-sum reader of the two axis adjustment views: one measurement, then line sums over and
// over, each handed to the UI thread through a counter and the worker's event.
#pragma once

#include <atomic>
#include <functional>

#include "CCritSection.h"
#include "CSampleThread.h"
#include "CSumBuf.h"

class CScanner;

class CAxisSampler
{
public:
    // Sets the measurement's scan settings on the worker, before the first reading.
    typedef std::function<void(CScanner&)> SETUP;

    CAxisSampler();
    ~CAxisSampler();

    BOOL Start(SETUP setup);
    // Joins the worker; a reading it left untaken is dropped, so the next start measures again.
    void Stop();
    BOOL IsStarted() const { return m_Worker.IsStarted(); }
    // FALSE while the sums are empty.
    BOOL HasData();
    // Takes a fresh reading into out and hands the turn back; FALSE when none is counted.
    BOOL TakeFresh(CSumBuf& out);

private:
    static UINT Thread(LPVOID pSampler);
    void Run();

    CSumBuf m_Sums;
    CCritSection m_Lock;
    std::atomic<LONG> m_nFresh;
    SETUP m_Setup;
    CSampleThread m_Worker;
};
