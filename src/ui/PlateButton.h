#pragma once

#include <QColor>
#include <QString>

class QPushButton;
class QWidget;

// The text buttons of the notch's pages ("Try Again", "Cancel"): the title in
// `colour` on a light rounded plate, reached with the Tab key.
namespace PlateButton {

QPushButton* make(const QString& title, const QString& objectName, QWidget* parent,
                  const QColor& colour = Qt::white);

} // namespace PlateButton
