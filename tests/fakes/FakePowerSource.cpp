/*
 * Builds internal-battery descriptions for tests and answers source reads. Reads are answered at
 * once or, while replies are held, oldest first through answerNext().
 */
#include "fakes/FakePowerSource.h"

QVariantMap FakePowerSource::battery(int level, bool charging, bool onAC, int toEmpty, int toFull) {
    return {
        {typeKey, internalBatteryType},
        {currentCapacityKey, level},
        {isChargingKey, charging},
        {powerSourceStateKey, onAC ? acPowerState : batteryPowerState},
        {timeToEmptyKey, toEmpty},
        {timeToFullChargeKey, toFull},
    };
}

void FakePowerSource::readSources(Reply reply) {
    // Each read counts, held or not.
    ++reads;
    if (holdReplies)
        held.append(std::move(reply));
    else
        reply(m_sources);
}

void FakePowerSource::answerNext(const std::optional<Descriptions>& sources) {
    // With nothing held, the given sources are dropped.
    if (held.isEmpty())
        return;
    const Reply reply = held.takeFirst();
    reply(sources);
}
