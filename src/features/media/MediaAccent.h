#pragma once

#include <QColor>
#include <QString>

class QImage;

// The tint of the now-playing views. In the theme mode "multicolor" it comes
// from the cover art (the palette's accent, white, without art); in every
// other mode, a stored text that names no mode included, it is the theme's
// accent colour.
namespace MediaAccent {

QColor color(const QString& themeMode, const QColor& themeAccent, const QImage& artwork);

} // namespace MediaAccent
