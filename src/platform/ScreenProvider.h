#pragma once

#include "models/ScreenDescription.h"

#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>

#include <optional>

// The screens of the machine and their changes.
class ScreenProvider : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Screens in the system's order.
    virtual QList<ScreenDescription> screens() const = 0;
    // The main screen, when there is one.
    virtual std::optional<ScreenDescription> mainScreen() const = 0;
    // Geometry of the primary screen in Qt's global coordinates (top-left origin),
    // the anchor of the conversion between the two conventions.
    virtual QRectF primaryQtGeometry() const = 0;

    // Qt global (top-left, y down) to core (bottom-left of the primary screen, y up).
    QRectF toCore(const QRectF& qtRect) const { return qtToCore(qtRect, primaryQtGeometry()); }
    // Core back to Qt global.
    QRectF toQt(const QRectF& coreRect) const { return coreToQt(coreRect, primaryQtGeometry()); }

    static QRectF qtToCore(const QRectF& r, const QRectF& primary) {
        return QRectF(r.x() - primary.x(), primary.y() + primary.height() - (r.y() + r.height()),
                      r.width(), r.height());
    }
    static QRectF coreToQt(const QRectF& r, const QRectF& primary) {
        return QRectF(r.x() + primary.x(), primary.y() + primary.height() - (r.y() + r.height()),
                      r.width(), r.height());
    }

Q_SIGNALS:
    // The screen configuration changed (a screen added or removed, resized or moved).
    void screensChanged();
};
