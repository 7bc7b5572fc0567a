// User actions on the control sample reach the message map as the Win32 notifications.
#include <gtest/gtest.h>

#include "SampleDialog.h"
#include "SxhTestDriver.h"

namespace
{
// Runs the sample modally; body acts inside the loop, then the dialog is cancelled.
INT_PTR RunSample(SxhTestDriver& d, CSampleDialog& dlg, std::function<void(CSampleDialog&)> body)
{
    // `body` is captured by copy, so the stored callback holds its own function object.
    d.OnModal(IDD_CONTROL_SAMPLE,
              [&, body](CDialog&)
              {
                  body(dlg);
                  // The body may already have ended the dialog; the window is ended here only if
                  // it still exists.
                  if (::IsWindow(dlg.m_hWnd))
                      dlg.EndDialog(IDCANCEL);
              });
    // Returns the modal result, which is IDCANCEL unless the body ended the dialog with another
    // value.
    return d.RunModal(dlg, 10000);
}

HWND Ctl(CDialog& dlg, int id)
{
    return ::GetDlgItem(dlg.m_hWnd, id);
}
} // namespace

TEST(MessageRouting, ButtonsNotifyTheirOwnIdAndStateFollowsTheirKind)
{
    SxhTestDriver d;
    CSampleDialog dlg;
    RunSample(
        d, dlg,
        [&](CSampleDialog& s)
        {
            // Click reports whether the click was delivered; the disabled and hidden cases below
            // expect false.
            EXPECT_TRUE(d.Click(s, IDC_SAMPLE_PUSH));
            EXPECT_TRUE(d.Click(s, IDC_SAMPLE_CHECK));
            // The handler already sees the new state of the auto check box.
            EXPECT_EQ(s.events.back(), (SampleEvent{WM_COMMAND, BN_CLICKED, IDC_SAMPLE_CHECK, BST_CHECKED}));
            // A second click on the auto check box clears it again.
            EXPECT_TRUE(d.Click(s, IDC_SAMPLE_CHECK));
            EXPECT_EQ(s.m_check.GetCheck(), BST_UNCHECKED);

            // Auto radios of one group exclude each other.
            EXPECT_TRUE(d.Click(s, IDC_SAMPLE_RADIO1));
            // Checking radio 2 must clear radio 1 without any code in the dialog.
            EXPECT_TRUE(d.Click(s, IDC_SAMPLE_RADIO2));
            EXPECT_EQ(d.GetCheck(s, IDC_SAMPLE_RADIO1), BST_UNCHECKED);
            EXPECT_EQ(d.GetCheck(s, IDC_SAMPLE_RADIO2), BST_CHECKED);

            // A disabled or hidden button takes no click and says nothing.
            size_t before = s.events.size();
            // Re-enabling before hiding means the second refused click is refused only because the
            // button is hidden.
            s.GetDlgItem(IDC_SAMPLE_PUSH)->EnableWindow(FALSE);
            EXPECT_FALSE(d.Click(s, IDC_SAMPLE_PUSH));
            s.GetDlgItem(IDC_SAMPLE_PUSH)->EnableWindow(TRUE);
            s.GetDlgItem(IDC_SAMPLE_PUSH)->ShowWindow(SW_HIDE);
            EXPECT_FALSE(d.Click(s, IDC_SAMPLE_PUSH));
            // Neither refused click may add an event.
            EXPECT_EQ(s.events.size(), before);
        });
    // The push click from the start of the body is still on record after the dialog has closed.
    EXPECT_TRUE(dlg.Saw(WM_COMMAND, BN_CLICKED, IDC_SAMPLE_PUSH));
    EXPECT_TRUE(d.Failures().empty());
}

