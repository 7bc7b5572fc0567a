// GDI over QImage and QPainter. One painter per operation, so a DC holds no painter between
// calls and works from any thread; thin solid lines are set pixel by pixel with GDI's rule
// (the end point is not drawn), everything else goes through QPainter.
#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "QtInternal.h"

namespace sxh
{
namespace
{
struct Dc;

// Base of every pen, brush, font and bitmap; a handle is the object's own address, accepted only
// while the object is in g_objects. selections counts DC slots and SaveDC entries holding it, and
// deletePending marks a DeleteObject that waits for that count to reach zero.
struct GdiObject
{
    explicit GdiObject(int t) : type(t) {}
    virtual ~GdiObject() = default;
    int type;
    bool stock = false;
    int selections = 0;
    bool deletePending = false;
};

struct Pen : GdiObject
{
    Pen() : GdiObject(OBJ_PEN) {}
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
};

struct Brush : GdiObject
{
    Brush() : GdiObject(OBJ_BRUSH) {}
    int style = BS_SOLID;
    COLORREF color = 0;
};

struct Font : GdiObject
{
    Font() : GdiObject(OBJ_FONT) {}
    QFont font;
    LOGFONTA lf{};
};

struct Bitmap : GdiObject
{
    Bitmap() : GdiObject(OBJ_BITMAP) {}
    QImage img;
    bool bottomUp = false;
    // When dib is non-empty, img wraps this buffer instead of owning pixels; rows are dibBpl
    // bytes, and with bottomUp the buffer's first row is the picture's bottom line.
    std::vector<uchar> dib; // pixels of a DIB section, in the Windows layout
    int dibBpl = 0;
    QImage::Format dibFormat = QImage::Format_RGB32;
    // Holds the top-down copy BitmapImage returns for a bottom-up bitmap.
    QImage logical;
    // The memory DC the bitmap is selected in, or null; SelectObject refuses a second DC while
    // this is set.
    Dc* selectedIn = nullptr;

    // A DIB section's image must keep pointing at its own pixels, whoever shared the image.
    QImage* Target()
    {
        // constBits does not detach, so comparing it with dib.data() tells whether img still wraps
        // the buffer; if a shared copy made it detach, the wrapper is rebuilt so drawing lands in
        // the memory CreateDIBSection handed out.
        if (!dib.empty() && img.constBits() != dib.data())
            img = QImage(dib.data(), img.width(), img.height(), dibBpl, dibFormat);
        return &img;
    }
};

struct Icon
{
    QImage img;
    // Shared icons come from LoadIconA and stay alive through DestroyIcon.
    bool shared = false;
};

// One SaveDC level; its pen, brush and font each hold a selection count until RestoreDC or
// DeleteDC releases it.
struct Saved
{
    Pen* pen;
    Brush* brush;
    Font* font;
    COLORREF text, bk;
    int bkMode, stretch;
    QPoint cur;
};

struct Dc
{
    bool memory = false;
    HWND wnd = NULL;
    // The image drawing goes to: the selected bitmap's image for a memory DC, the own image or the
    // window's paintImage otherwise.
    QImage* target = nullptr;
    // Scratch image owned by window DCs from GetDC and from BeginPaint outside a paint.
    std::unique_ptr<QImage> own;
    Bitmap* bitmap = nullptr;
    Pen* pen = nullptr;
    Brush* brush = nullptr;
    Font* font = nullptr;
    COLORREF text = 0, bk = RGB(255, 255, 255);
    int bkMode = OPAQUE, stretch = BLACKONWHITE;
    QPoint cur;
    std::vector<Saved> saved;
};

// The tables live as long as the process: objects may still be used while statics are torn down.
std::recursive_mutex& g_gdi = *new std::recursive_mutex;
std::unordered_set<GdiObject*>& g_objects = *new std::unordered_set<GdiObject*>;
std::unordered_set<Dc*>& g_dcs = *new std::unordered_set<Dc*>;
std::unordered_set<Icon*>& g_icons = *new std::unordered_set<Icon*>;
std::unordered_map<int, Icon*>& g_sharedIcons = *new std::unordered_map<int, Icon*>;
// Indexed by GetStockObject's index; slots not filled by InitStock stay null and GetStockObject
// returns NULL for them.
GdiObject* g_stock[18] = {};
// One brush per system colour index, made on first request and marked stock so DeleteObject leaves
// it.
std::unordered_map<int, Brush*>& g_sysBrushes = *new std::unordered_map<int, Brush*>;
// The 1x1 black bitmap each memory DC starts with; it is never counted in selections or given a
// selectedIn.
Bitmap* g_stockBitmap = nullptr;

// Makes the object valid as a handle by adding it to g_objects.
template <class T> T* Register(T* o)
{
    std::lock_guard<std::recursive_mutex> l(g_gdi);
    g_objects.insert(o);
    return o;
}

// Validates a handle by membership in g_objects, so a deleted or foreign handle yields null rather
// than a bad pointer.
GdiObject* Obj(HGDIOBJ h)
{
    std::lock_guard<std::recursive_mutex> l(g_gdi);
    auto* o = reinterpret_cast<GdiObject*>(h);
    return g_objects.count(o) ? o : nullptr;
}

// Also rejects a valid handle of the wrong kind, such as a pen passed where a font is wanted.
template <class T> T* As(HGDIOBJ h, int type)
{
    GdiObject* o = Obj(h);
    return o && o->type == type ? static_cast<T*>(o) : nullptr;
}

// Same membership check for DCs against g_dcs.
Dc* D(HDC h)
{
    std::lock_guard<std::recursive_mutex> l(g_gdi);
    auto* d = reinterpret_cast<Dc*>(h);
    return g_dcs.count(d) ? d : nullptr;
}

// Same membership check for icons against g_icons.
Icon* I(HICON h)
{
    std::lock_guard<std::recursive_mutex> l(g_gdi);
    auto* i = reinterpret_cast<Icon*>(h);
    return g_icons.count(i) ? i : nullptr;
}

// Takes no lock; its callers here, SelectObject and SaveDC, already hold g_gdi.
void Retain(GdiObject* o)
{
    if (o)
        ++o->selections;
}

// Frees an object only when its last holder lets go after DeleteObject was called. Example: a pen
// selected once (count 1) is deleted, becoming pending; selecting another pen releases it to 0 and
// it is freed. Stock objects are never freed, whatever their count.
void Release(GdiObject* o)
{
    if (!o)
        return;
    std::lock_guard<std::recursive_mutex> l(g_gdi);
    if (--o->selections <= 0 && o->deletePending && !o->stock)
    {
        g_objects.erase(o);
        delete o;
    }
}

// Stock makers do not register; InitStock and GetSysColorBrush add the result to g_objects
// themselves.
Pen* MakeStockPen(COLORREF c, int style)
{
    auto* p = new Pen;
    p->color = c;
    p->style = style;
    p->stock = true;
    return p;
}

Brush* MakeStockBrush(COLORREF c, int style)
{
    auto* b = new Brush;
    b->color = c;
    b->style = style;
    b->stock = true;
    return b;
}

// Builds the stock pens, brushes, fonts and bitmap once under call_once, while EnsureApp runs on
// every call.
void InitStock()
{
    // Fonts and text need the application object; the first drawing makes it like the first window.
    EnsureApp();
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       std::lock_guard<std::recursive_mutex> l(g_gdi);
                       g_stock[WHITE_BRUSH] = MakeStockBrush(RGB(255, 255, 255), BS_SOLID);
                       g_stock[LTGRAY_BRUSH] = MakeStockBrush(RGB(192, 192, 192), BS_SOLID);
                       g_stock[GRAY_BRUSH] = MakeStockBrush(RGB(128, 128, 128), BS_SOLID);
                       g_stock[DKGRAY_BRUSH] = MakeStockBrush(RGB(64, 64, 64), BS_SOLID);
                       g_stock[BLACK_BRUSH] = MakeStockBrush(RGB(0, 0, 0), BS_SOLID);
                       g_stock[NULL_BRUSH] = MakeStockBrush(0, BS_NULL);
                       g_stock[WHITE_PEN] = MakeStockPen(RGB(255, 255, 255), PS_SOLID);
                       g_stock[BLACK_PEN] = MakeStockPen(RGB(0, 0, 0), PS_SOLID);
                       g_stock[NULL_PEN] = MakeStockPen(0, PS_NULL);
                       const struct
                       {
                           int index;
                           const char* face;
                       } fonts[] = {{OEM_FIXED_FONT, "FixedSys"},       {ANSI_FIXED_FONT, "Courier New"},
                                    {ANSI_VAR_FONT, "MS Sans Serif"},   {SYSTEM_FONT, "System"},
                                    {DEVICE_DEFAULT_FONT, "System"},    {SYSTEM_FIXED_FONT, "FixedSys"},
                                    {DEFAULT_GUI_FONT, "MS Sans Serif"}};
                       for (const auto& f : fonts)
                       {
                           auto* o = new Font;
                           // A negative lfHeight is a character height, matching the 11 pixels
                           // passed to MakeFont, so GetObjectA reports the size the font has.
                           o->lf.lfHeight = -11;
                           o->lf.lfWeight = FW_NORMAL;
                           strncpy(o->lf.lfFaceName, f.face, LF_FACESIZE - 1);
                           o->font = MakeFont(f.face, 11, FW_NORMAL, false);
                           o->stock = true;
                           g_stock[f.index] = o;
                       }
                       // Registers every filled stock slot in one pass.
                       for (GdiObject* o : g_stock)
                           if (o)
                               g_objects.insert(o);
                       g_stockBitmap = new Bitmap;
                       g_stockBitmap->img = QImage(1, 1, QImage::Format_RGB32);
                       g_stockBitmap->img.fill(Qt::black);
                       g_stockBitmap->stock = true;
                       g_objects.insert(g_stockBitmap);
                   });
}

