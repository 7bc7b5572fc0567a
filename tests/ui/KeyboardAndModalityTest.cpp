// The keyboard and modal windows as a Windows user knows them: mnemonics, arrow keys on an
// up-down's buddy, input to a disabled owner ignored, modal windows above their owners with
// fixed frames, and the focus back where it was when a dialog closes.
#include <gtest/gtest.h>

#include <cstdlib>

#include "SampleDialog.h"
#include "SxhTestDriver.h"

namespace
{
// One row of the key table: the test's name, the control focused before the key, the virtual key,
// its modifiers, and a check run on the dialog afterwards.
struct KeyCase
{
    const char* name;
    int focusId; // where the key is pressed
    UINT vk;
    UINT modifiers;
    // What the dialog shows afterwards.
    std::function<void(SxhTestDriver&, CSampleDialog&)> check;
};

// googletest uses this overload, found by argument-dependent lookup, to print a failing case by
// its name instead of its bytes.
void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

class Keys : public ::testing::TestWithParam<KeyCase>
{
};

HWND Focused()
{
    return ::GetFocus();
}
} // namespace

TEST_P(Keys, ActAsOnWindows)
{
    SxhTestDriver d;
    CSampleDialog dlg;
    // With endOnOK cleared, a key that reaches OnOK does not close the dialog, so the check still
    // runs on a live dialog.
    dlg.endOnOK = FALSE;
    const KeyCase& c = GetParam();
    d.OnModal(IDD_CONTROL_SAMPLE,
              [&](CDialog&)
              {
                  // Range 0..10 with position 5 gives the Up and Down cases room to expect 6 and
                  // 4.
                  dlg.SendDlgItemMessage(IDC_SAMPLE_SPIN, UDM_SETRANGE32, 0, 10);
                  dlg.SendDlgItemMessage(IDC_SAMPLE_SPIN, UDM_SETPOS32, 0, 5);
                  HWND at = d.Item(dlg, c.focusId);
                  ::SetFocus(at);
                  EXPECT_TRUE(d.PressKey(at, c.vk, c.modifiers));
                  // The predicate is always false, so this just pumps messages until the limit of
                  // 20. Whatever the key posted is handled before the check looks.
                  d.PumpUntil([] { return false; }, 20);
                  c.check(d, dlg);
                  dlg.EndDialog(IDOK);
              });
    // IDOK here also proves that no key ended the dialog with a result of its own first.
    EXPECT_EQ(d.RunModal(dlg, 10000), IDOK);
}