TEST(MessageRouting, DialogKeysAndTheCloseBoxGoThroughOnOkAndOnCancel)
{
    struct Case
    {
        const char* name;
        std::function<void(SxhTestDriver&, CSampleDialog&)> act;
        INT_PTR result;
    };
    // Each case runs in its own driver and dialog. The expected result is what the key, the close
    // box or the button leads to through OnOK or OnCancel.
    const Case cases[] = {
        {"Enter in an edit",
         [](SxhTestDriver& d, CSampleDialog& s) { d.PressKey(Ctl(s, IDC_SAMPLE_EDIT), VK_RETURN); }, IDOK},
        {"Esc", [](SxhTestDriver& d, CSampleDialog& s) { d.PressKey(Ctl(s, IDC_SAMPLE_EDIT), VK_ESCAPE); },
         IDCANCEL},
        {"close box", [](SxhTestDriver& d, CSampleDialog& s) { d.Close(s.m_hWnd); }, IDCANCEL},
        {"OK button", [](SxhTestDriver& d, CSampleDialog& s) { d.Click(s, IDOK); }, IDOK},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SxhTestDriver d;
        CSampleDialog dlg;
        d.OnModal(IDD_CONTROL_SAMPLE, [&](CDialog&) { c.act(d, dlg); });
        EXPECT_EQ(d.RunModal(dlg, 10000), c.result);
        EXPECT_TRUE(d.Failures().empty());
    }

    // A dialog whose OnOK does not end it stays open after Enter.
    SxhTestDriver d;
    CSampleDialog dlg;
    dlg.endOnOK = FALSE;
    d.OnModal(IDD_CONTROL_SAMPLE,
              [&](CDialog&)
              {
                  d.PressKey(Ctl(dlg, IDC_SAMPLE_EDIT), VK_RETURN);
                  // Enter reaches OnOK as a BN_CLICKED command for IDOK even though the dialog
                  // does not close.
                  EXPECT_TRUE(dlg.Saw(WM_COMMAND, BN_CLICKED, IDOK));
                  EXPECT_TRUE(::IsWindowVisible(dlg.m_hWnd));
                  // 42 is neither IDOK nor IDCANCEL, so the result can only come from this call.
                  dlg.EndDialog(42);
              });
    EXPECT_EQ(d.RunModal(dlg, 10000), 42);
}

TEST(MessageRouting, EditsReportTypingAndSetTextAndKeepTheirRules)
{
    SxhTestDriver d;
    CSampleDialog dlg;
    RunSample(d, dlg,
              [&](CSampleDialog& s)
              {
                  EXPECT_TRUE(d.SetText(s, IDC_SAMPLE_EDIT, "abc"));
                  // Setting text the way a user types it must report EN_UPDATE and then EN_CHANGE,
                  // as the last two events.
                  ASSERT_GE(s.events.size(), 2u);
                  EXPECT_EQ(s.events[s.events.size() - 2].code, UINT(EN_UPDATE));
                  EXPECT_EQ(s.events.back().code, UINT(EN_CHANGE));
                  EXPECT_EQ(d.GetText(s, IDC_SAMPLE_EDIT), "abc");
                  // Typed text sets the modified flag.
                  EXPECT_TRUE(s.SendDlgItemMessage(IDC_SAMPLE_EDIT, EM_GETMODIFY));

                  // A set text is a change too, and clears the modified flag.
                  s.events.clear();
                  s.SetDlgItemText(IDC_SAMPLE_EDIT, "xyz");
                  EXPECT_TRUE(s.Saw(WM_COMMAND, EN_CHANGE, IDC_SAMPLE_EDIT));
                  EXPECT_FALSE(s.SendDlgItemMessage(IDC_SAMPLE_EDIT, EM_GETMODIFY));

                  // Digits only; a limit cuts what is typed, not what is set.
                  d.SetText(s, IDC_SAMPLE_NUMBER, "12ab");
                  // A text containing letters leaves the number field at "0"; the digits before
                  // the letters are not kept either.
                  EXPECT_EQ(d.GetText(s, IDC_SAMPLE_NUMBER), "0");
                  d.SetText(s, IDC_SAMPLE_NUMBER, "4711");
                  EXPECT_EQ(s.GetDlgItemInt(IDC_SAMPLE_NUMBER), 4711u);
                  // With a limit of 4, typing "123456" keeps only "1234".
                  s.SendDlgItemMessage(IDC_SAMPLE_EDIT, EM_LIMITTEXT, 4);
                  d.SetText(s, IDC_SAMPLE_EDIT, "123456");
                  EXPECT_EQ(d.GetText(s, IDC_SAMPLE_EDIT), "1234");
                  // A read-only edit refuses typed text, so SetText reports false.
                  EXPECT_FALSE(d.SetText(s, IDC_SAMPLE_READONLY, "no"));
              });
}