// The stock defaults are not retained; Release never frees stock objects, so their counts do not
// matter. A memory DC starts on the stock bitmap; a window DC leaves target null for GetDC or
// BeginPaint to set.
Dc* NewDc(bool memory)
{
    InitStock();
    auto* d = new Dc;
    d->memory = memory;
    d->pen = static_cast<Pen*>(g_stock[BLACK_PEN]);
    d->brush = static_cast<Brush*>(g_stock[WHITE_BRUSH]);
    d->font = static_cast<Font*>(g_stock[DEFAULT_GUI_FONT]);
    if (memory)
    {
        d->bitmap = g_stockBitmap;
        d->target = &g_stockBitmap->img;
    }
    std::lock_guard<std::recursive_mutex> l(g_gdi);
    g_dcs.insert(d);
    return d;
}

// A memory DC re-reads its target from the bitmap each time, so a DIB wrapper rebuilt by
// Bitmap::Target is picked up.
QImage* Target(Dc* d)
{
    if (d->bitmap && d->memory)
        d->target = d->bitmap->Target();
    return d->target;
}

// Only a memory DC holding a bottom-up DIB section is flipped.
bool Flipped(Dc* d)
{
    return d->memory && d->bitmap && d->bitmap->bottomUp;
}

// A painter on the DC's image that sees the Windows orientation.
void Begin(QPainter& p, Dc* d)
{
    // With the transform y becomes height minus y; for a height of 10, logical row 0 lands on
    // image row 9, the buffer's first row.
    p.begin(Target(d));
    if (Flipped(d))
    {
        p.translate(0, d->target->height());
        p.scale(1, -1);
    }
}

