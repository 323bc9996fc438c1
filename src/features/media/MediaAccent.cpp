/*
 * Picks the now-playing tint: in multicolor theme mode the accent adapted from the artwork (null
 * pointer without art), otherwise the theme's accent.
 */
#include "features/media/MediaAccent.h"

#include "core/ThemeMode.h"
#include "extensions/NotchColors.h"

#include <QImage>

namespace MediaAccent {

QColor color(const QString& themeMode, const QColor& themeAccent, const QImage& artwork) {
    if (ThemeModes::fromRawValue(themeMode) == ThemeMode::multicolor)
        return NotchColors::adaptiveAccent(artwork.isNull() ? nullptr : &artwork);
    return themeAccent;
}

} // namespace MediaAccent