TEST(MessageRouting, GetDlgItemIntFollowsWin32)
{
    struct Case
    {
        const char* text;
        BOOL bSigned;
        UINT value;
        BOOL ok;
    };
    // Spaces around the number are allowed. "-5" is UINT(-5) when signed but is rejected when
    // unsigned. "4294967295" is the largest UINT. "4294967296" overflows. "2147483648" is beyond
    // the largest signed int.
    const Case cases[] = {
        {"42", TRUE, 42, TRUE},
        {" 42 ", TRUE, 42, TRUE},
        {"-5", TRUE, UINT(-5), TRUE},
        {"-5", FALSE, 0, FALSE},
        {"12x", TRUE, 0, FALSE},
        {"", TRUE, 0, FALSE},
        {"4294967295", FALSE, 4294967295u, TRUE},
        {"4294967296", FALSE, 0, FALSE},
        {"2147483648", TRUE, 0, FALSE},
    };
    SxhTestDriver d;
    CSampleDialog dlg;
    RunSample(d, dlg,
              [&](CSampleDialog& s)
              {
                  for (const Case& c : cases)
                  {
                      SCOPED_TRACE(c.text);
                      s.SetDlgItemText(IDC_SAMPLE_EDIT, c.text);
                      // Starting at 2, neither TRUE nor FALSE, catches a call that never writes
                      // the flag.
                      BOOL ok = 2;
                      EXPECT_EQ(s.GetDlgItemInt(IDC_SAMPLE_EDIT, &ok, c.bSigned), c.value);
                      EXPECT_EQ(ok, c.ok);
                  }
              });
}

TEST(MessageRouting, ListsReportTheUsersChoiceAndKeepTheirOrder)
{
    SxhTestDriver d;
    CSampleDialog dlg;
    RunSample(d, dlg,
              [&](CSampleDialog& s)
              {
                  CComboBox* combo = static_cast<CComboBox*>(s.GetDlgItem(IDC_SAMPLE_COMBO));
                  // The box sorts, so the order of adding does not matter.
                  for (const char* t : {"pear", "Apple", "banana", "apricot"})
                      combo->AddString(t);
                  // A sorted box sorts without regard to case.
                  EXPECT_EQ(d.Items(Ctl(s, IDC_SAMPLE_COMBO)),
                            (std::vector<std::string>{"Apple", "apricot", "banana", "pear"}));
                  // The prefix search starts after the given item and wraps round.
                  EXPECT_EQ(combo->FindString(-1, "ap"), 0);
                  // A search that starts at index 0 looks from index 1, which is "apricot".
                  // Starting at 1 finds nothing after it and wraps round to "Apple" at 0.
                  EXPECT_EQ(combo->FindString(0, "ap"), 1);
                  EXPECT_EQ(combo->FindString(1, "ap"), 0);
                  EXPECT_EQ(combo->FindString(-1, "kiwi"), CB_ERR);
                  // The exact search ignores case, so "BANANA" finds item 2.
                  EXPECT_EQ(combo->FindStringExact(-1, "BANANA"), 2);

                  combo->SetCurSel(0);
                  EXPECT_TRUE(s.events.empty()); // a set selection reports nothing
                  EXPECT_TRUE(d.SelectItem(s, IDC_SAMPLE_COMBO, 2));
                  // A user's choice reports two events in order: CBN_SELENDOK carrying the new
                  // index 2, then CBN_SELCHANGE.
                  ASSERT_EQ(s.events.size(), 2u);
                  EXPECT_EQ(s.events[0], (SampleEvent{WM_COMMAND, CBN_SELENDOK, IDC_SAMPLE_COMBO, 2}));
                  EXPECT_EQ(s.events[1].code, UINT(CBN_SELCHANGE));
                  CString text;
                  combo->GetWindowText(text);
                  // The box's own text follows the choice: item 2 of the sorted list.
                  EXPECT_STREQ(text, "banana");

                  CListBox* list = static_cast<CListBox*>(s.GetDlgItem(IDC_SAMPLE_LIST));
                  list->AddString("one");
                  list->AddString("two");
                  EXPECT_TRUE(d.SelectItem(s, IDC_SAMPLE_LIST, 1));
                  EXPECT_EQ(s.events.back(), (SampleEvent{WM_COMMAND, LBN_SELCHANGE, IDC_SAMPLE_LIST, 1}));

                  CListCtrl* lv = static_cast<CListCtrl*>(s.GetDlgItem(IDC_SAMPLE_LISTVIEW));
                  lv->SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
                  lv->InsertColumn(0, "Name", LVCFMT_LEFT, 60);
                  lv->InsertColumn(1, "Value", LVCFMT_LEFT, 60);
                  for (int i = 0; i < 3; ++i)
                  {
                      CString n;
                      n.Format("item%d", i);
                      lv->InsertItem(i, n);
                      // CString('v', i + 1) repeats the letter, so row 2's second column is "vvv".
                      lv->SetItemText(i, 1, CString('v', i + 1));
                  }
                  EXPECT_STREQ(lv->GetItemText(2, 1), "vvv");
                  EXPECT_TRUE(d.DoubleClickItem(Ctl(s, IDC_SAMPLE_LISTVIEW), 1));
                  EXPECT_EQ(s.events.back(), (SampleEvent{WM_NOTIFY, NM_DBLCLK, IDC_SAMPLE_LISTVIEW, 1}));
                  // The double-click also selects the row it hit.
                  EXPECT_EQ(d.GetCurSel(Ctl(s, IDC_SAMPLE_LISTVIEW)), 1);
              });
}

