#pragma once

#include "platform/ScriptBridge.h"

#include <QList>
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>

// A script bridge that records every script. A script is answered by the
// responder, on the next turn of the event loop, when the responder has an
// answer for it; otherwise it waits in `pending` until the test answers it.
class FakeScriptBridge final : public ScriptBridge {
    Q_OBJECT
public:
    struct Request {
        QString source;
        ResultHandler done;
    };
    using Responder = std::function<std::optional<Result>(const QString& source)>;

    using ScriptBridge::ScriptBridge;

    bool isApplicationRunning(const QString& bundleIdentifier) const override {
        return running.contains(bundleIdentifier);
    }
    void run(const QString& source, ResultHandler done) override {
        sources.append(source);
        if (responder) {
            if (std::optional<Result> result = responder(source)) {
                ++inFlight;
                QMetaObject::invokeMethod(
                    this,
                    [this, done = std::move(done), result = *result] {
                        done(result);
                        --inFlight;
                    },
                    Qt::QueuedConnection);
                return;
            }
        }
        pending.append({source, std::move(done)});
    }

    // Answers the waiting script at `index` (the oldest by default).
    void answer(const Result& result, int index = 0) { pending.takeAt(index).done(result); }
    void post(const QString& name, const std::optional<QVariantMap>& userInfo) {
        Q_EMIT distributedNotification(name, userInfo);
    }
    int count(const QString& source) const { return sources.count(source); }

    QSet<QString> running;
    Responder responder;
    QStringList sources;
    QList<Request> pending;
    // Answers of the responder not yet delivered, including those that a
    // delivery itself starts.
    int inFlight = 0;
};
