// Helpers of the front end and LED adjustment tests: the log of one run, the error text of a
// step, the status texts posted, and the registers the unit holds.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "CScanner.h"
#include "SimFrontEnd.h"

class SimDevice;

// Logs into a file of its own from construction until Text() is first called.
class LogCapture
{
public:
    explicit LogCapture(const char* name);
    ~LogCapture();
    const std::string& Text();
    // The lines written, without their time and thread prefix.
    std::vector<std::string> Lines();
    // The numbers of the last (first) line that starts with prefix, read with the scanf format;
    // empty when there is none or it does not hold count numbers.
    std::vector<int> Last(const char* prefix, const char* format, int count) { return Find(prefix, format, count, true); }
    std::vector<int> First(const char* prefix, const char* format, int count) { return Find(prefix, format, count, false); }

private:
    std::vector<int> Find(const char* prefix, const char* format, int count, bool last);

    std::string m_path;
    std::string m_text;
    bool m_open = true;
};

// The translated message of the CCmdError that f throws; empty when it throws none.
std::string ErrorOf(const std::function<void()>& f);
// Takes every status text posted so far.
std::vector<std::string> TakeStatusTexts(CScanner& s);
SimAfeRegisters HeldRegisters(SimDevice& device);
