// Message boxes are windows with the buttons of their flags; file pickers are answered by rule;
// what opens without a parent belongs to the main window, else to the active one, or to the newest
// window that one owns.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "AfxWin.h"
#include "SampleDialog.h"
#include "SxhTestDriver.h"

namespace
{
// Returns the first visible top-level window the driver knows as a message box, or NULL when none
// is showing.
HWND OpenMessageBox()
{
    for (HWND h : SxhTopLevelWindows())
        if (SxhGetMessageBoxInfo(h) && ::IsWindowVisible(h))
            return h;
    return NULL;
}

// A popup template with one default OK button. It is used as a modal dialog in both Owners tests
// and as a modeless one in the first.
const SXH_DLGITEM kInnerItems[] = {
    {SXH_CLASS_BUTTON, IDOK, "OK", 10, 10, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
};
const SXH_DLGTEMPLATE kInner = {9996,
                                "Inner",
                                0,
                                0,
                                120,
                                60,
                                WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
                                0,
                                "MS Sans Serif",
                                8,
                                kInnerItems,
                                1,
                                NULL};

// A message box without a parent, opened by a worker while the UI thread serves it.
void BoxFromAWorker(SxhTestDriver& d)
{
    std::atomic<bool> done{false};
    // The worker blocks in AfxMessageBox while the UI thread pumps. Pumping continues until the
    // driver's rules have answered the box and the worker has set done.
    std::thread worker(
        [&]
        {
            AfxMessageBox("From a worker");
            done = true;
        });
    // 5000 is the pumping limit. The join below waits for the worker whatever PumpUntil returned.
    d.PumpUntil([&] { return done.load(); }, 5000);
    worker.join();
}
} // namespace

TEST(MessageBoxes, EachKindHasItsButtonsAndEndsWithThePressedOne)
{
    struct Case
    {
        UINT type;
        std::vector<int> buttons;
        int press;
        UINT escape; // what Esc gives; 0: Esc does nothing
    };
    // Esc gives IDCANCEL where a Cancel button exists and IDOK for MB_OK. The two kinds with no
    // Cancel button get 0, so their Esc run is skipped.
    const Case cases[] = {
        {MB_OK, {IDOK}, IDOK, IDOK},
        {MB_OKCANCEL, {IDOK, IDCANCEL}, IDOK, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, {IDYES, IDNO}, IDNO, 0},
        {MB_RETRYCANCEL, {IDRETRY, IDCANCEL}, IDRETRY, IDCANCEL},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, {IDYES, IDNO, IDCANCEL}, IDYES, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_ICONEXCLAMATION, {IDABORT, IDRETRY, IDIGNORE}, IDIGNORE, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        for (bool byEscape : {false, true})
        {
            if (byEscape && !c.escape)
                continue;
            SxhTestDriver d;
            std::vector<int> found;
            // The callback must run while MessageBoxA is still waiting, since it looks for the
            // open box, reads its buttons and answers it.
            d.After(0,
                    [&]
                    {
                        HWND box = OpenMessageBox();
                        ASSERT_NE(box, nullptr);
                        // Probes every standard button id. The order found does not matter, since
                        // both lists are sorted before they are compared.
                        for (int id : {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO})
                            if (::GetDlgItem(box, id))
                                found.push_back(id);
                        if (byEscape)
                            d.PressKey(box, VK_ESCAPE);
                        else
                            d.Click(::GetDlgItem(box, c.press));
                    });
            // Two lines of text and an empty caption, with MB_TOPMOST added to every kind.
            int r = ::MessageBoxA(NULL, "Question\nwith two lines", "", c.type | MB_TOPMOST);
            std::vector<int> expected = c.buttons;
            std::sort(expected.begin(), expected.end());
            std::sort(found.begin(), found.end());
            EXPECT_EQ(found, expected);
            EXPECT_EQ(r, byEscape ? int(c.escape) : c.press);
            EXPECT_TRUE(d.Failures().empty());
        }
    }
}

TEST(MessageBoxes, ADialogsMessageBoxIsOwnedByIt)
{
    SxhTestDriver d;
    CDialog dlg(9010);
    // A rule that accepts every box answers each one with IDOK, so MessageBox returns without a
    // click.
    d.AnswerMessageBox([](const SxhMessageBoxInfo&) { return true; }, IDOK);
    d.OnModal(9010,
              [&](CDialog&)
              {
                  EXPECT_EQ(dlg.MessageBox("From the dialog", "", MB_OK | MB_TOPMOST), IDOK);
                  dlg.EndDialog(IDOK);
              });
    d.RunModal(dlg, 10000);
    ASSERT_EQ(d.MessageBoxes().size(), 1u);
    EXPECT_EQ(d.MessageBoxes()[0].caption, "");
    EXPECT_EQ(d.MessageBoxes()[0].type & MB_TOPMOST, MB_TOPMOST);
    EXPECT_NE(d.MessageBoxes()[0].owner, (HWND)NULL);
    EXPECT_FALSE(d.MessageBoxes()[0].fromWorker);
}

// As the factory dialog runs: nothing is the main window, so a box, a dialog or a picker opened
// without a parent belongs to the active window, and one opened by a worker, whose thread has no
// window active, to nobody.
TEST(Owners, WithoutAMainWindowWhatOpensWithoutParentBelongsToTheActiveWindow)
{
    // No main window is set on this app, as the first check confirms.
    CWinApp app("Owners");
    SxhTestDriver d;
    d.AnswerMessageBox([](const SxhMessageBoxInfo&) { return true; }, IDOK);
    // Pickers are answered with an empty path, which the FilePickers test shows ends them with
    // IDCANCEL.
    d.AnswerFileDialog([](const SxhFileDialogInfo&) { return true; }, "");
    EXPECT_EQ(AfxGetMainWnd(), nullptr) << "no window yet";
    CSampleDialog active;
    CWnd* mainSeen = nullptr;
    HWND shown = NULL, dialogOwner = NULL, modelessOwner = NULL;
    // Runs when the kInner dialog opened below comes up: it records the dialog's owner and ends it
    // at once.
    d.OnModal(kInner.id,
              [&](CDialog& inner)
              {
                  dialogOwner = ::GetWindow(inner.m_hWnd, GW_OWNER);
                  inner.EndDialog(IDOK);
              });
    d.OnModal(IDD_CONTROL_SAMPLE,
              [&](CDialog&)
              {
                  shown = active.m_hWnd;
                  // m_pMainWnd is never set, yet the test expects AfxGetMainWnd here to return the
                  // running dialog.
                  mainSeen = AfxGetMainWnd();
                  // Each of the next four windows opens without a parent while active runs, and
                  // each is expected to be owned by active's window.
                  AfxMessageBox("Without parent");
                  CDialog inner;
                  inner.InitModalIndirect(&kInner);
                  inner.DoModal();
                  CFileDialog picker(TRUE);
                  picker.DoModal();
                  CDialog modeless;
                  if (modeless.CreateIndirect(&kInner))
                      modelessOwner = ::GetWindow(modeless.m_hWnd, GW_OWNER);
                  modeless.DestroyWindow();
                  // Its box is the second one recorded, and it is expected to have no owner.
                  BoxFromAWorker(d);
                  active.EndDialog(IDOK);
              });
    d.RunModal(active, 10000);
    EXPECT_EQ(mainSeen, &active);
    ASSERT_EQ(d.MessageBoxes().size(), 2u);
    EXPECT_EQ(d.MessageBoxes()[0].owner, shown) << "the box";
    EXPECT_EQ(dialogOwner, shown) << "the modal dialog";
    ASSERT_EQ(d.FileDialogs().size(), 1u);
    EXPECT_EQ(d.FileDialogs()[0].owner, shown) << "the picker";
    EXPECT_EQ(modelessOwner, shown) << "the modeless dialog";
    EXPECT_TRUE(d.MessageBoxes()[1].fromWorker);
    EXPECT_EQ(d.MessageBoxes()[1].owner, HWND(NULL)) << "the worker's box";
    EXPECT_TRUE(d.Failures().empty());
}

// With a main window that has a modal dialog open, a box or a picker opened without a parent, from
// the UI thread or a worker, belongs to that dialog, the newest window the main window owns, and
// so comes up above it rather than behind it with the disabled main window.
TEST(Owners, WhatOpensWithoutParentBelongsToTheNewestShownWindowOfTheMainWindow)
{
    CWinApp app("Owners");
    SxhTestDriver d;
    d.AnswerMessageBox([](const SxhMessageBoxInfo&) { return true; }, IDOK);
    d.AnswerFileDialog([](const SxhFileDialogInfo&) { return true; }, "");
    CSampleDialog main;
    HWND innerShown = NULL;
    // Runs inside the inner dialog, so the box, the picker and the worker's box all open while the
    // inner dialog is the newest window owned by main.
    d.OnModal(kInner.id,
              [&](CDialog& inner)
              {
                  innerShown = inner.m_hWnd;
                  AfxMessageBox("Without parent");
                  CFileDialog picker(TRUE);
                  picker.DoModal();
                  BoxFromAWorker(d);
                  inner.EndDialog(IDOK);
              });
    d.OnModal(IDD_CONTROL_SAMPLE,
              [&](CDialog&)
              {
                  // m_pMainWnd points at main only while the inner dialog runs, and it is cleared
                  // before main ends.
                  app.m_pMainWnd = &main;
                  CDialog inner;
                  // Owned explicitly by main, which is disabled while the inner loop runs.
                  inner.InitModalIndirect(&kInner, &main);
                  inner.DoModal();
                  app.m_pMainWnd = nullptr;
                  main.EndDialog(IDOK);
              });
    d.RunModal(main, 10000);
    ASSERT_NE(innerShown, HWND(NULL));
    ASSERT_EQ(d.MessageBoxes().size(), 2u);
    EXPECT_EQ(d.MessageBoxes()[0].owner, innerShown) << "the box";
    ASSERT_EQ(d.FileDialogs().size(), 1u);
    EXPECT_EQ(d.FileDialogs()[0].owner, innerShown) << "the picker";
    EXPECT_TRUE(d.MessageBoxes()[1].fromWorker);
    // Unlike the test above, the worker's box gets an owner here because a main window exists.
    EXPECT_EQ(d.MessageBoxes()[1].owner, innerShown) << "the worker's box";
    EXPECT_TRUE(d.Failures().empty());
}

TEST(FilePickers, AnswersGetTheDefaultExtensionAndCancelGivesCancel)
{
    SxhTestDriver d;
    // Only save pickers match this rule. The missing extension in the answered path is filled in
    // below.
    d.AnswerFileDialog([](const SxhFileDialogInfo& i) { return !i.open; }, "/tmp/scan/result");
    {
        // "tif" is the default extension and "last.tif" the initial file. The filter separates
        // entries with | and ends with ||.
        CFileDialog dlg(FALSE, "tif", "last.tif", OFN_HIDEREADONLY,
                        "Tiff File(*.TIF)|*.tif|All Files(*.*)|*.*||");
        ASSERT_EQ(dlg.DoModal(), IDOK);
        // The answered path has no extension, so the default "tif" is appended. The name,
        // extension and title are split from the result.
        EXPECT_STREQ(dlg.GetPathName(), "/tmp/scan/result.tif");
        EXPECT_STREQ(dlg.GetFileName(), "result.tif");
        EXPECT_STREQ(dlg.GetFileExt(), "tif");
        EXPECT_STREQ(dlg.GetFileTitle(), "result");
        ASSERT_EQ(d.FileDialogs().size(), 1u);
        EXPECT_EQ(d.FileDialogs()[0].filter, "Tiff File(*.TIF)|*.tif|All Files(*.*)|*.*");
        EXPECT_EQ(d.FileDialogs()[0].initialFile, "last.tif");
        EXPECT_EQ(d.FileDialogs()[0].defExt, "tif");
    }
    // Now only open pickers match, and the empty answer ends them with IDCANCEL.
    d.AnswerFileDialog([](const SxhFileDialogInfo& i) { return i.open; }, "");
    {
        CFileDialog open(TRUE, "exe");
        // The custom title set on m_ofn reaches the picker and is recorded.
        open.m_ofn.lpstrTitle = "Choose the application";
        EXPECT_EQ(open.DoModal(), IDCANCEL);
        EXPECT_EQ(d.FileDialogs().back().title, "Choose the application");
    }
    EXPECT_TRUE(d.Failures().empty());

    // A path that does not fit the caller's buffer is refused, not cut.
    char small[8] = "";
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFile = small;
    // nMaxFile counts the terminating null, so at most 7 characters of path fit in small.
    ofn.nMaxFile = sizeof small;
    EXPECT_FALSE(GetSaveFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(FNERR_BUFFERTOOSMALL));
}
