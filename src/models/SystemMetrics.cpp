#include "models/SystemMetrics.h"

#include "support/LocaleText.h"

namespace {

// Thresholds on the exact byte count: below 1 KiB "0K", then whole
// kibibytes, then mebibytes and gibibytes with one decimal.
QString compactBytes(std::uint64_t bytes) {
    constexpr std::uint64_t kib = 1024;
    constexpr std::uint64_t mib = kib * 1024;
    constexpr std::uint64_t gib = mib * 1024;
    const double value = static_cast<double>(bytes);
    if (bytes < kib)
        return QStringLiteral("0K");
    if (bytes < mib)
        return LocaleText::number(value / double(kib), 0) + u'K';
    if (bytes < gib)
        return LocaleText::number(value / double(mib), 1) + u'M';
    return LocaleText::number(value / double(gib), 1) + u'G';
}

} // namespace

SystemMetrics SystemMetrics::empty(const QDateTime& createdAt) {
    SystemMetrics metrics;
    metrics.lastUpdated = createdAt;
    return metrics;
}

QString SystemMetrics::compactNetworkString() const {
    return compactBytes(networkUpload) + QLatin1Char('/') + compactBytes(networkDownload);
}