QRgb Rgb(COLORREF c)
{
    // qRgb gives full alpha, so pixels written from this are opaque.
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

void PutPixel(QImage* img, bool flipped, int x, int y, QRgb c)
{
    // The flip is applied before clipping; points outside the image are dropped silently.
    if (flipped)
        y = img->height() - 1 - y;
    if (x < 0 || y < 0 || x >= img->width() || y >= img->height())
        return;
    // 32-bit images are written directly with alpha forced on; other depths, such as 24-bit DIBs,
    // go through setPixelColor.
    if (img->depth() == 32)
        reinterpret_cast<QRgb*>(img->scanLine(y))[x] = c | 0xFF000000u;
    else
        img->setPixelColor(x, y, QColor(c));
}

QPen QtPen(const Pen* p)
{
    if (!p || p->style == PS_NULL)
        return QPen(Qt::NoPen);
    // GDI draws styled lines only one pixel wide; a wider pen is solid.
    Qt::PenStyle s = Qt::SolidLine;
    if (p->width <= 1)
        switch (p->style)
        {
        case PS_DASH:
            s = Qt::DashLine;
            break;
        case PS_DOT:
            s = Qt::DotLine;
            break;
        case PS_DASHDOT:
            s = Qt::DashDotLine;
            break;
        case PS_DASHDOTDOT:
            s = Qt::DashDotDotLine;
            break;
        default:
            break;
        }
    // A width of 0 becomes 1; flat caps and miter joins keep strokes from extending past their end
    // points.
    QPen pen(Color(p->color), std::max(1, p->width), s, Qt::FlatCap, Qt::MiterJoin);
    return pen;
}

// Thin solid lines use Bresenham's stepping and stop before the end point, so the end pixel is
// left out. Example from (0,0) to (3,1): dx 3, dy -1, err 2; it plots (0,0), (1,0), (2,1) and
// stops at (3,1). Equal end points draw nothing.
void DrawLine(Dc* d, QPoint a, QPoint b)
{
    Pen* p = d->pen;
    if (!p || p->style == PS_NULL || a == b)
        return;
    if (p->width <= 1 && (p->style == PS_SOLID || p->style == PS_INSIDEFRAME))
    {
        QImage* img = Target(d);
        bool fl = Flipped(d);
        QRgb c = Rgb(p->color);
        int x0 = a.x(), y0 = a.y(), x1 = b.x(), y1 = b.y();
        int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
        int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
        int err = dx + dy;
        while (!(x0 == x1 && y0 == y1))
        {
            PutPixel(img, fl, x0, y0, c);
            int e2 = 2 * err;
            if (e2 >= dy)
            {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx)
            {
                err += dx;
                y0 += sy;
            }
        }
        return;
    }
    QPainter pt;
    Begin(pt, d);
    pt.setPen(QtPen(p));
    pt.drawLine(a, b);
}

// Values 1 to 31 stand for a system colour index plus one: HBRUSH(COLOR_WINDOW + 1) gives
// SysColor(COLOR_WINDOW). A null, unknown or BS_NULL brush sets hollow, and callers then draw
// nothing.
QColor BrushColor(HBRUSH h, bool* hollow)
{
    *hollow = false;
    // (HBRUSH)(COLOR_xxx + 1) names a system colour, as Windows allows.
    uintptr_t v = uintptr_t(h);
    if (v > 0 && v <= 31)
        return Color(SysColor(int(v - 1)));
    Brush* b = As<Brush>(HGDIOBJ(h), OBJ_BRUSH);
    if (!b || b->style == BS_NULL)
    {
        *hollow = true;
        return QColor();
    }
    return Color(b->color);
}

// Returns a top-down copy of a logical rectangle. For a flipped source of height 100, a rect at y
// 10 and height 20 is read from image rows 70 to 89, then mirrored. Being a copy, it also lets
// source and destination be the same image.
QImage LogicalCopy(Dc* s, const QRect& r)
{
    QImage* img = Target(s);
    if (!Flipped(s))
        return img->copy(r);
    QRect fr(r.x(), img->height() - r.y() - r.height(), r.width(), r.height());
    return img->copy(fr).mirrored(false, true);
}

// Only these four raster ops are supported; any other sets ok false and BitBlt and StretchBlt fail
// with FALSE.
QPainter::CompositionMode ModeOf(DWORD rop, bool* ok)
{
    *ok = true;
    switch (rop)
    {
    case SRCCOPY:
        return QPainter::CompositionMode_Source;
    case SRCAND:
        return QPainter::RasterOp_SourceAndDestination;
    case SRCPAINT:
        return QPainter::RasterOp_SourceOrDestination;
    case SRCINVERT:
        return QPainter::RasterOp_SourceXorDestination;
    default:
        *ok = false;
        return QPainter::CompositionMode_Source;
    }
}

Icon* NewIcon(const QImage& img, bool shared)
{
    auto* i = new Icon;
    // ARGB32 keeps the icon's transparency, so DrawIcon blends it over the DC.
    i->img = img.convertToFormat(QImage::Format_ARGB32);
    i->shared = shared;
    std::lock_guard<std::recursive_mutex> l(g_gdi);
    g_icons.insert(i);
    return i;
}

// A resource gives either stored pixels or a paint callback; stored pixels win, the buffer starts
// zeroed, and without alpha every pixel is forced opaque. A non-positive size gives a null image,
// which callers turn into NULL.
QImage FromResourcePixels(int w, int h, const DWORD* px, void (*paint)(DWORD*, int, int), bool alpha)
{
    if (w <= 0 || h <= 0)
        return QImage();
    std::vector<DWORD> buf(size_t(w) * size_t(h), 0);
    if (px)
        std::copy(px, px + buf.size(), buf.begin());
    else if (paint)
        paint(buf.data(), w, h);
    QImage img(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
    {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = alpha ? QRgb(buf[size_t(y) * size_t(w) + size_t(x)])
                           : (0xFF000000u | buf[size_t(y) * size_t(w) + size_t(x)]);
    }
    return img;
}

int ResourceId(LPCSTR name)
{
    // An integer resource gives its value and "#123" gives 123; any other string, and a null name,
    // gives 0.
    return IS_INTRESOURCE(name) ? int(uintptr_t(name)) : atoi(name && name[0] == '#' ? name + 1 : "0");
}
} // namespace

// Alpha and flag bits are not carried over between QColor and COLORREF.
QColor Color(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}
COLORREF ColorRef(const QColor& c)
{
    return RGB(c.red(), c.green(), c.blue());
}

// A fixed palette; unlisted indexes get the button face colour.
DWORD SysColor(int index)
{
    switch (index)
    {
    case COLOR_SCROLLBAR:
        return RGB(200, 200, 200);
    case COLOR_BACKGROUND:
        return RGB(0, 0, 0);
    case COLOR_ACTIVECAPTION:
        return RGB(153, 180, 209);
    case COLOR_WINDOW:
        return RGB(255, 255, 255);
    case COLOR_WINDOWFRAME:
        return RGB(100, 100, 100);
    case COLOR_WINDOWTEXT:
    case COLOR_BTNTEXT:
        return RGB(0, 0, 0);
    case COLOR_HIGHLIGHT:
        return RGB(0, 120, 215);
    case COLOR_HIGHLIGHTTEXT:
    case COLOR_BTNHIGHLIGHT:
        return RGB(255, 255, 255);
    case COLOR_BTNFACE:
        return RGB(240, 240, 240);
    case COLOR_BTNSHADOW:
        return RGB(160, 160, 160);
    case COLOR_GRAYTEXT:
        return RGB(109, 109, 109);
    case COLOR_3DDKSHADOW:
        return RGB(105, 105, 105);
    case COLOR_3DLIGHT:
        return RGB(227, 227, 227);
    default:
        return RGB(240, 240, 240);
    }
}

// A null or invalid handle falls back to the default GUI stock font; InitStock runs first so that
// font exists.
QFont FontOf(HFONT f)
{
    InitStock();
    Font* o = As<Font>(HGDIOBJ(f), OBJ_FONT);
    if (!o)
        o = static_cast<Font*>(g_stock[DEFAULT_GUI_FONT]);
    return o->font;
}

const QImage* BitmapImage(HGDIOBJ bmp)
{
    Bitmap* b = As<Bitmap>(bmp, OBJ_BITMAP);
    if (!b)
        return nullptr;
    // A bottom-up bitmap is mirrored into logical on each call; the pointer shows that copy and
    // changes with the next call for the same bitmap. Otherwise it points at the live image.
    if (b->bottomUp)
    {
        b->logical = b->Target()->mirrored(false, true);
        return &b->logical;
    }
    return b->Target();
}

QImage IconImage(HICON icon)
{
    Icon* i = I(icon);
    // An unknown handle gives an empty image.
    return i ? i->img : QImage();
}

HBITMAP BitmapFromImage(const QImage& img)
{
    auto* b = new Bitmap;
    // Conversion to a 32-bit format lets PutPixel write its pixels directly.
    b->img = img.hasAlphaChannel() ? img.convertToFormat(QImage::Format_ARGB32)
                                   : img.convertToFormat(QImage::Format_RGB32);
    return HBITMAP(Register(b));
}
} // namespace sxh

using namespace sxh;

HPEN CreatePen(int iStyle, int cWidth, COLORREF color)
{
    auto* p = new Pen;
    p->style = iStyle;
    p->width = cWidth;
    // The colour is masked to its low 24 bits; style and width are stored as given, and a width of
    // 0 or 1 draws one pixel wide.
    p->color = color & 0xFFFFFF;
    return HPEN(Register(p));
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    auto* b = new Brush;
    b->color = color & 0xFFFFFF;
    return HBRUSH(Register(b));
}

// Any style except BS_NULL becomes a solid brush in lbColor; hatch data is ignored.
HBRUSH CreateBrushIndirect(const LOGBRUSH* lb)
{
    if (!lb)
        return NULL;
    auto* b = new Brush;
    b->style = lb->lbStyle == BS_NULL ? BS_NULL : BS_SOLID;
    b->color = lb->lbColor & 0xFFFFFF;
    return HBRUSH(Register(b));
}

// Each index returns the same cached handle on every call; being stock, DeleteObject leaves it
// alone.
HBRUSH GetSysColorBrush(int nIndex)
{
    std::lock_guard<std::recursive_mutex> l(g_gdi);
    auto it = g_sysBrushes.find(nIndex);
    if (it != g_sysBrushes.end())
        return HBRUSH(it->second);
    Brush* b = MakeStockBrush(SysColor(nIndex), BS_SOLID);
    g_objects.insert(b);
    g_sysBrushes[nIndex] = b;
    return HBRUSH(b);
}

HGDIOBJ GetStockObject(int i)
{
    InitStock();
    // Out-of-range indexes give NULL, as do in-range slots InitStock did not fill.
    return i >= 0 && i < int(sizeof g_stock / sizeof g_stock[0]) ? HGDIOBJ(g_stock[i]) : NULL;
}

// lfHeight below 0 is the pixel height itself; above 0 it is a cell height, scaled by a 100-pixel
// probe of the face, so a probe line height of 120 and lfHeight 24 give 20 pixels; 0 gives 11.
HFONT CreateFontIndirectA(const LOGFONTA* lf)
{
    if (!lf)
        return NULL;
    auto* f = new Font;
    f->lf = *lf;
    f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
    int h = lf->lfHeight;
    int px;
    if (h < 0)
        px = -h;
    else if (h > 0)
    {
        // A cell height: the character height is the cell less the internal leading.
        QFont probe = MakeFont(f->lf.lfFaceName, 100, FW_NORMAL, false);
        QFontMetrics fm(probe);
        px = std::max(1, int(double(h) * 100.0 / std::max(1, fm.height()) + 0.5));
    }
    else
        px = 11;
    if (double cell = WindowsCellOf(f->lf.lfFaceName); cell > 0 && h < 0)
    {
        // Lines of text stand as far apart as the Windows face's cells: the substitute is made
        // small enough that two of its lines take no more than two such cells.
        const int twoCells = int(2 * px * cell + 0.5);
        auto twoLines = [&](int size)
        {
            QFontMetrics fm(MakeFont(f->lf.lfFaceName, size, lf->lfWeight, lf->lfItalic != 0));
            return fm
                .boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft | Qt::AlignTop,
                              QStringLiteral("X\nX"))
                .height();
        };
        while (px > 1 && twoLines(px) > twoCells)
            --px;
    }
    f->font = MakeFont(f->lf.lfFaceName, px, lf->lfWeight, lf->lfItalic != 0);
    f->font.setUnderline(lf->lfUnderline != 0);
    f->font.setStrikeOut(lf->lfStrikeOut != 0);
    // The low two bits of lfPitchAndFamily carry the pitch.
    if ((lf->lfPitchAndFamily & 3) == FIXED_PITCH)
        f->font.setFixedPitch(true);
    return HFONT(Register(f));
}

