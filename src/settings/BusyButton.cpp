/*
 * Implements a push button with a busy state that keeps the keyboard focus. While the button is
 * busy, hitButton rejects every point, Space and Select are swallowed, the accessible press does
 * nothing, and painting uses the disabled look, yet the widget stays enabled. setBusy changes the
 * flag, releases a held press, repaints and reports the state change. The accessibility lambdas
 * read the same flag each time they are asked, so both stay in step.
 */
#include "settings/BusyButton.h"

#include "ui/Accessibility.h"

#include <QKeyEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

BusyButton::BusyButton(const QString& title, QWidget* parent) : QPushButton(title, parent) {
    // Name and state are lambdas evaluated on demand, so a new title or busy flag is reported
    // without describing the button again.
    Accessibility::describe(this, {.role = QAccessible::Button,
                                   .name = [this] { return text(); },
                                   .state =
                                       [this](QAccessible::State& state) {
                                           if (m_busy) {
                                               state.disabled = true;
                                               state.busy = true;
                                           }
                                       },
                                   .press =
                                       [this] {
                                           if (!m_busy)
                                               click();
                                       }});
}

void BusyButton::setBusy(bool busy) {
    if (m_busy == busy)
        return;
    m_busy = busy;
    // Turning busy on releases a press already in progress, so the button does not stay drawn
    // sunken.
    if (busy)
        setDown(false);
    update();
    // The mask names the two flags that may have changed; the state lambda above supplies their
    // current values.
    QAccessible::State changed;
    changed.disabled = true;
    changed.busy = true;
    Accessibility::stateChanged(this, changed);
}

// While busy, no point counts as a hit, so mouse presses and releases never click.
bool BusyButton::hitButton(const QPoint& pos) const {
    return !m_busy && QPushButton::hitButton(pos);
}

void BusyButton::keyPressEvent(QKeyEvent* event) {
    // Only Space and Select are swallowed while busy; every other key still reaches QPushButton.
    if (m_busy && isPressKey(event)) {
        event->accept();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void BusyButton::keyReleaseEvent(QKeyEvent* event) {
    if (m_busy && isPressKey(event)) {
        event->accept();
        return;
    }
    QPushButton::keyReleaseEvent(event);
}

void BusyButton::paintEvent(QPaintEvent* event) {
    if (!m_busy) {
        QPushButton::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Clearing these bits and switching to the disabled colour group draws the busy button as
    // unavailable, even though the widget is still enabled.
    option.state &= ~(QStyle::State_Enabled | QStyle::State_Sunken | QStyle::State_MouseOver);
    option.palette.setCurrentColorGroup(QPalette::Disabled);
    painter.drawControl(QStyle::CE_PushButton, option);
}

bool BusyButton::isPressKey(const QKeyEvent* event) {
    return event->key() == Qt::Key_Space || event->key() == Qt::Key_Select;
}
