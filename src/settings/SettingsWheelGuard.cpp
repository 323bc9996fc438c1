#include "settings/SettingsWheelGuard.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QScrollBar>
#include <QWidget>

SettingsWheelGuard::SettingsWheelGuard(QWidget* root) : QObject(root), m_root(root) {
    // Every wheel event passes here on its way up from the widget under the
    // pointer, and every widget as it is shown.
    qApp->installEventFilter(this);
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (takesWheel(widget))
            keepWheelFromFocusing(widget);
    }
}

bool SettingsWheelGuard::takesWheel(const QWidget* widget) {
    if (qobject_cast<const QScrollBar*>(widget))
        return false;
    return qobject_cast<const QAbstractSlider*>(widget) || qobject_cast<const QComboBox*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget);
}

bool SettingsWheelGuard::guards(const QWidget* widget) const {
    return m_root && takesWheel(widget) && m_root->isAncestorOf(widget);
}

void SettingsWheelGuard::keepWheelFromFocusing(QWidget* control) {
    if (control->focusPolicy() == Qt::WheelFocus)
        control->setFocusPolicy(Qt::StrongFocus);
}

bool SettingsWheelGuard::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::Wheel && type != QEvent::Show)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !guards(widget))
        return false;
    if (type == QEvent::Show) {
        keepWheelFromFocusing(widget);
        return false;
    }
    if (widget->hasFocus())
        return false;
    // Not taken here: the event travels on to the widgets around the control,
    // up to the page's scroll area.
    event->ignore();
    return true;
}