HFONT CreateFontA(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight, DWORD bItalic,
                  DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet, DWORD iOutPrecision,
                  DWORD iClipPrecision, DWORD iQuality, DWORD iPitchAndFamily, LPCSTR face)
{
    // Zero-initialising the LOGFONTA leaves a terminator after a face copied with at most
    // LF_FACESIZE - 1 characters.
    LOGFONTA lf{};
    lf.lfHeight = cHeight;
    lf.lfWidth = cWidth;
    lf.lfEscapement = cEscapement;
    lf.lfOrientation = cOrientation;
    lf.lfWeight = cWeight;
    lf.lfItalic = BYTE(bItalic);
    lf.lfUnderline = BYTE(bUnderline);
    lf.lfStrikeOut = BYTE(bStrikeOut);
    lf.lfCharSet = BYTE(iCharSet);
    lf.lfOutPrecision = BYTE(iOutPrecision);
    lf.lfClipPrecision = BYTE(iClipPrecision);
    lf.lfQuality = BYTE(iQuality);
    lf.lfPitchAndFamily = BYTE(iPitchAndFamily);
    if (face)
        strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirectA(&lf);
}

// The DC is ignored; the result is 32-bit, filled black, and NULL if the image cannot be
// allocated.
HBITMAP CreateCompatibleBitmap(HDC, int cx, int cy)
{
    if (cx <= 0 || cy <= 0)
        return NULL;
    auto* b = new Bitmap;
    b->img = QImage(cx, cy, QImage::Format_RGB32);
    if (b->img.isNull())
    {
        delete b;
        return NULL;
    }
    b->img.fill(Qt::black);
    return HBITMAP(Register(b));
}

