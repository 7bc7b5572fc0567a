// The hand on a simulated unit, as the tests of the tool's dialogs use it: one request over the
// unit's control channel, as sxh-sim sends it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "SimControl.h"
#include "SimControlChannel.h"

// The unit's answer, which is what sxh-sim prints; a request that reaches no unit fails the test.
inline std::string HandRequest(const SimControlServer& channel, const std::string& request)
{
    std::string answer;
    EXPECT_TRUE(SimControlRequest(channel.Path(), request, &answer)) << answer;
    return answer;
}
