// Dialog templates and the other window resources as plain C++ tables, with the window style
// bits they are written in. res/ fills the tables; the window layer builds windows from them.
// Header only and free of any window code, so the resources link against platform/win alone.
#pragma once

#include "WinMessages.h"
#include "WinTypes.h"

// ---- Window styles --------------------------------------------------------------------------
#ifndef WS_OVERLAPPED
#define WS_OVERLAPPED 0x00000000u
// Window style bits sit in the high word; each name is one bit unless it is built from others.
#define WS_POPUP 0x80000000u
#define WS_CHILD 0x40000000u
#define WS_MINIMIZE 0x20000000u
#define WS_VISIBLE 0x10000000u
#define WS_DISABLED 0x08000000u
#define WS_CLIPSIBLINGS 0x04000000u
#define WS_CLIPCHILDREN 0x02000000u
#define WS_MAXIMIZE 0x01000000u
// WS_CAPTION is WS_BORDER | WS_DLGFRAME (0x00800000 | 0x00400000), so a caption always brings a
// border.
#define WS_CAPTION 0x00C00000u
#define WS_BORDER 0x00800000u
#define WS_DLGFRAME 0x00400000u
#define WS_VSCROLL 0x00200000u
#define WS_HSCROLL 0x00100000u
#define WS_SYSMENU 0x00080000u
#define WS_THICKFRAME 0x00040000u
// WS_GROUP shares its bit with WS_MINIMIZEBOX and WS_TABSTOP with WS_MAXIMIZEBOX: on a child
// control they read as group and tab stop, on a top-level window as the caption boxes.
#define WS_GROUP 0x00020000u
#define WS_TABSTOP 0x00010000u
#define WS_MINIMIZEBOX 0x00020000u
#define WS_MAXIMIZEBOX 0x00010000u
#define WS_CHILDWINDOW WS_CHILD
#define WS_SIZEBOX WS_THICKFRAME
// Comes to 0x00CF0000: caption, system menu, sizing frame and both boxes.
#define WS_OVERLAPPEDWINDOW                                                                                  \
    (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
// Comes to 0x80880000.
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)
#endif

#ifndef WS_EX_DLGMODALFRAME
// Extended styles belong in the separate exStyle fields of the tables, not in style.
#define WS_EX_DLGMODALFRAME 0x00000001u
#define WS_EX_NOPARENTNOTIFY 0x00000004u
#define WS_EX_TOPMOST 0x00000008u
#define WS_EX_TRANSPARENT 0x00000020u
#define WS_EX_TOOLWINDOW 0x00000080u
#define WS_EX_WINDOWEDGE 0x00000100u
#define WS_EX_CLIENTEDGE 0x00000200u
#define WS_EX_CONTEXTHELP 0x00000400u
#define WS_EX_RIGHT 0x00001000u
#define WS_EX_CONTROLPARENT 0x00010000u
#define WS_EX_STATICEDGE 0x00020000u
#define WS_EX_APPWINDOW 0x00040000u
#endif

#ifndef DS_SETFONT
#define DS_ABSALIGN 0x0001u
#define DS_SYSMODAL 0x0002u
#define DS_3DLOOK 0x0004u
#define DS_FIXEDSYS 0x0008u
#define DS_NOFAILCREATE 0x0010u
#define DS_LOCALEDIT 0x0020u
#define DS_SETFONT 0x0040u
#define DS_MODALFRAME 0x0080u
#define DS_NOIDLEMSG 0x0100u
#define DS_SETFOREGROUND 0x0200u
#define DS_CONTROL 0x0400u
#define DS_CENTER 0x0800u
#define DS_CENTERMOUSE 0x1000u
#define DS_CONTEXTHELP 0x2000u
// Comes to 0x0048.
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)
#endif

