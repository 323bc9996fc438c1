#pragma once

#include <QList>
#include <QPainterPath>
#include <QRectF>

// Outline of the notch panel: the top edge runs the full width, the body
// below it is inset by `bodyInset` on both sides, joined to the top edge by
// flares `topFlare` tall, and the bottom corners are rounded.
struct NotchShape {
    // Up to this inset the flares are straight edges; beyond it they curve.
    static constexpr double straightFlareLimit = 0.5;

    double bottomCornerRadius = 0;
    double topFlare = 0;
    double bodyInset = 0;

    bool operator==(const NotchShape&) const = default;

    QPainterPath path(const QRectF& rect) const;

    // The numbers that animate between outlines: (topFlare, bodyInset).
    // The corner radius does not animate.
    QList<double> animatableData() const { return {topFlare, bodyInset}; }
    void setAnimatableData(const QList<double>& data);
};
