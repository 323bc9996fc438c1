/*
 * Formats an unsigned byte count as locale text, first clamping values above qint64's maximum
 * because Qt's formatter takes a signed count.
 */
#include "support/ByteCountText.h"

#include <QLocale>

#include <limits>

namespace ByteCountText {

QString memory(std::uint64_t bytes) {
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<qint64>::max());
    const qint64 count = static_cast<qint64>(bytes > largest ? largest : bytes);
    return QLocale().formattedDataSize(count, 1, QLocale::DataSizeTraditionalFormat);
}

} // namespace ByteCountText
