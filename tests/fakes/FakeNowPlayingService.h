#pragma once

#include "platform/NowPlayingService.h"

#include <QList>
#include <QStringList>

// A now-playing service whose answers the test gives. Every query waits in a
// list until the test answers it, in any order it likes.
class FakeNowPlayingService final : public NowPlayingService {
    Q_OBJECT
public:
    using NowPlayingService::NowPlayingService;

    bool isAvailable() const override { return available; }
    bool hasFunction(Function function) const override {
        return available && !missingFunctions.contains(function);
    }
    void getNowPlayingInfo(InfoReply reply, Reading reading = Reading::everything) override {
        infoRequests.append(std::move(reply));
        infoReadings.append(reading);
    }
    void registerForNotifications() override { ++registrations; }
    void unregisterForNotifications() override { ++unregistrations; }
    void sendCommand(Command command) override { commands.append(command); }
    void getIsPlaying(PlayingReply reply) override { playingRequests.append(std::move(reply)); }
    bool canOpenApplication(const QString&) const override { return available && canOpen; }
    bool openApplication(const QString& bundleIdentifier) override {
        openedApplications.append(bundleIdentifier);
        return canOpen;
    }

    // Answers the open info query at `index` (the oldest by default).
    void answerInfo(const QVariantMap& info, int index = 0) {
        if (index < infoReadings.size())
            infoReadings.removeAt(index);
        infoRequests.takeAt(index)(info);
    }
    void answerPlaying(bool isPlaying, int index = 0) { playingRequests.takeAt(index)(isPlaying); }
    void announceInfoChange() { Q_EMIT nowPlayingInfoDidChange(); }

    bool available = true;
    // Whether the playing application can be brought forward.
    bool canOpen = true;
    QList<Function> missingFunctions;
    QList<InfoReply> infoRequests;
    QList<Reading> infoReadings; // of the open info queries, in their order
    QList<PlayingReply> playingRequests;
    QList<Command> commands;
    QStringList openedApplications;
    int registrations = 0;
    int unregistrations = 0;
};