HBITMAP CreateBitmap(int w, int h, UINT, UINT bpp, const void* bits)
{
    if (w <= 0 || h <= 0 || (bpp != 1 && bpp != 24 && bpp != 32))
        return NULL;
    auto* b = new Bitmap;
    b->img = QImage(w, h, QImage::Format_RGB32);
    b->img.fill(bpp == 1 ? Qt::black : Qt::black);
    if (bits)
    {
        // Source rows are padded to whole 16-bit words: 10 pixels at 1 bpp take 2 bytes, 3 pixels
        // at 24 bpp take 10.
        int bpl = ((w * int(bpp) + 15) / 16) * 2;
        auto* src = static_cast<const uchar*>(bits);
        for (int y = 0; y < h; ++y)
        {
            const uchar* row = src + size_t(y) * size_t(bpl);
            auto* out = reinterpret_cast<QRgb*>(b->img.scanLine(y));
            for (int x = 0; x < w; ++x)
            {
                if (bpp == 1)
                    out[x] = (row[x / 8] & (0x80 >> (x % 8))) ? 0xFFFFFFFFu : 0xFF000000u;
                else if (bpp == 24)
                    out[x] = qRgb(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
                else
                    out[x] = qRgb(row[x * 4 + 2], row[x * 4 + 1], row[x * 4]);
            }
        }
    }
    return HBITMAP(Register(b));
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* bmi, UINT, void** ppv, HANDLE, DWORD)
{
    if (ppv)
        *ppv = nullptr;
    if (!bmi)
        return NULL;
    const BITMAPINFOHEADER& h = bmi->bmiHeader;
    int w = h.biWidth, ht = std::abs(h.biHeight);
    if (w <= 0 || ht == 0 || h.biCompression != BI_RGB || (h.biBitCount != 24 && h.biBitCount != 32))
        return NULL;
    auto* b = new Bitmap;
    // DIB rows are padded to 4 bytes: 3 pixels at 24 bpp take 12 bytes. The buffer belongs to the
    // Bitmap, and the pointer given in ppv is valid until the bitmap is deleted.
    b->dibBpl = ((w * h.biBitCount + 31) / 32) * 4;
    b->dibFormat = h.biBitCount == 32 ? QImage::Format_RGB32 : QImage::Format_BGR888;
    b->dib.assign(size_t(b->dibBpl) * size_t(ht), 0);
    // A positive biHeight means the rows are stored bottom-up; a negative one means top-down.
    b->bottomUp = h.biHeight > 0;
    b->img = QImage(b->dib.data(), w, ht, b->dibBpl, b->dibFormat);
    if (ppv)
        *ppv = b->dib.data();
    return HBITMAP(Register(b));
}

HBITMAP LoadBitmapA(HINSTANCE, LPCSTR name)
{
    // The instance handle is not used; the bitmap comes from the program's resource table by id.
    const SXH_BITMAPRES* r = SxhFindBitmapResource(WORD(ResourceId(name)));
    if (!r)
        return NULL;
    QImage img = FromResourcePixels(r->width, r->height, r->pixels, r->paint, false);
    return img.isNull() ? NULL : BitmapFromImage(img);
}

// Cached under the positive id for program icons and the negative id for system icons (null
// hInstance), so the same number from both sources does not collide. The listed system ids are
// drawn from Qt standard icons at 32x32 on the UI thread; any other system id gives NULL.
HICON LoadIconA(HINSTANCE hInstance, LPCSTR name)
{
    int id = ResourceId(name);
    {
        std::lock_guard<std::recursive_mutex> l(g_gdi);
        auto it = g_sharedIcons.find(hInstance ? id : -id);
        if (it != g_sharedIcons.end())
            return HICON(it->second);
    }
    QImage img;
    if (hInstance)
    {
        const SXH_ICONRES* r = SxhFindIconResource(WORD(id));
        if (!r)
            return NULL;
        img = FromResourcePixels(r->width, r->height, r->pixels, r->paint, true);
    }
    else
        img = OnUi(
            [&]() -> QImage
            {
                EnsureApp();
                QStyle::StandardPixmap sp;
                switch (id)
                {
                case 32513:
                    sp = QStyle::SP_MessageBoxCritical;
                    break;
                case 32514:
                    sp = QStyle::SP_MessageBoxQuestion;
                    break;
                case 32515:
                    sp = QStyle::SP_MessageBoxWarning;
                    break;
                case 32516:
                    sp = QStyle::SP_MessageBoxInformation;
                    break;
                case 32512:
                    sp = QStyle::SP_DesktopIcon;
                    break;
                default:
                    return QImage();
                }
                return QApplication::style()->standardIcon(sp).pixmap(32, 32).toImage();
            });
    if (img.isNull())
        return NULL;
    // Icons loaded by name are shared, as LoadIcon's are on Windows.
    Icon* i = NewIcon(img, true);
    std::lock_guard<std::recursive_mutex> l(g_gdi);
    g_sharedIcons[hInstance ? id : -id] = i;
    return HICON(i);
}

BOOL DestroyIcon(HICON h)
{
    std::lock_guard<std::recursive_mutex> l(g_gdi);
    Icon* i = I(h);
    if (!i)
        return FALSE;
    // Shared icons from LoadIconA are not freed, but the call still reports success.
    if (i->shared)
        return TRUE;
    g_icons.erase(i);
    delete i;
    return TRUE;
}

HANDLE LoadImageA(HINSTANCE hInst, LPCSTR name, UINT type, int, int, UINT fuLoad)
{
    // Requested sizes and other load flags are not used.
    if (type == IMAGE_ICON)
        return HANDLE(LoadIconA(hInst, name));
    if (type != IMAGE_BITMAP)
        return NULL;
    // LR_LOADFROMFILE treats the name as a file path for QImage::load; integer names are refused.
    if (fuLoad & LR_LOADFROMFILE)
    {
        if (!name || IS_INTRESOURCE(name))
            return NULL;
        QImage img;
        if (!img.load(Q(name)))
            return NULL;
        return HANDLE(BitmapFromImage(img));
    }
    return HANDLE(LoadBitmapA(hInst, name));
}

int GetObjectA(HANDLE h, int c, LPVOID pv)
{
    GdiObject* o = Obj(HGDIOBJ(h));
    if (!o)
        return 0;
    switch (o->type)
    {
    case OBJ_BITMAP:
    {
        // A null buffer asks for the size needed; a buffer smaller than a BITMAP gets 0.
        if (!pv)
            return sizeof(BITMAP);
        if (c < int(sizeof(BITMAP)))
            return 0;
        auto* b = static_cast<Bitmap*>(o);
        BITMAP bm{};
        QImage* img = b->Target();
        bm.bmWidth = img->width();
        bm.bmHeight = img->height();
        bm.bmPlanes = 1;
        // A plain bitmap reports 32 bits, 4 bytes per pixel and no bits pointer; a DIB section
        // reports its own depth, stride and buffer.
        bm.bmBitsPixel = WORD(b->dib.empty() ? 32 : (b->dibFormat == QImage::Format_RGB32 ? 32 : 24));
        bm.bmWidthBytes = b->dib.empty() ? img->width() * 4 : b->dibBpl;
        bm.bmBits = b->dib.empty() ? nullptr : b->dib.data();
        memcpy(pv, &bm, sizeof bm);
        return sizeof(BITMAP);
    }
    case OBJ_PEN:
    {
        if (!pv)
            return sizeof(LOGPEN);
        if (c < int(sizeof(LOGPEN)))
            return 0;
        auto* p = static_cast<Pen*>(o);
        LOGPEN lp{UINT(p->style), {p->width, 0}, p->color};
        memcpy(pv, &lp, sizeof lp);
        return sizeof(LOGPEN);
    }
    case OBJ_BRUSH:
    {
        if (!pv)
            return sizeof(LOGBRUSH);
        if (c < int(sizeof(LOGBRUSH)))
            return 0;
        auto* b = static_cast<Brush*>(o);
        LOGBRUSH lb{UINT(b->style), b->color, 0};
        memcpy(pv, &lb, sizeof lb);
        return sizeof(LOGBRUSH);
    }
    case OBJ_FONT:
    {
        if (!pv)
            return sizeof(LOGFONTA);
        // A font may be copied in part: only the first c bytes of the LOGFONTA are written and
        // that count is returned.
        int n = std::min(c, int(sizeof(LOGFONTA)));
        memcpy(pv, &static_cast<Font*>(o)->lf, size_t(n));
        return n;
    }
    default:
        return 0;
    }
}

DWORD GetObjectType(HGDIOBJ h)
{
    // GDI objects are checked before DCs; an address in neither set gives 0.
    if (GdiObject* o = Obj(h))
        return DWORD(o->type);
    if (Dc* d = D(HDC(h)))
        return d->memory ? OBJ_MEMDC : OBJ_DC;
    return 0;
}

BOOL DeleteObject(HGDIOBJ ho)
{
    std::lock_guard<std::recursive_mutex> l(g_gdi);
    GdiObject* o = Obj(ho);
    if (!o)
        return FALSE;
    // Stock objects report success and stay.
    if (o->stock)
        return TRUE;
    // A selected object is only marked; the last Release frees it.
    if (o->selections > 0)
    {
        o->deletePending = true;
        return TRUE;
    }
    g_objects.erase(o);
    delete o;
    return TRUE;
}

// The source DC is ignored; the new memory DC draws into the stock 1x1 bitmap until a bitmap is
// selected.
HDC CreateCompatibleDC(HDC)
{
    return HDC(NewDc(true));
}

BOOL DeleteDC(HDC hdc)
{
    Dc* d = nullptr;
    {
        std::lock_guard<std::recursive_mutex> l(g_gdi);
        d = D(hdc);
        if (!d)
            return FALSE;
        // Leaving g_dcs under the lock makes the handle invalid to every other caller before the
        // object is freed.
        g_dcs.erase(d);
        if (d->bitmap && d->bitmap != g_stockBitmap)
        {
            // Clearing selectedIn lets the bitmap be selected into another DC.
            d->bitmap->selectedIn = nullptr;
            Release(d->bitmap);
        }
        if (d->pen)
            Release(d->pen);
        if (d->brush)
            Release(d->brush);
        if (d->font)
            Release(d->font);
        // Each saved level holds its own counts, so each is released too.
        for (Saved& s : d->saved)
        {
            Release(s.pen);
            Release(s.brush);
            Release(s.font);
        }
    }
    delete d;
    return TRUE;
}

HDC GetDC(HWND hWnd)
{
    // The window's size is read on the UI thread; an unknown window gives a 1x1 image.
    QSize sz = OnUi(
        [&]() -> QSize
        {
            Window* w = Find(hWnd);
            return w ? w->rect.size() : QSize(1, 1);
        });
    Dc* d = NewDc(false);
    d->wnd = hWnd;
    d->own =
        std::make_unique<QImage>(std::max(1, sz.width()), std::max(1, sz.height()), QImage::Format_RGB32);
    d->own->fill(Color(SysColor(COLOR_BTNFACE)));
    d->target = d->own.get();
    return HDC(d);
}

HDC GetWindowDC(HWND hWnd)
{
    return GetDC(hWnd);
}

int ReleaseDC(HWND, HDC hDC)
{
    return DeleteDC(hDC) ? 1 : 0;
}

// Runs entirely on the UI thread. The PAINTSTRUCT always covers the whole client area with fErase
// set.
HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT ps)
{
    return OnUi(
        [&]() -> HDC
        {
            Window* w = Find(hWnd);
            if (!w)
                return NULL;
            Dc* d = NewDc(false);
            d->wnd = hWnd;
            QSize sz(std::max(1, w->rect.width()), std::max(1, w->rect.height()));
            // During the window's paint handling the DC draws into paintImage, filled with the
            // window colour for edits and the button face colour otherwise, and customPainted
            // records that the widget should show it.
            if (w->inPaint)
            {
                // The window's own picture; its widget shows it when the handler returns.
                w->paintImage = QImage(sz, QImage::Format_RGB32);
                w->paintImage.fill(Color(SysColor(w->kind == Kind::Edit ? COLOR_WINDOW : COLOR_BTNFACE)));
                w->customPainted = true;
                d->target = &w->paintImage;
            }
            else
            {
                d->own = std::make_unique<QImage>(sz, QImage::Format_RGB32);
                d->own->fill(Color(SysColor(COLOR_BTNFACE)));
                d->target = d->own.get();
                // Outside a paint the DC gets a scratch image and the widget is asked to repaint.
                if (w->widget)
                    w->widget->update();
            }
            if (ps)
            {
                memset(ps, 0, sizeof *ps);
                ps->hdc = HDC(d);
                ps->fErase = TRUE;
                ps->rcPaint = {0, 0, sz.width(), sz.height()};
            }
            return HDC(d);
        });
}

