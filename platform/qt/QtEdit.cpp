// Single- and multi-line edit controls.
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
static std::string CrLf(const std::string& s)
{
    // Turns each bare "\n" into "\r\n", so multi-line text stored on the window reads back with
    // Windows line endings; for example "a\nb" becomes "a\r\nb". The reserve leaves room for eight
    // inserted CRs before the string has to grow.
    std::string r;
    r.reserve(s.size() + 8);
    for (char c : s)
    {
        if (c == '\n')
            r += '\r';
        r += c;
    }
    return r;
}

// Drops every CR, turning the CRLF form kept in w->text back into the LF-only form Qt widgets use;
// for example "a\r\nb" becomes "a\nb".
std::string NoCr(const std::string& s)
{
    std::string r;
    r.reserve(s.size());
    for (char c : s)
        if (c != '\r')
            r += c;
    return r;
}

// Runs from the widget signal handlers set up in MakeEdit when the user types. It stores the new
// text, marks the control modified, then sends EN_UPDATE and EN_CHANGE in that order.
void EditUserChanged(Window* w, const std::string& text)
{
    // The handle is kept because the EN_UPDATE handler may destroy the window; Find(h) looks it up
    // again and EN_CHANGE is skipped if it is gone.
    HWND h = w->h;
    // Multi-line text is stored with CRLF so WM_GETTEXT-style readers see Windows line breaks;
    // single-line text is stored as typed.
    Change([&] { w->text = IsMultiLineEdit(w) ? CrLf(text) : text; });
    w->modified = true;
    Notify(w, EN_UPDATE);
    if ((w = Find(h)) != nullptr)
        Notify(w, EN_CHANGE);
}

// Copies the window's text, style and limit into its widget.
static void SyncEdit(Window* w, QWidget* wd)
{
    bool ro = w->style & ES_READONLY;
    if (auto* le = qobject_cast<QLineEdit*>(wd))
    {
        // Text is replaced only when it differs, so a re-sync with unchanged text does not reset
        // the line edit's cursor and selection.
        if (U(le->text()) != w->text)
            le->setText(Q(w->text));
        le->setReadOnly(ro);
        // A limit of 0, or one of 32767 or more, becomes 32767; EM_LIMITTEXT 100 gives 100,
        // EM_LIMITTEXT 0 gives 32767.
        le->setMaxLength(w->limit > 0 && w->limit < 32767 ? w->limit : 32767);
        le->setEchoMode((w->style & ES_PASSWORD) ? QLineEdit::Password : QLineEdit::Normal);
        // ES_RIGHT is tested first, so a style with both ES_RIGHT and ES_CENTER aligns right.
        Qt::Alignment a = (w->style & ES_RIGHT)    ? Qt::AlignRight
                          : (w->style & ES_CENTER) ? Qt::AlignHCenter
                                                   : Qt::AlignLeft;
        le->setAlignment(a | Qt::AlignVCenter);
    }
    else if (auto* te = qobject_cast<QPlainTextEdit*>(wd))
    {
        // Stored text carries CRLF and toPlainText has LF only, so the comparison is made on the
        // CR-free form.
        QString t = Q(NoCr(w->text));
        if (te->toPlainText() != t)
            te->setPlainText(t);
        te->setReadOnly(ro);
    }
}

