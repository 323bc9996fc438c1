#pragma once

#include <QWidget>

#include <QRect>

// A titled, closable window of fixed content size that hosts one view and
// reports when it is being closed. It opens centred on the primary screen
// until it is placed.
class HostWindow final : public QWidget {
    Q_OBJECT
public:
    HostWindow(const QString& title, const QSize& contentSize, QWidget* content);

    // Where a window of frameSize (title bar included) goes on a screen whose
    // free area is `available`, with the notch hanging down to notchBottom:
    // centred in the free area below the notch, or right below the notch
    // when it is too tall for that, and always within `available`
    // horizontally. Returns the frame's top-left corner.
    static QPoint placementBelow(const QRect& available, int notchBottom, const QSize& frameSize);
    // Moves the window there; its title bar counts with the style's height.
    void placeBelow(const QRect& available, int notchBottom);

Q_SIGNALS:
    void closing(HostWindow* window);

protected:
    void closeEvent(QCloseEvent* event) override;
};
