// The test driver: a scripted user for dialog tests. It is inert unless a test makes one (one
// at a time). It hears of every modal loop (dialogs by template id, message boxes, property
// sheets) and runs the test's steps inside it; it answers message boxes and file pickers by
// rule; it acts on controls through their widgets as a user would; it bounds every wait. What
// the test did not expect is reported in Failures() as it happens: a message box that no rule
// answers as it appears (once the test refuses such boxes), a picker that no rule answers, a
// dialog or message box still open at its deadline. The first such failure ends the run: every
// loop then open ends at once (message boxes with their default answer, dialogs with IDCANCEL),
// and so does every loop that starts after it, so a test whose script broke ends within moments
// with the fault as its reason.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "CDialog.h"
#include "CPropertySheet.h"
#include "SxhUiHooks.h"

class SxhTestDriver : private SxhUiObserver
{
public:
    SxhTestDriver();
    ~SxhTestDriver() override;
    SxhTestDriver(const SxhTestDriver&) = delete;
    SxhTestDriver& operator=(const SxhTestDriver&) = delete;

    // ---- Modal loops ----
    // step runs each time a dialog of the template opens, inside its loop.
    void OnModal(UINT templateId, std::function<void(CDialog&)> step);
    void OnPropertySheet(std::function<void(CPropertySheet&)> step);
    // A dialog or property sheet still running this long (real time) is reported and ended.
    void SetModalTimeout(DWORD realMs) { m_modalTimeoutMs = realMs; }
    // DoModal bounded by realMs of real time (then ended and reported).
    INT_PTR RunModal(CDialog& dlg, DWORD realMs);
    // The template ids of the dialogs opened so far, in order (message boxes as 0).
    const std::vector<UINT>& OpenedDialogs() const { return m_opened; }

    // ---- Message boxes ----
    struct MessageBoxSeen
    {
        std::string text;
        std::string caption;
        UINT type = 0;
        BOOL fromWorker = FALSE;
        HWND owner = NULL;
        int answer = 0;
    };
    // Rules are tried in the order given; the first that matches answers.
    void AnswerMessageBox(std::function<bool(const SxhMessageBoxInfo&)> match, int result);
    void AnswerMessageBoxContaining(const std::string& textPart, int result);
    // From now on a box that no rule answers is not expected: it is reported as it appears and
    // ends the run, rather than waiting for the test's steps to press its buttons.
    void RefuseUnansweredMessageBoxes() { m_refuseUnanswered = true; }
    // Drops every rule given so far, so that a test can answer before a fixture's catch-all.
    void ClearMessageBoxRules() { m_boxRules.clear(); }
    const std::vector<MessageBoxSeen>& MessageBoxes() const { return m_boxes; }

    // ---- File pickers ----
    // path "" answers Cancel.
    void AnswerFileDialog(std::function<bool(const SxhFileDialogInfo&)> match, const std::string& path);
    const std::vector<SxhFileDialogInfo>& FileDialogs() const { return m_pickers; }

    // ---- Acting as the user (UI thread). FALSE when the control cannot take the action. ----
    bool Click(HWND h) const;
    bool Click(const CWnd& parent, int id) const { return Click(Item(parent, id)); }
    bool SetText(HWND h, const std::string& text) const;
    bool SetText(const CWnd& parent, int id, const std::string& text) const
    {
        return SetText(Item(parent, id), text);
    }
    bool SelectItem(HWND h, int index) const;
    bool SelectItem(const CWnd& parent, int id, int index) const
    {
        return SelectItem(Item(parent, id), index);
    }
    // Clicks the box until it shows the state (a radio only goes on).
    bool SetCheck(HWND h, int state) const;
    bool SetCheck(const CWnd& parent, int id, int state) const { return SetCheck(Item(parent, id), state); }
    bool Scroll(HWND h, int code, int pos = 0) const;
    bool Scroll(const CWnd& parent, int id, int code, int pos = 0) const
    {
        return Scroll(Item(parent, id), code, pos);
    }
    bool Spin(HWND h, int steps) const;
    bool Spin(const CWnd& parent, int id, int steps) const { return Spin(Item(parent, id), steps); }
    bool DoubleClickItem(HWND h, int index) const;
    bool PressKey(HWND h, UINT vk) const;
    // With modifier keys held: MOD_ALT, MOD_CONTROL, MOD_SHIFT.
    bool PressKey(HWND h, UINT vk, UINT modifiers) const;
    bool Close(HWND dialog) const;
    bool SysCommand(HWND dialog, UINT id) const;

