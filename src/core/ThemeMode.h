#pragma once

#include <QString>

#include <optional>

// The theme settings: follow the system accent, a custom hue and saturation,
// or "multicolor" (which the media and focus views treat on their own).
enum class ThemeMode { system, custom, multicolor };

namespace ThemeModes {
QString rawValue(ThemeMode mode);
// Case-sensitive; any other text gives no mode.
std::optional<ThemeMode> fromRawValue(const QString& raw);
} // namespace ThemeModes