#ifndef BS_PUSHBUTTON
// Button kinds are values under BS_TYPEMASK, not flags: BS_AUTOCHECKBOX (3) is not BS_CHECKBOX (2)
// | BS_DEFPUSHBUTTON (1), so compare style & BS_TYPEMASK with a single kind.
#define BS_PUSHBUTTON 0x0000u
#define BS_DEFPUSHBUTTON 0x0001u
#define BS_CHECKBOX 0x0002u
#define BS_AUTOCHECKBOX 0x0003u
#define BS_RADIOBUTTON 0x0004u
#define BS_3STATE 0x0005u
#define BS_AUTO3STATE 0x0006u
#define BS_GROUPBOX 0x0007u
#define BS_USERBUTTON 0x0008u
#define BS_AUTORADIOBUTTON 0x0009u
#define BS_PUSHBOX 0x000Au
#define BS_OWNERDRAW 0x000Bu
#define BS_TYPEMASK 0x000Fu
#define BS_LEFTTEXT 0x0020u
// BS_TEXT is 0, the case when neither BS_ICON nor BS_BITMAP is set.
#define BS_TEXT 0x0000u
#define BS_ICON 0x0040u
#define BS_BITMAP 0x0080u
#define BS_LEFT 0x0100u
#define BS_RIGHT 0x0200u
// BS_CENTER is BS_LEFT | BS_RIGHT and BS_VCENTER is BS_TOP | BS_BOTTOM, so test alignment by
// masking both bits of the pair.
#define BS_CENTER 0x0300u
#define BS_TOP 0x0400u
#define BS_BOTTOM 0x0800u
#define BS_VCENTER 0x0C00u
#define BS_PUSHLIKE 0x1000u
#define BS_MULTILINE 0x2000u
#define BS_NOTIFY 0x4000u
#define BS_FLAT 0x8000u
#endif

#ifndef ES_LEFT
// Alignment is a value 0 to 2 in the low two bits, ES_LEFT by default; the names from ES_MULTILINE
// on are independent flags.
#define ES_LEFT 0x0000u
#define ES_CENTER 0x0001u
#define ES_RIGHT 0x0002u
#define ES_MULTILINE 0x0004u
#define ES_UPPERCASE 0x0008u
#define ES_LOWERCASE 0x0010u
#define ES_PASSWORD 0x0020u
#define ES_AUTOVSCROLL 0x0040u
#define ES_AUTOHSCROLL 0x0080u
#define ES_NOHIDESEL 0x0100u
#define ES_OEMCONVERT 0x0400u
#define ES_READONLY 0x0800u
#define ES_WANTRETURN 0x1000u
#define ES_NUMBER 0x2000u
#endif

#ifndef SS_LEFT
// Static kinds are values of the low five bits under SS_TYPEMASK, from SS_LEFT (0) to
// SS_ETCHEDFRAME (0x12); the bits above are flags.
#define SS_LEFT 0x0000u
#define SS_CENTER 0x0001u
#define SS_RIGHT 0x0002u
#define SS_ICON 0x0003u
#define SS_BLACKRECT 0x0004u
#define SS_GRAYRECT 0x0005u
#define SS_WHITERECT 0x0006u
#define SS_BLACKFRAME 0x0007u
#define SS_GRAYFRAME 0x0008u
#define SS_WHITEFRAME 0x0009u
#define SS_USERITEM 0x000Au
#define SS_SIMPLE 0x000Bu
#define SS_LEFTNOWORDWRAP 0x000Cu
#define SS_OWNERDRAW 0x000Du
#define SS_BITMAP 0x000Eu
#define SS_ENHMETAFILE 0x000Fu
#define SS_ETCHEDHORZ 0x0010u
#define SS_ETCHEDVERT 0x0011u
#define SS_ETCHEDFRAME 0x0012u
#define SS_TYPEMASK 0x001Fu
#define SS_REALSIZECONTROL 0x0040u
#define SS_NOPREFIX 0x0080u
#define SS_NOTIFY 0x0100u
#define SS_CENTERIMAGE 0x0200u
#define SS_RIGHTJUST 0x0400u
#define SS_REALSIZEIMAGE 0x0800u
#define SS_SUNKEN 0x1000u
#define SS_ENDELLIPSIS 0x4000u
#endif

#ifndef CBS_SIMPLE
// The combo box kind is a value 1 to 3 in the low two bits; the names from CBS_OWNERDRAWFIXED on
// are flags.
#define CBS_SIMPLE 0x0001u
#define CBS_DROPDOWN 0x0002u
#define CBS_DROPDOWNLIST 0x0003u
#define CBS_OWNERDRAWFIXED 0x0010u
#define CBS_OWNERDRAWVARIABLE 0x0020u
#define CBS_AUTOHSCROLL 0x0040u
#define CBS_OEMCONVERT 0x0080u
#define CBS_SORT 0x0100u
#define CBS_HASSTRINGS 0x0200u
#define CBS_NOINTEGRALHEIGHT 0x0400u
#define CBS_DISABLENOSCROLL 0x0800u
#define CBS_UPPERCASE 0x2000u
#define CBS_LOWERCASE 0x4000u
#endif

