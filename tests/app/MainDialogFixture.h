// The main dialog on the simulated unit at a chosen level, with one step run inside it at a time.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "AppFixture.h"
#include "CZeltoToolDlg.h"
#include "LocDialog.h"
#include "resource.h"

class MainDialogTest : public AppTest
{
protected:
    virtual void Open(int level, const char* product = "SX-H480")
    {
        device->Identity().product = product;
        device->Identity().revision = "1.20";
        InstallSimulator();
        app->m_nUserLevel = level;
        ASSERT_TRUE(app->m_Scanner.OpenByName(CZeltoToolApp::kDeviceName));
    }
    // A fresh unit in place of the one in use.
    void Reopen(int level, const char* product = "SX-H480")
    {
        app->m_Scanner.CloseDevice();
        sim.reset();
        device = std::make_shared<SimDevice>();
        Open(level, product);
    }
    // The driver's rules stay for the whole test, so the main dialog's one rule runs the current
    // step, then closes the dialog.
    template <class TDialog = CZeltoToolDlg> void Run(std::function<void(CDialog&)> step)
    {
        if (!m_bRuleSet)
        {
            m_bRuleSet = true;
            driver.OnModal(IDD_ZELTOTOOL_DIALOG, [this](CDialog& dlg) {
                m_hMain = dlg.m_hWnd;
                m_Step(dlg);
                driver.Click(dlg, IDC_CLOSE);
            });
        }
        m_Step = std::move(step);
        TDialog dlg;
        LocDoModal(dlg, IDD_ZELTOTOOL_DIALOG);
    }

    DWORD TotalCountOnUnit()
    {
        const std::vector<BYTE> page = ServicePage();
        return DWORD(page[4]) << 24 | DWORD(page[5]) << 16 | DWORD(page[6]) << 8 | page[7];
    }

    HWND m_hMain = NULL;

private:
    bool m_bRuleSet = false;
    std::function<void(CDialog&)> m_Step;
};
