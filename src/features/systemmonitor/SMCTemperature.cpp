/*
 * Finds a processor temperature by trying each key of keys() in order over one SmcConnection,
 * opened once per call. readKey first asks for a key's info, then reads its value with the size
 * that info reports. decode turns the reply's value bytes into degrees according to the info's
 * type. The walk stops at the first reading strictly between 0 and 130, and the connection is
 * closed whether or not a reading was found.
 */
#include "features/systemmonitor/SMCTemperature.h"

#include "platform/SmcConnection.h"

#include <cmath>
#include <cstring>

namespace SMCTemperature {

namespace {

// The type code a key's info reply carries for a 32-bit float value; decode compares
// info.dataType() with it.
const std::uint32_t kFloatType = SmcKeyBlock::fourCharCode(QStringLiteral("flt "));

constexpr double kLowestPlausible = 0;    // exclusive
constexpr double kHighestPlausible = 130; // exclusive

// dataSize stays 0 for the info request and carries the size from the info reply for the read
// request.
SmcKeyBlock request(std::uint32_t key, std::uint8_t command, std::uint32_t dataSize = 0) {
    SmcKeyBlock block;
    block.setKey(key);
    block.setDataSize(dataSize);
    block.setCommand(command);
    return block;
}

// For a float, value byte 3 becomes the most significant byte, so bytes 00 00 48 42 give bits
// 0x42480000, the float 50.0. Any other type reads bytes 0 and 1 big-endian: 0x30 0x80 give 12416
// / 256 = 48.5.
double decode(const SmcKeyBlock& reply, std::uint32_t dataType) {
    if (dataType == kFloatType) {
        std::uint32_t bits = 0;
        for (int i = 3; i >= 0; --i)
            bits = bits << 8 | reply.valueByte(i);
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // The int16_t cast keeps the sign, so a first byte of 0xFF gives a negative reading rather
    // than one near 256.
    const auto fixed = static_cast<std::int16_t>(reply.valueByte(0) << 8 | reply.valueByte(1));
    return fixed / 256.0;
}

std::optional<double> readKey(SmcConnection& connection, const QString& key) {
    const std::uint32_t code = SmcKeyBlock::fourCharCode(key);
    SmcKeyBlock info;
    if (!connection.callStructureMethod(SmcKeyBlock::structureMethodSelector,
                                        request(code, SmcKeyBlock::readKeyInfoCommand), info))
        return std::nullopt;
    // A size of 0 counts as a key the controller lacks, and no read request is sent for it.
    if (info.dataSize() == 0)
        return std::nullopt;
    SmcKeyBlock value;
    if (!connection.callStructureMethod(SmcKeyBlock::structureMethodSelector,
                                        request(code, SmcKeyBlock::readKeyCommand, info.dataSize()),
                                        value))
        return std::nullopt;
    return decode(value, info.dataType());
}

} // namespace

const QStringList& keys() {
    static const QStringList list = {"TC0P", "TC0D", "TC0E", "TC0F", "Tp09",
                                     "Tp0T", "Tp01", "Tp0C", "Tp0D", "Tp05"};
    return list;
}

std::optional<double> readCPUTemperature(SmcConnection* connection) {
    // Close is not called when there is no connection or it fails to open.
    if (!connection || !connection->open())
        return std::nullopt;
    std::optional<double> found;
    for (const QString& key : keys()) {
        const std::optional<double> value = readKey(*connection, key);
        // A reading that is not a number fails both comparisons.
        if (value && *value > kLowestPlausible && *value < kHighestPlausible) {
            found = value;
            break;
        }
    }
    connection->close();
    return found;
}

} // namespace SMCTemperature
