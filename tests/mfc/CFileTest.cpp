/*
 * Tests of CFile, CStdioFile and CFileFind against real files in a temporary MfcTestFolder. They
 * cover open modes and truncation, seeking and length, and how failures are reported, either
 * through a caller's CFileException or as a thrown heap pointer. They also cover advisory sharing
 * locks, rename and remove, and line reading with LF and CRLF ends. The last tests check the order
 * of wildcard searches and that a symbolic link inside the temp folder is not opened.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "CFile.h"
#include "CFileFind.h"
#include "CStdioFile.h"
#include "MfcTestFolder.h"
#include "WinFile.h"

namespace
{
// The length comes from strlen, so the terminating NUL is never written.
void WriteAll(CFile& f, const char* text) { f.Write(text, UINT(strlen(text))); }

// GetErrorMessage is expected to succeed for every cause tested here; a 256-byte buffer holds the
// full text.
CString Message(const CFileException& e)
{
    char text[256];
    EXPECT_TRUE(e.GetErrorMessage(text, sizeof text));
    return CString(text);
}
} // namespace

TEST(CFile, CreateTruncatesNoTruncateKeepsAndAppends)
{
    MfcTestFolder dir;
    const std::string path = dir / "log.txt";
    MfcTestFolder::Write(path, "old line\n");

    {
        CFile f;
        // modeCreate with modeNoTruncate keeps the existing 9 bytes ("old line\n") and starts at
        // position 0. SeekToEnd then moves to 9, so the write appends.
        ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite | CFile::shareDenyWrite));
        EXPECT_EQ(f.GetLength(), 9u);
        EXPECT_EQ(f.GetPosition(), 0u);
        EXPECT_EQ(f.SeekToEnd(), 9u);
        WriteAll(f, "new line\n");
    }
    EXPECT_EQ(MfcTestFolder::Read(path), "old line\nnew line\n");

    {
        // Without modeCreate the file opens at position 0, so "NEW" overwrites the first three
        // bytes and leaves the rest.
        CFile f(path.c_str(), CFile::modeWrite);
        WriteAll(f, "NEW");
    }
    EXPECT_EQ(MfcTestFolder::Read(path), "NEW line\nnew line\n") << "plain write neither truncates nor appends";

    {
        CFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeText);
        WriteAll(f, "a\nb\n");
    }
    EXPECT_EQ(MfcTestFolder::Read(path), "a\nb\n") << "create truncates; text mode keeps the bytes as written";

    const std::string fresh = dir / "fresh.bin";
    {
        // The same flags create the file when it is missing, with length 0. GetFileName is only
        // the last part of the path.
        CFile f(fresh.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite);
        EXPECT_EQ(f.GetLength(), 0u);
        EXPECT_EQ(f.GetFilePath(), CString(fresh.c_str()));
        EXPECT_EQ(f.GetFileName(), "fresh.bin");
    }
}

TEST(CFile, ReadSeekAndLength)
{
    MfcTestFolder dir;
    const std::string path = dir / "data.bin";
    MfcTestFolder::Write(path, "0123456789");
    CFile f(path.c_str(), CFile::modeReadWrite);
    char buf[16] = {};
    // The file is 10 bytes, so -3 from the end lands at 7. The 16-byte read then returns the 3
    // bytes left, and buf stays NUL-terminated because it was zeroed.
    EXPECT_EQ(f.Seek(-3, CFile::end), 7u);
    EXPECT_EQ(f.Read(buf, sizeof buf), 3u) << "a read at the end answers the bytes there were";
    EXPECT_STREQ(buf, "789");
    // A read at the end returns 0 instead of throwing.
    EXPECT_EQ(f.Read(buf, 4), 0u);
    f.SeekToBegin();
    EXPECT_EQ(f.Seek(2, CFile::current), 2u);
    EXPECT_EQ(f.Read(buf, 2), 2u);
    EXPECT_EQ(std::string(buf, 2), "23");
    // The reads left the position at 4. The expectation is that SetLength(5) leaves it at the new
    // length, 5.
    f.SetLength(5);
    EXPECT_EQ(f.GetLength(), 5u);
    EXPECT_EQ(f.GetPosition(), 5u);

    try
    {
        // A bad seek throws a heap CFileException* with badSeek, and the catch takes ownership of
        // it.
        f.Seek(-1, CFile::begin);
        FAIL() << "a seek before the start must throw";
    }
    catch (CFileException* e)
    {
        std::unique_ptr<CFileException> owned(e);
        EXPECT_EQ(e->m_cause, CFileException::badSeek);
    }
}

TEST(CFile, OpenFailuresReportCauseAndOsError)
{
    MfcTestFolder dir;
    struct Case
    {
        std::string path;
        UINT flags;
        int cause;
        LONG osError;
    };
    // The cases are a missing file, a missing folder in the path, the test folder itself opened as
    // a file (accessDenied), and an empty path (badPath). Each is paired with its cause and its
    // Win32 code.
    const Case cases[] = {
        {dir / "missing.txt", CFile::modeRead, CFileException::fileNotFound, ERROR_FILE_NOT_FOUND},
        {dir / "no/such/folder.txt", CFile::modeCreate | CFile::modeWrite, CFileException::badPath, ERROR_PATH_NOT_FOUND},
        {dir.Path(), CFile::modeRead, CFileException::accessDenied, ERROR_ACCESS_DENIED},
        {"", CFile::modeRead, CFileException::badPath, ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases)
    {
        CFile f;
        CFileException e;
        // Passing &e makes Open fill e instead of throwing. It records the path as given, and its
        // message text contains that path.
        EXPECT_FALSE(f.Open(c.path.c_str(), c.flags, &e)) << c.path;
        EXPECT_EQ(e.m_cause, c.cause) << c.path;
        EXPECT_EQ(e.m_lOsError, c.osError) << c.path;
        EXPECT_EQ(e.m_strFileName, CString(c.path.c_str()));
        EXPECT_EQ(f.m_hFile, CFile::hFileNull);
        EXPECT_NE(Message(e).Find(c.path.c_str()), -1) << "the text names the file: " << (LPCSTR)Message(e);
    }
    CFile quiet;
    // With no exception object, a failure only returns FALSE.
    EXPECT_FALSE(quiet.Open(cases[0].path.c_str(), CFile::modeRead)) << "no exception object: just FALSE";
}

TEST(CFile, ConstructorAndClosedFileThrowByPointer)
{
    MfcTestFolder dir;
    const std::string missing = dir / "cmd.usb";
    try
    {
        // The opening constructor throws on failure, so FAIL is reached only if the open succeeds.
        CStdioFile f(missing.c_str(), CFile::modeRead | CFile::typeText);
        FAIL() << "the opening constructor must throw";
    }
    catch (CFileException* e)
    {
        std::unique_ptr<CFileException> owned(e);
        EXPECT_EQ(e->m_cause, CFileException::fileNotFound);
        EXPECT_EQ(e->m_lOsError, ERROR_FILE_NOT_FOUND);
    }

    CFile closed;
    char b;
    try
    {
        // A CFile that was never opened throws invalidFile on Read.
        closed.Read(&b, 1);
        FAIL() << "a read on a closed file must throw";
    }
    catch (CFileException* e)
    {
        EXPECT_EQ(e->m_cause, CFileException::invalidFile);
        // Delete frees the thrown object here, in place of the unique_ptr used above.
        e->Delete();
    }
}

TEST(CFile, DenySharingIsAdvisory)
{
    MfcTestFolder dir;
    const std::string path = dir / "sweep.txt";
    const UINT denyWrite = CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite | CFile::shareDenyWrite;
    // first holds the file open for writing with shareDenyWrite until it is closed near the end.
    CFile first(path.c_str(), denyWrite);
    WriteAll(first, "kept");

    CFile second;
    CFileException e;
    // A second writer asking for shareDenyWrite is refused with sharingViolation. Its modeCreate
    // is checked before any truncation happens.
    EXPECT_FALSE(second.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite, &e));
    EXPECT_EQ(e.m_cause, CFileException::sharingViolation);
    EXPECT_EQ(e.m_lOsError, ERROR_SHARING_VIOLATION);
    EXPECT_EQ(MfcTestFolder::Read(path), "kept") << "a refused create must not truncate";

    CFile reader;
    // shareExclusive conflicts with the open writer, while shareDenyNone is let through.
    EXPECT_FALSE(reader.Open(path.c_str(), CFile::modeRead | CFile::shareExclusive));
    EXPECT_TRUE(reader.Open(path.c_str(), CFile::modeRead | CFile::shareDenyNone)) << "an open without a deny flag is not stopped";
    reader.Close();

    first.Close();
    EXPECT_TRUE(second.Open(path.c_str(), denyWrite)) << "the lock ends with the file";
}

TEST(CFile, RemoveAndRename)
{
    MfcTestFolder dir;
    const std::string a = dir / "qoz1.tmp", b = dir / "qoz1.tmp.txt", c = dir / "other.txt";
    MfcTestFolder::Write(a, "A");
    MfcTestFolder::Write(c, "C");
    // The rename succeeds here because the target does not exist yet.
    CFile::Rename(a.c_str(), b.c_str());
    EXPECT_EQ(MfcTestFolder::Read(b), "A");

    // The lambda returns the cause of a thrown CFileException after deleting it, or none when
    // nothing was thrown.
    auto causeOf = [](auto&& op) {
        try
        {
            op();
        }
        catch (CFileException* e)
        {
            int cause = e->m_cause;
            e->Delete();
            return cause;
        }
        return int(CFileException::none);
    };
    EXPECT_EQ(causeOf([&] { CFile::Rename(b.c_str(), c.c_str()); }), CFileException::accessDenied)
        << "an existing target is not replaced";
    EXPECT_EQ(MfcTestFolder::Read(c), "C");
    CFile::Remove(b.c_str());
    // b was already removed, so a second Remove throws fileNotFound.
    EXPECT_EQ(causeOf([&] { CFile::Remove(b.c_str()); }), CFileException::fileNotFound);
}

TEST(CStdioFile, ReadStringStripsLfAndCrLf)
{
    MfcTestFolder dir;
    const std::string path = dir / "a.mot";
    // The content gives an LF line, a CRLF line, an empty CRLF line, an empty LF line and a last
    // line with no end. ReadString returns all five, with the ends removed.
    MfcTestFolder::Write(path, "S00600004844521B\nS3 two\r\n\r\n\nlast");
    CStdioFile f(path.c_str(), CFile::modeRead | CFile::shareDenyNone | CFile::typeText);
    std::vector<CString> lines;
    CString line("stale");
    while (f.ReadString(line))
        lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<CString>{"S00600004844521B", "S3 two", "", "", "last"}));
    EXPECT_TRUE(line.IsEmpty()) << "the end of the file leaves an empty text";
    EXPECT_FALSE(f.ReadString(line));
}

TEST(CStdioFile, ReadStringIntoBuffer)
{
    MfcTestFolder dir;
    const std::string path = dir / "a.key";
    MfcTestFolder::Write(path, "ab\r\nlonger line\nz");
    CStdioFile f(path.c_str(), CFile::modeRead | CFile::typeText);
    char buf[4];
    std::vector<std::string> parts;
    // This overload keeps the line end as a single "\n" and returns at most 3 characters per call
    // with a 4-byte buffer. "longer line\n" therefore comes back in four pieces.
    while (f.ReadString(buf, sizeof buf))
        parts.push_back(buf);
    // "ab\r" fills the buffer; the LF after it still ends that line.
    EXPECT_EQ(parts, (std::vector<std::string>{"ab\n", "lon", "ger", " li", "ne\n", "z"}));
}

TEST(CStdioFile, WriteStringKeepsBytesAndMixesWithSeek)
{
    MfcTestFolder dir;
    const std::string path = dir / "UlvarAdjustLog.log";
    MfcTestFolder::Write(path, "first\r\n");
    {
        CStdioFile f(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite | CFile::typeText);
        f.SeekToEnd();
        // Writing an empty string adds nothing. The length is "first\r\n" (7) plus "Time =
        // 10:00:00\n" (16), which makes 23.
        f.WriteString("Time = 10:00:00\n");
        f.WriteString("");
        EXPECT_EQ(f.GetLength(), 23u) << "buffered bytes count";
    }
    EXPECT_EQ(MfcTestFolder::Read(path), "first\r\nTime = 10:00:00\n");

    CStdioFile r(path.c_str(), CFile::modeRead);
    CString line;
    ASSERT_TRUE(r.ReadString(line));
    // After the first line the position is 7, just past the CRLF.
    EXPECT_EQ(r.GetPosition(), 7u);
    EXPECT_EQ(r.GetLength(), 23u);
    ASSERT_TRUE(r.ReadString(line)) << "GetLength keeps the read position";
    EXPECT_EQ(line, "Time = 10:00:00");
}

TEST(CFileFind, MatchesIgnoringCaseInNameOrder)
{
    MfcTestFolder dir;
    for (const char* name : {"send_net2.usb", "SEND_NET1.USB", "send_net10.usb", "send_net.txt", "noext"})
        MfcTestFolder::Write(dir / name, "x");
    // A folder whose name matches the pattern is listed too, with IsDirectory true.
    std::filesystem::create_directory(dir / "send_net_dir.usb");

    CFileFind find;
    std::vector<CString> names;
    std::vector<bool> dirs;
    BOOL more = find.FindFile((dir / "send_net*.usb").c_str());
    EXPECT_TRUE(more);
    while (more)
    {
        // FindNextFile moves to the next match and returns whether another follows. The body
        // therefore runs for the last match as well.
        more = find.FindNextFile();
        names.push_back(find.GetFileName());
        dirs.push_back(find.IsDirectory());
        EXPECT_EQ(find.GetFilePath(), CString((dir / (LPCSTR)find.GetFileName()).c_str()));
    }
    // The order is case-insensitive byte order, not numeric order. "send_net1" comes before
    // "send_net10" because it is a prefix, "10" comes before "2", and '_' sorts after the digits.
    EXPECT_EQ(names, (std::vector<CString>{"SEND_NET1.USB", "send_net10.usb", "send_net2.usb", "send_net_dir.usb"}));
    EXPECT_EQ(dirs, (std::vector<bool>{false, false, false, true}));
    // Once the last match has been read, FindNextFile keeps returning FALSE.
    EXPECT_FALSE(find.FindNextFile());

    int all = 0;
    for (more = find.FindFile((dir / "*.*").c_str()); more;)
    {
        more = find.FindNextFile();
        ++all;
    }
    // The count is the five files plus the folder.
    EXPECT_EQ(all, 6) << "*.* also matches names without a dot";
    EXPECT_FALSE(find.FindFile((dir / "*.mot").c_str()));
    // A search in a missing folder returns FALSE and leaves no current file name.
    EXPECT_FALSE(find.FindFile((dir / "missing/*.usb").c_str()));
    EXPECT_TRUE(find.GetFileName().IsEmpty());
}

TEST(CFile, ALinkInThePrivateTempFolderIsNotFollowed)
{
    MfcTestFolder dir;
    // With TMPDIR set to the test folder, GetTempPathA answers a path inside it. The variable is
    // removed right after, so the symlink call runs without it.
    setenv("TMPDIR", dir.Path().c_str(), 1);
    char temp[MAX_PATH];
    const DWORD n = GetTempPathA(sizeof temp, temp);
    unsetenv("TMPDIR");
    ASSERT_GT(n, 0u);
    const std::string target = dir / "target.txt";
    MfcTestFolder::Write(target, "keep");
    // The temp path is joined directly to the name, so it is expected to end in a separator.
    const std::string planted = std::string(temp) + "ledAdjustment.txt";
    ASSERT_EQ(0, symlink(target.c_str(), planted.c_str()));
    // TMPDIR points at the same folder again while the opens run, so the link sits inside the temp
    // folder they see.
    setenv("TMPDIR", dir.Path().c_str(), 1);
    CFile file;
    CFileException error;
    // Both the create-for-write and the plain read must fail. The target must still read "keep"
    // afterwards.
    EXPECT_FALSE(file.Open(planted.c_str(), CFile::modeCreate | CFile::modeWrite, &error));
    EXPECT_FALSE(file.Open(planted.c_str(), CFile::modeRead, &error));
    unsetenv("TMPDIR");
    std::ifstream in(target);
    std::string kept;
    in >> kept;
    EXPECT_EQ("keep", kept);
}