// The last lambda names each instance after its case. That is why case names are written as single
// identifiers without spaces.
INSTANTIATE_TEST_SUITE_P(
    Table, Keys,
    ::testing::Values(
        KeyCase{"AltOnALabelFocusesTheNextControl", IDC_SAMPLE_LIST, 'X', MOD_ALT,
                [](SxhTestDriver& d, CSampleDialog& dlg) { EXPECT_EQ(Focused(), d.Item(dlg, IDC_SAMPLE_EDIT)); }},
        KeyCase{"AltOnAPushButtonPressesIt", IDC_SAMPLE_EDIT, 'P', MOD_ALT,
                [](SxhTestDriver&, CSampleDialog& dlg)
                { EXPECT_TRUE(dlg.Saw(WM_COMMAND, BN_CLICKED, IDC_SAMPLE_PUSH)); }},
        KeyCase{"AltOnACheckBoxTogglesIt", IDC_SAMPLE_EDIT, 'C', MOD_ALT,
                [](SxhTestDriver& d, CSampleDialog& dlg)
                {
                    // Alt+C toggles the check box, which is checked afterwards, and the dialog is
                    // told with the usual BN_CLICKED.
                    EXPECT_EQ(d.GetCheck(dlg, IDC_SAMPLE_CHECK), BST_CHECKED);
                    EXPECT_TRUE(dlg.Saw(WM_COMMAND, BN_CLICKED, IDC_SAMPLE_CHECK));
                }},
        KeyCase{"AltLettersAreNeverTypedIntoAnEdit", IDC_SAMPLE_EDIT, 'Q', MOD_ALT,
                [](SxhTestDriver& d, CSampleDialog& dlg) { EXPECT_EQ(d.GetText(dlg, IDC_SAMPLE_EDIT), ""); }},
        KeyCase{"AltMnemonicInAnEditIsNotTypedEither", IDC_SAMPLE_EDIT, 'P', MOD_ALT,
                [](SxhTestDriver& d, CSampleDialog& dlg) { EXPECT_EQ(d.GetText(dlg, IDC_SAMPLE_EDIT), ""); }},
        KeyCase{"PlainLettersAreTyped", IDC_SAMPLE_EDIT, 'P', 0,
                [](SxhTestDriver& d, CSampleDialog& dlg) { EXPECT_EQ(d.GetText(dlg, IDC_SAMPLE_EDIT), "p"); }},
        KeyCase{"UpInTheBuddyOfAnArrowKeysSpinSteps", IDC_SAMPLE_NUMBER, VK_UP, 0,
                [](SxhTestDriver& d, CSampleDialog& dlg)
                {
                    // From the starting position 5, the buddy's text and the spin's position must
                    // both move to 6.
                    EXPECT_EQ(d.GetText(dlg, IDC_SAMPLE_NUMBER), "6");
                    EXPECT_EQ(d.GetPos(d.Item(dlg, IDC_SAMPLE_SPIN)), 6);
                }},
        KeyCase{"DownStepsBack", IDC_SAMPLE_NUMBER, VK_DOWN, 0,
                [](SxhTestDriver& d, CSampleDialog& dlg) { EXPECT_EQ(d.GetText(dlg, IDC_SAMPLE_NUMBER), "4"); }}),
    [](const ::testing::TestParamInfo<KeyCase>& i) { return std::string(i.param.name); });

namespace
{
// Renders the window and counts the client-area pixels that differ from the button-face colour.
// Any text or line drawn on a face-coloured background counts as ink. The shot is deselected
// before it is deleted.
int InkOf(HWND h)
{
    HBITMAP shot = SxhRenderWindowToBitmap(h);
    CDC dc;
    dc.CreateCompatibleDC(NULL);
    HGDIOBJ prev = ::SelectObject(dc.m_hDC, HGDIOBJ(shot));
    CRect r;
    ::GetClientRect(h, &r);
    COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    int ink = 0;
    for (int y = 0; y < r.Height(); ++y)
        for (int x = 0; x < r.Width(); ++x)
            ink += dc.GetPixel(x, y) != face;
    ::SelectObject(dc.m_hDC, prev);
    ::DeleteObject(HGDIOBJ(shot));
    return ink;
}
} // namespace

TEST(Modality, ALabelsMnemonicIsUnderlined)
{
    SxhTestDriver d;
    CSampleDialog dlg;
    int marked = 0, plain = 0;
    d.OnModal(IDD_CONTROL_SAMPLE,
              [&](CDialog&)
              {
                  HWND label = d.Item(dlg, IDC_SAMPLE_TEXT);
                  // Ink is measured first with the label's text as loaded, then with a plain text.
                  marked = InkOf(label);
                  ::SetWindowTextA(label, "Static text");
                  plain = InkOf(label);
                  dlg.EndDialog(IDOK);
              });
    d.RunModal(dlg, 10000);
    // The same letters; only the line under the "x" differs.
    EXPECT_GT(marked, plain);
    // Requiring ink in the plain version makes sure the label drew text at all, so the comparison
    // above is not between two blanks.
    EXPECT_GT(plain, 0);
}

TEST(Modality, AnUpDownIsNoTabStop)
{
    SxhTestDriver d;
    CSampleDialog dlg;
    d.OnModal(IDD_CONTROL_SAMPLE,
              [&](CDialog&)
              {
                  HWND number = d.Item(dlg, IDC_SAMPLE_NUMBER);
                  // Even one that asks for it.
                  HWND spin = d.Item(dlg, IDC_SAMPLE_SPIN);
                  ::SetWindowLongA(spin, GWL_STYLE, ::GetWindowLongA(spin, GWL_STYLE) | WS_TABSTOP);
                  // Tab order skips the up-down even with WS_TABSTOP forced on: going forward from
                  // the buddy lands on the next control, and TRUE (previous) leads straight back.
                  EXPECT_EQ(::GetNextDlgTabItem(dlg.m_hWnd, number, FALSE), d.Item(dlg, IDC_SAMPLE_RIGHT));
                  EXPECT_EQ(::GetNextDlgTabItem(dlg.m_hWnd, d.Item(dlg, IDC_SAMPLE_RIGHT), TRUE), number);
                  dlg.EndDialog(IDOK);
              });
    d.RunModal(dlg, 10000);
}

