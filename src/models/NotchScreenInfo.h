#pragma once

#include "models/ScreenDescription.h"

#include <QPointF>
#include <QSizeF>

#include <optional>

// Where the notch is: on which screen, how large, and whether it is a real one.
struct NotchScreenInfo {
    bool hasNotch = false;
    QSizeF notchSize{0, 0};
    QPointF notchPosition{0, 0}; // core convention, bottom-left origin
    std::optional<ScreenDescription> screen;

    // The empty info means that no screen can carry the panel.
    bool isEmpty() const { return !screen.has_value(); }
    bool operator==(const NotchScreenInfo&) const = default;
};
