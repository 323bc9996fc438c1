/*
 * Maps ThemeMode values to their stored text and back through one table.
 */
#include "core/ThemeMode.h"

namespace ThemeModes {

namespace {
struct Row {
    ThemeMode mode;
    const char* raw;
};
// rawValue() indexes this table by enumerator value, so the rows must stay in enum order.
constexpr Row kModes[] = {
    {ThemeMode::system, "system"},
    {ThemeMode::custom, "custom"},
    {ThemeMode::multicolor, "multicolor"},
};
} // namespace

QString rawValue(ThemeMode mode) {
    return QString::fromLatin1(kModes[static_cast<int>(mode)].raw);
}

std::optional<ThemeMode> fromRawValue(const QString& raw) {
    for (const Row& row : kModes) {
        if (raw == QLatin1String(row.raw))
            return row.mode;
    }
    return std::nullopt;
}

} // namespace ThemeModes
