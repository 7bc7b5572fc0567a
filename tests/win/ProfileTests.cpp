#include "WinProfile.h"

#include "ScratchFolder.h"

#include <chrono>
#include <random>
#include <vector>

namespace
{

const char kIni[] =
    "; leading comment\r\n"
    "[General]\r\n"
    "  Name =  Value with spaces  \r\n"
    "Quoted=\"  padded  \"\r\n"
    "Single='x'\r\n"
    "Mismatched=\"x'\r\n"
    "Empty=\r\n"
    "EmptyQuotes=\"\"\r\n"
    "Number=55zz\r\n"
    "Hex=0x1F\r\n"
    "Negative=-12\r\n"
    "Plus=+7\r\n"
    "Junk=abc\r\n"
    "name=second of the same key\r\n"
    "[general]\r\n"
    "Later=only in the second section of the name\r\n"
    "[Other]\r\n"
    "this line has no equals sign\r\n"
    "Key=Other value";

class ProfileTest : public ::testing::Test
{
protected:
    void SetUp() override { ScratchFolder::Write(m_path, kIni); }

    std::string Get(const char* section, const char* key, const char* def, DWORD size, DWORD* result = nullptr,
                    const std::string& path = std::string())
    {
        std::vector<char> buffer(size + 1, '#');
        const DWORD n = GetPrivateProfileStringA(section, key, def, buffer.data(), size,
                                                 (path.empty() ? m_path : path).c_str());
        if (result)
            *result = n;
        EXPECT_EQ('#', buffer[size]) << "written past the buffer";
        return std::string(buffer.data(), n);
    }

    ScratchFolder m_folder;
    std::string m_path = m_folder / "tool.ini";
};

TEST_F(ProfileTest, StringLookupsFollowTheWin32Rules)
{
    struct Case
    {
        const char* section;
        const char* key;
        const char* def;
        const char* expected;
    } cases[] = {
        {"GENERAL", "NAME", "d", "Value with spaces"},          // case-insensitive, trimmed, first match
        {"General", "Quoted", "d", "  padded  "},              // one pair of quotes removed, inside kept
        {"General", "Single", "d", "x"},
        {"General", "Mismatched", "d", "\"x'"},                // quotes that do not pair stay
        {"General", "Empty", "d", ""},                         // present but empty: not the default
        {"General", "EmptyQuotes", "d", ""},                   // a pair of quotes and nothing inside
        {"General", "  Name\t", "d", "Value with spaces"},      // blanks around the wanted key do not count
        {"General", "Missing", "default  ", "default"},        // the default's trailing blanks go
        {"General", "Missing", NULL, ""},
        {"General", "Later", "d", "d"},                        // only the first section of a name counts
        {"Other", "key", "d", "Other value"},                  // after an unreadable line, no final line end
        {"Nowhere", "Key", "d", "d"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, Get(c.section, c.key, c.def, 64)) << c.section << "/" << c.key;
}

TEST_F(ProfileTest, ValueIsCutToTheBufferAndTerminated)
{
    DWORD n = 0;
    EXPECT_EQ("Val", Get("General", "Name", "", 4, &n));
    EXPECT_EQ(3u, n);
    EXPECT_EQ("de", Get("General", "Missing", "default", 3, &n));
    EXPECT_EQ("", Get("General", "Name", "", 1, &n));
}

TEST_F(ProfileTest, MissingFileGivesTheDefault)
{
    EXPECT_EQ("fallback", Get("General", "Name", "fallback", 64, nullptr, m_folder / "absent.ini"));
    EXPECT_EQ(42u, GetPrivateProfileIntA("General", "Name", 42, (m_folder / "absent.ini").c_str()));
}

TEST_F(ProfileTest, IntegersParseLeadingDigitsSignAndHex)
{
    struct Case
    {
        const char* key;
        INT def;
        UINT expected;
    } cases[] = {
        {"Number", 1, 55u}, {"Hex", 1, 31u}, {"Negative", 1, UINT(-12)}, {"Plus", 1, 7u},
        {"Junk", 1, 0u},    {"Empty", 9, 9u}, {"Missing", -3, UINT(-3)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, GetPrivateProfileIntA("general", c.key, c.def, m_path.c_str())) << c.key;
}

TEST_F(ProfileTest, NullKeyListsKeysAndNullSectionListsSections)
{
    char buffer[256];
    DWORD n = GetPrivateProfileStringA(NULL, NULL, "ignored", buffer, sizeof(buffer), m_path.c_str());
    EXPECT_EQ(std::string("General\0Other\0", 14), std::string(buffer, n));
    EXPECT_EQ('\0', buffer[n]);

    n = GetPrivateProfileStringA("Other", NULL, "", buffer, sizeof(buffer), m_path.c_str());
    EXPECT_EQ(std::string("Key\0", 4), std::string(buffer, n));

    // A list that does not fit ends in two terminators and returns size - 2.
    char small[8];
    n = GetPrivateProfileStringA("General", NULL, "", small, sizeof(small), m_path.c_str());
    EXPECT_EQ(6u, n);
    EXPECT_EQ(std::string("Name\0Q\0\0", 8), std::string(small, 8));

    // A name that fills the buffer to its last byte, then one that has no room left.
    char exact[9];
    n = GetPrivateProfileStringA(NULL, NULL, "", exact, sizeof(exact), m_path.c_str());
    EXPECT_EQ(7u, n);
    EXPECT_EQ(std::string("General\0\0", 9), std::string(exact, 9));
}

TEST_F(ProfileTest, HugeBinaryFileNeitherCrashesNorHangs)
{
    std::string junk(8 * 1024 * 1024, '\0');
    std::mt19937 random(7);
    for (char& c : junk)
        c = char(random());
    junk += "\n[General]\nName=found\n";
    ScratchFolder::Write(m_path, junk);
    const auto start = std::chrono::steady_clock::now();
    // The section header sits after megabytes of garbage on no line of its own: only the last lines count.
    EXPECT_EQ("found", Get("General", "Name", "d", 64));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

} // namespace
