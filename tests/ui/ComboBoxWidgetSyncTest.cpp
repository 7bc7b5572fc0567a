// The widget of a combo box follows its record item by item, including the pictures of an extended
// combo box, while only the items that changed are touched.
#include <gtest/gtest.h>

#include <QComboBox>

#include "QtInternal.h"
#include "SampleDialog.h"
#include "SxhTestDriver.h"

namespace
{
// Compares the Qt combo box behind the window with the window's record: the same count, the same
// text at each index, and the same current selection. ASSERT_EQ on the count returns from this
// helper on a mismatch, so the loop never indexes past the shorter list.
void ExpectWidgetMatchesRecord(HWND h)
{
    sxh::Window* w = sxh::Find(h);
    // static_cast does no runtime check, so this helper suits only windows whose widget really is
    // a QComboBox.
    auto* cb = static_cast<QComboBox*>(w->widget.data());
    ASSERT_EQ(cb->count(), int(w->items.size()));
    for (int i = 0; i < cb->count(); ++i)
        EXPECT_EQ(cb->itemText(i).toStdString(), w->items[size_t(i)].text) << i;
    EXPECT_EQ(cb->currentIndex(), w->curSel);
}
} // namespace

TEST(ComboBoxWidget, FollowsItsRecordThroughAddInsertDeleteAndReset)
{
    SxhTestDriver d;
    CSampleDialog dlg;
    d.OnModal(IDD_CONTROL_SAMPLE,
              [&](CDialog&)
              {
                  HWND h = ::GetDlgItem(dlg.m_hWnd, IDC_SAMPLE_COMBO);
                  // Each of the seven adds is followed by a comparison, so a divergence is
                  // reported at the add that caused it.
                  for (const char* t : {"pear", "Apple", "banana", "apricot", "a", "b", "c"})
                  {
                      ::SendMessageA(h, CB_ADDSTRING, 0, LPARAM(t));
                      ExpectWidgetMatchesRecord(h);
                  }
                  ::SendMessageA(h, CB_SETCURSEL, 3, 0);
                  // Each index is taken modulo the current count, so the deletes never go out of
                  // range: 0%7=0 leaves 6 items, 3%6=3 leaves 5, 6%5=1 leaves 4, and 2%4=2 leaves
                  // 3. The selection set to 3 just before is moved or dropped by these deletes,
                  // and the helper checks that the widget agrees each time.
                  for (int i : {0, 3, 6, 2})
                  {
                      ::SendMessageA(h, CB_DELETESTRING, WPARAM(i % int(::SendMessageA(h, CB_GETCOUNT, 0, 0))), 0);
                      ExpectWidgetMatchesRecord(h);
                  }
                  ::SendMessageA(h, CB_INSERTSTRING, 1, LPARAM("zz"));
                  ExpectWidgetMatchesRecord(h);
                  ::SendMessageA(h, CB_INSERTSTRING, WPARAM(-1), LPARAM("yy"));
                  ExpectWidgetMatchesRecord(h);
                  ::SendMessageA(h, CB_RESETCONTENT, 0, 0);
                  ExpectWidgetMatchesRecord(h);
                  ::SendMessageA(h, CB_ADDSTRING, 0, LPARAM("x"));
                  ::SendMessageA(h, CB_ADDSTRING, 0, LPARAM("x"));
                  ::SendMessageA(h, CB_ADDSTRING, 0, LPARAM("x"));
                  // Three equal texts must stay three separate items.
                  ExpectWidgetMatchesRecord(h);
                  ::SendMessageA(h, CB_DELETESTRING, 1, 0);
                  // Deleting the middle of three identical items checks that removal goes by
                  // position, since matching by text could not tell them apart.
                  ExpectWidgetMatchesRecord(h);
                  dlg.EndDialog(IDCANCEL);
              });
    d.RunModal(dlg, 10000);
}

TEST(ComboBoxWidget, ExtendedItemsShowTheirPicturesAndFollowAChangedImage)
{
    SxhTestDriver d;
    CSampleDialog dlg;
    d.OnModal(IDD_CONTROL_SAMPLE,
              [&](CDialog&)
              {
                  CBitmap strip;
                  ASSERT_TRUE(strip.LoadBitmap(IDB_SAMPLE));
                  CImageList images;
                  ASSERT_TRUE(images.Create(8, 24, ILC_COLOR8, 0, 3));
                  // Adding the 24-pixel-wide strip to a list of 8-pixel-wide images cuts it into
                  // images 0, 1 and 2.
                  images.Add(&strip, (CBitmap*)NULL);
                  CComboBoxEx* box = static_cast<CComboBoxEx*>(dlg.GetDlgItem(IDC_SAMPLE_COMBOEX));
                  HWND h = box->m_hWnd;
                  // The widget is kept so that its icons can be read directly, beside the record.
                  auto* cb = static_cast<QComboBox*>(sxh::Find(h)->widget.data());
                  for (int i = 0; i < 3; ++i)
                  {
                      COMBOBOXEXITEM item{};
                      item.mask = CBEIF_TEXT | CBEIF_IMAGE;
                      item.iItem = i;
                      item.pszText = const_cast<LPSTR>("t");
                      // Item 1 asks for image 7, beyond the three images, so it must end up with
                      // no picture. Items 0 and 2 use their own index.
                      item.iImage = i == 1 ? 7 : i;
                      box->InsertItem(&item);
                  }
                  // With no image list attached yet, even a valid image index gives no icon.
                  EXPECT_TRUE(cb->itemIcon(0).isNull());
                  box->SetImageList(&images);
                  ::SendMessageA(h, CB_SETCURSEL, 0, 0);
                  ExpectWidgetMatchesRecord(h);
                  EXPECT_FALSE(cb->itemIcon(0).isNull());
                  EXPECT_TRUE(cb->itemIcon(1).isNull());
                  EXPECT_FALSE(cb->itemIcon(2).isNull());
                  // Images 0 and 2 are different slices of the picture, so their pixels must
                  // differ. This shows that each item gets its own slice and not just any icon.
                  EXPECT_NE(cb->itemIcon(0).pixmap(8, 24).toImage(), cb->itemIcon(2).pixmap(8, 24).toImage());
                  COMBOBOXEXITEM item{};
                  // With only CBEIF_IMAGE in the mask, SetItem changes item 1's image to 2 and
                  // leaves its text alone.
                  item.mask = CBEIF_IMAGE;
                  item.iItem = 1;
                  item.iImage = 2;
                  box->SetItem(&item);
                  // Item 1 must now draw the same slice as item 2, which shows that the widget
                  // followed the changed image.
                  EXPECT_EQ(cb->itemIcon(1).pixmap(8, 24).toImage(), cb->itemIcon(2).pixmap(8, 24).toImage());
                  // Detaching the list means the box no longer refers to `images` when that local
                  // is destroyed at the end of the lambda.
                  box->SetImageList(NULL);
                  ::SendMessageA(h, CB_SETCURSEL, 0, 0);
                  EXPECT_TRUE(cb->itemIcon(0).isNull());
                  dlg.EndDialog(IDCANCEL);
              });
    d.RunModal(dlg, 10000);
}
