/*
 * Sets up and tears down factory-dialog tests on a simulated scanner. The constructor deletes the
 * program INI and points SXH_WIRELESS_KEY_PIECE at the test's scratch key-piece file. The
 * destructor removes every command file the test wrote, then the INI, then unsets the variable.
 * SetIni keeps the INI's contents in memory and rewrites the whole file on each call. The hex
 * helpers turn bytes into text that tests can compare.
 */
#include "FactoryFixture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "ProgramUtil.h"
#include "Windows.h"

FactoryTest::FactoryTest()
{
    m_ini = (LPCSTR)GetProgramIniPath();
    // Removed at the start, so a test never sees an INI left by an earlier one.
    std::remove(m_ini.c_str());
    // The last argument 1 replaces any value already set. The key-piece reader is then sent to
    // this test's scratch file, which WriteKeyPiece fills.
    setenv("SXH_WIRELESS_KEY_PIECE", KeyPiecePath().c_str(), 1);
}

FactoryTest::~FactoryTest()
{
    for (const std::string& f : m_files)
        std::remove(f.c_str());
    std::remove(m_ini.c_str());
    unsetenv("SXH_WIRELESS_KEY_PIECE");
}

void FactoryTest::OpenScanner()
{
    InstallSimulator();
    // The simulator is installed before OpenByName, because the open looks for the device by name.
    ASSERT_TRUE(app->m_Scanner.OpenByName(CZeltoToolApp::kDeviceName));
    device->ClearRecords();
}

void FactoryTest::SetIni(const char* section, const char* key, const char* value)
{
    // Sections and keys keep the order they were first set in. Setting A.x=1, then B.y=2, then
    // A.x=3 writes [A] x=3 and then [B] y=2.
    auto s = m_iniSections.begin();
    while (s != m_iniSections.end() && s->first != section)
        ++s;
    if (s == m_iniSections.end())
        s = m_iniSections.insert(s, {section, {}});
    auto k = s->second.begin();
    while (k != s->second.end() && k->first != key)
        ++k;
    if (k == s->second.end())
        s->second.push_back({key, value});
    else
        k->second = value;
    // Trunc replaces the whole file. Binary mode keeps the \r\n line ends exactly as written.
    std::ofstream ini(m_ini, std::ios::trunc | std::ios::binary);
    for (const auto& [name, keys] : m_iniSections)
    {
        ini << '[' << name << "]\r\n";
        for (const auto& [k2, v] : keys)
            ini << k2 << '=' << v << "\r\n";
    }
    ASSERT_TRUE(ini.good());
}

std::string FactoryTest::WriteCommandFile(const std::string& name, const std::string& text)
{
    const std::string path = std::string((LPCSTR)GetModuleFolder()) + "/" + name;
    std::ofstream(path, std::ios::trunc | std::ios::binary) << text;
    m_files.push_back(path);
    return path;
}

void FactoryTest::WriteKeyPiece(const char* piece) { std::ofstream(KeyPiecePath(), std::ios::trunc) << piece << "\n"; }

std::string HexText(const std::string& text, size_t count)
{
    std::string out;
    char b[4];
    for (size_t i = 0; i < count; i++)
    {
        // Text shorter than count is padded with zeros: HexText("AB", 4) gives "41 42 00 00 ". The
        // cast to BYTE makes a char above 0x7F print as two digits. The buffer holds the three
        // characters plus the terminator.
        std::snprintf(b, sizeof b, "%02X ", i < text.size() ? BYTE(text[i]) : 0);
        out += b;
    }
    return out;
}

std::string HexBytes(const std::vector<BYTE>& bytes)
{
    std::string out;
    char b[4];
    for (BYTE v : bytes)
    {
        std::snprintf(b, sizeof b, "%02X ", v);
        out += b;
    }
    return out;
}
