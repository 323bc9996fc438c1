/*
 * Turns the user's module switches and the monitor's readings into what the views show. modules
 * reads four Boolean defaults. The text helpers format through the locale and byte-count helpers,
 * and the colour helpers pick a system colour by threshold.
 */
#include "features/systemmonitor/SystemMonitorDisplay.h"

#include "extensions/NotchColors.h"
#include "support/ByteCountText.h"
#include "support/LocaleText.h"
#include "support/UserDefaults.h"

namespace SystemMonitorDisplay {

Modules modules(const UserDefaults* defaults) {
    // Without defaults, the member initialisers of Modules switch every module on.
    if (!defaults)
        return {};
    return {defaults->boolValue(cpuKey).value_or(true),
            defaults->boolValue(memoryKey).value_or(true),
            defaults->boolValue(networkKey).value_or(true),
            defaults->boolValue(temperatureKey).value_or(true)};
}

bool isModuleKey(const QString& key) {
    return key == cpuKey || key == memoryKey || key == networkKey || key == temperatureKey;
}

QString percentText(double percent) {
    return LocaleText::percent(percent, 1);
}

QString rateText(std::uint64_t bytesPerSecond) {
    return ByteCountText::memory(bytesPerSecond) + QStringLiteral("/s");
}

// Both thresholds are strict, so exactly 85 is yellow and exactly 60 is green.
QColor loadColor(double percent) {
    if (percent > 85)
        return NotchColors::systemRed();
    if (percent > 60)
        return NotchColors::systemYellow();
    return NotchColors::systemGreen();
}

QColor temperatureColor(std::optional<double> degrees) {
    if (!degrees)
        return NotchColors::systemGray();
    // Unlike loadColor, these bounds are inclusive: exactly 80 is red and exactly 60 is yellow.
    if (*degrees >= 80)
        return NotchColors::systemRed();
    if (*degrees >= 60)
        return NotchColors::systemYellow();
    return NotchColors::systemGreen();
}

} // namespace SystemMonitorDisplay
