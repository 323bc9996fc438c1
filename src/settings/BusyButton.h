#pragma once

#include <QPushButton>

class QKeyEvent;

// A push button that keeps the keyboard focus while the work it started runs:
// it looks and reads as unavailable and takes no press, where a disabled
// button would hand the focus on to the next control.
class BusyButton final : public QPushButton {
public:
    explicit BusyButton(const QString& title, QWidget* parent = nullptr);

    void setBusy(bool busy);

protected:
    bool hitButton(const QPoint& pos) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    static bool isPressKey(const QKeyEvent* event);

    bool m_busy = false;
};
