// The common controls: messages and structures of combo boxes (also the extended one), list
// boxes, progress bars, trackbars, up-down controls, list views and image lists, beyond those
// of the platform's message header.
#pragma once

#include "WinGdi.h"

#ifndef CB_GETLBTEXT
#error "WinMessages.h must define the basic control messages"
#endif

// Combo box and list box results and messages beyond the basic set; CB_OKAY and LB_OKAY are 0, so
// they cannot be told apart from a returned index of 0.
#define CB_OKAY 0
#define CB_ERRSPACE (-2)
#define CB_LIMITTEXT 0x0141u
#define CB_GETEDITSEL 0x0140u
#define CB_SHOWDROPDOWN 0x014Fu
#define CB_GETDROPPEDSTATE 0x0157u
#define LB_OKAY 0
#define LB_SETITEMDATA 0x019Au
#define LB_GETITEMDATA 0x0199u
#define LB_FINDSTRING 0x018Fu
#define LB_FINDSTRINGEXACT 0x01A2u
#define LB_SELECTSTRING 0x018Cu

#define EM_GETLIMITTEXT 0x00D5u
// EM_SETLIMITTEXT is the very same message number as EM_LIMITTEXT, so a handler of one handles
// both.
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_GETLINECOUNT 0x00BAu

// These are offsets from WM_USER, so their meaning depends on the class of the control that
// receives them, and the same number can mean something else to another control.
#define TBM_GETPAGESIZE (WM_USER + 22u)
#define TBM_GETLINESIZE (WM_USER + 24u)
#define PBM_GETRANGE (WM_USER + 7u)
#define PBM_GETPOS (WM_USER + 8u)
#define UDM_SETBASE (WM_USER + 109u)
#define UDM_GETBASE (WM_USER + 110u)
// UD_MAXVAL is 32767 and UD_MINVAL is -32767.
#define UD_MAXVAL 0x7fff
#define UD_MINVAL (-UD_MAXVAL)

// The low and high ends of a progress bar's range, as PBM_GETRANGE reports them in Win32.
struct PBRANGE
{
    int iLow;
    int iHigh;
};

// ---- Extended combo box ----
struct HIMAGELIST__;
// A pointer to an incomplete struct, so an image list handle cannot be mixed up with another
// handle type without a cast.
typedef HIMAGELIST__* HIMAGELIST;

// Bits ORed into COMBOBOXEXITEMA::mask that say which fields count; CBEIF_TEXT | CBEIF_LPARAM is
// 0x21, so only pszText and lParam are used.
#define CBEIF_TEXT 0x00000001u
#define CBEIF_IMAGE 0x00000002u
#define CBEIF_SELECTEDIMAGE 0x00000004u
#define CBEIF_OVERLAY 0x00000008u
#define CBEIF_INDENT 0x00000010u
#define CBEIF_LPARAM 0x00000020u
#define CBEM_INSERTITEMA (WM_USER + 1u)
#define CBEM_SETIMAGELIST (WM_USER + 2u)
#define CBEM_GETIMAGELIST (WM_USER + 3u)
#define CBEM_GETITEMA (WM_USER + 4u)
#define CBEM_SETITEMA (WM_USER + 5u)
// Deleting an item of the extended combo box is the basic combo box's delete message.
#define CBEM_DELETEITEM CB_DELETESTRING

struct COMBOBOXEXITEMA
{
    UINT mask;
    INT_PTR iItem;
    LPSTR pszText;
    int cchTextMax;
    int iImage;
    int iSelectedImage;
    int iOverlay;
    int iIndent;
    LPARAM lParam;
};
typedef COMBOBOXEXITEMA COMBOBOXEXITEM;
typedef COMBOBOXEXITEMA* PCOMBOBOXEXITEM;
typedef const COMBOBOXEXITEMA* PCCOMBOBOXEXITEM;

// ---- Image lists ----
#define ILC_MASK 0x00000001u
#define ILC_COLOR 0x00000000u
#define ILC_COLOR4 0x00000004u
#define ILC_COLOR8 0x00000008u
#define ILC_COLOR16 0x00000010u
#define ILC_COLOR24 0x00000018u
#define ILC_COLOR32 0x00000020u
#define ILD_NORMAL 0x00000000u
#define ILD_TRANSPARENT 0x00000001u

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int cInitial, int cGrow);
BOOL ImageList_Destroy(HIMAGELIST himl);
// A bitmap wider than one image adds one image per cx pixels; the index of the first, or -1.
int ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask);
int ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask);
int ImageList_GetImageCount(HIMAGELIST himl);
BOOL ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy);
BOOL ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle);