BOOL EndPaint(HWND, const PAINTSTRUCT* ps)
{
    // The window argument is unused; the DC from ps->hdc is deleted.
    return ps ? DeleteDC(ps->hdc) : FALSE;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h)
{
    std::lock_guard<std::recursive_mutex> l(g_gdi);
    Dc* d = D(hdc);
    GdiObject* o = Obj(h);
    if (!d || !o)
        return NULL;
    switch (o->type)
    {
    case OBJ_PEN:
    {
        // The new object is retained before the old is released, so reselecting a delete-pending
        // object (count 1) goes to 2 then back to 1 instead of being freed.
        Pen* old = d->pen;
        d->pen = static_cast<Pen*>(o);
        Retain(o);
        Release(old);
        return HGDIOBJ(old);
    }
    case OBJ_BRUSH:
    {
        Brush* old = d->brush;
        d->brush = static_cast<Brush*>(o);
        Retain(o);
        Release(old);
        return HGDIOBJ(old);
    }
    case OBJ_FONT:
    {
        Font* old = d->font;
        d->font = static_cast<Font*>(o);
        Retain(o);
        Release(old);
        return HGDIOBJ(old);
    }
    case OBJ_BITMAP:
    {
        auto* b = static_cast<Bitmap*>(o);
        // Bitmaps go only into memory DCs.
        if (!d->memory)
            return NULL;
        // A bitmap lives in one memory DC at a time.
        if (b != g_stockBitmap && b->selectedIn && b->selectedIn != d)
            return NULL;
        Bitmap* old = d->bitmap;
        // Reselecting the current bitmap returns at once, leaving its count unchanged.
        if (old == b)
            return HGDIOBJ(old);
        if (old && old != g_stockBitmap)
            old->selectedIn = nullptr;
        d->bitmap = b;
        // The stock bitmap is neither counted nor tied to a DC, so any number of DCs can hold it.
        if (b != g_stockBitmap)
        {
            b->selectedIn = d;
            Retain(b);
        }
        // Target is taken after selectedIn is set so a DIB wrapper is current.
        d->target = b->Target();
        HGDIOBJ ret = HGDIOBJ(old);
        if (old && old != g_stockBitmap)
            Release(old);
        return ret;
    }
    default:
        return NULL;
    }
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type)
{
    Dc* d = D(hdc);
    if (!d)
        return NULL;
    switch (type)
    {
    case OBJ_PEN:
        return HGDIOBJ(d->pen);
    case OBJ_BRUSH:
        return HGDIOBJ(d->brush);
    case OBJ_FONT:
        return HGDIOBJ(d->font);
    case OBJ_BITMAP:
        return HGDIOBJ(d->bitmap);
    default:
        return NULL;
    }
}

// Saves pen, brush, font, colours, modes and the current position but not the bitmap; returns the
// new depth, 1 for the first save.
int SaveDC(HDC hdc)
{
    std::lock_guard<std::recursive_mutex> l(g_gdi);
    Dc* d = D(hdc);
    if (!d)
        return 0;
    d->saved.push_back({d->pen, d->brush, d->font, d->text, d->bk, d->bkMode, d->stretch, d->cur});
    Retain(d->pen);
    Retain(d->brush);
    Retain(d->font);
    return int(d->saved.size());
}

BOOL RestoreDC(HDC hdc, int n)
{
    std::lock_guard<std::recursive_mutex> l(g_gdi);
    Dc* d = D(hdc);
    if (!d || d->saved.empty())
        return FALSE;
    // A positive n counts from the first save (1 is the first); a negative n counts back from the
    // latest (-1 is the latest). n 0 gives size_t(-1), which the next check refuses.
    size_t level = n < 0 ? d->saved.size() + size_t(n) : size_t(n - 1);
    if (level >= d->saved.size())
        return FALSE;
    Saved s = d->saved[level];
    for (size_t i = level + 1; i < d->saved.size(); ++i)
    {
        Release(d->saved[i].pen);
        Release(d->saved[i].brush);
        Release(d->saved[i].font);
    }
    // The restored level is also removed; its counts carry over to the DC's slots, so it is not
    // released.
    d->saved.resize(level);
    Release(d->pen);
    Release(d->brush);
    Release(d->font);
    d->pen = s.pen;
    d->brush = s.brush;
    d->font = s.font;
    d->text = s.text;
    d->bk = s.bk;
    d->bkMode = s.bkMode;
    d->stretch = s.stretch;
    d->cur = s.cur;
    return TRUE;
}

// Fixed values: 96 DPI, 32 bits, one plane, and the screen size for resolution; the DC is ignored.
int GetDeviceCaps(HDC, int index)
{
    switch (index)
    {
    case LOGPIXELSX:
    case LOGPIXELSY:
        return 96;
    case BITSPIXEL:
        return 32;
    case PLANES:
        return 1;
    case HORZRES:
        return GetSystemMetrics(SM_CXSCREEN);
    case VERTRES:
        return GetSystemMetrics(SM_CYSCREEN);
    default:
        return 0;
    }
}

COLORREF SetTextColor(HDC hdc, COLORREF c)
{
    Dc* d = D(hdc);
    if (!d)
        return CLR_INVALID;
    COLORREF o = d->text;
    // The stored colour is masked to 24 bits; the previous colour is returned.
    d->text = c & 0xFFFFFF;
    return o;
}
COLORREF GetTextColor(HDC hdc)
{
    Dc* d = D(hdc);
    return d ? d->text : CLR_INVALID;
}
COLORREF SetBkColor(HDC hdc, COLORREF c)
{
    Dc* d = D(hdc);
    if (!d)
        return CLR_INVALID;
    COLORREF o = d->bk;
    d->bk = c & 0xFFFFFF;
    return o;
}
COLORREF GetBkColor(HDC hdc)
{
    Dc* d = D(hdc);
    return d ? d->bk : CLR_INVALID;
}
int SetBkMode(HDC hdc, int mode)
{
    Dc* d = D(hdc);
    // A mode other than OPAQUE or TRANSPARENT returns 0 and leaves the DC unchanged.
    if (!d || (mode != OPAQUE && mode != TRANSPARENT))
        return 0;
    int o = d->bkMode;
    d->bkMode = mode;
    return o;
}
int GetBkMode(HDC hdc)
{
    Dc* d = D(hdc);
    return d ? d->bkMode : 0;
}
int SetStretchBltMode(HDC hdc, int mode)
{
    Dc* d = D(hdc);
    // Modes outside BLACKONWHITE to HALFTONE are refused; only HALFTONE changes drawing, by
    // smoothing StretchBlt.
    if (!d || mode < BLACKONWHITE || mode > HALFTONE)
        return 0;
    int o = d->stretch;
    d->stretch = mode;
    return o;
}
int GetStretchBltMode(HDC hdc)
{
    Dc* d = D(hdc);
    return d ? d->stretch : 0;
}

// Moves the current position only; nothing is drawn.
BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT old)
{
    Dc* d = D(hdc);
    if (!d)
        return FALSE;
    if (old)
        *old = {d->cur.x(), d->cur.y()};
    d->cur = QPoint(x, y);
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y)
{
    Dc* d = D(hdc);
    if (!d)
        return FALSE;
    // The end pixel is left out and the position moves to it, so chained LineTo calls join without
    // gaps or doubled pixels.
    DrawLine(d, d->cur, QPoint(x, y));
    d->cur = QPoint(x, y);
    return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* apt, int cpt)
{
    Dc* d = D(hdc);
    if (!d || !apt || cpt < 2)
        return FALSE;
    Pen* p = d->pen;
    // Each thin solid segment skips its end point, which the next segment starts on; the final
    // point is not drawn. Other pens draw one polyline. The current position is not used or moved.
    if (p && p->width <= 1 && (p->style == PS_SOLID || p->style == PS_INSIDEFRAME))
    {
        for (int i = 1; i < cpt; ++i)
            DrawLine(d, QPoint(apt[i - 1].x, apt[i - 1].y), QPoint(apt[i].x, apt[i].y));
        return TRUE;
    }
    std::vector<QPoint> pts(static_cast<size_t>(cpt));
    for (int i = 0; i < cpt; ++i)
        pts[size_t(i)] = QPoint(apt[i].x, apt[i].y);
    QPainter pt;
    Begin(pt, d);
    pt.setPen(QtPen(p));
    pt.drawPolyline(pts.data(), cpt);
    return TRUE;
}

