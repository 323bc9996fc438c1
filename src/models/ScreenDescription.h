#pragma once

#include <QRectF>
#include <QString>

#include <optional>

// One screen as the core sees it. Rectangles use the core convention: origin at
// the bottom-left of the primary screen, y upwards, in points.
struct ScreenDescription {
    QString id;            // stable identifier of the screen (its connector name)
    QString localizedName; // the name shown to people
    QRectF frame;
    QRectF visibleFrame;    // the frame without the top bar and docks
    double safeAreaTop = 0; // top safe-area inset; greater than 0 only on a notched screen
    std::optional<QRectF> auxiliaryTopLeftArea;
    std::optional<QRectF> auxiliaryTopRightArea;

    bool operator==(const ScreenDescription&) const = default;
};

// Text of a rectangle in the form the logs use: "{{x, y}, {w, h}}".
QString describeRect(const QRectF& rect);
