#include "WinTestHooks.h"

#include <atomic>
#include <cstdlib>

#include "WinRegistry.h"
#include "WinTime.h"

namespace
{
std::atomic<bool> g_allowed{false};
} // namespace

void SxhAllowTestHooks()
{
    g_allowed.store(true);
    // A static object may have built the clock or found the registry's files before main, without the
    // hooks: both take the test's values from here on.
    SxhSetTimeScaleForTest(SxhTimeScaleOfTestHook());
    SxhRegistryResetForTest();
}

const char* SxhTestHookValue(const char* name)
{
    return g_allowed.load() ? std::getenv(name) : nullptr;
}
