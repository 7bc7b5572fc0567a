// Shared inside platform/qt only: the window records and the Qt side of them. Nothing outside
// this folder includes this header.
#pragma once

#include <QEventLoop>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "SxhUiHooks.h"

namespace sxh
{

enum class Kind
{
    Dialog,
    Button,
    Edit,
    Static,
    ComboBox,
    ComboBoxEx,
    ListBox,
    ScrollBar,
    Progress,
    Trackbar,
    UpDown,
    ListView,
};

struct Item
{
    std::string text;
    LPARAM data = 0;
    int image = -1;
};

struct Row
{
    std::vector<std::string> cells;
    LPARAM data = 0;
    UINT state = 0;
};

struct Column
{
    std::string text;
    int width = 0;
    int fmt = 0;
};

struct Menu;
struct ImageList;

// One window. Only the UI thread changes a record, and only through Change for the fields that
// other threads read (text, style, ids, rectangle, family, the record table).
struct Window
{
    HWND h = NULL;
    Kind kind = Kind::Dialog;
    std::string className;
    UINT id = 0;
    DWORD style = 0, exStyle = 0;
    std::string text;
    QRect rect; // parent client coordinates; top-level windows: screen
    HWND parent = NULL, owner = NULL;
    std::vector<HWND> children; // sibling order, first = GW_CHILD
    WNDPROC proc = nullptr;
    WNDPROC classProc = nullptr;
    LONG_PTR userData = 0;
    QPointer<QWidget> widget;
    HFONT font = NULL;
    bool destroying = false;

    // Dialogs.
    DLGPROC dlgProc = nullptr;
    LONG_PTR dlgResult = 0, dlgUser = 0;
    WORD templateId = 0;
    int defId = 0;
    SIZE baseUnits{8, 16};
    std::function<void(INT_PTR)> onEnd; // set while the dialog runs modally
    bool ended = false;
    INT_PTR endResult = 0;
    HICON iconBig = NULL, iconSmall = NULL;
    std::unique_ptr<Menu> sysMenu;
    std::unique_ptr<SxhMessageBoxInfo> messageBox;

    // Controls.
    int check = 0;
    bool modified = false;
    int limit = 0;
    std::vector<Item> items;
    int curSel = -1;
    int minVal = 0, maxVal = 100, pos = 0, page = 0, line = 1, step = 10;
    bool scrollDragging = false;
    HWND buddy = NULL;
    HGDIOBJ image = NULL;
    HGDIOBJ ownImage = NULL; // a template picture the control loaded itself
    int imageType = 0;
    HIMAGELIST imageList = NULL;
    std::vector<Column> columns;
    std::vector<Row> rows;
    DWORD lvExStyle = 0;

    // Painting.
    QImage paintImage;
    bool inPaint = false;
    bool customPainted = false;

