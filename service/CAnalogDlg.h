// A frame of live sensor pages: a worker reads the ultrasonic sensor page ten times a second and
// the frame hands each new page to the page in view.
#pragma once

#include <memory>
#include <vector>

#include "AfxUi.h"
#include "CComboBox.h"
#include "CDataExchange.h"
#include "CDialog.h"
#include "CStatic.h"

class CAnalogDlg : public CDialog
{
public:
    enum
    {
        // To the frame: a new page has been read. To a page: wParam bytes at lParam, valid for the
        // call only.
        WM_SENSOR_PAGE = 0x8000,
        READ_PERIOD_MS = 100,
        STOP_WAIT_MS = 5000,
        PAGE_BYTES = 128
    };

    CAnalogDlg();
    ~CAnalogDlg() override;

    int GetPageCount() const { return int(m_Pages.size()); }
    CDialog* GetPage(int index) const;
    CDialog* GetCurrentPage() const { return m_pCurrentPage; }

    // What the frame and its worker share. The worker holds it too, so a worker that is still in
    // a command when the frame is gone finds the frame's window cleared and touches nothing else.
    struct Shared;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    afx_msg void OnCbnSelendokPages();
    afx_msg void OnBnClickedClose();
    afx_msg void OnDestroy();

    BOOL AddPage(std::unique_ptr<CDialog> page, LPCSTR name, UINT nIDTemplate);
    void ShowPage(int index);
    BOOL StartWorker();
    static UINT SensorThread(LPVOID shared);

    std::vector<std::unique_ptr<CDialog>> m_Pages;
    CDialog* m_pCurrentPage;
    std::shared_ptr<Shared> m_pShared;
    CComboBox m_PageCombo;
    CStatic m_Place;
    HANDLE m_hThread;

    DECLARE_MESSAGE_MAP()
};
