// The main of every test program. It allows the test hooks first (WinTestHooks.h), which the tool
// never does, so that the variables below and a test's own reach the stand-ins. Each test process
// works in folders of its own: a temporary folder (TMPDIR, which the tool's temporary folder,
// std::filesystem and GoogleTest's TempDir all follow), a user profile (XDG_CONFIG_HOME), a machine
// profile (SXH_SYSTEM_REGISTRY_DIR) and a runtime folder for the named mutexes (XDG_RUNTIME_DIR).
// Test processes that run side by side, from one ctest run or from two checkouts, then never meet in
// a file with the same name. A fixture may point these variables elsewhere; after each test they
// point back at the process's own folders.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "WinTestHooks.h"

namespace
{
namespace fs = std::filesystem;

// Set in the environment of the process that made the folders: a program that a test starts (a
// child that takes part in the test) works in its parent's folders.
const char kOwnerVariable[] = "SXH_TEST_PROCESS_FOLDER";

class PrivateFolders : public testing::EmptyTestEventListener
{
public:
    // False when the folders could not be made.
    bool Create()
    {
        if (const char* parent = getenv(kOwnerVariable); parent && *parent)
        {
            Remember();
            return true;
        }
        const char* base = getenv("TMPDIR");
        std::string pattern = (base && base[0] == '/') ? base : "/tmp";
        pattern += "/sxhtest-XXXXXX";
        if (!mkdtemp(pattern.data()))
        {
            std::perror(pattern.c_str());
            return false;
        }
        m_root = pattern;
        const std::pair<const char*, const char*> folders[] = {{"TMPDIR", "tmp"},
                                                               {"TEST_TMPDIR", "tmp"},
                                                               {"XDG_CONFIG_HOME", "config"},
                                                               {"SXH_SYSTEM_REGISTRY_DIR", "machine"},
                                                               {"XDG_RUNTIME_DIR", "runtime"}};
        for (const auto& [variable, name] : folders)
        {
            const fs::path folder = m_root / name;
            std::error_code error;
            fs::create_directories(folder, error);
            if (error || chmod(folder.c_str(), 0700) != 0)
            {
                std::fprintf(stderr, "%s: %s\n", folder.c_str(), error.message().c_str());
                return false;
            }
            setenv(variable, folder.c_str(), 1);
        }
        setenv(kOwnerVariable, m_root.c_str(), 1);
        Remember();
        return true;
    }

    void RemoveAll()
    {
        if (m_root.empty())
            return;
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }

    void OnTestEnd(const testing::TestInfo&) override
    {
        for (const auto& [variable, value] : m_values)
            setenv(variable.c_str(), value.c_str(), 1);
    }

private:
    void Remember()
    {
        for (const char* variable : {"TMPDIR", "TEST_TMPDIR", "XDG_CONFIG_HOME", "SXH_SYSTEM_REGISTRY_DIR",
                                     "XDG_RUNTIME_DIR", kOwnerVariable})
            if (const char* value = getenv(variable))
                m_values.emplace_back(variable, value);
    }

    fs::path m_root; // empty in a child: its parent removes the folders
    std::vector<std::pair<std::string, std::string>> m_values;
};
} // namespace

int main(int argc, char** argv)
{
    SxhAllowTestHooks();
    testing::InitGoogleTest(&argc, argv);
    auto* folders = new PrivateFolders; // owned by the listener list from here on
    if (!folders->Create())
    {
        folders->RemoveAll();
        delete folders;
        return 1;
    }
    testing::UnitTest::GetInstance()->listeners().Append(folders);
    const int result = RUN_ALL_TESTS();
    folders->RemoveAll();
    return result;
}