BOOL Rectangle(HDC hdc, int l, int t, int r, int b)
{
    Dc* d = D(hdc);
    if (!d)
        return FALSE;
    // Corners are put in order, and right and bottom are exclusive.
    if (r < l)
        std::swap(l, r);
    if (b < t)
        std::swap(t, b);
    bool nullPen = !d->pen || d->pen->style == PS_NULL;
    {
        QPainter pt;
        Begin(pt, d);
        if (d->brush && d->brush->style != BS_NULL)
        {
            // Without a pen the filled area is one pixel smaller, as in GDI.
            QRect fill = nullPen ? QRect(l, t, r - l - 1, b - t - 1) : QRect(l, t, r - l, b - t);
            pt.fillRect(fill, Color(d->brush->color));
        }
        // A wide pen's stroke is centred half a width inside the edges so it stays within the
        // rectangle; this path then returns.
        if (!nullPen && d->pen->width > 1)
        {
            int w = d->pen->width;
            pt.setPen(QtPen(d->pen));
            pt.setBrush(Qt::NoBrush);
            pt.drawRect(QRectF(l + w / 2.0, t + w / 2.0, r - l - w, b - t - w));
            return TRUE;
        }
    }
    if (!nullPen && r - l > 0 && b - t > 0)
    {
        // The outline runs on the rectangle's outermost pixels.
        QPoint tl(l, t), tr(r - 1, t), br(r - 1, b - 1), bl(l, b - 1);
        if (d->pen->style == PS_SOLID || d->pen->style == PS_INSIDEFRAME)
        {
            DrawLine(d, tl, tr);
            DrawLine(d, tr, br);
            DrawLine(d, br, bl);
            DrawLine(d, bl, tl);
            // With a width or height of 1 the lines collapse; a 1x1 rectangle would draw nothing
            // without this pixel.
            if (r - l == 1 || b - t == 1)
                PutPixel(Target(d), Flipped(d), l, t, Rgb(d->pen->color));
        }
        else
        {
            QPainter pt;
            Begin(pt, d);
            pt.setPen(QtPen(d->pen));
            pt.setBrush(Qt::NoBrush);
            pt.drawRect(QRect(l, t, r - l - 1, b - t - 1));
        }
    }
    return TRUE;
}

BOOL Ellipse(HDC hdc, int l, int t, int r, int b)
{
    Dc* d = D(hdc);
    if (!d)
        return FALSE;
    QPainter pt;
    Begin(pt, d);
    pt.setPen(QtPen(d->pen));
    if (d->brush && d->brush->style != BS_NULL)
        pt.setBrush(Color(d->brush->color));
    // One pixel is taken off the size so the ellipse stays inside the right- and bottom-exclusive
    // box.
    pt.drawEllipse(QRect(l, t, r - l - 1, b - t - 1));
    return TRUE;
}

int FillRect(HDC hDC, const RECT* rc, HBRUSH hbr)
{
    Dc* d = D(hDC);
    if (!d || !rc)
        return 0;
    bool hollow = false;
    // The brush is passed in, not taken from the DC; a hollow brush still returns 1 but draws
    // nothing. Right and bottom are exclusive.
    QColor c = BrushColor(hbr, &hollow);
    if (hollow)
        return 1;
    QPainter pt;
    Begin(pt, d);
    pt.fillRect(QRect(rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top), c);
    return 1;
}

int FrameRect(HDC hDC, const RECT* rc, HBRUSH hbr)
{
    Dc* d = D(hDC);
    if (!d || !rc)
        return 0;
    bool hollow = false;
    QColor c = BrushColor(hbr, &hollow);
    // An empty or inverted rectangle draws nothing; otherwise four one-pixel strips make the
    // border.
    if (hollow || rc->right <= rc->left || rc->bottom <= rc->top)
        return 1;
    QPainter pt;
    Begin(pt, d);
    int w = rc->right - rc->left, h = rc->bottom - rc->top;
    pt.fillRect(QRect(rc->left, rc->top, w, 1), c);
    pt.fillRect(QRect(rc->left, rc->bottom - 1, w, 1), c);
    pt.fillRect(QRect(rc->left, rc->top, 1, h), c);
    pt.fillRect(QRect(rc->right - 1, rc->top, 1, h), c);
    return 1;
}

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR s, int c)
{
    Dc* d = D(hdc);
    if (!d || !s || c < 0)
        return FALSE;
    // The bytes are decoded as UTF-8 and c counts bytes; y is the top of the text, so the baseline
    // is y plus the ascent.
    QString text = QString::fromUtf8(s, c);
    QFont f = d->font ? d->font->font : FontOf(NULL);
    QFontMetrics fm(f);
    QPainter pt;
    Begin(pt, d);
    // In opaque mode the background colour fills the text's advance width and line height before
    // the text is drawn.
    if (d->bkMode == OPAQUE)
        pt.fillRect(QRect(x, y, fm.horizontalAdvance(text), fm.height()), Color(d->bk));
    pt.setFont(f);
    pt.setPen(Color(d->text));
    pt.drawText(QPoint(x, y + fm.ascent()), text);
    return TRUE;
}