    // ---- Reading ----
    static HWND Item(const CWnd& parent, int id) { return ::GetDlgItem(parent.m_hWnd, id); }
    std::string GetText(HWND h) const;
    std::string GetText(const CWnd& parent, int id) const { return GetText(Item(parent, id)); }
    // The control's own state (WS_VISIBLE / WS_DISABLED), not its parents'.
    bool IsVisible(HWND h) const;
    bool IsVisible(const CWnd& parent, int id) const { return IsVisible(Item(parent, id)); }
    bool IsEnabled(HWND h) const;
    bool IsEnabled(const CWnd& parent, int id) const { return IsEnabled(Item(parent, id)); }
    int GetCheck(HWND h) const;
    int GetCheck(const CWnd& parent, int id) const { return GetCheck(Item(parent, id)); }
    // Combo box, list box: the items and the selection; list view: rows.
    std::vector<std::string> Items(HWND h) const;
    int GetCurSel(HWND h) const;
    // Scroll bar, trackbar, progress bar, up-down control.
    int GetPos(HWND h) const;
    std::string ItemText(HWND listView, int row, int column) const;

    // ---- Time, messages, pictures ----
    // fn runs on the UI thread after ms of the platform's clock.
    void After(DWORD ms, std::function<void()> fn);
    bool PumpUntil(const std::function<bool()>& done, DWORD realMs) const;
    // WM_DEVICECHANGE to target, or to every top-level window; the data is copied and kept.
    void PostDeviceChange(UINT event, const DEV_BROADCAST_HDR* data = nullptr, HWND target = NULL);
    bool RenderToPng(HWND h, const std::string& path) const;

    // The geometry faults of a built dialog: controls outside it, visible controls that overlap
    // (group boxes, frames and the template's shared places left out), texts that do not fit.
    static std::vector<std::string> CheckLayout(HWND dialog);

    const std::vector<std::string>& Failures() const { return m_failures; }
    // Reports the failure and ends the run as described at the top (UI thread).
    void AddFailure(const std::string& what);

private:
    void OnModalStart(HWND h) override;
    void OnModalEnd(HWND h) override;
    BOOL OnFileDialog(const SxhFileDialogInfo& info, std::string& path) override;
    void ArmDeadline(HWND h, DWORD realMs, int answer);
    void Abandon();
    void EndUnattended(HWND h);

    struct ModalRule
    {
        UINT id;
        std::function<void(CDialog&)> step;
    };
    struct BoxRule
    {
        std::function<bool(const SxhMessageBoxInfo&)> match;
        int result;
    };
    struct PickerRule
    {
        std::function<bool(const SxhFileDialogInfo&)> match;
        std::string path;
    };

    std::vector<ModalRule> m_modal;
    std::vector<std::function<void(CPropertySheet&)>> m_sheets;
    std::vector<BoxRule> m_boxRules;
    std::vector<PickerRule> m_pickerRules;
    std::vector<MessageBoxSeen> m_boxes;
    std::vector<SxhFileDialogInfo> m_pickers;
    std::vector<UINT> m_opened;
    std::vector<std::string> m_failures;
    std::vector<std::unique_ptr<std::vector<BYTE>>> m_deviceData;
    DWORD m_modalTimeoutMs;
    // Each modal start has its own number, so a late deadline cannot end a later loop.
    std::shared_ptr<unsigned> m_serial;
    std::vector<std::pair<HWND, unsigned>> m_running;
    CWnd* m_boundDialog;
    DWORD m_boundMs;
    bool m_refuseUnanswered;
    // Set by the first failure: from then on every loop ends as it starts.
    bool m_abandoned;

    // A deadline is kept on the UI thread's loop; should that loop itself not run, a thread of
    // its own stops the test instead of letting it hang.
    void Watch();
    void Unwatch(unsigned serial);
    std::mutex m_watchMutex;
    std::condition_variable m_watchCv;
    bool m_stopWatch = false;
    std::map<unsigned, std::pair<std::chrono::steady_clock::time_point, std::string>> m_watched;
    std::thread m_watchdog;
};
