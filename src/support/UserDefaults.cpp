#include "support/UserDefaults.h"

#include "support/JsonCodec.h"
#include "support/Log.h"
#include "support/SafeNumber.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>

#include <cmath>

namespace {

const Log& logger() {
    static const Log log(QStringLiteral("UserDefaults"));
    return log;
}

// Data values are kept as {"$data": "<base64>"} so they stay apart from strings.
const QString kDataMember = QStringLiteral("$data");

bool readJson(QIODevice& device, QSettings::SettingsMap& map) {
    const QByteArray bytes = device.readAll();
    if (bytes.trimmed().isEmpty())
        return true;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QJsonValue value = it.value();
        switch (value.type()) {
        case QJsonValue::Bool:
            map.insert(it.key(), value.toBool());
            break;
        case QJsonValue::Double:
            map.insert(it.key(), value.toDouble());
            break;
        case QJsonValue::String:
            map.insert(it.key(), value.toString());
            break;
        case QJsonValue::Object: {
            const QJsonObject wrapped = value.toObject();
            if (wrapped.size() == 1 && wrapped.value(kDataMember).isString())
                map.insert(it.key(), QByteArray::fromBase64(
                                         wrapped.value(kDataMember).toString().toLatin1()));
            break;
        }
        default:
            break; // arrays and nulls are never written by us
        }
    }
    return true;
}

bool writeJson(QIODevice& device, const QSettings::SettingsMap& map) {
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it) {
        const QVariant& value = it.value();
        switch (value.typeId()) {
        case QMetaType::Bool:
            object.insert(it.key(), value.toBool());
            break;
        case QMetaType::QByteArray:
            object.insert(
                it.key(),
                QJsonObject{{kDataMember, QString::fromLatin1(value.toByteArray().toBase64())}});
            break;
        case QMetaType::QString:
            object.insert(it.key(), value.toString());
            break;
        default: {
            bool ok = false;
            const double number = value.toDouble(&ok);
            // JSON has no form for a value that is not finite; such a value is not kept.
            if (ok && std::isfinite(number))
                object.insert(it.key(), number);
            break;
        }
        }
    }
    return device.write(QJsonDocument(object).toJson(QJsonDocument::Indented)) >= 0;
}

QSettings::Format jsonFormat() {
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("json"), readJson, writeJson);
    return format;
}

} // namespace

UserDefaults::UserDefaults(const QString& filePath, QObject* parent) : QObject(parent) {
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    m_settings = std::make_unique<QSettings>(filePath, jsonFormat());
    if (m_settings->status() == QSettings::FormatError) {
        // Keep what the user had: move the unreadable file aside before anything
        // writes a new one in its place.
        m_settings.reset();
        JsonCodec::moveAside(filePath, logger());
        m_settings = std::make_unique<QSettings>(filePath, jsonFormat());
    }
    m_settings->setFallbacksEnabled(false);
}

UserDefaults::~UserDefaults() {
    if (m_settings)
        m_settings->sync();
}

QString UserDefaults::defaultFilePath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("tarvelo/settings.json"));
}

QString UserDefaults::filePath() const {
    return m_settings->fileName();
}

bool UserDefaults::contains(const QString& key) const {
    return m_settings->contains(key);
}

QVariant UserDefaults::object(const QString& key) const {
    return m_settings->value(key);
}

std::optional<bool> UserDefaults::boolValue(const QString& key) const {
    const QVariant v = object(key);
    if (v.typeId() != QMetaType::Bool)
        return std::nullopt;
    return v.toBool();
}

std::optional<double> UserDefaults::numberValue(const QString& key) const {
    const QVariant v = object(key);
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return v.toDouble();
    default:
        return std::nullopt;
    }
}

std::optional<QString> UserDefaults::stringValue(const QString& key) const {
    const QVariant v = object(key);
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

std::optional<QByteArray> UserDefaults::dataValue(const QString& key) const {
    const QVariant v = object(key);
    if (v.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return v.toByteArray();
}

bool UserDefaults::boolForKey(const QString& key, bool fallback) const {
    return boolValue(key).value_or(fallback);
}

double UserDefaults::doubleForKey(const QString& key, double fallback) const {
    return numberValue(key).value_or(fallback);
}

int UserDefaults::integerForKey(const QString& key, int fallback) const {
    const auto number = numberValue(key);
    return number ? SafeNumber::toInt(*number, fallback) : fallback;
}

QString UserDefaults::stringForKey(const QString& key, const QString& fallback) const {
    return stringValue(key).value_or(fallback);
}

void UserDefaults::setBool(const QString& key, bool value) {
    store(key, value);
}
void UserDefaults::setDouble(const QString& key, double value) {
    if (!std::isfinite(value)) {
        logger().error("Refusing a value that is not finite for %{public}s", key);
        return;
    }
    store(key, value);
}
void UserDefaults::setInteger(const QString& key, qint64 value) {
    store(key, static_cast<double>(value));
}
void UserDefaults::setString(const QString& key, const QString& value) {
    store(key, value);
}
void UserDefaults::setData(const QString& key, const QByteArray& value) {
    store(key, value);
}

void UserDefaults::remove(const QString& key) {
    m_settings->remove(key);
    Q_EMIT changed(key);
}

void UserDefaults::sync() {
    m_settings->sync();
}

void UserDefaults::store(const QString& key, const QVariant& value) {
    m_settings->setValue(key, value);
    Q_EMIT changed(key);
}
