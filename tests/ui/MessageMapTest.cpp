// Every message-map entry decodes its message's parameters for its handler, and a derived map
// is consulted before its base's.
#include <gtest/gtest.h>

#include <algorithm>

#include "SampleDialog.h"
#include "SxhTestDriver.h"

namespace
{
// Each handler appends exactly one formatted line here. The tests compare these lines, so both the
// handler chosen and the decoded parameters are checked.
std::vector<std::string> g_seen;

// Formats a name and three integers. For example, Seen("size", 0, 30, 40) gives "size 0 30 40",
// and arguments left out print as 0.
void Seen(const char* what, long long a = 0, long long b = 0, long long c = 0)
{
    char buf[128];
    snprintf(buf, sizeof buf, "%s %lld %lld %lld", what, a, b, c);
    g_seen.push_back(buf);
}

class CProbeBase : public CWnd
{
protected:
    afx_msg void OnTimer(UINT_PTR id) { Seen("base.timer", (long long)id); }
    afx_msg void OnClose() { Seen("base.close"); }
    DECLARE_MESSAGE_MAP()
};

// CProbe maps WM_TIMER again but not WM_CLOSE. WM_TIMER must therefore reach the derived handler
// ("timer"), while WM_CLOSE falls through to the base map ("base.close").
class CProbe : public CProbeBase
{
protected:
    afx_msg void OnTimer(UINT_PTR id) { Seen("timer", (long long)id); }
    afx_msg void OnSize(UINT type, int cx, int cy) { Seen("size", type, cx, cy); }
    afx_msg void OnMove(int x, int y) { Seen("move", x, y); }
    afx_msg void OnLButtonDown(UINT flags, CPoint p) { Seen("ldown", flags, p.x, p.y); }
    afx_msg void OnLButtonUp(UINT flags, CPoint p) { Seen("lup", flags, p.x, p.y); }
    afx_msg void OnLButtonDblClk(UINT flags, CPoint p) { Seen("ldbl", flags, p.x, p.y); }
    afx_msg void OnRButtonDown(UINT flags, CPoint p) { Seen("rdown", flags, p.x, p.y); }
    afx_msg void OnMouseMove(UINT flags, CPoint p) { Seen("move.mouse", flags, p.x, p.y); }
    afx_msg void OnSysCommand(UINT id, LPARAM lp) { Seen("syscmd", id, lp); }
    // Returns a fixed, recognisable value, so the test can see that the handler's result became
    // the message's result.
    afx_msg HCURSOR OnQueryDragIcon() { return HCURSOR(uintptr_t(0x1234)); }
    afx_msg BOOL OnDeviceChange(UINT event, DWORD_PTR data)
    {
        // The comma operator records the call first and then returns TRUE, which the table expects
        // as the message result.
        return Seen("device", event, (long long)data), TRUE;
    }
    afx_msg BOOL OnEraseBkgnd(CDC* pDC) { return Seen("erase", pDC != nullptr), TRUE; }
    afx_msg void OnShowWindow(BOOL show, UINT status) { Seen("show", show, status); }
    afx_msg void OnKeyDown(UINT ch, UINT rep, UINT flags) { Seen("key", ch, rep, flags); }
    afx_msg void OnDestroy()
    {
        Seen("destroy");
        // Calling the base handler lets the normal destruction carry on. The "destroy" line is
        // looked for after the dialog has closed.
        CWnd::OnDestroy();
    }
    afx_msg void OnRange(UINT id) { Seen("range", id); }
    afx_msg void OnControl() { Seen("control"); }
    // The result is w + l, so the WM_USER + 9 step with 4 and 5 expects 9.
    afx_msg LRESULT OnPrivate(WPARAM w, LPARAM l) { return Seen("private", (long long)w, l), LRESULT(w + l); }
    // The value written through r becomes the result of WM_NOTIFY, which is 77 in the table.
    afx_msg void OnNotifyX(NMHDR* h, LRESULT* r)
    {
        Seen("notify", (long long)(int)h->code, (long long)h->idFrom);
        *r = 77;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CProbeBase, CWnd)
ON_WM_TIMER()
ON_WM_CLOSE()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CProbe, CProbeBase)
ON_WM_TIMER()
ON_WM_SIZE()
ON_WM_MOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_SYSCOMMAND()
ON_WM_QUERYDRAGICON()
ON_WM_DEVICECHANGE()
ON_WM_ERASEBKGND()
ON_WM_SHOWWINDOW()
ON_WM_KEYDOWN()
ON_WM_DESTROY()
ON_COMMAND_RANGE(100, 110, &CProbe::OnRange)
ON_CONTROL(EN_KILLFOCUS, 120, &CProbe::OnControl)
ON_MESSAGE(WM_USER + 9, &CProbe::OnPrivate)
ON_NOTIFY(NM_CLICK, 130, &CProbe::OnNotifyX)
END_MESSAGE_MAP()
} // namespace

