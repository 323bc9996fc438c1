#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// The wheel over a settings page scrolls the page, as everywhere on the
// desktop: a slider, picker or spin box under the pointer takes the wheel
// only once it has keyboard focus (a click or Tab gives it), and the wheel
// never gives it focus. Covers every such control inside `root`, also those
// made later.
class SettingsWheelGuard final : public QObject {
    Q_OBJECT
public:
    // Lives as long as `root`.
    explicit SettingsWheelGuard(QWidget* root);

    // Whether a widget is a control that changes its value with the wheel.
    static bool takesWheel(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool guards(const QWidget* widget) const;
    static void keepWheelFromFocusing(QWidget* control);

    QPointer<QWidget> m_root;
};