TEST(Modality, TheDisabledOwnerIgnoresKeysAndTheModalDialogIsAboveItWithAFixedFrame)
{
    SxhTestDriver d;
    // `modal` is given `owner` as its parent, so it is owned by the owner dialog.
    CSampleDialog owner, modal(&owner);
    INT_PTR inner = 0;
    // The starting values are the opposite of what is expected (no window kept above, resizable),
    // so the checks below cannot pass unless SxhGetFrameFacts fills them in. ownerEnabledMeanwhile
    // starts TRUE for the same reason.
    SxhFrameFacts facts{NULL, TRUE};
    BOOL ownerEnabledMeanwhile = TRUE;
    HWND focusAfter = NULL, opener = NULL, ownerShown = NULL;
    d.OnModal(IDD_CONTROL_SAMPLE,
              [&](CDialog& shown)
              {
                  // One callback serves both dialogs. The branch tells the nested modal dialog
                  // apart from the owner by its address.
                  if (&shown == &modal)
                  {
                      ownerEnabledMeanwhile = owner.IsWindowEnabled();
                      SxhGetFrameFacts(modal.m_hWnd, &facts);
                      // Esc and Enter on the owner's controls go nowhere while it is disabled.
                      d.PressKey(d.Item(owner, IDC_SAMPLE_EDIT), VK_ESCAPE);
                      // Enter and Alt+P are tried too, on top of Esc, because each could end the
                      // owner or press one of its buttons if it got through.
                      d.PressKey(d.Item(owner, IDC_SAMPLE_EDIT), VK_RETURN);
                      d.PressKey(d.Item(owner, IDC_SAMPLE_EDIT), 'P', MOD_ALT);
                      d.PumpUntil([] { return false; }, 20);
                      // The modal dialog ends with 5, a value that neither key on the owner could
                      // produce; DoModal hands it back as `inner`.
                      modal.EndDialog(5);
                      return;
                  }
                  ownerShown = owner.m_hWnd;
                  opener = d.Item(owner, IDC_SAMPLE_PUSH);
                  ::SetFocus(opener);
                  // DoModal runs a nested modal loop inside the owner's callback and returns only
                  // after the branch above ends it.
                  inner = modal.DoModal();
                  // Focus is read right after the nested loop returns, to see whether it went back
                  // to the button that had it before.
                  focusAfter = ::GetFocus();
                  d.PumpUntil([] { return false; }, 20);
                  owner.EndDialog(IDOK);
              });
    // Ended by Esc on the disabled owner, the owner would answer IDCANCEL here.
    EXPECT_EQ(d.RunModal(owner, 10000), IDOK);
    EXPECT_EQ(inner, 5);
    EXPECT_FALSE(ownerEnabledMeanwhile);
    EXPECT_EQ(facts.keptAbove, ownerShown);
    EXPECT_FALSE(facts.resizable);
    // An empty event list shows that none of the three keys reached the owner's handlers.
    EXPECT_TRUE(owner.events.empty()) << "the disabled owner handled input";
    EXPECT_EQ(focusAfter, opener);
}

TEST(ModalityDeathTest, WithoutAnyDisplayTheProgramSaysSoAndStops)
{
    // The threadsafe style runs the death test in a fresh run of the program. Unsetting the
    // variables in the child therefore affects only that child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // With every display variable removed, creating a dialog window must end the program with exit
    // code 2 and output matching "no display".
    EXPECT_EXIT(
        {
            unsetenv("QT_QPA_PLATFORM");
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            ::CreateWindowExA(0, SXH_CLASS_DIALOG, "x", WS_POPUP, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
        },
        ::testing::ExitedWithCode(2), "no display");
}
