// Labels, frames and pictures.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSlider>
#include <QTextBlock>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

#include "QtControl.h"

namespace sxh
{
// Records the picture and its type, then fits the control to the picture's size.
static void SetStaticImage(Window* w, HGDIOBJ img, int type)
{
    w->image = img;
    w->imageType = type;
    // A null picture, SS_REALSIZECONTROL or SS_CENTERIMAGE leaves the control's rectangle as it
    // is.
    if (!img || (w->style & (SS_REALSIZECONTROL | SS_CENTERIMAGE)))
        return;
    // A picture static takes the size of its picture.
    QSize s;
    if (type == IMAGE_ICON)
        s = IconImage(HICON(img)).size();
    else if (const QImage* bi = BitmapImage(img))
        s = bi->size();
    // A picture whose size cannot be read gives an empty size and no resize; the top-left corner
    // always stays put.
    if (!s.isEmpty())
        SetRect(w, QRect(w->rect.topLeft(), s), false);
}

// A label's text with its mnemonic letter underlined, as Windows draws it.
static QString LabelText(Window* w)
{
    const std::string& t = w->text;
    size_t at = std::string::npos;
    // Finds the first '&' that is not part of a "&&" pair; "&&" is skipped as a unit, and a lone
    // '&' at the very end is never taken. In "A && &B" the match is the '&' before B.
    if (!(w->style & SS_NOPREFIX))
        for (size_t i = 0; i + 1 < t.size(); ++i)
            if (t[i] == '&')
            {
                if (t[i + 1] != '&')
                {
                    at = i;
                    break;
                }
                ++i;
            }
    // With no mnemonic the label shows plain text, so characters such as '<' appear literally.
    if (at == std::string::npos)
    {
        qobject_cast<QLabel*>(w->widget.data())->setTextFormat(Qt::PlainText);
        return ShownText(w);
    }
    // Rich text is needed for the underline, so each piece is HTML-escaped, with newlines turned
    // into <br> and carriage returns removed.
    qobject_cast<QLabel*>(w->widget.data())->setTextFormat(Qt::RichText);
    QString before = Q(StripMnemonic(t.substr(0, at))), letter = Q(t.substr(at + 1, 1)),
            after = Q(StripMnemonic(t.substr(at + 2)));
    auto html = [](const QString& x) { return x.toHtmlEscaped().replace('\n', "<br>").remove('\r'); };
    return html(before) + "<u>" + html(letter) + "</u>" + html(after);
}

static void SyncStatic(Window* w, QWidget* wd)
{
    // The frames and rectangles built by MakeStatic are not labels and need no update here.
    auto* l = qobject_cast<QLabel*>(wd);
    if (!l)
        return;
    UINT t = StaticType(w);
    if (t == SS_ICON || t == SS_BITMAP)
    {
        QImage img;
        // With no picture the pixmap is emptied, which clears any picture shown before.
        if (w->image)
            img = w->imageType == IMAGE_ICON ? IconImage(HICON(w->image))
                                             : (BitmapImage(w->image) ? *BitmapImage(w->image) : QImage());
        l->setPixmap(QPixmap::fromImage(img));
        l->setAlignment((w->style & SS_CENTERIMAGE) ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignTop));
        return;
    }
    l->setText(LabelText(w));
    // Horizontal alignment follows the static type; SS_CENTERIMAGE also centres text vertically,
    // otherwise it sits at the top.
    Qt::Alignment a = t == SS_CENTER ? Qt::AlignHCenter : t == SS_RIGHT ? Qt::AlignRight : Qt::AlignLeft;
    a |= (w->style & SS_CENTERIMAGE) ? Qt::AlignVCenter : Qt::AlignTop;
    l->setAlignment(a);
    // Only SS_LEFTNOWORDWRAP and SS_SIMPLE keep text on one line.
    l->setWordWrap(t != SS_LEFTNOWORDWRAP && t != SS_SIMPLE);
}

