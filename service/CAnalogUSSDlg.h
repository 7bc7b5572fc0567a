// A plainer ultrasonic sensor page: the levels as hex values, the flags and the phase bits as
// lamps. No frame of the tool shows it.
#pragma once

#include "AfxUi.h"
#include "CBitmap.h"
#include "CDialog.h"

class CAnalogUSSDlg : public CDialog
{
public:
    CAnalogUSSDlg();
    ~CAnalogUSSDlg() override;

    HBITMAP GetLampBitmap(BOOL on) const { return on ? HBITMAP(m_LampOn) : HBITMAP(m_LampOff); }
    HBITMAP GetPhaseBitmap(BOOL on) const { return on ? HBITMAP(m_PhaseOn) : HBITMAP(m_PhaseOff); }

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void ShowPage(const BYTE* page);

    CBitmap m_LampOn, m_LampOff, m_PhaseOn, m_PhaseOff;
};
