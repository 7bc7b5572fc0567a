// The factory line's QA dialog: serial number, scale and all adjustments, then the scanning application.
// These are the texts and files it builds; each is kept apart from the dialog so that it can be proven alone.
#pragma once

#include <string>

#include "WinTypes.h"

class CFactoryQAMode
{
public:
    // Driver name from the INQUIRY identification text: the 16-character product field at index 8 without
    // blanks and '-', then ".pxn". FALSE when the text is shorter than 24 characters or the name would hold
    // anything outside [A-Za-z0-9_.] (device text must not shape the command line).
    static BOOL GetISISDriverName(const std::string& inquiry, std::string& name);
    // The file name's stem ends in "Pexil3", ignoring case.
    static BOOL IsPexil(const std::string& path);
    // The command line of the scanning application: the quoted path, and for the Pexil application with a
    // driver name "/ISISDriverName:<name>". The path is also given as the program itself, so that the line's
    // splitting never decides what runs.
    static std::string BuildCommandLine(const std::string& path, const std::string& inquiry);
    // Starts the application and waits until it ends; FALSE when it cannot be started.
    static BOOL LaunchProgram(const std::string& path, const std::string& inquiry);
    // The daily QA log: window text + "%04d%02d%02d" + ".log", with path separators and control
    // characters of the translated text replaced by '_'.
    static std::string DailyLogName(const std::string& windowText, int year, int month, int day);
    // Appends one QA record; FALSE when the file cannot be opened.
    static BOOL AppendDailyLog(const std::string& file, const std::string& serial, const std::string& mac,
                               const std::string& ssid, const std::string& region, int hour, int minute,
                               int second);
    // Exactly 12 hex digits.
    static BOOL IsMacAddressText(const std::string& text);
    // Makes the network utility connect to this scanner on its own: the utility's first unit subkey (a MAC
    // address) is dropped and one for this MAC address is made with "AutoConnect" = 1. A code that is not a
    // MAC address names no key. Registry failures are not reported.
    static void RegisterWithNetworkUtility(const std::string& mac);
    // One line of "UlvarAdjustLog.log": the service page's 16-byte serial field up to its first NUL, a tab,
    // and the factory scale (Q15, 0x8000 = 100 %) as a deviation in per cent.
    static std::string ScaleLogLine(const BYTE serialField[16], DWORD scale);
};
