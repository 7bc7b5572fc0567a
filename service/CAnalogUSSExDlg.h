// The ultrasonic sensor page of the analog frame: its levels as bars and hex values and its
// detection flags as lamps.
#pragma once

#include "AfxUi.h"
#include "CBitmap.h"
#include "CDataExchange.h"
#include "CDialog.h"
#include "CProgressCtrl.h"

class CAnalogUSSExDlg : public CDialog
{
public:
    CAnalogUSSExDlg();
    ~CAnalogUSSExDlg() override;

    HBITMAP GetLampBitmap(BOOL on) const { return on ? HBITMAP(m_LampOn) : HBITMAP(m_LampOff); }
    HBITMAP GetPhaseBitmap(BOOL on) const { return on ? HBITMAP(m_PhaseOn) : HBITMAP(m_PhaseOff); }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void ShowPage(const BYTE* page);

    CProgressCtrl m_SonicBar, m_NoiseBar, m_PaperBar;
    CBitmap m_LampOn, m_LampOff, m_PhaseOn, m_PhaseOff;
};
