#pragma once

#include <QStringList>

#include <optional>

class SmcConnection;

// Reads the processor temperature from the system management controller: it
// tries a fixed list of temperature keys in order and gives the first
// reading above 0 and below 130 degrees Celsius. Each reading opens its own
// connection and closes it before returning; nothing is kept between calls
// and nothing is logged.
//
// For each key it sends the info request (command 9), then, when the key is
// there (a data size above 0), the read request (command 5) with that size,
// and decodes the reply's first value bytes by the info reply's type: "flt "
// as a little-endian 32-bit float, every other type ("sp78" among them) as a
// big-endian signed 16-bit number with 8 fraction bits.
namespace SMCTemperature {

// "TC0P", "TC0D", "TC0E", "TC0F", "Tp09", "Tp0T", "Tp01", "Tp0C", "Tp0D", "Tp05".
const QStringList& keys();

// The first plausible reading, or none (also without a connection to open).
std::optional<double> readCPUTemperature(SmcConnection* connection);

} // namespace SMCTemperature
