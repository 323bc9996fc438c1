/*
 * Builds the notch's plate buttons: a QPushButton with the system font at 12 medium, and a
 * stylesheet giving a translucent white rounded plate, text in the given colour, and no border or
 * focus outline.
 */
#include "ui/PlateButton.h"

#include "ui/Fonts.h"

#include <QPushButton>

QPushButton* PlateButton::make(const QString& title, const QString& objectName, QWidget* parent,
                               const QColor& colour) {
    auto* button = new QPushButton(title, parent);
    button->setObjectName(objectName);
    // Qt::TabFocus takes focus from the keyboard only, so a click leaves focus where it was.
    button->setFocusPolicy(Qt::TabFocus);
    button->setFont(Fonts::systemFont(12, QFont::Medium));
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: rgba(255, 255, 255, 38);"
                                         " color: %1; border: none; border-radius: 6px;"
                                         " padding: 6px 16px; outline: none; }")
                              .arg(colour.name()));
    return button;
}
