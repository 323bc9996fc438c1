#pragma once

#include "platform/PowerSource.h"

#include <QList>

// A PowerSource whose sources a test sets. It answers every read at once
// with the sources set at that moment, unless the test holds the answers
// back (holdReplies), in which case answerNext() answers the oldest one.
//
//   FakePowerSource power;
//   power.setSources({{FakePowerSource::battery(57, false, false, 125, -1)}});
class FakePowerSource final : public PowerSource {
    Q_OBJECT
public:
    using PowerSource::PowerSource;

    // An internal battery's description.
    static QVariantMap battery(int level, bool charging, bool onAC, int toEmpty, int toFull);

    void setSources(const std::optional<Descriptions>& sources) { m_sources = sources; }
    void readSources(Reply reply) override;
    // Answers the oldest held read with `sources`.
    void answerNext(const std::optional<Descriptions>& sources);

    bool holdReplies = false;
    int reads = 0;
    QList<Reply> held;

private:
    std::optional<Descriptions> m_sources = Descriptions{};
};