static LRESULT EditProc(HWND h, Window* w, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg)
    {
    case WM_SETTEXT:
        // A null lp clears the text; modified is reset because the program, not the user, set it.
        Change([&] { w->text = lp ? reinterpret_cast<LPCSTR>(lp) : ""; });
        w->modified = false;
        SyncWidget(w);
        // Single-line edits report a set text as a change, as Windows does.
        if (!IsMultiLineEdit(w))
        {
            Notify(w, EN_UPDATE);
            if ((w = Find(h)) != nullptr)
                Notify(w, EN_CHANGE);
        }
        return TRUE;
    case EM_GETMODIFY:
        return w->modified ? TRUE : FALSE;
    case EM_SETMODIFY:
        w->modified = wp != 0;
        return 0;
    case EM_LIMITTEXT:
        // A wParam of 0 is stored as 0, which SyncEdit turns into 32767 and EM_GETLIMITTEXT
        // reports as 0x7FFFFFFE.
        w->limit = int(wp);
        SyncWidget(w);
        return 0;
    case EM_GETLIMITTEXT:
        return w->limit > 0 ? w->limit : 0x7FFFFFFE;
    case EM_SETREADONLY:
        if (wp)
            Change([&] { w->style |= ES_READONLY; });
        else
            Change([&] { w->style &= ~ES_READONLY; });
        SyncWidget(w);
        return TRUE;
    case EM_SETSEL:
    {
        // Positions count QString units of the widget text. A negative from removes the selection
        // in a line edit and puts the caret at the end of a multi-line edit; a negative or
        // too-large to means the end. Example: line edit text "hello" (n 5), wp 1, lp -1 gives to
        // 5 and selects 4 characters from 1.
        int from = int(wp), to = int(lp);
        if (auto* le = qobject_cast<QLineEdit*>(w->widget.data()))
        {
            int n = le->text().size();
            if (from < 0)
            {
                le->deselect();
                return 0;
            }
            if (to < 0 || to > n)
                to = n;
            le->setSelection(std::min(from, n), to - std::min(from, n));
        }
        else if (auto* te = qobject_cast<QPlainTextEdit*>(w->widget.data()))
        {
            QTextCursor c = te->textCursor();
            int n = te->toPlainText().size();
            if (from < 0)
                from = to = n;
            if (to < 0 || to > n)
                to = n;
            c.setPosition(std::min(from, n));
            c.setPosition(to, QTextCursor::KeepAnchor);
            te->setTextCursor(c);
        }
        return 0;
    }
    case EM_GETSEL:
    {
        int a = 0, b = 0;
        // Only a line edit reports a selection here; for a multi-line edit a and b stay 0.
        if (auto* le = qobject_cast<QLineEdit*>(w->widget.data()))
        {
            a = le->hasSelectedText() ? le->selectionStart() : le->cursorPosition();
            b = a + int(le->selectedText().size());
        }
        if (wp)
            *reinterpret_cast<DWORD*>(wp) = DWORD(a);
        if (lp)
            *reinterpret_cast<DWORD*>(lp) = DWORD(b);
        // The start goes in the low word and the end in the high word; a selection from 2 to 5
        // gives MAKELRESULT(2, 5).
        return MAKELRESULT(a, b);
    }
    case EM_REPLACESEL:
    {
        QString s = Q(lp ? NoCr(reinterpret_cast<LPCSTR>(lp)) : std::string());
        if (auto* le = qobject_cast<QLineEdit*>(w->widget.data()))
        {
            // Blocking signals keeps the change handlers connected in MakeEdit from running, so a
            // program-made replacement sends no EN_UPDATE or EN_CHANGE and leaves modified as it
            // was; the text is copied back by hand instead.
            QSignalBlocker blk(le);
            le->insert(s);
            Change([&] { w->text = U(le->text()); });
        }
        else if (auto* te = qobject_cast<QPlainTextEdit*>(w->widget.data()))
        {
            QSignalBlocker blk(te);
            te->insertPlainText(s);
            Change([&] { w->text = CrLf(U(te->toPlainText())); });
        }
        return 0;
    }
    case EM_GETLINECOUNT:
        // Counts LFs in the stored text plus one, so empty text gives 1 and "a\r\nb" gives 2.
        return LRESULT(std::count(w->text.begin(), w->text.end(), '\n') + 1);
    default:
        return DefWindowProcA(h, msg, wp, lp);
    }
}

// Builds a QPlainTextEdit for multi-line edits and a QLineEdit otherwise. The signal handlers
// capture the handle, not the Window, and look it up each time, because the widget can outlive its
// window record.
static QWidget* MakeEdit(Window* w, QWidget* parent)
{
    HWND h = w->h;
    bool border = (w->style & WS_BORDER) || (w->exStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE));
    if (IsMultiLineEdit(w))
    {
        auto* te = new W<QPlainTextEdit, false>(h, parent);
        // Horizontal scrolling or auto-scroll turns wrapping off; otherwise lines wrap at the
        // widget's width.
        te->setLineWrapMode((w->style & (ES_AUTOHSCROLL | WS_HSCROLL)) ? QPlainTextEdit::NoWrap
                                                                       : QPlainTextEdit::WidgetWidth);
        te->setVerticalScrollBarPolicy((w->style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded
                                                               : Qt::ScrollBarAlwaysOff);
        te->setHorizontalScrollBarPolicy((w->style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded
                                                                 : Qt::ScrollBarAlwaysOff);
        if (!border)
            te->setFrameShape(QFrame::NoFrame);
        QObject::connect(te, &QPlainTextEdit::textChanged, te,
                         [h, te]
                         {
                             if (Window* w = Find(h))
                             {
                                 Busy bz(h);
                                 EditUserChanged(w, U(te->toPlainText()));
                             }
                         });
        return te;
    }
    auto* le = new W<QLineEdit>(h, parent);
    le->setFrame(border);
    if (w->style & ES_NUMBER)
        le->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), le));
    QObject::connect(le, &QLineEdit::textEdited, le,
                     [h](const QString& s)
                     {
                         if (Window* w = Find(h))
                         {
                             Busy bz(h);
                             EditUserChanged(w, U(s));
                         }
                     });
    return le;
}

// Ties the edit class to its window procedure, widget factory and sync routine.
extern const ControlClass kEditClass = {SXH_CLASS_EDIT, Kind::Edit, &ControlProc<&EditProc>, &MakeEdit,
                                        &SyncEdit};
} // namespace sxh
