#pragma once

#include "platform/SmcConnection.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// The controller's temperature keys answered from the kernel's sensors:
// hwmon devices (class/hwmon/*/name, temp*_label, temp*_input) and thermal
// zones (class/thermal/thermal_zone*/type, temp) under sys/ of a settable
// root ("/" in the program, a fixture tree in tests). A key is tied to a sensor
// by the sensor's name and label, never by its number:
//
// | key    | sensors, first found wins                                        |
// |--------|-------------------------------------------------------------------|
// | "TC0P" | coretemp "Package id 0"; k10temp "Tdie", then "Tctl"                |
// | "TC0D" | thermal zone "x86_pkg_temp"                                        |
// | "TC0E" | hwmon "cpu_thermal"; thermal zone "cpu-thermal" or "cpu_thermal"   |
// | "TC0F" | hwmon "acpitz"; thermal zone "acpitz"                               |
//
// (k10temp writes "Tdie" only where "Tctl" carries an offset, so "Tdie" is
// the real die temperature when both are there.) Every other key, and a key
// whose sensors are all missing, is not there: the info call answers a data
// size of 0. A present key answers the type "flt " and 4 bytes: the reading
// (millidegrees) in degrees as a little-endian float. A reading that cannot
// be read, or is not a whole number, fails the read call.
//
// The sensors are looked up afresh on every open, so a driver loaded later is
// found; within one open each key is looked up once.
class HwmonSmcConnection final : public SmcConnection {
public:
    explicit HwmonSmcConnection(QString root = QStringLiteral("/"));

    bool open() override;
    bool callStructureMethod(std::uint32_t selector, const SmcKeyBlock& input,
                             SmcKeyBlock& output) override;
    void close() override;

    // The reading file that answers `key`; empty when none does. Opens no
    // connection of its own.
    QString sensorFile(const QString& key);

private:
    struct Device {
        QString path;
        QString name;
    };

    QString findSensor(std::uint32_t key);
    QString hwmonSensor(const QString& name, const QString& label);
    QString thermalZone(const QString& type);
    const QList<Device>& hwmonDevices();
    const QList<Device>& thermalZones();

    QString m_root;
    bool m_open = false;
    // What this open has looked up so far.
    QHash<std::uint32_t, QString> m_sensors;
    std::optional<QList<Device>> m_hwmon;
    std::optional<QList<Device>> m_zones;
};
