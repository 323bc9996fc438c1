#pragma once

#include <QColor>
#include <QString>

#include <cstdint>
#include <optional>

class UserDefaults;

// What the system monitor's views share: the module switches the user sets
// on the Features page, the colours of the readings and their texts.
namespace SystemMonitorDisplay {

inline const QString cpuKey = QStringLiteral("sysMonCPU");
inline const QString memoryKey = QStringLiteral("sysMonMemory");
inline const QString networkKey = QStringLiteral("sysMonNetwork");
inline const QString temperatureKey = QStringLiteral("sysMonTemperature");

// Each module is shown unless its key holds the Boolean false.
struct Modules {
    bool cpu = true;
    bool memory = true;
    bool network = true;
    bool temperature = true;

    bool operator==(const Modules&) const = default;
};
Modules modules(const UserDefaults* defaults);
bool isModuleKey(const QString& key);

// "42.5%": one decimal, in the user's locale ("42,5 %").
QString percentText(double percent);
// "1.5 kB/s".
QString rateText(std::uint64_t bytesPerSecond);

// Processor or memory load in percent: red above 85, yellow above 60, else green.
QColor loadColor(double percent);
// Red at 80 degrees or more, yellow at 60 or more, else green; grey without
// a reading.
QColor temperatureColor(std::optional<double> degrees);

} // namespace SystemMonitorDisplay
