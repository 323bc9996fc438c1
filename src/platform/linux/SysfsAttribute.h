#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// A sysfs attribute file holds one short value and a newline.
namespace SysfsAttribute {

// The first `maxBytes` of the file without surrounding whitespace; empty
// when the file cannot be read.
inline QByteArray read(const QString& path, qint64 maxBytes = 64) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(maxBytes).trimmed();
}

} // namespace SysfsAttribute
