// The file pickers over QFileDialog, answered by the test driver when one is installed.
#include <QFileDialog>

#include <cstring>
#include <memory>

#include "QtInternal.h"

namespace
{
// Cleared at the start of each picker run and set only when the chosen path does not fit the
// caller's buffer; CommDlgExtendedError hands it back.
DWORD g_commDlgError = 0;

// "name\0pattern\0...\0\0" as "name|pattern|...".
std::string FilterText(LPCSTR f)
{
    // Walks the list of NUL-terminated strings up to the empty one and joins them with '|', so
    // "Text\0*.txt\0\0" becomes "Text|*.txt"; a null list gives an empty string.
    std::string r;
    if (!f)
        return r;
    while (*f)
    {
        if (!r.empty())
            r += '|';
        r += f;
        f += strlen(f) + 1;
    }
    return r;
}

// Qt's name filters, each pattern in both cases, since Windows matches without regard to case.
QStringList QtFilters(LPCSTR f)
{
    QStringList out;
    while (f && *f)
    {
        QString name = QString::fromUtf8(f);
        f += strlen(f) + 1;
        // A name with no pattern string after it ends the list, and that name is dropped.
        if (!*f)
            break;
        QStringList pats;
        for (const QString& p : QString::fromUtf8(f).split(';', Qt::SkipEmptyParts))
        {
            QString t = p.trimmed();
            // "*.*" is widened to "*" so that it matches every name, including names without a
            // dot.
            if (t == "*.*")
                t = "*";
            pats << t;
            // Each pattern is kept as written, plus its lower and upper case forms when they
            // differ, so "*.Txt" yields "*.Txt *.txt *.TXT".
            if (t.toLower() != t)
                pats << t.toLower();
            if (t.toUpper() != t)
                pats << t.toUpper();
        }
        pats.removeDuplicates();
        // Shown as Qt expects, for example "Text (*.txt *.TXT)".
        out << name + " (" + pats.join(' ') + ")";
        f += strlen(f) + 1;
    }
    return out;
}

BOOL Finish(LPOPENFILENAMEA o, std::string path)
{
    std::string defExt = o->lpstrDefExt ? o->lpstrDefExt : "";
    // Leading '*' and '.' are dropped, so "*.txt", ".txt" and "txt" all give "txt".
    while (!defExt.empty() && (defExt[0] == '*' || defExt[0] == '.'))
        defExt.erase(0, 1);
    size_t slash = path.rfind('/');
    size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    // The extension is added only when the part after the last '/' has no dot, so dots in
    // directory names don't count: "/a.b/notes" with "txt" becomes "/a.b/notes.txt".
    if (!defExt.empty() && path.find('.', nameAt) == std::string::npos)
        path += "." + defExt;
    // The path needs room for its terminating NUL; when it doesn't fit and the buffer holds at
    // least two bytes, its first WORD receives the needed size, capped at 0xFFFF.
    if (!o->lpstrFile || path.size() + 1 > o->nMaxFile)
    {
        g_commDlgError = FNERR_BUFFERTOOSMALL;
        if (o->lpstrFile && o->nMaxFile >= 2)
            *reinterpret_cast<WORD*>(o->lpstrFile) = WORD(std::min<size_t>(path.size() + 1, 0xFFFF));
        return FALSE;
    }
    memcpy(o->lpstrFile, path.c_str(), path.size() + 1);
    size_t dot = path.rfind('.');
    o->nFileOffset = WORD(nameAt);
    // Offset just past the last dot of the file name, or of the terminating NUL when there is
    // none: for "/d/a.txt" nameAt is 3, dot is 4, and the offset is 5.
    o->nFileExtension = WORD(dot != std::string::npos && dot >= nameAt ? dot + 1 : path.size());
    if (o->lpstrFileTitle && o->nMaxFileTitle > 0)
    {
        std::string t = path.substr(nameAt);
        // The title is cut to nMaxFileTitle - 1 characters so the NUL always fits.
        size_t n = std::min<size_t>(t.size(), o->nMaxFileTitle - 1);
        memcpy(o->lpstrFileTitle, t.data(), n);
        o->lpstrFileTitle[n] = 0;
    }
    return TRUE;
}

BOOL RunPicker(LPOPENFILENAMEA o, bool open)
{
    using namespace sxh;
    g_commDlgError = 0;
    if (!o)
        return FALSE;
    SxhFileDialogInfo info;
    info.open = open;
    info.title = o->lpstrTitle ? o->lpstrTitle : "";
    info.filter = FilterText(o->lpstrFilter);
    info.defExt = o->lpstrDefExt ? o->lpstrDefExt : "";
    info.initialDir = o->lpstrInitialDir ? o->lpstrInitialDir : "";
    info.initialFile = o->lpstrFile ? o->lpstrFile : "";
    info.flags = o->Flags;
    info.owner = o->hwndOwner;
    std::string path;
    // An installed observer answers on the UI thread in place of the dialog; an empty answer
    // counts as cancel, and this path leaves nFilterIndex unchanged.
    if (g_observer && OnUi([&] { return g_observer->OnFileDialog(info, path); }))
        return path.empty() ? FALSE : Finish(o, path);
    std::unique_ptr<QFileDialog> dlg;
    QStringList filters = QtFilters(o->lpstrFilter);
    ModalParts parts;
    parts.build = [&](HWND top)
    {
        dlg = std::make_unique<QFileDialog>();
        // Kept above its owner, as a modal window is.
        KeepAboveOwner(dlg.get(), top);
        dlg->setOption(QFileDialog::DontUseNativeDialog);
        dlg->setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        dlg->setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        // Overwrite is confirmed only when the caller asks for it with OFN_OVERWRITEPROMPT.
        if (!open && !(o->Flags & OFN_OVERWRITEPROMPT))
            dlg->setOption(QFileDialog::DontConfirmOverwrite);
        if (!info.title.empty())
            dlg->setWindowTitle(Q(info.title));
        if (!filters.isEmpty())
        {
            dlg->setNameFilters(filters);
            // nFilterIndex counts from 1; zero or an index past the list leaves Qt's default
            // filter selected.
            if (o->nFilterIndex > 0 && int(o->nFilterIndex) <= filters.size())
                dlg->selectNameFilter(filters[int(o->nFilterIndex) - 1]);
        }
        if (!info.initialDir.empty())
            dlg->setDirectory(Q(info.initialDir));
        if (!info.initialFile.empty())
            dlg->selectFile(Q(info.initialFile));
        return true;
    };
    parts.foreign = [&]() -> QWidget* { return dlg.get(); };
    parts.start = [&](std::function<void(INT_PTR)> end)
    {
        QObject::connect(dlg.get(), &QDialog::finished, dlg.get(), [end](int r) { end(r); });
        dlg->open();
    };
    std::string chosen;
    int chosenFilter = 0;
    parts.destroy = [&]
    {
        // The result and selection are read here, before the widget is freed; a filter not found
        // gives indexOf -1, which is stored as 0.
        if (dlg->result() == QDialog::Accepted && !dlg->selectedFiles().isEmpty())
        {
            chosen = U(dlg->selectedFiles().front());
            chosenFilter = int(filters.indexOf(dlg->selectedNameFilter()) + 1);
        }
        dlg.reset();
    };
    INT_PTR r = RunModal(o->hwndOwner, std::move(parts));
    if (r != QDialog::Accepted || chosen.empty())
        return FALSE;
    // Stored before Finish, so it is set even when the path is then rejected as too long.
    o->nFilterIndex = DWORD(chosenFilter);
    return Finish(o, chosen);
}
} // namespace

BOOL GetOpenFileNameA(LPOPENFILENAMEA o)
{
    return RunPicker(o, true);
}

BOOL GetSaveFileNameA(LPOPENFILENAMEA o)
{
    return RunPicker(o, false);
}

DWORD CommDlgExtendedError()
{
    return g_commDlgError;
}
