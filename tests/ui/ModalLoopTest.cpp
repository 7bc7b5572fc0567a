// Modal loops, building from templates, child walks, modeless children and data exchange.
#include <gtest/gtest.h>

#include "SampleDialog.h"
#include "SxhTestDriver.h"

namespace
{
// A dialog on the IDD_SAMPLE_CHILD template with no overrides, created modeless inside a running
// dialog.
class CChildEditor : public CDialog
{
public:
    CChildEditor() : CDialog(IDD_SAMPLE_CHILD) {}
};

// Ends itself from OnInitDialog, as a dialog that cannot start does.
class CRefusingDialog : public CDialog
{
public:
    CRefusingDialog() : CDialog(IDD_SAMPLE_PAGE1) {}
    // Ends with IDABORT before the modal loop starts. The test expects DoModal to return that
    // code, no dialog to be recorded as opened, and m_hWnd to be cleared.
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        EndDialog(IDABORT);
        return TRUE;
    }
};

// m_number starts at 17 so the test can read "17" from the edit box right after opening. m_text
// takes no part in the exchange.
class CExchangeDialog : public CDialog
{
public:
    CExchangeDialog() : CDialog(IDD_SAMPLE_PAGE1) {}
    int m_number = 17;
    CString m_text;

protected:
    // Formats the int into the edit box on load and parses it on save. Text that is not an integer
    // fails the save with a message box and keeps the dialog open.
    void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, IDC_SAMPLE_PAGE_EDIT, m_number); }
};
} // namespace

TEST(ModalLoop, ANestedLoopEndsWithItsOwnCodeAndTheOuterOneGoesOn)
{
    SxhTestDriver d;
    CSampleDialog outer;
    INT_PTR innerResult = 0;
    bool ownerDisabledDuringInner = false, ownerEnabledAfter = false;
    // Both dialogs use IDD_CONTROL_SAMPLE, so a handler may be called for either one. Each handler
    // compares the dialog it is given with its own object and returns for the other.
    d.OnModal(IDD_CONTROL_SAMPLE,
              [&](CDialog& now)
              {
                  if (&now != &outer)
                      return;
                  CSampleDialog inner;
                  CDialog* pInner = &inner;
                  // The inner dialog's owner is the outer one, which is disabled while it runs.
                  inner.m_pParentWnd = &outer;
                  d.OnModal(IDD_CONTROL_SAMPLE,
                            [&, pInner](CDialog& now)
                            {
                                if (&now != pInner)
                                    return;
                                ownerDisabledDuringInner = !::IsWindowEnabled(outer.m_hWnd);
                                // Waiting until inner records its timer shows that the nested loop
                                // dispatches messages. The final checks expect outer never to see
                                // timer 1.
                                pInner->SetTimer(1, 10, NULL);
                                d.PumpUntil([&] { return !inner.events.empty(); }, 2000);
                                // Ends only the inner loop: inner.DoModal returns 7 while the
                                // outer loop keeps running.
                                pInner->EndDialog(7);
                            });
                  innerResult = inner.DoModal();
                  ownerEnabledAfter = ::IsWindowEnabled(outer.m_hWnd) != FALSE;
                  // The outer loop still runs: its own timer ticks, then it ends with its own code.
                  outer.SetTimer(2, 10, NULL);
                  d.PumpUntil([&] { return outer.Saw(WM_TIMER, 0, 2); }, 2000);
                  outer.EndDialog(5);
              });
    EXPECT_EQ(d.RunModal(outer, 10000), 5);
    EXPECT_EQ(innerResult, 7);
    EXPECT_TRUE(ownerDisabledDuringInner);
    EXPECT_TRUE(ownerEnabledAfter);
    EXPECT_TRUE(outer.Saw(WM_TIMER, 0, 2));
    EXPECT_FALSE(outer.Saw(WM_TIMER, 0, 1));
    EXPECT_EQ(d.OpenedDialogs(), (std::vector<UINT>{IDD_CONTROL_SAMPLE, IDD_CONTROL_SAMPLE}));
    EXPECT_TRUE(d.Failures().empty());
}

TEST(ModalLoop, EndDialogDuringInitialisationSkipsTheLoop)
{
    SxhTestDriver d;
    CRefusingDialog dlg;
    EXPECT_EQ(d.RunModal(dlg, 2000), IDABORT);
    EXPECT_TRUE(d.OpenedDialogs().empty());
    EXPECT_EQ(dlg.m_hWnd, (HWND)NULL);
}

