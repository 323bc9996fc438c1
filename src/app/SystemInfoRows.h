#pragma once

#include <QString>

struct SystemMetrics;

// The titles of the status menu's "System Info" rows.
namespace SystemInfoRows {

QString cpu(const SystemMetrics& metrics);
QString memory(const SystemMetrics& metrics);
QString upload(const SystemMetrics& metrics);
QString download(const SystemMetrics& metrics);
QString temperature(const SystemMetrics& metrics);

// What the battery row shows, read from the battery at the moment the rows
// are filled.
struct Battery {
    bool hasBattery = false;
    int level = 0;        // percent
    QString statusString; // "Charging", "Plugged In", ...
    QString batteryIcon;  // symbol name
};
struct Row {
    QString title;
    QString symbol;

    bool operator==(const Row&) const = default;
};
// "Battery: 80% — Charging" with the battery's symbol; without a battery
// "Power: AC (no battery)" with the plug.
Row battery(const Battery& battery);

} // namespace SystemInfoRows