// ---- List view ----
#define LVM_FIRST 0x1000u
// Each list view message is LVM_FIRST plus an offset; LVM_GETITEMCOUNT is 0x1004.
#define LVM_GETITEMCOUNT (LVM_FIRST + 4u)
#define LVM_GETITEMA (LVM_FIRST + 5u)
#define LVM_SETITEMA (LVM_FIRST + 6u)
#define LVM_INSERTITEMA (LVM_FIRST + 7u)
#define LVM_DELETEITEM (LVM_FIRST + 8u)
#define LVM_DELETEALLITEMS (LVM_FIRST + 9u)
#define LVM_GETNEXTITEM (LVM_FIRST + 12u)
#define LVM_ENSUREVISIBLE (LVM_FIRST + 19u)
#define LVM_GETCOLUMNWIDTH (LVM_FIRST + 29u)
#define LVM_SETCOLUMNWIDTH (LVM_FIRST + 30u)
#define LVM_INSERTCOLUMNA (LVM_FIRST + 27u)
#define LVM_DELETECOLUMN (LVM_FIRST + 28u)
#define LVM_SETITEMSTATE (LVM_FIRST + 43u)
#define LVM_GETITEMSTATE (LVM_FIRST + 44u)
#define LVM_GETITEMTEXTA (LVM_FIRST + 45u)
#define LVM_SETITEMTEXTA (LVM_FIRST + 46u)
#define LVM_SETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 54u)
#define LVM_GETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 55u)

// Set and read through LVM_SETEXTENDEDLISTVIEWSTYLE and LVM_GETEXTENDEDLISTVIEWSTYLE, not through
// the window style.
#define LVS_EX_GRIDLINES 0x00000001u
#define LVS_EX_CHECKBOXES 0x00000004u
#define LVS_EX_FULLROWSELECT 0x00000020u

// LVIF_ bits mark which LVITEMA fields are valid; LVIS_ bits go in state and stateMask.
#define LVIF_TEXT 0x00000001u
#define LVIF_IMAGE 0x00000002u
#define LVIF_PARAM 0x00000004u
#define LVIF_STATE 0x00000008u
#define LVIS_FOCUSED 0x0001u
#define LVIS_SELECTED 0x0002u
// Flags of LVM_GETNEXTITEM; LVNI_ALL is 0, so it adds no condition.
#define LVNI_ALL 0x0000u
#define LVNI_FOCUSED 0x0001u
#define LVNI_SELECTED 0x0002u

#define LVCF_FMT 0x0001u
#define LVCF_WIDTH 0x0002u
#define LVCF_TEXT 0x0004u
#define LVCF_SUBITEM 0x0008u
#define LVCFMT_LEFT 0x0000
#define LVCFMT_RIGHT 0x0001
#define LVCFMT_CENTER 0x0002

// iSubItem 0 is the item itself and greater values are its column texts; in state only the bits
// set in stateMask change.
struct LVITEMA
{
    UINT mask;
    int iItem;
    int iSubItem;
    UINT state;
    UINT stateMask;
    LPSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
    int iIndent;
};
typedef LVITEMA LVITEM;
typedef LVITEMA* LPLVITEM;

struct LVCOLUMNA
{
    UINT mask;
    int fmt;
    int cx;
    LPSTR pszText;
    int cchTextMax;
    int iSubItem;
};
typedef LVCOLUMNA LVCOLUMN;
typedef LVCOLUMNA* LPLVCOLUMN;

// Both notification structures start with NMHDR, so a WM_NOTIFY lParam can be read as NMHDR first
// and cast once its code is known.
struct NMITEMACTIVATE
{
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
    UINT uKeyFlags;
};
typedef NMITEMACTIVATE* LPNMITEMACTIVATE;

struct NMLISTVIEW
{
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
};
typedef NMLISTVIEW* LPNMLISTVIEW;

// 0u - 100u wraps to 2^32 - 100 with a 32-bit UINT, so LVN_ITEMCHANGED is 2^32 - 101, the bit
// pattern of -101; list view codes count down from LVN_FIRST.
#define LVN_FIRST (0u - 100u)
#define LVN_ITEMCHANGED (LVN_FIRST - 1u)

void InitCommonControls();