TEST(ModalLoop, AnUnattendedDialogIsEndedAndReported)
{
    SxhTestDriver d;
    CSampleDialog dlg;
    // No handler ends this dialog, so after the 200 limit the driver ends it with IDCANCEL. It
    // records exactly one failure, naming the dialog as quoted below.
    EXPECT_EQ(d.RunModal(dlg, 200), IDCANCEL);
    ASSERT_EQ(d.Failures().size(), 1u);
    EXPECT_NE(d.Failures()[0].find("dialog 9000 \"Control Sample\""), std::string::npos);
}

TEST(ModalLoop, ChildWalksSeeTheTemplateOrder)
{
    SxhTestDriver d;
    CSampleDialog dlg;
    const SXH_DLGTEMPLATE* t = SxhFindDialogTemplate(IDD_CONTROL_SAMPLE);
    ASSERT_NE(t, nullptr);
    d.OnModal(IDD_CONTROL_SAMPLE,
              [&](CDialog&)
              {
                  std::vector<int> forward, backward;
                  CWnd* last = nullptr;
                  // Forward walk through GW_HWNDNEXT. last keeps the final child so the backward
                  // walk can start there.
                  for (CWnd* c = dlg.GetWindow(GW_CHILD); c; c = c->GetWindow(GW_HWNDNEXT))
                  {
                      forward.push_back(c->GetDlgCtrlID());
                      last = c;
                  }
                  for (CWnd* c = last; c; c = c->GetWindow(GW_HWNDPREV))
                      backward.insert(backward.begin(), c->GetDlgCtrlID());
                  std::vector<int> expected;
                  for (int i = 0; i < t->itemCount; ++i)
                      expected.push_back(t->items[i].id);
                  EXPECT_EQ(forward, expected);
                  EXPECT_EQ(backward, expected);
                  // Each child is of its template class, and a temporary object of the control's kind.
                  char cls[32];
                  ::GetClassNameA(::GetDlgItem(dlg.m_hWnd, IDC_SAMPLE_HSCROLL), cls, sizeof cls);
                  EXPECT_STREQ(cls, "ScrollBar");
                  EXPECT_NE(dynamic_cast<CScrollBar*>(dlg.GetDlgItem(IDC_SAMPLE_HSCROLL)), nullptr);
                  EXPECT_EQ(dlg.GetDlgItem(IDC_SAMPLE_CHECK), &dlg.m_check); // bound by DDX_Control
                  EXPECT_EQ(dlg.GetDlgItem(4242), nullptr);
                  dlg.EndDialog(IDOK);
              });
    d.RunModal(dlg, 10000);
}

TEST(ModalLoop, TheTemplateFontDecidesTheDialogUnits)
{
    CDialogTemplate small, large;
    ASSERT_TRUE(small.Load(MAKEINTRESOURCE(IDD_CONTROL_SAMPLE)));
    // large is the same template with only its font changed to 14 points, so any difference in
    // units or size comes from the font.
    large = small;
    ASSERT_TRUE(large.SetFont("MS Sans Serif", 14));
    CString face;
    WORD size = 0;
    large.GetFont(face, size);
    EXPECT_EQ(size, 14);
    EXPECT_FALSE(small.Load(MAKEINTRESOURCE(4242)));

    SIZE units[2] = {}, client[2] = {};
    const CDialogTemplate* tpls[2] = {&small, &large};
    for (int i = 0; i < 2; ++i)
    {
        SxhTestDriver d;
        CSampleDialog dlg;
        // Built from the in-memory template. The handler still matches it by IDD_CONTROL_SAMPLE,
        // and the handle check keeps it to this dialog.
        dlg.InitModalIndirect(*tpls[i]);
        d.OnModal(IDD_CONTROL_SAMPLE,
                  [&, i](CDialog& now)
                  {
                      if (now.m_hWnd != dlg.m_hWnd)
                          return;
                      units[i] = SxhGetDialogBaseUnits(dlg.m_hWnd);
                      CRect r;
                      dlg.GetClientRect(&r);
                      client[i] = r.Size();
                      // A rectangle of 4 x 8 dialog units is one base unit each way.
                      CRect one(0, 0, 4, 8);
                      dlg.MapDialogRect(&one);
                      EXPECT_EQ(one.Width(), units[i].cx);
                      EXPECT_EQ(one.Height(), units[i].cy);
                      dlg.EndDialog(IDOK);
                  });
        d.RunModal(dlg, 10000);
    }
    EXPECT_GT(units[1].cx, units[0].cx);
    EXPECT_GT(units[1].cy, units[0].cy);
    // The client area is the template's 320 by 210 dialog units scaled the same way. For example,
    // a base unit width of 6 gives 320 * 6 / 4 = 480 pixels.
    EXPECT_EQ(client[0].cx, 320 * units[0].cx / 4);
    EXPECT_EQ(client[0].cy, 210 * units[0].cy / 8);
    EXPECT_GT(client[1].cx, client[0].cx);
}

