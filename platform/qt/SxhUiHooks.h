// The window layer's own entry points beside the Win32 ones: the hooks that the MFC classes
// install, the UI thread, and what the test driver needs to act as a user and to look at windows.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "WinCommCtrl.h"
#include "WinCommDlg.h"

// ---- Hooks of the class library ----
// Called for every new window before any message reaches it (the class library attaches its
// objects here), and after WM_NCDESTROY, just before the handle dies.
typedef void (*SxhWindowHook)(HWND hWnd);
void SxhSetCreateWindowHook(SxhWindowHook hook);
void SxhSetDestroyWindowHook(SxhWindowHook hook);
// Sees every input and posted message before it is dispatched; TRUE eats it. Without a hook
// the dialog keys are handled as IsDialogMessageA does.
typedef BOOL (*SxhPreTranslateHook)(MSG* pMsg);
void SxhSetPreTranslateHook(SxhPreTranslateHook hook);

// Shows the dialog (centred on its owner) and runs a nested loop until EndDialog.
INT_PTR SxhRunModalLoop(HWND hDlg);
// The modal run of a dialog window from any thread: the owner's top-level window disabled, build
// (given that window) makes the dialog, which runs until EndDialog; then destroy takes it down and
// the owner is enabled again. build and destroy run on the UI thread; from another thread only the
// caller waits, the UI thread goes on. The result is EndDialog's, or -1 when nothing was built.
INT_PTR SxhDoModal(HWND owner, const std::function<HWND(HWND top)>& build,
                   const std::function<void(HWND h)>& destroy);
// The template a dialog was built from (0 for dialogs made otherwise).
WORD SxhGetDialogTemplateId(HWND hDlg);

// ---- The UI thread ----
// The thread that made the application object of the layer (lazily, at the first window).
BOOL SxhIsUiThread();
// Makes the calling thread the UI thread now, unless there is one, as the first window would: connects
// to the display and loads the style and the fonts, so that work which the first window waits for
// anyway can run meanwhile.
void SxhStartUiThread();
// Runs fn on the UI thread and waits; at once when called on it.
void SxhRunOnUiThread(const std::function<void()>& fn);
// Queues fn for the UI thread.
void SxhPostToUiThread(std::function<void()> fn);
// Runs fn on the UI thread after ms on the platform's clock (SXH_TIME_SCALE applies).
void SxhAfter(DWORD ms, std::function<void()> fn);
// The same after realMs of real time, whatever the time scale (for bounds on tests).
void SxhAfterRealTime(DWORD realMs, std::function<void()> fn);
// Runs the UI thread's events until done() or realMs of real time; TRUE when done() held.
BOOL SxhPumpUntil(const std::function<bool()>& done, DWORD realMs);
// A bound on how long another thread waits for the UI thread; past it the process stops with a
// message naming the call (0: no bound, as on Windows). Tests set it so a stall cannot hang them.
void SxhSetCrossThreadWaitLimit(DWORD realMs);

// ---- What the test driver is told ----
struct SxhMessageBoxInfo
{
    std::string text;
    std::string caption;
    UINT type = 0;
    HWND owner = NULL;
    BOOL fromWorker = FALSE;
};

struct SxhFileDialogInfo
{
    BOOL open = TRUE;
    std::string title;
    std::string filter; // as "name|pattern|name|pattern"
    std::string defExt;
    std::string initialDir;
    std::string initialFile;
    DWORD flags = 0;
    HWND owner = NULL;
};

class SxhUiObserver
{
public:
    virtual ~SxhUiObserver() = default;
    // A modal loop starts (dialogs and message boxes); it runs inside that loop.
    virtual void OnModalStart(HWND hDlg) = 0;
    virtual void OnModalEnd(HWND hDlg) = 0;
    // A file picker opens: TRUE answers it (path empty: Cancel); FALSE shows the real picker.
    virtual BOOL OnFileDialog(const SxhFileDialogInfo& info, std::string& path) = 0;
};
// At most one observer; NULL removes it.
void SxhSetUiObserver(SxhUiObserver* observer);

// The request behind a message box window (NULL for other windows).
const SxhMessageBoxInfo* SxhGetMessageBoxInfo(HWND hWnd);

// ---- Acting as the user (on the UI thread) ----
// Each goes through the control's widget as a user's action would, so the control's own
// reaction (toggling, notifications) follows. FALSE when the window cannot take the action.
BOOL SxhUserClick(HWND hWnd);
BOOL SxhUserType(HWND hEdit, LPCSTR text);          // replaces the text as typing would
BOOL SxhUserSelect(HWND hWnd, int index);           // combo box, list box, list view row
BOOL SxhUserDoubleClickItem(HWND hList, int index); // list view row
BOOL SxhUserScroll(HWND hWnd, int code, int pos);   // scroll bar or trackbar, SB_ / TB_ code
BOOL SxhUserSpin(HWND hUpDown, int steps);          // > 0 up, < 0 down
BOOL SxhUserKey(HWND hWnd, UINT vk);                // a key press on the window
BOOL SxhUserKeyEx(HWND hWnd, UINT vk, UINT modifiers); // with MOD_ALT / MOD_CONTROL / MOD_SHIFT held
BOOL SxhUserClose(HWND hWnd);                       // the close box
BOOL SxhUserSysCommand(HWND hWnd, UINT id);         // an item of the system menu
BOOL SxhUserMouse(HWND hWnd, UINT msg, int x, int y);

// ---- Looking at windows ----
// What the window system is told of a top-level window's frame: the window it is kept above
// (NULL for none) and whether the user can resize it.
struct SxhFrameFacts
{
    HWND keptAbove;
    BOOL resizable;
};
BOOL SxhGetFrameFacts(HWND hWnd, SxhFrameFacts* facts);
// The window system's id of a top-level window (0 while it has no native window).
unsigned long SxhNativeWindowId(HWND hWnd);
BOOL SxhRenderWindowToPng(HWND hWnd, LPCSTR path);
// The window as it shows, with its children, as a new bitmap (DeleteObject it).
HBITMAP SxhRenderWindowToBitmap(HWND hWnd);
// The pixel size of a dialog built from the template.
SIZE SxhDialogTemplateSize(LPCDLGTEMPLATE t);
// The rectangle a control really takes on screen, in its parent's client coordinates (a combo
// box without its list), and the room its text has.
struct SxhControlLayout
{
    RECT frame;
    RECT textRoom;
    BOOL hasText;
    BOOL wraps;
};
BOOL SxhGetControlLayout(HWND hWnd, SxhControlLayout* layout);
// The size of the window's text in its font, wrapped at wrapWidth when it is > 0, without the
// "&" marks.
SIZE SxhMeasureWindowText(HWND hWnd, LPCSTR text, int wrapWidth);
// The dialog's base units (average character width and height of its font).
SIZE SxhGetDialogBaseUnits(HWND hDlg);
// The top-level windows that exist, oldest first.
std::vector<HWND> SxhTopLevelWindows();
// The face that a Windows font name is shown with.
std::string SxhSubstituteFontFace(LPCSTR face);
