#pragma once

#include <QWidget>

// A titled, closable window of fixed content size that hosts one view and
// reports when it is being closed.
class HostWindow final : public QWidget {
    Q_OBJECT
public:
    HostWindow(const QString& title, const QSize& contentSize, QWidget* content);

Q_SIGNALS:
    void closing(HostWindow* window);

protected:
    void closeEvent(QCloseEvent* event) override;
};