    struct Timer
    {
        int qtId = 0;
        TIMERPROC proc = nullptr;
    };
    std::map<UINT_PTR, Timer> timers;
    int trackPos = 0;
    int dropHeight = 0;
    HFONT ownFont = NULL; // the dialog's template font, deleted with it
};

// ---- Records (QtWindows.cpp) ----
// A new record with its widget; the caller sends the first messages.
Window* NewWindow(Kind kind, const std::string& cls, const std::string& text, DWORD style, DWORD exStyle,
                  const QRect& rect, HWND parentOrOwner, UINT id);
Window* Find(HWND h); // UI thread only
bool Alive(HWND h);   // any thread
HWND TopLevelOf(HWND h);
HWND DialogOf(HWND h); // the nearest dialog at or above h
QString Q(const std::string& s);
QString Q(LPCSTR s);
std::string U(const QString& s);
QRect ScreenRect(Window* w);
LRESULT Notify(Window* w, int code);     // WM_COMMAND to the parent
LRESULT NotifyNm(Window* w, NMHDR* hdr); // WM_NOTIFY to the parent
void SetRect(Window* w, const QRect& r, bool sendSize);
void ApplyGeometry(Window* w); // the widget takes the record's rectangle
void ShowCaption(Window* w, QWidget* wd); // a top-level window's text as its caption
// The native window of mine, a transient of owner's nearest shown window (owner and up).
void KeepAboveOwner(QWidget* mine, HWND owner);
void MarkBusy(HWND h, int delta); // a widget's signal is being handled

// The lock of the window records: held by the UI thread while it changes what other threads read,
// and by other threads while they read.
std::recursive_mutex& RecordLock();
// Reads records from any thread without waiting for the UI thread.
template <class F> auto Read(F&& fn) -> decltype(fn())
{
    if (SxhIsUiThread())
        return fn();
    std::lock_guard<std::recursive_mutex> l(RecordLock());
    return fn();
}
// The one way the shared fields of records change; fn must not call out of the layer.
template <class F> void Change(F&& fn)
{
    std::lock_guard<std::recursive_mutex> l(RecordLock());
    fn();
}

// Runs fn on the UI thread when called from another one, waiting for its result.
template <class F> auto OnUi(F&& fn) -> decltype(fn())
{
    using R = decltype(fn());
    if (SxhIsUiThread())
        return fn();
    if constexpr (std::is_void_v<R>)
    {
        SxhRunOnUiThread([&] { fn(); });
    }
    else
    {
        R r{};
        SxhRunOnUiThread([&] { r = fn(); });
        return r;
    }
}

// ---- The UI thread (QtUiThread.cpp) ----
void EnsureApp();
// WM_DEVICECHANGE of the device-notification stand-in reaches the windows (QtDeviceChange.cpp).
void InstallDeviceChangeSink();
// Delivers one message as the loop would: the pre-translation hook first, then the window.
void DispatchQueued(MSG& msg);
int StartQtTimer(DWORD realMs, HWND h, UINT_PTR id);
void StopQtTimer(int qtId);
BOOL PreTranslate(MSG& msg); // hook, or the dialog keys
extern SxhWindowHook g_createHook;
extern SxhWindowHook g_destroyHook;
extern SxhPreTranslateHook g_preTranslateHook;
extern SxhUiObserver* g_observer;
extern DWORD g_crossThreadLimitMs;
extern std::atomic<int> g_workerModals; // modal windows that a worker waits for

// ---- Controls (QtControls.cpp) ----
Kind KindOfClass(const std::string& cls, bool* known);
WNDPROC ClassProcOf(Kind k);
QWidget* CreateWidget(Window* w, QWidget* parentWidget);
void SyncWidget(Window* w); // the widget shows the record's state
void SetWidgetFont(Window* w);
// The rectangle a control really takes for the one asked (a combo box without its list).
QRect AdjustedRect(Window* w, const QRect& r);
int ComboClosedHeight(Window* w);
void AfterChildrenCreated(Window* dlg); // buddies and their alignment
std::string StripMnemonic(const std::string& s);
// Greedy word wrap as Windows draws wrapping texts: lines of the raw text, measured without "&".
QStringList WrapText(const QFont& font, const QString& raw, int width);
void ButtonActivated(Window* w); // the control's own reaction to a click, then BN_CLICKED
bool UserScroll(Window* w, int code, int pos);
bool UserSpin(Window* w, int steps);

// ---- The modal run (QtDialogs.cpp) ----
// The one modal run of the layer: the owner's top-level window is disabled, the window built and
// started, and when it ends it is destroyed and the owner enabled again. On the UI thread the run
// is a nested loop. From another thread the window lives on the UI thread, which goes on with its
// own work, and only the calling thread waits for the result; so two workers' windows end
// independently. Every part runs on the UI thread.
struct ModalParts
{
    std::function<bool(HWND top)> build; // false: nothing to run (the result is -1)
    // Shows what was built and calls end(result) once when it ends (at once if it has already).
    std::function<void(std::function<void(INT_PTR)> end)> start;
    std::function<void()> destroy;
    // The window that build made, when it is none of the layer's own (a file picker).
    std::function<QWidget*()> foreign;
};
INT_PTR RunModal(HWND owner, ModalParts parts);
// A window that the layer runs modally but that is none of its own windows, kept with the window it
// was opened for while it runs: a click on a disabled owner brings it forward as it brings the
// layer's own popups forward. UI thread only.
class ForeignModal
{
public:
    ForeignModal(HWND owner, QWidget* window);
    ~ForeignModal();
    ForeignModal(const ForeignModal&) = delete;
    ForeignModal& operator=(const ForeignModal&) = delete;

    HWND owner;
    QPointer<QWidget> window;
};
// The newest such window opened for shown, or for a window that shown owns and does not show yet
// (the window system keeps that one's windows with shown); nullptr when there is none.
QWidget* ForeignModalAbove(HWND shown);
// The UI thread's nested loop: start is given the function that ends it with a result.
INT_PTR RunNestedLoop(const std::function<void(std::function<void(INT_PTR)>)>& start);
// start for a dialog window: shown centred on its owner, the observer told, ended by EndDialog.
void StartModalDialog(HWND h, std::function<void(INT_PTR)> end);

// ---- Dialogs (QtDialogs.cpp) ----
std::string SubstituteFace(const std::string& face);
QFont MakeFont(const std::string& face, int pixelHeight, int weight, bool italic);
// The cell height per em of a Windows face whose substitute's cell differs (0: as the substitute's).
double WindowsCellOf(const std::string& face);
QFont DialogFont(const std::string& face, int pointSize);
SIZE BaseUnitsOf(const QFont& f);
SIZE CellOf(const QFont& f); // cx: the ascent, cy: the cell height (tmAscent, tmHeight)
LRESULT DefDlgProcImpl(HWND h, UINT msg, WPARAM wp, LPARAM lp);
QString ShownText(Window* w);

// ---- GDI (QtGdi.cpp) ----
QFont FontOf(HFONT f); // the default GUI font for NULL
const QImage* BitmapImage(HGDIOBJ bmp);
QImage IconImage(HICON icon);
HBITMAP BitmapFromImage(const QImage& img);
QColor Color(COLORREF c);
COLORREF ColorRef(const QColor& c);
DWORD SysColor(int index);

// ---- Image lists (QtControls.cpp) ----
const std::vector<QImage>* ImageListImages(HIMAGELIST h);

// ---- Menus (QtResources.cpp) ----
struct MenuItem
{
    UINT flags = 0;
    UINT_PTR id = 0;
    std::string text;
};
struct Menu
{
    std::vector<MenuItem> items;
};
void ShowSystemMenu(Window* w, const QPoint& globalPos);

} // namespace sxh