TEST(MessageRouting, ScrollBarsReportAndTrackbarsMoveFirst)
{
    SxhTestDriver d;
    CSampleDialog dlg;
    RunSample(
        d, dlg,
        [&](CSampleDialog& s)
        {
            CScrollBar* bar = static_cast<CScrollBar*>(s.GetDlgItem(IDC_SAMPLE_HSCROLL));
            bar->SetScrollRange(0, 50);
            bar->SetScrollPos(10);
            s.events.clear();
            // A line step reports the action and then SB_ENDSCROLL. The position stays 10, because
            // a scroll bar moves only when its owner sets it.
            EXPECT_TRUE(d.Scroll(s, IDC_SAMPLE_HSCROLL, SB_LINERIGHT));
            ASSERT_EQ(s.events.size(), 2u);
            EXPECT_EQ(s.events[0], (SampleEvent{WM_HSCROLL, SB_LINERIGHT, IDC_SAMPLE_HSCROLL, 0}));
            EXPECT_EQ(s.events[1].code, UINT(SB_ENDSCROLL));
            EXPECT_EQ(bar->GetScrollPos(), 10); // the owner moves it, nobody else
            s.events.clear();
            // The thumb position travels as the event's value, 33.
            d.Scroll(s, IDC_SAMPLE_HSCROLL, SB_THUMBTRACK, 33);
            EXPECT_EQ(s.events.back(), (SampleEvent{WM_HSCROLL, SB_THUMBTRACK, IDC_SAMPLE_HSCROLL, 33}));
            d.Scroll(s, IDC_SAMPLE_VSCROLL, SB_PAGEDOWN);
            EXPECT_TRUE(s.Saw(WM_VSCROLL, SB_PAGEDOWN, IDC_SAMPLE_VSCROLL));

            CSliderCtrl* slider = static_cast<CSliderCtrl*>(s.GetDlgItem(IDC_SAMPLE_SLIDER));
            slider->SetRange(32440, 33096);
            slider->SetPos(32500);
            s.events.clear();
            // Unlike a scroll bar, the trackbar moves before it notifies. The first event already
            // carries 32500 + 1 = 32501.
            d.Scroll(s, IDC_SAMPLE_SLIDER, TB_LINEDOWN);
            EXPECT_EQ(s.events.front(), (SampleEvent{WM_HSCROLL, TB_LINEDOWN, IDC_SAMPLE_SLIDER, 32501}));
            EXPECT_EQ(s.events.back().code, UINT(TB_ENDTRACK));
            d.Scroll(s, IDC_SAMPLE_SLIDER, TB_THUMBPOSITION, 40000);
            // 40000 lies above the range, so the position is kept at the upper end, 33096.
            EXPECT_EQ(slider->GetPos(), 33096); // kept in the range
        });
}