#ifndef LBS_NOTIFY
#define LBS_NOTIFY 0x0001u
#define LBS_SORT 0x0002u
#define LBS_NOREDRAW 0x0004u
#define LBS_MULTIPLESEL 0x0008u
#define LBS_HASSTRINGS 0x0040u
#define LBS_USETABSTOPS 0x0080u
#define LBS_NOINTEGRALHEIGHT 0x0100u
#define LBS_EXTENDEDSEL 0x0800u
#define LBS_DISABLENOSCROLL 0x1000u
#define LBS_NOSEL 0x4000u
// Mixes window bits into a list box value: 0x00A00003, so it belongs in a style that also takes
// WS_ bits.
#define LBS_STANDARD (LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER)
#endif

#ifndef SBS_HORZ
#define SBS_HORZ 0x0000u
#define SBS_VERT 0x0001u
// Top and left share 0x0002, bottom and right share 0x0004; SBS_VERT decides which of each pair is
// meant.
#define SBS_TOPALIGN 0x0002u
#define SBS_LEFTALIGN 0x0002u
#define SBS_BOTTOMALIGN 0x0004u
#define SBS_RIGHTALIGN 0x0004u
#define SBS_SIZEBOX 0x0008u
#define SBS_SIZEGRIP 0x0010u
#endif

#ifndef TBS_AUTOTICKS
#define TBS_AUTOTICKS 0x0001u
#define TBS_VERT 0x0002u
// The zero values name the defaults: horizontal, ticks at the bottom or right. TBS_TOP and
// TBS_LEFT share 0x0004, read by TBS_VERT.
#define TBS_HORZ 0x0000u
#define TBS_TOP 0x0004u
#define TBS_BOTTOM 0x0000u
#define TBS_LEFT 0x0004u
#define TBS_RIGHT 0x0000u
#define TBS_BOTH 0x0008u
#define TBS_NOTICKS 0x0010u
#define TBS_ENABLESELRANGE 0x0020u
#define TBS_FIXEDLENGTH 0x0040u
#define TBS_NOTHUMB 0x0080u
#define TBS_TOOLTIPS 0x0100u
#endif

#ifndef UDS_WRAP
#define UDS_WRAP 0x0001u
#define UDS_SETBUDDYINT 0x0002u
#define UDS_ALIGNRIGHT 0x0004u
#define UDS_ALIGNLEFT 0x0008u
#define UDS_AUTOBUDDY 0x0010u
#define UDS_ARROWKEYS 0x0020u
#define UDS_HORZ 0x0040u
#define UDS_NOTHOUSANDS 0x0080u
#define UDS_HOTTRACK 0x0100u
#endif

#ifndef PBS_SMOOTH
#define PBS_SMOOTH 0x01u
#define PBS_VERTICAL 0x04u
#endif

#ifndef LVS_ICON
// The view is a value 0 to 3 in the low two bits under LVS_TYPEMASK; the bits above are flags.
#define LVS_ICON 0x0000u
#define LVS_REPORT 0x0001u
#define LVS_SMALLICON 0x0002u
#define LVS_LIST 0x0003u
#define LVS_TYPEMASK 0x0003u
#define LVS_SINGLESEL 0x0004u
#define LVS_SHOWSELALWAYS 0x0008u
#define LVS_SORTASCENDING 0x0010u
#define LVS_SORTDESCENDING 0x0020u
#define LVS_SHAREIMAGELISTS 0x0040u
#define LVS_NOLABELWRAP 0x0080u
#define LVS_AUTOARRANGE 0x0100u
#define LVS_EDITLABELS 0x0200u
#define LVS_NOSCROLL 0x2000u
#define LVS_NOCOLUMNHEADER 0x4000u
#define LVS_NOSORTHEADER 0x8000u
#endif