static LRESULT StaticProc(HWND h, Window* w, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg)
    {
    // STM_SETIMAGE takes the type in wParam and the picture in lParam, and returns the previous
    // picture.
    case STM_SETIMAGE:
    {
        HGDIOBJ old = w->image;
        // The picture handed back is the caller's from now on.
        if (old == w->ownImage)
            w->ownImage = NULL;
        SetStaticImage(w, HGDIOBJ(lp), int(wp));
        SyncWidget(w);
        return LRESULT(old);
    }
    case STM_GETIMAGE:
        // The picture is returned only when the asked type matches the stored one; otherwise the
        // result is 0.
        return int(wp) == w->imageType ? LRESULT(w->image) : 0;
    case STM_SETICON:
    {
        HGDIOBJ old = w->image;
        // STM_SETICON takes the icon in wParam.
        SetStaticImage(w, HGDIOBJ(wp), IMAGE_ICON);
        SyncWidget(w);
        return LRESULT(old);
    }
    case STM_GETICON:
        return w->imageType == IMAGE_ICON ? LRESULT(w->image) : 0;
    case WM_LBUTTONDOWN:
        // Clicks and enable changes are reported only with SS_NOTIFY; the message returns 0 either
        // way.
        if (w->style & SS_NOTIFY)
            Notify(w, STN_CLICKED);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (w->style & SS_NOTIFY)
            Notify(w, STN_DBLCLK);
        return 0;
    case WM_ENABLE:
        if (w->style & SS_NOTIFY)
            Notify(w, wp ? STN_ENABLE : STN_DISABLE);
        return 0;
    default:
        return DefWindowProcA(h, msg, wp, lp);
    }
}

static QWidget* MakeStatic(Window* w, QWidget* parent)
{
    HWND h = w->h;
    UINT t = StaticType(w);
    switch (t)
    {
    // The etched, frame and rectangle types become a plain QFrame, which shows no text or picture.
    case SS_ETCHEDHORZ:
    case SS_ETCHEDVERT:
    case SS_ETCHEDFRAME:
    case SS_BLACKFRAME:
    case SS_GRAYFRAME:
    case SS_WHITEFRAME:
    case SS_BLACKRECT:
    case SS_GRAYRECT:
    case SS_WHITERECT:
    {
        auto* f = new W<QFrame>(h, parent);
        if (t == SS_ETCHEDHORZ)
            f->setFrameStyle(QFrame::HLine | QFrame::Sunken);
        else if (t == SS_ETCHEDVERT)
            f->setFrameStyle(QFrame::VLine | QFrame::Sunken);
        else if (t == SS_ETCHEDFRAME)
            f->setFrameStyle(QFrame::Box | QFrame::Sunken);
        else if (t == SS_BLACKFRAME || t == SS_GRAYFRAME || t == SS_WHITEFRAME)
        {
            // The black, gray and white frames draw a plain box in the WindowText colour.
            f->setFrameStyle(QFrame::Box | QFrame::Plain);
            QPalette p = f->palette();
            p.setColor(QPalette::WindowText, t == SS_BLACKFRAME  ? QColor(0, 0, 0)
                                             : t == SS_GRAYFRAME ? QColor(128, 128, 128)
                                                                 : QColor(255, 255, 255));
            f->setPalette(p);
        }
        else
        {
            // The rectangle types fill the Window colour, which needs autoFillBackground.
            QPalette p = f->palette();
            p.setColor(QPalette::Window, t == SS_BLACKRECT  ? QColor(0, 0, 0)
                                         : t == SS_GRAYRECT ? QColor(128, 128, 128)
                                                            : QColor(255, 255, 255));
            f->setPalette(p);
            f->setAutoFillBackground(true);
        }
        return f;
    }
    default:
        break;
    }
    // Every other type becomes a label that starts as plain text; SS_SUNKEN takes precedence over
    // WS_BORDER.
    auto* l = new W<QLabel>(h, parent);
    l->setTextFormat(Qt::PlainText);
    if (w->style & SS_SUNKEN)
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    else if (w->style & WS_BORDER)
        l->setFrameStyle(QFrame::Box | QFrame::Plain);
    if (t == SS_ICON || t == SS_BITMAP)
    {
        // The template names the picture as "#id".
        HGDIOBJ img = NULL;
        // The text must be longer than one character and start with '#'; atoi reads the number
        // after it.
        if (w->text.size() > 1 && w->text[0] == '#')
        {
            int id = atoi(w->text.c_str() + 1);
            if (t == SS_ICON)
            {
                // An icon is looked up with the instance shown here and, if that fails, with a
                // null instance.
                HICON ic = LoadIconA(HINSTANCE(1), MAKEINTRESOURCE(id));
                if (!ic)
                    ic = LoadIconA(NULL, MAKEINTRESOURCE(id));
                img = HGDIOBJ(ic);
            }
            else
                img = w->ownImage = HGDIOBJ(LoadBitmapA(HINSTANCE(1), MAKEINTRESOURCE(id)));
        }
        SetStaticImage(w, img, t == SS_ICON ? IMAGE_ICON : IMAGE_BITMAP);
    }
    return l;
}

// Ties the static class name and kind to its message procedure, widget factory and sync function.
extern const ControlClass kStaticClass = {SXH_CLASS_STATIC, Kind::Static, &ControlProc<&StaticProc>,
                                          &MakeStatic, &SyncStatic};
} // namespace sxh
