/*
 * Drives the jog motor through the scanner from the bar's position. Start and Stop swallow command
 * errors, and m_bRunning changes only when the command returns without throwing.
 */
#include "CJogScrollBar.h"

#include "CCmdError.h"
#include "CCmdErrorPtr.h"
#include "CDataScrollBar.h"
#include "CScannerZelto.h"
#include "ProgramUtil.h"
#include "WinThread.h"

namespace
{
// Time for the jog motor to stop before it starts again at the new speed.
const DWORD kJogRestartMs = 300;
} // namespace

void CJogScrollBar::Start()
{
    CScannerZelto* pScanner = GetScanner();
    if (!pScanner)
        return;
    try
    {
        pScanner->StartJogMotor(WORD(GetScrollPos()), 0, FALSE);
        m_bRunning = TRUE;
    }
    catch (CCmdError* e)
    {
        // Taking ownership disposes of the error; m_bRunning keeps its old value.
        CCmdErrorPtr owned(e);
    }
}

void CJogScrollBar::Stop()
{
    CScannerZelto* pScanner = GetScanner();
    if (!m_bRunning || !pScanner)
        return;
    try
    {
        pScanner->StopJogMotor(0, 0, FALSE);
        m_bRunning = FALSE;
    }
    catch (CCmdError* e)
    {
        CCmdErrorPtr owned(e);
    }
}

void CJogScrollBar::OnScroll(UINT nSBCode, UINT nPos)
{
    int nNew = GetScrollPos();
    // StepScrollPosition works out the new position from the scroll code and thumb position.
    StepScrollPosition(this, nSBCode, nPos, &nNew);
    SetScrollPos(nNew, TRUE);
    // Stop does nothing unless the motor counts as running, but Start is always sent, so any
    // finished scroll starts the motor; the 300 ms sleep blocks this thread.
    if (nSBCode == SB_ENDSCROLL)
    {
        Stop();
        Sleep(kJogRestartMs);
        Start();
    }
}
