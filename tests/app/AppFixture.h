// A run of the application as a user would see it: its own registry, temp folder, access-code
// file and key file, the simulated scanner when a test installs it, and a scripted user.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CZeltoToolApp.h"
#include "SimBus.h"
#include "SxhTestDriver.h"

// The codes of the test table, in table order (levels 1, 1, 1, 5, 3, 4, 6).
extern const char* const kTestCodes[7];

// Writes the access-code table of codes (at the fastest limits) to path, readable by its owner only.
void WriteAccessCodeFile(const std::string& path, const std::vector<std::string>& codes);

// The whole of a text file; empty when it cannot be read.
inline std::string ReadAll(const std::string& file)
{
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The tool's temporary folder refused (a file where the folder belongs), and the current folder moved
// to an empty one for as long as this lives, so a test sees what was written there instead.
class RefusedTempFolder
{
public:
    explicit RefusedTempFolder(const std::string& current);
    ~RefusedTempFolder();
    RefusedTempFolder(const RefusedTempFolder&) = delete;
    RefusedTempFolder& operator=(const RefusedTempFolder&) = delete;
    // The names of the files in the current folder.
    std::vector<std::string> WrittenHere() const;

private:
    std::filesystem::path m_old, m_current;
};

class AppTest : public ::testing::Test
{
protected:
    AppTest();
    ~AppTest() override;

    std::string Scratch(const std::string& name) const { return m_folder + "/" + name; }
    void WriteKeyFile(const std::string& firstLine);
    void RemoveKeyFile();
    void InstallSimulator();
    // A value of the application's profile section (under the registry key InitInstance sets).
    void SetProfileString(const char* section, const char* entry, const char* value);
    void SetProfileInt(const char* section, const char* entry, DWORD value);
    bool GetProfileInt(const char* section, const char* entry, DWORD* value);
    // The ids of the visible controls of a dialog.
    static std::set<int> VisibleIds(const CDialog& dlg);
    std::vector<BYTE> ServicePage();
    void SetServiceField(int offset, DWORD value);
    std::string LogText() const;
    // The commands the unit received, as their first bytes in hex ("28 00 84").
    std::vector<std::string> Opcodes() const;

    std::shared_ptr<SimDevice> device;
    std::optional<SimInstallGuard> sim;
    SxhTestDriver driver;
    std::unique_ptr<CZeltoToolApp> app;

private:
    std::string m_folder;
    std::string m_oldTmp;
    std::string m_keyPath;
};
