/*
 * Turns the D-Bus values that MPRIS players send into plain Qt values. Each reader first strips a
 * QDBusVariant wrapper with unwrapped, then accepts either an already demarshalled type or a
 * QDBusArgument still to be read; any other type yields an empty or absent result rather than a
 * guess. Metadata::fromVariant runs these readers over the a{sv} map, so a key that a player omits
 * or sends with another type only leaves its field empty.
 */
#include "platform/linux/Mpris.h"

#include "support/SafeNumber.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QStringList>

#include <limits>

namespace Mpris {

QVariant unwrapped(const QVariant& value) {
    // Only a value whose type is exactly QDBusVariant is opened; every other value passes through
    // unchanged.
    if (value.canConvert<QDBusVariant>() && value.typeId() == qMetaTypeId<QDBusVariant>())
        return value.value<QDBusVariant>().variant();
    return value;
}

QVariantMap variantMap(const QVariant& wrapped) {
    const QVariant value = unwrapped(wrapped);
    if (value.typeId() == QMetaType::QVariantMap)
        return value.toMap();
    if (value.typeId() == qMetaTypeId<QDBusArgument>()) {
        const QDBusArgument argument = value.value<QDBusArgument>();
        if (argument.currentType() != QDBusArgument::MapType)
            return {};
        QVariantMap map;
        argument >> map;
        QVariantMap out;
        // Each a{sv} value arrives wrapped in a QDBusVariant, so every entry is unwrapped here and
        // callers see plain values.
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            out.insert(it.key(), unwrapped(it.value()));
        return out;
    }
    return {};
}

std::optional<qint64> integer(const QVariant& wrapped) {
    const QVariant value = unwrapped(wrapped);
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::ULongLong: {
        const qulonglong v = value.toULongLong();
        // A value above the qint64 range, such as 2^63, gives none rather than wrapping round to a
        // negative number.
        if (v > qulonglong(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(v);
    }
    case QMetaType::Double:
        return SafeNumber::toInt64(value.toDouble());
    default:
        return std::nullopt;
    }
}

namespace {

QStringList stringList(const QVariant& wrapped) {
    const QVariant value = unwrapped(wrapped);
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList();
    // A lone string counts as a one-name list, so an artist sent as "A" instead of ["A"] still
    // shows.
    if (value.typeId() == QMetaType::QString)
        return {value.toString()};
    if (value.typeId() == qMetaTypeId<QDBusArgument>()) {
        const QDBusArgument argument = value.value<QDBusArgument>();
        if (argument.currentType() == QDBusArgument::ArrayType) {
            QStringList list;
            argument >> list;
            return list;
        }
    }
    return {};
}

QString string(const QVariant& wrapped) {
    const QVariant value = unwrapped(wrapped);
    // Any non-string value, a number included, reads as an empty string.
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

} // namespace

Metadata Metadata::fromVariant(const QVariant& value) {
    const QVariantMap map = variantMap(value);
    Metadata metadata;
    metadata.title = string(map.value(QStringLiteral("xesam:title")));
    // Names are joined in the order the player sends them, so ["A", "B"] becomes "A, B" and an
    // absent key becomes "".
    metadata.artist =
        stringList(map.value(QStringLiteral("xesam:artist"))).join(QStringLiteral(", "));
    metadata.album = string(map.value(QStringLiteral("xesam:album")));
    metadata.lengthMicroseconds = integer(map.value(QStringLiteral("mpris:length")));
    metadata.artUrl = string(map.value(QStringLiteral("mpris:artUrl")));
    return metadata;
}

} // namespace Mpris
