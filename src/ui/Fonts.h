#pragma once

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>

// The two faces the panels write in, at a size in pixels.
namespace Fonts {

// The family of figures: its figures share one width, its zero carries no
// slash or dot, and it comes in every weight from hairline to black.
inline const QString figuresFamily = QStringLiteral("Lato");

// The application's face.
inline QFont systemFont(int pixelSize, QFont::Weight weight = QFont::Normal) {
    QFont font = QGuiApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

// The face for figures that keep their width as they change (times, rates,
// levels): the figures family, or the system's fixed-pitch face where that
// family is not installed.
inline QFont monoFont(int pixelSize, QFont::Weight weight = QFont::Normal) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setFamilies({figuresFamily, font.family()});
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

} // namespace Fonts
