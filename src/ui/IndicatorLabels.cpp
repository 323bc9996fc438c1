/*
 * Builds the two parts of a small indicator: a named symbol's pixmap tinted white at a given
 * alpha, and white figures in the medium-weight fixed-pitch face.
 */
#include "ui/IndicatorLabels.h"

#include "support/Symbols.h"
#include "ui/Fonts.h"

#include <QLabel>

namespace IndicatorLabels {

QLabel* symbol(const QString& objectName, const QString& symbolName, int side, double opacity,
               QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    QColor tint(Qt::white);
    tint.setAlphaF(static_cast<float>(opacity));
    label->setPixmap(
        Symbols::pixmap(symbolName, QSize(side, side), tint, label->devicePixelRatioF()));
    return label;
}

QLabel* figures(const QString& objectName, int pixelSize, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    // Plain text keeps figures from ever being read as rich-text markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(Fonts::monoFont(pixelSize, QFont::Medium));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    return label;
}

} // namespace IndicatorLabels
