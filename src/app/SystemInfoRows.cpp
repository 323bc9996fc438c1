/*
 * Builds the text of each "System Info" row from one metrics snapshot. Percentages and rates are
 * worded by the system-monitor display helpers, byte counts by ByteCountText, and plain numbers by
 * LocaleText.
 */
#include "app/SystemInfoRows.h"

#include "features/systemmonitor/SystemMonitorDisplay.h"
#include "models/SystemMetrics.h"
#include "support/ByteCountText.h"
#include "support/LocaleText.h"

namespace SystemInfoRows {

using SystemMonitorDisplay::percentText;
using SystemMonitorDisplay::rateText;

QString cpu(const SystemMetrics& metrics) {
    return QStringLiteral("CPU: ") + percentText(metrics.cpuUsage);
}

QString memory(const SystemMetrics& metrics) {
    // Usage first, then used over total in parentheses, both worded as memory sizes.
    return QStringLiteral("Memory: ") + percentText(metrics.memoryUsage) + QStringLiteral(" (") +
           ByteCountText::memory(metrics.memoryUsed) + QStringLiteral(" / ") +
           ByteCountText::memory(metrics.memoryTotal) + QLatin1Char(')');
}

QString upload(const SystemMetrics& metrics) {
    return QStringLiteral("Upload: ") + rateText(metrics.networkUpload);
}

QString download(const SystemMetrics& metrics) {
    return QStringLiteral("Download: ") + rateText(metrics.networkDownload);
}

QString temperature(const SystemMetrics& metrics) {
    // An absent reading shows as unavailable rather than as a number.
    if (!metrics.cpuTemperature)
        return QStringLiteral("CPU Temp: unavailable");
    // Whole degrees: zero decimals.
    return QStringLiteral("CPU Temp: ") + LocaleText::number(*metrics.cpuTemperature, 0) +
           QStringLiteral("°C");
}

Row battery(const Battery& battery) {
    if (!battery.hasBattery)
        return {QStringLiteral("Power: AC (no battery)"), QStringLiteral("powerplug.fill")};
    // The level has no decimals. The status text and icon come through as given.
    return {QStringLiteral("Battery: ") + LocaleText::percent(battery.level, 0) +
                QStringLiteral(" — ") + battery.statusString,
            battery.batteryIcon};
}

} // namespace SystemInfoRows
