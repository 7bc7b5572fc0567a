/*
 * Keeps one process-wide logical clock that runs at real monotonic time divided by a test scale.
 * Requested durations are turned into real waits by the same scale. The Clock is built on first
 * use from the SXH_TIME_SCALE hook and is guarded by its own mutex. The tick counts and the
 * performance counter read it, while the wall-clock calls read CLOCK_REALTIME directly and are not
 * scaled.
 */
#include "WinTime.h"

#include "WinTestHooks.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace
{

int64_t RealMicroseconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// Accepts a positive, finite decimal with optional trailing spaces or tabs. "0.01 " gives 0.01,
// while "", "abc", "0" or "-2" all give 1.
double ParseScale(const char* text)
{
    if (!text || !*text)
        return 1.0;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text, &end);
    while (end && (*end == ' ' || *end == '\t'))
        ++end;
    if (errno != 0 || end == text || *end != '\0' || !std::isfinite(value) || value <= 0.0)
        return 1.0;
    return value;
}

// Logical time = anchorLogical + (real - anchorReal) / scale; re-anchored when the scale changes so the
// logical clock never jumps.
struct Clock
{
    std::mutex lock;
    double scale;
    int64_t anchorReal;
    int64_t anchorLogical;

    Clock() : scale(SxhTimeScaleOfTestHook()), anchorReal(RealMicroseconds()), anchorLogical(anchorReal) {}

    int64_t LogicalMicroseconds()
    {
        std::lock_guard<std::mutex> guard(lock);
        // With scale 0.01, 120 ms of real time (120000 us) moves the logical clock forward by 12
        // s.
        return anchorLogical + int64_t(double(RealMicroseconds() - anchorReal) / scale);
    }
};

Clock& TheClock()
{
    // Allocated once and never deleted, so the clock stays usable for threads still running when
    // the process exits.
    static Clock* clock = new Clock;
    return *clock;
}

void FillSystemTime(const tm& t, long nanoseconds, LPSYSTEMTIME out)
{
    out->wYear = WORD(t.tm_year + 1900);
    out->wMonth = WORD(t.tm_mon + 1);
    out->wDayOfWeek = WORD(t.tm_wday);
    out->wDay = WORD(t.tm_mday);
    out->wHour = WORD(t.tm_hour);
    out->wMinute = WORD(t.tm_min);
    // A leap second (tm_sec 60) is reported as 59.
    out->wSecond = WORD(t.tm_sec > 59 ? 59 : t.tm_sec);
    out->wMilliseconds = WORD(nanoseconds / 1000000);
}

} // namespace

double SxhTimeScaleOfTestHook()
{
    return ParseScale(SxhTestHookValue("SXH_TIME_SCALE"));
}

double SxhTimeScale()
{
    Clock& clock = TheClock();
    std::lock_guard<std::mutex> guard(clock.lock);
    return clock.scale;
}

void SxhSetTimeScaleForTest(double scale)
{
    if (!(scale > 0.0) || !std::isfinite(scale))
        scale = 1.0;
    Clock& clock = TheClock();
    std::lock_guard<std::mutex> guard(clock.lock);
    const int64_t now = RealMicroseconds();
    // Folds the logical time that passed at the old scale into anchorLogical. At scale 0.5, 1000
    // us of real time gives logical time 2000; after switching to 2, another 1000 us of real time
    // adds only 500.
    clock.anchorLogical += int64_t(double(now - clock.anchorReal) / clock.scale);
    clock.anchorReal = now;
    clock.scale = scale;
}

DWORD SxhScaledMs(DWORD ms)
{
    if (ms == INFINITE || ms == 0)
        return ms;
    // At scale 0.01, 30 ms rounds to 0 and is raised to 1, so a finite time-out never becomes an
    // immediate one. A huge product stops at INFINITE-1 so it never becomes an endless wait.
    const double scaled = std::llround(double(ms) * SxhTimeScale());
    if (scaled < 1.0)
        return 1;
    if (scaled >= double(INFINITE))
        return INFINITE - 1;
    return DWORD(scaled);
}

std::chrono::microseconds SxhScaledDuration(DWORD ms)
{
    if (ms == 0)
        return std::chrono::microseconds(0);
    const long long us = std::llround(double(ms) * 1000.0 * SxhTimeScale());
    return std::chrono::microseconds(us < 1 ? 1 : us);
}

DWORD GetTickCount()
{
    return DWORD(GetTickCount64());
}

ULONGLONG GetTickCount64()
{
    return ULONGLONG(TheClock().LogicalMicroseconds() / 1000);
}

void GetLocalTime(LPSYSTEMTIME lpSystemTime)
{
    if (!lpSystemTime)
        return;
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    tm t{};
    localtime_r(&ts.tv_sec, &t);
    FillSystemTime(t, ts.tv_nsec, lpSystemTime);
}

void GetSystemTime(LPSYSTEMTIME lpSystemTime)
{
    if (!lpSystemTime)
        return;
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    tm t{};
    gmtime_r(&ts.tv_sec, &t);
    FillSystemTime(t, ts.tv_nsec, lpSystemTime);
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency)
{
    if (!lpFrequency)
        return FALSE;
    lpFrequency->QuadPart = 1000000;
    return TRUE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount)
{
    if (!lpPerformanceCount)
        return FALSE;
    lpPerformanceCount->QuadPart = TheClock().LogicalMicroseconds();
    return TRUE;
}
