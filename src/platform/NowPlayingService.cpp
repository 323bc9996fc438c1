/*
 * Maps each Function to the name the log uses for it.
 */
#include "platform/NowPlayingService.h"

QString NowPlayingService::functionName(Function function) {
    switch (function) {
    case Function::getNowPlayingInfo:
        return QStringLiteral("getNowPlayingInfo");
    case Function::registerForNotifications:
        return QStringLiteral("registerForNotifications");
    case Function::unregisterForNotifications:
        return QStringLiteral("unregisterForNotifications");
    case Function::sendCommand:
        return QStringLiteral("sendCommand");
    case Function::getIsPlaying:
        return QStringLiteral("getIsPlaying");
    }
    // Reached only for a value outside the enumerators, for instance one cast from an integer; it
    // gives an empty name.
    return {};
}
