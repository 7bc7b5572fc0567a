// The factory dialogs on an open simulated scanner: the program INI, the command files beside the
// test program and the installation's wireless key piece belong to the test and go with it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "AppFixture.h"

// The factory logs go to the current folder; a test keeps them in its own.
class ScopedCurrentFolder
{
public:
    explicit ScopedCurrentFolder(const std::string& folder)
    {
        char cwd[4096] = {};
        if (getcwd(cwd, sizeof cwd))
            m_old = cwd;
        if (chdir(folder.c_str()) != 0)
            ADD_FAILURE() << "chdir " << folder;
    }
    ~ScopedCurrentFolder()
    {
        if (!m_old.empty() && chdir(m_old.c_str()) != 0)
            ADD_FAILURE() << "chdir " << m_old;
    }
    ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
    ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;

private:
    std::string m_old;
};

class FactoryTest : public AppTest
{
protected:
    FactoryTest();
    ~FactoryTest() override;

    void OpenScanner();
    void SetIni(const char* section, const char* key, const char* value);
    // A command file beside the program; removed with the test.
    std::string WriteCommandFile(const std::string& name, const std::string& text);
    void WriteKeyPiece(const char* piece);
    std::string KeyPiecePath() const { return Scratch("installed.wkey"); }

private:
    std::string m_ini;
    // The program INI's sections in order, each with its keys and values; SetIni writes it whole.
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> m_iniSections;
    std::vector<std::string> m_files;
};

// "%02X " per character, "00 " for each byte the text does not fill.
std::string HexText(const std::string& text, size_t count);
// The data bytes the unit received, "%02X " each.
std::string HexBytes(const std::vector<BYTE>& bytes);
