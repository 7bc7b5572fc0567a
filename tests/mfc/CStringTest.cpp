/*
 * Tests of CString, checked by comparing its text with expected strings. A table of lambdas covers
 * formatting, searching, slicing, replacing, trimming, case and the constructors; separate tests
 * cover equality, GetBuffer/ReleaseBuffer, indexed access and the string-resource hook.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "CString.h"

namespace
{
// One table row: a label shown on failure, a lambda that builds the result, and the text it must
// equal.
struct Case
{
    const char* what;
    std::function<CString()> run;
    const char* expected;
};

// Integer results are turned into text, so every row compares strings.
CString Num(int n)
{
    CString s;
    s.Format("%d", n);
    return s;
}
} // namespace

TEST(CString, OperationsTable)
{
    // Out-of-range arguments are clamped rather than rejected. For example, Mid(-2, 2) starts at 0
    // and gives "ab", Left(-1) gives "", and Find from 4 in "abc" gives -1. Replace does not
    // rescan text it has inserted, so "aa" becomes "aaaa", and an empty search string changes
    // nothing. CompareNoCase puts a prefix first, so "ab" is below "AB c".
    const Case cases[] = {
        {"Format mixes", [] { CString s; s.Format("%s at %08x", "Flash", 0x1008u); return s; }, "Flash at 00001008"},
        {"Format float", [] { CString s; s.Format("%.2f percent|%0.1f", 12.345, 2.0); return s; }, "12.35 percent|2.0"},
        {"Format long text", [] { CString s; s.Format("%s", std::string(5000, 'x').c_str()); return Num(s.GetLength()); }, "5000"},
        {"AppendFormat", [] { CString s("a"); s.AppendFormat("%02X ", 10); return s; }, "a0A "},
        {"Find substring", [] { return Num(CString("SX-H365 USB").Find("H365")); }, "3"},
        {"Find missing", [] { return Num(CString("SX-H480").Find("7340")); }, "-1"},
        {"Find from start", [] { return Num(CString("abcabc").Find('b', 2)); }, "4"},
        {"Find start past end", [] { return Num(CString("abc").Find('a', 4)); }, "-1"},
        {"ReverseFind", [] { return Num(CString("/opt/tool/a.bin").ReverseFind('/')); }, "9"},
        {"ReverseFind none", [] { return Num(CString("a.bin").ReverseFind('/')); }, "-1"},
        {"Mid from past end", [] { return CString("abc").Mid(5); }, ""},
        {"Mid count past end", [] { return CString("abcdef").Mid(4, 10); }, "ef"},
        {"Mid negative first", [] { return CString("abcdef").Mid(-2, 2); }, "ab"},
        {"Mid zero count", [] { return CString("abcdef").Mid(1, 0); }, ""},
        {"Left beyond", [] { return CString("abc").Left(10); }, "abc"},
        {"Left negative", [] { return CString("abc").Left(-1); }, ""},
        {"Right last 8", [] { return CString("QKR12345678").Right(8); }, "12345678"},
        {"Right beyond", [] { return CString("ab").Right(5); }, "ab"},
        {"Replace text", [] { CString s("/A.EXE.EXE"); s.Replace(".EXE", ".KEY"); return s; }, "/A.KEY.KEY"},
        {"Replace count", [] { CString s("CopyRight CopyRight"); return Num(s.Replace("CopyRight", "")); }, "2"},
        {"Replace to longer, no rescan", [] { CString s("aa"); s.Replace("a", "aa"); return s; }, "aaaa"},
        {"Replace empty old", [] { CString s("abc"); s.Replace("", "x"); return s; }, "abc"},
        {"Remove", [] { CString s("00-11 22"); s.Remove(' '); s.Remove('-'); return s; }, "001122"},
        {"Trim blanks", [] { CString s(" \t x y \r\n"); return s.Trim(); }, "x y"},
        {"TrimLeft only", [] { CString s("  x  "); return s.TrimLeft() + "|"; }, "x  |"},
        {"TrimRight only", [] { CString s("  x  "); return s.TrimRight() + "|"; }, "  x|"},
        {"Trim char", [] { CString s("\n\nab\n"); return s.Trim('\n'); }, "ab"},
        {"Trim set", [] { CString s("\r\n{{a}}\n\r"); return s.Trim("\r\n"); }, "{{a}}"},
        {"Trim all", [] { CString s("   "); return s.Trim(); }, ""},
        {"MakeUpper keeps non-ASCII bytes", [] { CString s("abc\xe7\x99\xbdz"); return s.MakeUpper(); }, "ABC\xe7\x99\xbdZ"},
        {"CompareNoCase equal", [] { return Num(CString("Wifi").CompareNoCase("WIFI")); }, "0"},
        {"CompareNoCase order", [] { return Num(CString("abc").CompareNoCase("ABD")); }, "-1"},
        {"CompareNoCase prefix", [] { return Num(CString("ab").CompareNoCase("AB c")); }, "-1"},
        {"Compare revision", [] { return Num(CString("0.13").Compare("0.08")); }, "1"},
        {"(pch, n) stops at NUL", [] { return CString("ab\0cd", 5); }, "ab"},
        {"(pch, n) cuts at n", [] { return CString("abcdef", 3); }, "abc"},
        {"(BYTE*, n)", [] { const unsigned char b[4] = {'S', 'X', 0, 'Y'}; return CString(b, 4); }, "SX"},
        {"Insert and Delete", [] { CString s("ac"); s.Insert(1, 'b'); s.Delete(0, 1); return s; }, "bc"},
        {"operators", [] { CString s = CString("a") + "b" + 'c'; s += "d"; return 'x' + s; }, "xabcd"},
    };
    // The cast gives the C string of the temporary result, and it is used before that result is
    // destroyed.
    for (const Case& c : cases)
        EXPECT_STREQ((LPCSTR)c.run(), c.expected) << c.what;
}

TEST(CString, EqualityIsByteWiseAndCaseSensitive)
{
    CString a("cwhite.txt");
    EXPECT_TRUE(a == "cwhite.txt");
    EXPECT_FALSE(a == "CWHITE.TXT");
    EXPECT_TRUE(a != CString("cblack.txt"));
    // A default-constructed CString equals the empty literal.
    EXPECT_TRUE(CString() == "");
}

TEST(CString, GetBufferReleaseBuffer)
{
    CString s;
    // GetBuffer(260) gives writable room. ReleaseBuffer with no length takes the length up to the
    // first NUL: 20 here.
    char* p = s.GetBuffer(260);
    strcpy(p, "/opt/tool/SXH480Tool");
    s.ReleaseBuffer();
    EXPECT_STREQ(s, "/opt/tool/SXH480Tool");
    EXPECT_EQ(s.GetLength(), 20);

    // GetBuffer(0) still exposes the current text, so the NUL at index 4 cuts it to "/opt".
    p = s.GetBuffer(0);
    p[4] = '\0';
    s.ReleaseBuffer();
    EXPECT_STREQ(s, "/opt");

    p = s.GetBuffer(10);
    memcpy(p, "abcdefgh", 8);
    // An explicit length of 3 cuts the text even though 8 bytes were written and no NUL follows
    // them.
    s.ReleaseBuffer(3);
    EXPECT_STREQ(s, "abc");
}

TEST(CString, GetAtSetAtAndBounds)
{
    CString s("1A");
    EXPECT_EQ(s.GetAt(1), 'A');
    EXPECT_EQ(s[0], '1');
    s.SetAt(0, '2');
    EXPECT_STREQ(s, "2A");
    // GetAt checks the index: 2 is past the last character of "1A", so it throws
    // std::out_of_range.
    EXPECT_THROW(s.GetAt(2), std::out_of_range);
}

TEST(CString, StringTableProc)
{
    // The resource proc answers only id 101 and returns nullptr for any other id.
    SxhSetStringResourceProc([](UINT id) -> LPCSTR { return id == 101 ? "SXH480 Tool" : nullptr; });
    CString s("old");
    EXPECT_TRUE(s.LoadString(101));
    EXPECT_STREQ(s, "SXH480 Tool");
    // A failed LoadString returns FALSE and keeps the previous text.
    EXPECT_FALSE(s.LoadString(102));
    EXPECT_STREQ(s, "SXH480 Tool");
    // The proc is reset so that later tests do not see this table.
    SxhSetStringResourceProc(nullptr);
}
