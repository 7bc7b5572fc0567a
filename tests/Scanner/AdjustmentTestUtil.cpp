/*
 * Helpers for the adjustment tests. LogCapture sends the log to a temporary file of its own from
 * construction on. Its first Text() call switches the log away with SetLogFile("") and reads the
 * whole file, so Lines, First and Last see only what was logged up to then. ErrorOf runs a step
 * and turns a thrown CCmdError pointer into its message text. TakeStatusTexts empties the
 * scanner's status list into strings.
 */
#include "AdjustmentTestUtil.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "CCmdErrorPtr.h"
#include "CMessageString.h"
#include "DebugLog.h"
#include "SimScanState.h"
#include "Windows.h"

LogCapture::LogCapture(const char* name)
{
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    // The process id in the name keeps the logs of test processes running side by side apart.
    m_path = std::string(folder) + name + "-" + std::to_string(getpid()) + ".log";
    SetLogFile(m_path.c_str());
}

LogCapture::~LogCapture()
{
    if (m_open)
        SetLogFile("");
    // The file is removed whether or not Text() ever read it.
    std::remove(m_path.c_str());
}

const std::string& LogCapture::Text()
{
    // Only the first call switches the log away and reads the file. Later calls return the cached
    // text, so anything logged afterwards is never seen.
    if (m_open)
    {
        SetLogFile("");
        m_open = false;
        std::ifstream in(m_path);
        std::stringstream text;
        text << in.rdbuf();
        m_text = text.str();
    }
    return m_text;
}

std::vector<std::string> LogCapture::Lines()
{
    std::vector<std::string> lines;
    std::istringstream in(Text());
    for (std::string line; std::getline(in, line);)
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Everything up to the first ") : " is dropped, so only the message remains. A line
        // without it is kept whole.
        const size_t at = line.find(") : ");
        lines.push_back(at == std::string::npos ? line : line.substr(at + 4));
    }
    return lines;
}

std::vector<int> LogCapture::Find(const char* prefix, const char* format, int count, bool last)
{
    const std::vector<std::string> lines = Lines();
    const std::string p(prefix);
    for (size_t n = 0; n < lines.size(); n++)
    {
        // With last set the walk runs from the end, so n = 0 is the last line.
        const std::string& line = lines[last ? lines.size() - 1 - n : n];
        if (line.compare(0, p.size(), p) != 0)
            continue;
        std::vector<int> v(6, 0);
        // The format reads up to six numbers. The first line that matches the prefix decides the
        // result: a wrong count of numbers returns empty, and no later line is tried.
        const int got = std::sscanf(line.c_str() + p.size(), format, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
        if (got != count)
            return {};
        v.resize(size_t(count));
        return v;
    }
    return {};
}

std::string ErrorOf(const std::function<void()>& f)
{
    try
    {
        f();
    }
    catch (CCmdError* e)
    {
        // The wrapper takes ownership of the thrown pointer, so the error object is released when
        // it goes out of scope.
        CCmdErrorPtr own(e);
        CString text;
        return (LPCSTR)own.Get()->GetErrorMessage(text);
    }
    return "";
}

std::vector<std::string> TakeStatusTexts(CScanner& s)
{
    std::vector<std::string> texts;
    while (CMessage* m = s.m_StatusList.Get(FALSE))
    {
        if (auto* text = dynamic_cast<CMessageString*>(m))
            texts.push_back((LPCSTR)text->GetText());
        // Each message taken is deleted, whether or not it is a string. Only string messages yield
        // a text.
        delete m;
    }
    return texts;
}

SimAfeRegisters HeldRegisters(SimDevice& device) { return SimAfeRegisters::FromPage(SimScanOf(device).adjust); }