int DrawTextA(HDC hdc, LPCSTR s, int n, LPRECT rc, UINT fmt)
{
    Dc* d = D(hdc);
    if (!d || !s || !rc)
        return 0;
    // A negative n reads up to the terminating NUL.
    QString text = n < 0 ? QString::fromUtf8(s) : QString::fromUtf8(s, n);
    // Single-line text turns line breaks into spaces; otherwise CR is dropped so CRLF is one
    // break.
    if (fmt & DT_SINGLELINE)
        text.replace('\r', ' ').replace('\n', ' ');
    else
        text.remove('\r');
    int flags = 0;
    flags |= (fmt & DT_CENTER) ? Qt::AlignHCenter : (fmt & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
    // Vertical placement applies to a single line only, as in GDI.
    if (fmt & DT_SINGLELINE)
        flags |= (fmt & DT_VCENTER) ? Qt::AlignVCenter : (fmt & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
    else
        flags |= Qt::AlignTop;
    if (fmt & DT_WORDBREAK)
        flags |= Qt::TextWordWrap;
    if (fmt & DT_EXPANDTABS)
        flags |= Qt::TextExpandTabs;
    if (fmt & DT_NOCLIP)
        flags |= Qt::TextDontClip;
    // Unless DT_NOPREFIX is given, an ampersand marks a mnemonic as in GDI.
    if (!(fmt & DT_NOPREFIX))
        flags |= Qt::TextShowMnemonic;
    QFont f = d->font ? d->font->font : FontOf(NULL);
    QRect r(rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top);
    // Measures without drawing: alignment flags are removed so the box starts at the rectangle's
    // corner, and without word wrap the width is 100000. Only right and bottom are updated.
    if (fmt & DT_CALCRECT)
    {
        QFontMetrics fm(f);
        QRect bound = fm.boundingRect(
            QRect(r.left(), r.top(), (fmt & DT_WORDBREAK) ? std::max(1, r.width()) : 100000, 100000),
            flags & ~(Qt::AlignHCenter | Qt::AlignRight | Qt::AlignVCenter | Qt::AlignBottom), text);
        rc->right = rc->left + bound.width();
        rc->bottom = rc->top + bound.height();
        return bound.height();
    }
    QPainter pt;
    Begin(pt, d);
    pt.setFont(f);
    QRect bound = QFontMetrics(f).boundingRect(r, flags, text);
    if (d->bkMode == OPAQUE)
        pt.fillRect(bound.intersected((fmt & DT_NOCLIP) ? bound : r), Color(d->bk));
    pt.setPen(Color(d->text));
    pt.drawText(r, flags, text);
    return bound.height();
}

BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR s, int c, LPSIZE sz)
{
    Dc* d = D(hdc);
    if (!d || !s || !sz || c < 0)
        return FALSE;
    QFontMetrics fm(d->font ? d->font->font : FontOf(NULL));
    sz->cx = fm.horizontalAdvance(QString::fromUtf8(s, c));
    // The height comes from CellOf, the same cell GetTextMetricsA reports as tmHeight.
    sz->cy = CellOf(d->font ? d->font->font : FontOf(NULL)).cy;
    return TRUE;
}

BOOL GetTextMetricsA(HDC hdc, TEXTMETRICA* tm)
{
    Dc* d = D(hdc);
    if (!d || !tm)
        return FALSE;
    QFont f = d->font ? d->font->font : FontOf(NULL);
    QFontMetrics fm(f);
    // Fields not set here keep whatever the caller's structure held.
    const SIZE cell = CellOf(f);
    tm->tmHeight = cell.cy;
    tm->tmAscent = cell.cx;
    tm->tmDescent = cell.cy - cell.cx;
    // Internal leading is the cell height less the font's pixel size, floored at 0.
    tm->tmInternalLeading = std::max(0, int(cell.cy) - f.pixelSize());
    tm->tmExternalLeading = fm.leading();
    tm->tmAveCharWidth = BaseUnitsOf(f).cx;
    tm->tmMaxCharWidth = fm.maxWidth();
    // With no font in the DC the weight reported is FW_NORMAL.
    tm->tmWeight = d->font ? d->font->lf.lfWeight : FW_NORMAL;
    return TRUE;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color)
{
    Dc* d = D(hdc);
    if (!d)
        return CLR_INVALID;
    QImage* img = Target(d);
    // The bounds are checked here as well so an outside point returns CLR_INVALID; PutPixel flips
    // the original y again itself.
    int yy = Flipped(d) ? img->height() - 1 - y : y;
    if (x < 0 || yy < 0 || x >= img->width() || yy >= img->height())
        return CLR_INVALID;
    PutPixel(img, Flipped(d), x, y, Rgb(color));
    return color & 0xFFFFFF;
}

COLORREF GetPixel(HDC hdc, int x, int y)
{
    Dc* d = D(hdc);
    if (!d)
        return CLR_INVALID;
    QImage* img = Target(d);
    // The flip maps the logical row back to the stored row before the bounds check.
    if (Flipped(d))
        y = img->height() - 1 - y;
    if (x < 0 || y < 0 || x >= img->width() || y >= img->height())
        return CLR_INVALID;
    return ColorRef(img->pixelColor(x, y));
}

BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop)
{
    Dc* d = D(hdc);
    if (!d)
        return FALSE;
    // These three rops need no source DC; PATCOPY with a null brush draws nothing but still
    // returns TRUE.
    if (rop == BLACKNESS || rop == WHITENESS || rop == PATCOPY)
    {
        QPainter pt;
        Begin(pt, d);
        QColor c = rop == BLACKNESS                           ? QColor(Qt::black)
                   : rop == WHITENESS                         ? QColor(Qt::white)
                   : (d->brush && d->brush->style != BS_NULL) ? Color(d->brush->color)
                                                              : QColor();
        if (c.isValid())
            pt.fillRect(QRect(x, y, cx, cy), c);
        return TRUE;
    }
    Dc* s = D(hdcSrc);
    bool ok = false;
    QPainter::CompositionMode mode = ModeOf(rop, &ok);
    // Other rops need a valid source DC, one of ModeOf's four modes and a positive size.
    if (!s || !ok || cx <= 0 || cy <= 0)
        return FALSE;
    QRect src(x1, y1, cx, cy);
    QPainter pt;
    Begin(pt, d);
    pt.setCompositionMode(mode);
    // A flipped source, or one that is the same image as the destination, is read through a copy,
    // so overlapping areas come from a snapshot.
    if (Flipped(s) || Target(s) == Target(d))
        pt.drawImage(QRect(x, y, cx, cy), LogicalCopy(s, src));
    else
        pt.drawImage(QRect(x, y, cx, cy), *Target(s), src);
    return TRUE;
}

BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                int wSrc, int hSrc, DWORD rop)
{
    Dc* d = D(hdcDest);
    Dc* s = D(hdcSrc);
    bool ok = false;
    QPainter::CompositionMode mode = ModeOf(rop, &ok);
    if (!d || !s || !ok || !wDest || !hDest || !wSrc || !hSrc)
        return FALSE;
    // Opposite signs mirror the picture.
    bool mx = (wDest < 0) != (wSrc < 0), my = (hDest < 0) != (hSrc < 0);
    if (wDest < 0)
    {
        xDest += wDest;
        wDest = -wDest;
    }
    if (hDest < 0)
    {
        yDest += hDest;
        hDest = -hDest;
    }
    if (wSrc < 0)
    {
        xSrc += wSrc;
        wSrc = -wSrc;
    }
    if (hSrc < 0)
    {
        ySrc += hSrc;
        hSrc = -hSrc;
    }
    QRect src(xSrc, ySrc, wSrc, hSrc), dst(xDest, yDest, wDest, hDest);
    QPainter pt;
    Begin(pt, d);
    pt.setCompositionMode(mode);
    pt.setRenderHint(QPainter::SmoothPixmapTransform, d->stretch == HALFTONE);
    // Mirrored, flipped or same-image sources are read through a copy; otherwise the source
    // rectangle is drawn straight from the source image.
    if (mx || my || Flipped(s) || Target(s) == Target(d))
        pt.drawImage(dst, LogicalCopy(s, src).mirrored(mx, my));
    else
        pt.drawImage(dst, *Target(s), src);
    return TRUE;
}

BOOL TransparentBlt(HDC hdcDest, int xd, int yd, int wd, int hd, HDC hdcSrc, int xs, int ys, int ws, int hs,
                    UINT key)
{
    Dc* d = D(hdcDest);
    Dc* s = D(hdcSrc);
    if (!d || !s || wd <= 0 || hd <= 0 || ws <= 0 || hs <= 0)
        return FALSE;
    QImage part = LogicalCopy(s, QRect(xs, ys, ws, hs)).convertToFormat(QImage::Format_ARGB32);
    // Pixels matching the key colour become fully transparent and all others opaque; with
    // CLR_INVALID no key is applied. SourceOver then leaves the destination showing where the key
    // was.
    if (key != CLR_INVALID)
    {
        QRgb k = Rgb(key) & 0xFFFFFF;
        for (int y = 0; y < part.height(); ++y)
        {
            auto* row = reinterpret_cast<QRgb*>(part.scanLine(y));
            for (int x = 0; x < part.width(); ++x)
                row[x] = (row[x] & 0xFFFFFF) == k ? 0u : (row[x] | 0xFF000000u);
        }
    }
    QPainter pt;
    Begin(pt, d);
    pt.setCompositionMode(QPainter::CompositionMode_SourceOver);
    pt.drawImage(QRect(xd, yd, wd, hd), part);
    return TRUE;
}

BOOL DrawIcon(HDC hDC, int X, int Y, HICON hIcon)
{
    Dc* d = D(hDC);
    Icon* i = I(hIcon);
    if (!d || !i)
        return FALSE;
    QPainter pt;
    Begin(pt, d);
    // Drawn at its own size with the painter's default blending, so transparent icon pixels leave
    // the DC as it was.
    pt.drawImage(QPoint(X, Y), i->img);
    return TRUE;
}

BOOL SxhSaveBitmapPng(HBITMAP hbm, LPCSTR path)
{
    // Going through BitmapImage saves bottom-up DIBs upright; an unknown handle, a null path or a
    // failed write gives FALSE.
    const QImage* img = BitmapImage(HGDIOBJ(hbm));
    return img && path && img->save(Q(path), "PNG") ? TRUE : FALSE;
}
