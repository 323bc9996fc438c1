#include "app/SystemInfoRows.h"

#include "models/SystemMetrics.h"
#include "support/ByteCountText.h"

namespace SystemInfoRows {

QString cpu(const SystemMetrics& metrics) {
    return QStringLiteral("CPU: ") + QString::asprintf("%.1f%%", metrics.cpuUsage);
}

QString memory(const SystemMetrics& metrics) {
    return QStringLiteral("Memory: ") + QString::asprintf("%.1f%%", metrics.memoryUsage) +
           QStringLiteral(" (") + ByteCountText::memory(metrics.memoryUsed) +
           QStringLiteral(" / ") + ByteCountText::memory(metrics.memoryTotal) + QLatin1Char(')');
}

QString upload(const SystemMetrics& metrics) {
    return QStringLiteral("Upload: ") + ByteCountText::memory(metrics.networkUpload) +
           QStringLiteral("/s");
}

QString download(const SystemMetrics& metrics) {
    return QStringLiteral("Download: ") + ByteCountText::memory(metrics.networkDownload) +
           QStringLiteral("/s");
}

QString temperature(const SystemMetrics& metrics) {
    if (!metrics.cpuTemperature)
        return QStringLiteral("CPU Temp: unavailable");
    return QStringLiteral("CPU Temp: ") + QString::asprintf("%.0f°C", *metrics.cpuTemperature);
}

Row battery(const Battery& battery) {
    if (!battery.hasBattery)
        return {QStringLiteral("Power: AC (no battery)"), QStringLiteral("powerplug.fill")};
    return {QStringLiteral("Battery: ") + QString::number(battery.level) + QStringLiteral("% — ") +
                battery.statusString,
            battery.batteryIcon};
}

} // namespace SystemInfoRows
