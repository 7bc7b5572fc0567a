/*
 * Runs the axis measurement on a worker: the caller's setup and one pixel-sum measurement, then
 * one line-sum reading each time the UI thread takes the previous one. Each reading is made under
 * m_Lock, and m_nFresh counts the readings not yet taken. The scanner's settings are saved first
 * and restored when the worker ends, after a command error as well.
 */
#include "CAxisSampler.h"

#include "CCmdError.h"
#include "CCritSectionLock.h"
#include "CScannerZelto.h"
#include "ProgramUtil.h"

CAxisSampler::CAxisSampler() : m_nFresh(0) {}

CAxisSampler::~CAxisSampler()
{
    m_Worker.Stop();
}

BOOL CAxisSampler::Start(SETUP setup)
{
    if (m_Worker.IsStarted())
        return FALSE;
    m_Setup = std::move(setup);
    return m_Worker.Start(&CAxisSampler::Thread, this);
}

void CAxisSampler::Stop()
{
    m_Worker.Stop();
    m_nFresh = 0;
}

BOOL CAxisSampler::HasData()
{
    CCritSectionLock lock(m_Lock);
    return m_Sums.GetSize() > 0;
}

BOOL CAxisSampler::TakeFresh(CSumBuf& out)
{
    if (m_nFresh <= 0)
        return FALSE;
    // Counting down before the copy and signalling after it lets the worker read the next line
    // only once this one is taken.
    --m_nFresh;
    {
        CCritSectionLock lock(m_Lock);
        out.Copy(m_Sums);
    }
    m_Worker.Signal();
    return TRUE;
}

UINT CAxisSampler::Thread(LPVOID pSampler)
{
    static_cast<CAxisSampler*>(pSampler)->Run();
    return 0;
}

void CAxisSampler::Run()
{
    if (m_nFresh > 0)
        return;
    CScanner* scanner = GetScanner();
    const CSetting saved(static_cast<const CSetting*>(scanner));
    try
    {
        {
            CCritSectionLock lock(m_Lock);
            if (m_Setup)
                m_Setup(*scanner);
            scanner->MeasurePixelSums(m_Sums);
        }
        ++m_nFresh;
        // Every wait is outside the lock, so the UI thread can always take the reading.
        while (m_Worker.WaitTaken())
        {
            {
                CCritSectionLock lock(m_Lock);
                scanner->ReadLineSums(m_Sums);
            }
            ++m_nFresh;
        }
    }
    catch (CCmdError* e)
    {
        delete e;
        CCritSectionLock lock(m_Lock);
        if (m_Sums.GetSize() > 0)
        {
            // Emptying the sums makes HasData FALSE, so the view stops drawing the last good
            // reading.
            m_Sums.RemoveAll();
            ++m_nFresh;
        }
    }
    scanner->CopySettingsFrom(&saved);
}
