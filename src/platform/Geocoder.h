#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// Names the place at a position: its locality (city, town or village).
class Geocoder : public QObject {
    Q_OBJECT
public:
    using Answer = std::function<void(const std::optional<QString>& locality)>;

    using QObject::QObject;

    // Asks for the locality at a position in degrees. `done` runs later on the
    // GUI thread, never inside this call and never once `context` is gone,
    // with the locality, or with none when the service names no place or
    // cannot be reached.
    virtual void reverseGeocode(double latitude, double longitude, QObject* context,
                                Answer done) = 0;
};
