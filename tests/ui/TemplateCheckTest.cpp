// Every dialog template of the resources is built offscreen, drawn to a PNG in the build folder
// and checked for controls outside the dialog, overlapping controls and texts that do not fit.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "SampleDialog.h"
#include "SxhTestDriver.h"

#ifndef SXH_SCREENS_DIR
#define SXH_SCREENS_DIR "screens"
#endif

namespace
{
// Builds the template as a modeless dialog without its dialog class, as the
// template alone decides the layout; shows it so that it can be drawn.
HWND Build(const SXH_DLGTEMPLATE* t)
{
    SXH_DLGTEMPLATE copy = *t;
    copy.style &= ~WS_CHILD;
    copy.style |= WS_POPUP;
    HWND h = ::CreateDialogIndirectParamA(SxhResourceInstance(), &copy, NULL, NULL, 0);
    if (h)
        ::ShowWindow(h, SW_SHOW);
    return h;
}

std::string Join(const std::vector<std::string>& v)
{
    std::string s;
    for (const std::string& p : v)
        s += "  " + p + "\n";
    return s;
}

// Three faults in one small template.
const SXH_DLGITEM kBrokenItems[] = {
    {SXH_CLASS_BUTTON, 1, "OK", 70, 40, 40, 14, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 0},
    {SXH_CLASS_BUTTON, 2, "Cancel", 10, 10, 40, 14, WS_CHILD | WS_VISIBLE, 0},
    {SXH_CLASS_EDIT, 3, "", 30, 15, 40, 12, WS_CHILD | WS_VISIBLE | WS_BORDER, 0},
    {SXH_CLASS_STATIC, 4, "A label far too long for its place", 10, 30, 30, 8, WS_CHILD | WS_VISIBLE, 0},
    {SXH_CLASS_STATIC, 5, "Hidden, so not counted", 30, 15, 40, 8, WS_CHILD, 0},
};
const SXH_DLGTEMPLATE kBroken = {
    9999, "Broken",     0, 0,   100, 50, WS_POPUP | WS_CAPTION | DS_SETFONT, 0, "MS Sans Serif",
    8,    kBrokenItems, 5, NULL};
} // namespace

TEST(TemplateCheck, EveryTemplateFitsAndIsDrawnToAPicture)
{
    SxhTestDriver d;
    mkdir(SXH_SCREENS_DIR, 0755);
    ASSERT_GT(SxhDialogTemplateCount(), 0);
    for (int i = 0; i < SxhDialogTemplateCount(); ++i)
    {
        const SXH_DLGTEMPLATE* t = SxhDialogTemplateAt(i);
        SCOPED_TRACE("template " + std::to_string(t->id));
        HWND h = Build(t);
        ASSERT_NE(h, nullptr);
        std::string png = std::string(SXH_SCREENS_DIR) + "/" + std::to_string(t->id) + ".png";
        EXPECT_TRUE(d.RenderToPng(h, png));
        struct stat st
        {
        };
        EXPECT_EQ(stat(png.c_str(), &st), 0);
        std::vector<std::string> problems = SxhTestDriver::CheckLayout(h);
        EXPECT_TRUE(problems.empty()) << Join(problems);
        ::DestroyWindow(h);
    }
}

// The panel's long captions break where they do on Windows, the shown ones and those that only
// some access levels show: the widest line of the wrapped caption is the one named.
TEST(TemplateCheck, PanelCaptionsBreakAsOnWindows)
{
    const struct
    {
        int id;
        const char* widestLine;
    } kCases[] = {
        {IDC_INFRARED_LIGHT, "LIGHT(&P) ..."},
        {IDC_DOCUMENT_SENSOR_ADJUSTMENT, "D&ocument Sensor"},
    };
    HWND h = Build(SxhFindDialogTemplate(IDD_ZELTOTOOL_DIALOG));
    ASSERT_NE(h, nullptr);
    for (const auto& c : kCases)
    {
        HWND b = ::GetDlgItem(h, c.id);
        ASSERT_NE(b, nullptr) << c.id;
        SxhControlLayout lay{};
        ASSERT_TRUE(SxhGetControlLayout(b, &lay));
        ASSERT_TRUE(lay.wraps);
        char text[128] = "";
        ::GetWindowTextA(b, text, sizeof text);
        int room = int(lay.textRoom.right - lay.textRoom.left);
        SIZE wrapped = SxhMeasureWindowText(b, text, room), widest = SxhMeasureWindowText(b, c.widestLine, 0);
        EXPECT_EQ(wrapped.cx, widest.cx) << text << " in " << room << " pixels";
        EXPECT_LE(wrapped.cy, lay.textRoom.bottom - lay.textRoom.top) << text;
    }
    ::DestroyWindow(h);
}

TEST(TemplateCheck, FindsEachKindOfFault)
{
    HWND h = Build(&kBroken);
    ASSERT_NE(h, nullptr);
    std::vector<std::string> p = SxhTestDriver::CheckLayout(h);
    ::DestroyWindow(h);
    auto has = [&](const char* a, const char* b)
    {
        for (const std::string& s : p)
            if (s.find(a) != std::string::npos && s.find(b) != std::string::npos)
                return true;
        return false;
    };
    EXPECT_TRUE(has("control 1 ", "outside the dialog")) << Join(p);
    EXPECT_TRUE(has("control 2 ", "overlap")) << Join(p);
    EXPECT_TRUE(has("control 4 ", "text needs")) << Join(p);
    EXPECT_FALSE(has("control 5 ", "")) << Join(p);
    EXPECT_EQ(p.size(), 3u) << Join(p);
}

TEST(TemplateCheck, EveryVisibleControlOfTheSampleIsDrawn)
{
    SxhTestDriver d;
    HWND h = Build(SxhFindDialogTemplate(IDD_CONTROL_SAMPLE));
    ASSERT_NE(h, nullptr);
    // Give the lists something to show, as a dialog would.
    ::SendDlgItemMessageA(h, IDC_SAMPLE_COMBO, CB_ADDSTRING, 0, LPARAM("Choice"));
    ::SendDlgItemMessageA(h, IDC_SAMPLE_COMBO, CB_SETCURSEL, 0, 0);
    ::SendDlgItemMessageA(h, IDC_SAMPLE_LIST, LB_ADDSTRING, 0, LPARAM("Entry"));
    ::SendDlgItemMessageA(h, IDC_SAMPLE_PROGRESS, PBM_SETPOS, 40, 0);
    HBITMAP shot = SxhRenderWindowToBitmap(h);
    ASSERT_NE(shot, nullptr);
    CDC dc;
    dc.CreateCompatibleDC(NULL);
    HGDIOBJ prev = ::SelectObject(dc.m_hDC, HGDIOBJ(shot));
    COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    for (HWND c = ::GetWindow(h, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
    {
        if (!(::GetWindowLongA(c, GWL_STYLE) & WS_VISIBLE))
            continue;
        CRect r;
        ::GetWindowRect(c, &r);
        ::ScreenToClient(h, reinterpret_cast<POINT*>(&r.left));
        ::ScreenToClient(h, reinterpret_cast<POINT*>(&r.right));
        int drawn = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                drawn += dc.GetPixel(x, y) != face;
        EXPECT_GT(drawn, 0) << "control " << ::GetDlgCtrlID(c) << " left nothing on the picture";
    }
    ::SelectObject(dc.m_hDC, prev);
    ::DeleteObject(HGDIOBJ(shot));
    ::DestroyWindow(h);
}
