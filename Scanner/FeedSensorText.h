// The English text of a failed feed sensor adjustment, which the adjustment and its dialog both
// show (translated through it).
#pragma once

inline constexpr char kFeedSensorError[] =
    "Feed sensor adjust is error.\nMay be this scanner can not detect the paper on "
    "tray.\nPlease check the feed sensor.";
