#pragma once

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

// The two faces the panels write in, at a size in pixels.
namespace Fonts {

// The application's face.
inline QFont systemFont(int pixelSize, QFont::Weight weight = QFont::Normal) {
    QFont font = QGuiApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

// The system's fixed-pitch face, for figures that keep their width as they change.
inline QFont monoFont(int pixelSize, QFont::Weight weight = QFont::Normal) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

} // namespace Fonts
