#include "CFactoryQAMode.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "WinFile.h"
#include "WinProcess.h"
#include "WinRegistry.h"
#include "WinThread.h"

BOOL CFactoryQAMode::GetISISDriverName(const std::string& inquiry, std::string& name)
{
    if (inquiry.size() < 24)
        return FALSE;
    std::string out;
    for (char c : inquiry.substr(8, 16))
    {
        if (c == ' ' || c == '-')
            continue;
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.')
            return FALSE;
        out += c;
    }
    name = out + ".pxn";
    return TRUE;
}

BOOL CFactoryQAMode::IsPexil(const std::string& path)
{
    std::string stem = path.substr(path.find_last_of('/') + 1);
    size_t dot = stem.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        stem.resize(dot);
    static const char kTail[] = "pexil3";
    const size_t n = sizeof(kTail) - 1;
    if (stem.size() < n)
        return FALSE;
    for (size_t i = 0; i < n; i++)
        if (std::tolower(static_cast<unsigned char>(stem[stem.size() - n + i])) != kTail[i])
            return FALSE;
    return TRUE;
}

std::string CFactoryQAMode::BuildCommandLine(const std::string& path, const std::string& inquiry)
{
    // The first word of a line cannot hold a quote; it only names the program to itself.
    std::string line = "\"";
    for (char c : path)
        if (c != '"')
            line += c;
    line += '"';
    std::string driver;
    if (IsPexil(path) && GetISISDriverName(inquiry, driver))
        line += " /ISISDriverName:" + driver;
    return line;
}

std::string CFactoryQAMode::DailyLogName(const std::string& windowText, int year, int month, int day)
{
    std::string name = windowText;
    for (char& c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '_';
    char date[32];
    std::snprintf(date, sizeof(date), "%04d%02d%02d", year, month, day);
    return name + date + ".log";
}

BOOL CFactoryQAMode::AppendDailyLog(const std::string& file, const std::string& serial, const std::string& mac,
                                    const std::string& ssid, const std::string& region, int hour, int minute,
                                    int second)
{
    FILE* f = std::fopen(file.c_str(), "a");
    if (!f)
        return FALSE;
    std::fprintf(f, "---- %s ----\n", serial.c_str());
    std::fprintf(f, "Time = %02d:%02d:%02d\n", hour, minute, second);
    std::fprintf(f, "Serial = %s\n", serial.c_str());
    std::fprintf(f, "MacAddress = %s\n", mac.c_str());
    std::fprintf(f, "SSID = %s\n", ssid.c_str());
    std::fprintf(f, "Region = %s\n", region.c_str());
    std::fprintf(f, "\n");
    std::fclose(f);
    return TRUE;
}

std::string CFactoryQAMode::ScaleLogLine(const BYTE serialField[16], DWORD scale)
{
    std::string line(reinterpret_cast<const char*>(serialField), strnlen(reinterpret_cast<const char*>(serialField), 16));
    char value[64];
    std::snprintf(value, sizeof(value), "\t%f\n", (scale / 32768.0 - 1) * 100);
    return line + value;
}

BOOL CFactoryQAMode::LaunchProgram(const std::string& path, const std::string& inquiry)
{
    std::string line = BuildCommandLine(path, inquiry);
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_FORCEONFEEDBACK;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(path.c_str(), buffer.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr,
                        nullptr, &startup, &process))
        return FALSE;
    // Runs on a wait dialog's worker: the UI stays alive while the worker on the line uses the application.
    WaitForSingleObject(process.hThread, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return TRUE;
}

BOOL CFactoryQAMode::IsMacAddressText(const std::string& text)
{
    if (text.size() != 12)
        return FALSE;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return FALSE;
    return TRUE;
}

void CFactoryQAMode::RegisterWithNetworkUtility(const std::string& mac)
{
    static const char kWatcher[] = "Software\\Morva Electronics Inc.\\AirLinkWatcher";
    HKEY watcher = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kWatcher, 0, KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY, &watcher) ==
        ERROR_SUCCESS)
    {
        char name[1025] = {};
        DWORD length = sizeof(name) - 1;
        if (RegEnumKeyExA(watcher, 0, name, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
            IsMacAddressText(name))
            RegDeleteKeyA(watcher, name);
        RegCloseKey(watcher);
    }
    if (!IsMacAddressText(mac))
        return;
    HKEY unit = nullptr;
    std::string path = std::string(kWatcher) + "\\" + mac;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &unit, nullptr) !=
        ERROR_SUCCESS)
        return;
    const DWORD one = 1;
    RegSetValueExA(unit, "AutoConnect", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof(one));
    RegCloseKey(unit);
}