TEST(ModalLoop, AModelessChildSitsAtItsPlaceholder)
{
    SxhTestDriver d;
    CSampleDialog dlg;
    d.OnModal(IDD_CONTROL_SAMPLE,
              [&](CDialog&)
              {
                  CChildEditor editor;
                  ASSERT_TRUE(editor.Create(IDD_SAMPLE_CHILD, &dlg));
                  EXPECT_EQ(editor.GetParent(), &dlg);
                  EXPECT_TRUE(editor.GetStyle() & WS_CHILD);
                  CRect place;
                  dlg.GetDlgItem(IDC_SAMPLE_PLACEHOLDER)->GetWindowRect(&place);
                  // A child is positioned in dlg's client coordinates, so the placeholder's screen
                  // rectangle is converted first.
                  dlg.ScreenToClient(&place);
                  // Moves the editor only: SWP_NOSIZE keeps its size and SWP_NOZORDER keeps its
                  // place among the children.
                  editor.SetWindowPos(NULL, place.left, place.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
                  CRect r;
                  editor.GetWindowRect(&r);
                  dlg.ScreenToClient(&r);
                  EXPECT_EQ(r.TopLeft(), place.TopLeft());
                  // Its controls are its own children, found by id through it.
                  EXPECT_NE(editor.GetDlgItem(IDC_SAMPLE_CHILD_EDIT), nullptr);
                  // GetDlgItem looks only at direct children, and the edit box is a child of the
                  // editor, not of dlg.
                  EXPECT_EQ(dlg.GetDlgItem(IDC_SAMPLE_CHILD_EDIT), nullptr);
                  editor.DestroyWindow();
                  EXPECT_EQ(editor.m_hWnd, (HWND)NULL);
                  dlg.EndDialog(IDOK);
              });
    d.RunModal(dlg, 10000);
    EXPECT_TRUE(d.Failures().empty());
}

TEST(ModalLoop, DataExchangeFillsControlsAndRefusesBadInput)
{
    SxhTestDriver d;
    CExchangeDialog dlg;
    std::string shown;
    // Registered before the loop: any message box whose text contains "integer" is answered with
    // IDOK.
    d.AnswerMessageBoxContaining("integer", IDOK);
    d.OnModal(IDD_SAMPLE_PAGE1,
              [&](CDialog&)
              {
                  shown = d.GetText(dlg, IDC_SAMPLE_PAGE_EDIT);
                  d.SetText(dlg, IDC_SAMPLE_PAGE_EDIT, "12a");
                  // Enter leads to OK, which runs the save exchange. "12a" does not parse, so the
                  // box appears, is answered, and the dialog stays open.
                  d.PressKey(::GetDlgItem(dlg.m_hWnd, IDC_SAMPLE_PAGE_EDIT), VK_RETURN);
                  // Still open: the value did not validate.
                  EXPECT_TRUE(::IsWindow(dlg.m_hWnd));
                  // Surrounding spaces are accepted, so this Enter saves -8 and ends the dialog
                  // with IDOK.
                  d.SetText(dlg, IDC_SAMPLE_PAGE_EDIT, " -8 ");
                  d.PressKey(::GetDlgItem(dlg.m_hWnd, IDC_SAMPLE_PAGE_EDIT), VK_RETURN);
              });
    EXPECT_EQ(d.RunModal(dlg, 10000), IDOK);
    EXPECT_EQ(shown, "17");
    EXPECT_EQ(dlg.m_number, -8);
    ASSERT_EQ(d.MessageBoxes().size(), 1u);
    EXPECT_EQ(d.MessageBoxes()[0].text, "Please enter an integer.");
}
