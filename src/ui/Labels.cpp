/*
 * Builds the labels of the notch's views: tinted symbol pixmaps, and plain-text labels whose
 * colour is set through the WindowText palette role. The white, medium-weight, fixed-pitch figures
 * are built on top of text().
 */
#include "ui/Labels.h"

#include "support/Symbols.h"
#include "ui/Fonts.h"

#include <QLabel>

namespace Labels {

QLabel* symbol(const QString& objectName, const QString& symbolName, int side, double opacity,
               QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    QColor tint(Qt::white);
    // The opacity goes in as the alpha channel from 0 to 1, over pure white.
    tint.setAlphaF(static_cast<float>(opacity));
    label->setPixmap(
        Symbols::pixmap(symbolName, QSize(side, side), tint, label->devicePixelRatioF()));
    return label;
}

QLabel* text(const QString& objectName, const QFont& font, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

void setColour(QLabel* label, const QColor& colour) {
    QPalette palette = label->palette();
    // Comparing first skips setPalette when the colour is the same, so calling this again with the
    // same colour changes nothing on the label.
    if (palette.color(QPalette::WindowText) == colour)
        return;
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

QLabel* figures(const QString& objectName, int pixelSize, QWidget* parent) {
    return text(objectName, Fonts::monoFont(pixelSize, QFont::Medium), Qt::white, parent);
}

} // namespace Labels