// ---- Window class names as the templates name them -------------------------------------------
#define SXH_CLASS_DIALOG "#32770"
#define SXH_CLASS_BUTTON "Button"
#define SXH_CLASS_EDIT "Edit"
#define SXH_CLASS_STATIC "Static"
#define SXH_CLASS_COMBOBOX "ComboBox"
#define SXH_CLASS_COMBOBOXEX "ComboBoxEx32"
#define SXH_CLASS_LISTBOX "ListBox"
#define SXH_CLASS_SCROLLBAR "ScrollBar"
#define SXH_CLASS_PROGRESS "msctls_progress32"
#define SXH_CLASS_TRACKBAR "msctls_trackbar32"
#define SXH_CLASS_UPDOWN "msctls_updown32"
#define SXH_CLASS_LISTVIEW "SysListView32"

// ---- Dialog templates -----------------------------------------------------------------------
// One control: its window class, id, text, rectangle in dialog units and style bits.
struct SXH_DLGITEM
{
    const char* className;
    WORD id;
    const char* text;
    short x, y, cx, cy;
    // Holds WS_ bits and the bits of the control's class (BS_, ES_, SS_ and so on) in one DWORD;
    // the class bits fit in the low word, except that LBS_STANDARD carries WS_ bits too.
    DWORD style;
    DWORD exStyle;
};

// One dialog: id, caption, rectangle in dialog units, style, font and its controls in tab order
// (which is also the sibling order). sharedPlaceIds: a 0-terminated list of control ids that
// are meant to sit on the same spot (the template check does not count their overlaps), or NULL.
struct SXH_DLGTEMPLATE
{
    WORD id;
    const char* caption;
    short x, y, cx, cy;
    DWORD style;
    DWORD exStyle;
    const char* fontFace;
    WORD fontSize;
    // Points at itemCount controls; the array order gives both the tab order and the sibling
    // order.
    const SXH_DLGITEM* items;
    int itemCount;
    const WORD* sharedPlaceIds;
};

// Lets code written against the Win32 name take these tables directly; LPCDLGTEMPLATE points at
// one of these structures, not at a packed binary template.
typedef SXH_DLGTEMPLATE DLGTEMPLATE;
typedef const SXH_DLGTEMPLATE* LPCDLGTEMPLATE;

// ---- Bitmaps and icons ----------------------------------------------------------------------
// Pixels as 0x00RRGGBB (icons: 0xAARRGGBB), rows top-down. A resource gives either the pixels
// or a routine that paints them into a width x height buffer.
struct SXH_BITMAPRES
{
    WORD id;
    int width, height;
    // Holds width * height values row by row from the top: in a 4 x 2 bitmap the fifth value is
    // the first pixel of the second row.
    const DWORD* pixels;
    void (*paint)(DWORD* pixels, int width, int height);
};

// Same shape as SXH_BITMAPRES, but the top byte of each pixel carries alpha.
struct SXH_ICONRES
{
    WORD id;
    int width, height;
    const DWORD* pixels;
    void (*paint)(DWORD* pixels, int width, int height);
};

// ---- Accelerators ---------------------------------------------------------------------------
#ifndef FVIRTKEY
#define FVIRTKEY 0x01u
// The flags combine in fVirt: FVIRTKEY makes key a virtual-key code instead of a character, and
// FSHIFT, FCONTROL and FALT name the modifiers that must be held.
#define FNOINVERT 0x02u
#define FSHIFT 0x04u
#define FCONTROL 0x08u
#define FALT 0x10u
#endif


#ifndef SXH_HAVE_ACCEL
#define SXH_HAVE_ACCEL
// The SXH_HAVE_ACCEL guard keeps this definition to one per translation unit.
struct ACCEL
{
    BYTE fVirt;
    WORD key;
    WORD cmd;
};
typedef ACCEL* LPACCEL;
#endif

struct SXH_ACCELRES
{
    WORD id;
    const ACCEL* entries;
    // Number of ACCEL entries that entries points at.
    int count;
};

// ---- The resource registry (defined by res/) ------------------------------------------------
// Lookups answer NULL for an id that has no resource; the At functions walk all of them.
const SXH_DLGTEMPLATE* SxhFindDialogTemplate(WORD id);
int SxhDialogTemplateCount();
const SXH_DLGTEMPLATE* SxhDialogTemplateAt(int index);
const SXH_BITMAPRES* SxhFindBitmapResource(WORD id);
const SXH_ICONRES* SxhFindIconResource(WORD id);
const SXH_ACCELRES* SxhFindAcceleratorResource(WORD id);