TEST(MessageMap, EntriesDecodeTheirParameters)
{
    g_seen.clear();
    SxhTestDriver d;
    CSampleDialog dlg;
    CProbe probe;
    d.OnModal(IDD_CONTROL_SAMPLE,
              [&](CDialog&)
              {
                  ASSERT_TRUE(probe.SubclassDlgItem(IDC_SAMPLE_VALUE, &dlg));
                  HWND h = probe.m_hWnd;
                  // hwndFrom is h, idFrom is 130 and code is NM_CLICK, matching the ON_NOTIFY
                  // entry.
                  NMHDR nm{h, 130, NM_CLICK};
                  struct Step
                  {
                      UINT msg;
                      WPARAM wp;
                      LPARAM lp;
                      const char* seen;
                      LRESULT result;
                  };
                  // Each step gives a message, its parameters, the single line its handler must
                  // record and the expected result. WM_MOVE with MAKELPARAM(-2, 7) expects x -2,
                  // so the low word must be read as signed. MK_RBUTTON prints as 2, VK_F1 as 112,
                  // DBT_DEVICEARRIVAL as 32768 and NM_CLICK as -2. Handled commands are expected
                  // to return 1.
                  const Step steps[] = {
                      {WM_TIMER, 5, 0, "timer 5 0 0", 0},
                      {WM_CLOSE, 0, 0, "base.close 0 0 0", 0},
                      {WM_SIZE, SIZE_RESTORED, MAKELPARAM(30, 40), "size 0 30 40", 0},
                      {WM_MOVE, 0, MAKELPARAM(-2, 7), "move -2 7 0", 0},
                      {WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 4), "ldown 1 3 4", 0},
                      {WM_LBUTTONUP, 0, MAKELPARAM(3, 4), "lup 0 3 4", 0},
                      {WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(1, 2), "ldbl 1 1 2", 0},
                      {WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 6), "rdown 2 5 6", 0},
                      {WM_MOUSEMOVE, 0, MAKELPARAM(8, 9), "move.mouse 0 8 9", 0},
                      {WM_SYSCOMMAND, 0x10, 3, "syscmd 16 3 0", 0},
                      {WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 44, "device 32768 44 0", TRUE},
                      {WM_SHOWWINDOW, TRUE, 0, "show 1 0 0", 0},
                      {WM_KEYDOWN, VK_F1, MAKELPARAM(1, 59), "key 112 1 59", 0},
                      {WM_COMMAND, MAKEWPARAM(105, BN_CLICKED), LPARAM(h), "range 105 0 0", 1},
                      {WM_COMMAND, MAKEWPARAM(120, EN_KILLFOCUS), LPARAM(h), "control 0 0 0", 1},
                      {WM_USER + 9, 4, 5, "private 4 5 0", 9},
                      {WM_NOTIFY, 130, LPARAM(&nm), "notify -2 130 0", 77},
                  };
                  for (const Step& s : steps)
                  {
                      SCOPED_TRACE(s.seen);
                      g_seen.clear();
                      LRESULT r = probe.SendMessage(s.msg, s.wp, s.lp);
                      // Exactly one line per message: a message that also reached the base map, or
                      // reached no handler, fails here.
                      ASSERT_EQ(g_seen.size(), 1u);
                      EXPECT_EQ(g_seen[0], s.seen);
                      EXPECT_EQ(r, s.result);
                  }
                  EXPECT_EQ(probe.SendMessage(WM_QUERYDRAGICON), 0x1234);
                  // Codes and ids outside the entries go on to the control's own procedure.
                  g_seen.clear();
                  // Id 111 lies outside the range 100..110, and EN_CHANGE is not the code mapped
                  // for id 120, so neither may reach a handler.
                  EXPECT_EQ(probe.SendMessage(WM_COMMAND, MAKEWPARAM(111, BN_CLICKED), LPARAM(h)), 0);
                  EXPECT_EQ(probe.SendMessage(WM_COMMAND, MAKEWPARAM(120, EN_CHANGE), LPARAM(h)), 0);
                  EXPECT_TRUE(g_seen.empty());
                  // The static's own messages still work behind the object.
                  probe.SetWindowText("42");
                  // Messages that are not in the map still reach the static's own procedure, so
                  // setting and reading the text works through the object.
                  EXPECT_EQ(d.GetText(h), "42");
                  // Cleared just before closing, so only the lines recorded during teardown are
                  // left for the check after RunModal.
                  g_seen.clear();
                  dlg.EndDialog(IDOK);
              });
    d.RunModal(dlg, 10000);
    EXPECT_EQ(probe.m_hWnd, (HWND)NULL);
    EXPECT_NE(std::find(g_seen.begin(), g_seen.end(), "destroy 0 0 0"), g_seen.end());
}
