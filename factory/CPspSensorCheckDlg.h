// The check wizard's Sensor page: every tested switch and paper sensor must first read off
// steadily, then each must have been held on steadily once. Pictures show the live state of each
// sensor and whether it has been seen.
#pragma once

#include <atomic>

#include "CCheckTemplatePropertyPage.h"

class CPspSensorCheckDlg : public CCheckTemplatePropertyPage
{
public:
    enum
    {
        SENSOR_PICTURES = 20,
        TIMER_DISPLAY = 100
    };

    // One sensor's pictures: its live state and whether the check has seen it.
    struct SensorPicture
    {
        DWORD bit;
        int live;
        UINT bitmapSet;
        UINT bitmapClear;
        int detected;
    };

    explicit CPspSensorCheckDlg(CResultSet* pResults);

    BOOL OnInitDialog() override;
    CString GetCheckName() override { return "Sensor Check"; }
    int AutoAdvance() override { return 1; }
    int RecordPassResult() override { return 1; }
    int DoCheck() override;

    // The status bits the check tests on the scanner's model; none for an unknown one.
    static DWORD TestedBits();
    // The status word, big-endian; a short reply gives the bytes present.
    static DWORD ReadStatusWord();

    DWORD GetLiveWord() const { return m_LiveWord; }
    DWORD GetDetectedWord() const { return m_DetectedWord; }

protected:
    afx_msg void OnTimer(UINT_PTR nIDEvent);

    // The rows of the scanner's model group and their count.
    static const SensorPicture* ModelPictures(int* pCount);

    CBitmap m_SensorBitmaps[SENSOR_PICTURES];
    std::atomic<bool> m_bDisplay;
    std::atomic<DWORD> m_LiveWord;
    std::atomic<DWORD> m_DetectedWord;

    DECLARE_MESSAGE_MAP()
};