TEST(MessageRouting, SpinAsksItsOwnerAndUpdatesItsBuddy)
{
    SxhTestDriver d;
    CSampleDialog dlg;
    RunSample(d, dlg,
              [&](CSampleDialog& s)
              {
                  CSpinButtonCtrl* spin = static_cast<CSpinButtonCtrl*>(s.GetDlgItem(IDC_SAMPLE_SPIN));
                  EXPECT_EQ(spin->GetBuddy()->GetDlgCtrlID(), IDC_SAMPLE_NUMBER);
                  // Aligned against its buddy, which gave up the room.
                  CRect b, u;
                  spin->GetBuddy()->GetWindowRect(&b);
                  spin->GetWindowRect(&u);
                  // The spin's left edge is the buddy's right edge.
                  EXPECT_EQ(u.left, b.right);
                  spin->SetRange32(0, 2000);
                  spin->SetPos32(999);
                  // Setting the position writes it into the buddy as text.
                  EXPECT_EQ(d.GetText(s, IDC_SAMPLE_NUMBER), "999");
                  s.events.clear();
                  // Two steps from 999 lead to 1001. The first notification is expected to carry
                  // 999 * 100 + 1.
                  EXPECT_TRUE(d.Spin(s, IDC_SAMPLE_SPIN, 2));
                  EXPECT_EQ(s.events.front(),
                            (SampleEvent{WM_NOTIFY, UDN_DELTAPOS, IDC_SAMPLE_SPIN, 999 * 100 + 1}));
                  EXPECT_TRUE(s.Saw(WM_VSCROLL, SB_THUMBPOSITION, IDC_SAMPLE_SPIN));
                  EXPECT_EQ(d.GetText(s, IDC_SAMPLE_NUMBER), "1,001"); // no UDS_NOTHOUSANDS
                  // With refuseSpin set, a further step must leave the position at 1001.
                  s.refuseSpin = 1;
                  d.Spin(s, IDC_SAMPLE_SPIN, 1);
                  EXPECT_EQ(spin->GetPos32(), 1001);
                  // The buddy's text is the position.
                  s.SetDlgItemText(IDC_SAMPLE_NUMBER, "250");
                  // The spin reads its position from the buddy's text, so "250" becomes 250.
                  EXPECT_EQ(spin->GetPos32(), 250);
                  BOOL err = FALSE;
                  s.SetDlgItemText(IDC_SAMPLE_NUMBER, "x");
                  spin->GetPos32(&err);
                  // Text that is not a number makes GetPos32 report an error through its flag.
                  EXPECT_TRUE(err);
              });
}

TEST(MessageRouting, DeviceChangesAndSystemMenuItemsReachTheDialog)
{
    SxhTestDriver d;
    CSampleDialog dlg;
    RunSample(d, dlg,
              [&](CSampleDialog& s)
              {
                  CMenu* menu = s.GetSystemMenu(FALSE);
                  ASSERT_NE(menu, nullptr);
                  menu->AppendMenu(MF_SEPARATOR);
                  // The item appended with id 0x10 is the one the next two calls aim at.
                  menu->AppendMenu(MF_STRING, 0x10, "&About...");
                  EXPECT_TRUE(d.SysCommand(s.m_hWnd, 0x10));
                  // 0x20 is not in the menu, so SysCommand refuses it.
                  EXPECT_FALSE(d.SysCommand(s.m_hWnd, 0x20));
                  EXPECT_TRUE(s.Saw(WM_SYSCOMMAND, 0, 0x10));

                  DEV_BROADCAST_HDR hdr{sizeof(DEV_BROADCAST_HDR), DBT_DEVTYP_DEVICEINTERFACE, 0};
                  d.PostDeviceChange(DBT_DEVICEARRIVAL, &hdr);
                  // The second notice is sent to the dialog with no data; the first goes without a
                  // target window.
                  d.PostDeviceChange(DBT_DEVNODES_CHANGED, nullptr, s.m_hWnd);
                  // Pumps until the DBT_DEVNODES_CHANGED event has arrived, with 5000 as the
                  // limit.
                  d.PumpUntil(
                      [&] { return s.events.size() >= 2 && s.events.back().code == DBT_DEVNODES_CHANGED; },
                      5000);
                  EXPECT_TRUE(s.Saw(WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0));
                  // The event from the first notice carries the device type taken from its header;
                  // the notice without data carries -1.
                  EXPECT_EQ(s.events[s.events.size() - 2].value, int(DBT_DEVTYP_DEVICEINTERFACE));
                  EXPECT_EQ(s.events.back().value, -1);
              });
}

