#include "platform/NowPlayingService.h"

QString NowPlayingService::functionName(Function function) {
    switch (function) {
    case Function::getNowPlayingInfo:
        return QStringLiteral("MRMediaRemoteGetNowPlayingInfo");
    case Function::registerForNotifications:
        return QStringLiteral("MRMediaRemoteRegisterForNowPlayingNotifications");
    case Function::unregisterForNotifications:
        return QStringLiteral("MRMediaRemoteUnregisterForNowPlayingNotifications");
    case Function::sendCommand:
        return QStringLiteral("MRMediaRemoteSendCommand");
    case Function::getIsPlaying:
        return QStringLiteral("MRMediaRemoteGetNowPlayingApplicationIsPlaying");
    }
    return {};
}
