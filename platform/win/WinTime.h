// The one clock of the platform.
//
// SXH_TIME_SCALE (a test hook, WinTestHooks.h: read when the clock is built or the hooks are allowed;
// a positive decimal, default 1; garbage or <= 0 means 1) multiplies every duration: with 0.01 a
// Sleep(12000) or a 12 s time-out takes 120 ms. The tick counts and the performance counter report
// logical time, real time divided by the scale, so code that sets a time-out and measures it with
// GetTickCount sees the milliseconds it asked for. Wall-clock times (GetLocalTime) are not scaled.
#pragma once

#include "WinTypes.h"

#include <chrono>

DWORD GetTickCount();        // logical milliseconds, 32 bits, wrapping
ULONGLONG GetTickCount64();  // logical milliseconds
void GetLocalTime(LPSYSTEMTIME lpSystemTime);
void GetSystemTime(LPSYSTEMTIME lpSystemTime); // UTC
// The counter ticks in logical microseconds.
BOOL QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency);
BOOL QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount);

double SxhTimeScale();
// A duration in real milliseconds: INFINITE stays INFINITE, 0 stays 0, anything else is at least 1.
DWORD SxhScaledMs(DWORD ms);
// The same in real time, without rounding to milliseconds (for the platform's own waits).
std::chrono::microseconds SxhScaledDuration(DWORD ms);
// Tests: set the scale (<= 0 means 1); the logical clock continues without a jump.
void SxhSetTimeScaleForTest(double scale);
// The scale that SXH_TIME_SCALE asks for once the test hooks are allowed; 1 before and in the tool.
double SxhTimeScaleOfTestHook();