TEST(MessageRouting, AcceleratorsTurnKeysIntoCommands)
{
    SxhTestDriver d;
    CSampleDialog dlg;
    RunSample(d, dlg,
              [&](CSampleDialog& s)
              {
                  HACCEL acc = AfxLoadAccelerators(IDR_SAMPLE_ACCEL);
                  ASSERT_NE(acc, nullptr);
                  MSG f1{Ctl(s, IDC_SAMPLE_EDIT), WM_KEYDOWN, VK_F1, 0, 0, {0, 0}};
                  MSG f2{Ctl(s, IDC_SAMPLE_EDIT), WM_KEYDOWN, VK_F2, 0, 0, {0, 0}};
                  // F2 is not in the accelerator table, so nothing is translated; F1 is, and it
                  // becomes a command.
                  EXPECT_FALSE(TranslateAccelerator(s.m_hWnd, acc, &f2));
                  EXPECT_TRUE(TranslateAccelerator(s.m_hWnd, acc, &f1));
                  // A command from a key carries no control, and the button's entry takes it.
                  EXPECT_TRUE(s.Saw(WM_COMMAND, BN_CLICKED, IDC_SAMPLE_PUSH));
              });
}

TEST(MessageRouting, TheExtendedComboBoxShowsPicturesOfItsImageList)
{
    SxhTestDriver d;
    CSampleDialog dlg;
    RunSample(d, dlg,
              [&](CSampleDialog& s)
              {
                  // The 24 x 24 sample picture cut into three 8 x 24 pictures.
                  CBitmap strip;
                  ASSERT_TRUE(strip.LoadBitmap(IDB_SAMPLE));
                  CImageList images;
                  ASSERT_TRUE(images.Create(8, 24, ILC_COLOR8, 0, 3));
                  // Add returns the index of the first image it created, 0, and the strip yields
                  // three images.
                  EXPECT_EQ(images.Add(&strip, (CBitmap*)NULL), 0);
                  EXPECT_EQ(images.GetImageCount(), 3);
                  CComboBoxEx* box = static_cast<CComboBoxEx*>(s.GetDlgItem(IDC_SAMPLE_COMBOEX));
                  // The previous list is returned, and there was none.
                  EXPECT_EQ(box->SetImageList(&images), nullptr);
                  EXPECT_EQ(box->GetImageList(), &images);
                  for (int i = 0; i < 3; ++i)
                  {
                      CString t;
                      t.Format("Image sensor version %d.", i);
                      COMBOBOXEXITEM item{};
                      item.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE;
                      item.iItem = i;
                      item.pszText = const_cast<LPSTR>(LPCSTR(t));
                      item.iImage = item.iSelectedImage = i;
                      // InsertItem returns the index where the item went, which here is always the
                      // requested one.
                      EXPECT_EQ(box->InsertItem(&item), i);
                  }
                  box->SetCurSel(1);
                  EXPECT_EQ(box->GetCurSel(), 1);
                  COMBOBOXEXITEM got{};
                  char text[64] = "";
                  got.mask = CBEIF_TEXT | CBEIF_IMAGE;
                  got.iItem = 2;
                  got.pszText = text;
                  // cchTextMax is the full 64-byte buffer, long enough for the 23-character text
                  // and its terminator.
                  got.cchTextMax = sizeof text;
                  ASSERT_TRUE(box->GetItem(&got));
                  EXPECT_STREQ(text, "Image sensor version 2.");
                  EXPECT_EQ(got.iImage, 2);
                  // SelectItem acts as the user would, and GetCurSel must follow.
                  EXPECT_TRUE(d.SelectItem(s, IDC_SAMPLE_COMBOEX, 0));
                  EXPECT_EQ(box->GetCurSel(), 0);
                  // The box no longer refers to `images` when that local is destroyed at the end
                  // of the lambda.
                  box->SetImageList(NULL);
              });
}
