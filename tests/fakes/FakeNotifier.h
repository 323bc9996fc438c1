#pragma once

#include "platform/Notifier.h"

#include <QList>

// Records the permission questions and the notifications it is given;
// questions wait until the test answers them.
class FakeNotifier final : public Notifier {
    Q_OBJECT
public:
    using Notifier::Notifier;

    void requestAuthorization(Options options, std::function<void(bool)> done) override {
        requestedOptions.append(options);
        m_pending.append(std::move(done));
    }
    void add(const Request& request) override { added.append(request); }

    // Runs every pending completion with the answer, in request order.
    void answer(bool granted) {
        const QList<std::function<void(bool)>> pending = std::exchange(m_pending, {});
        for (const auto& done : pending) {
            if (done)
                done(granted);
        }
    }

    QList<Options> requestedOptions;
    QList<Request> added;

private:
    QList<std::function<void(bool)>> m_pending;
};
