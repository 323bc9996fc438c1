#include "support/JsonCodec.h"

#include "support/Log.h"
#include "support/SafeNumber.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSet>
#include <QTemporaryFile>
#include <QTimeZone>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// 2001-01-01 00:00:00 UTC in milliseconds since the Unix epoch.
constexpr qint64 kReferenceDateMs = 978307200000LL;

// Files whose last save failed and was logged.
QSet<QString>& failingSaves() {
    static QSet<QString> paths;
    return paths;
}

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Gives the file at `from` the name `to`, which nothing may hold yet; false
// with errno set when it could not.
bool renameWithoutReplacing(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
        0)
        return true;
    // A file system that cannot refuse to replace: the name was free a moment ago.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    return ::rename(source.constData(), target.constData()) == 0;
}

// The file a write of `path` replaces: a link is followed to the file it
// names (a chain of links that does not end is written over itself).
QString replacedFile(const QString& path) {
    QString target = path;
    for (int depth = 0; depth < 40 && QFileInfo(target).isSymLink(); ++depth)
        target = QFileInfo(target).symLinkTarget();
    return QFileInfo(target).isSymLink() ? path : target;
}

// Puts a rename in `folder` on the disk; the reason when that failed.
QString syncFolder(const QString& folder) {
    const int handle =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened for reading cannot be synced; the
    // file in it is in place all the same.
    if (handle < 0)
        return {};
    QString failure;
    // A file system that cannot sync (EINVAL) has written what it holds.
    if (::fsync(handle) != 0 && errno != EINVAL)
        failure = systemError(errno);
    ::close(handle);
    return failure;
}

// Writes `bytes` as the file at `path` through a temporary copy beside it;
// the reason when that failed, the old file then left as it was.
QString replaceFile(const QString& path, const QByteArray& bytes) {
    const QString target = replacedFile(path);
    const QByteArray targetName = QFile::encodeName(target);
    struct stat existing {};
    const bool exists = ::stat(targetName.constData(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        return systemError(EISDIR);
    // A file the user made read-only is not replaced behind their back.
    if (exists && ::access(targetName.constData(), W_OK) != 0)
        return errno == EACCES ? QStringLiteral("The file is read-only") : systemError(errno);
    // Made open to the owner only; removed again unless it takes the file's place.
    QTemporaryFile copy(target + QLatin1String(JsonCodec::temporaryCopyMark) +
                        QStringLiteral("XXXXXX"));
    if (!copy.open())
        return copy.errorString();
    if (exists && ::fchmod(copy.handle(), existing.st_mode & 0777) != 0)
        return systemError(errno);
    if (QString failure = JsonCodec::writeToDisk(copy, bytes); !failure.isEmpty())
        return failure;
    if (::rename(QFile::encodeName(copy.fileName()).constData(), targetName.constData()) != 0)
        return systemError(errno);
    copy.setAutoRemove(false);
    // Without it a power cut can lose the new name, and with it a file written
    // for the first time.
    return syncFolder(QFileInfo(target).absolutePath());
}
} // namespace

namespace JsonCodec {

QByteArray string(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + 2);
    out += '"';
    for (const char c : utf8) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '/':
            out += "\\/";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                out += QByteArray("\\u00") +
                       QByteArray::number(static_cast<unsigned char>(c), 16).rightJustified(2, '0');
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

QByteArray number(double value) {
    if (!std::isfinite(value))
        return "0";
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return QByteArray::number(static_cast<qint64>(value));
    return QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
}

QByteArray integer(qint64 value) {
    return QByteArray::number(value);
}

QByteArray boolean(bool value) {
    return value ? "true" : "false";
}

QByteArray date(const QDateTime& value) {
    return number(secondsSinceReferenceDate(value));
}

QByteArray uuid(const QUuid& value) {
    return string(value.toString(QUuid::WithoutBraces).toUpper());
}

QByteArray null() {
    return "null";
}

QByteArray object(std::initializer_list<Member> members) {
    QByteArray out = "{";
    bool first = true;
    for (const auto& [key, value] : members) {
        if (!first)
            out += ',';
        first = false;
        out += string(QString::fromUtf8(key));
        out += ':';
        out += value;
    }
    out += '}';
    return out;
}

QByteArray array(const QList<QByteArray>& elements) {
    QByteArray out = "[";
    for (qsizetype i = 0; i < elements.size(); ++i) {
        if (i > 0)
            out += ',';
        out += elements[i];
    }
    out += ']';
    return out;
}

double secondsSinceReferenceDate(const QDateTime& value) {
    return static_cast<double>(value.toMSecsSinceEpoch() - kReferenceDateMs) / 1000.0;
}

QDateTime dateFromReferenceSeconds(double seconds) {
    const double ms = std::round(seconds * 1000.0);
    const auto whole = SafeNumber::toInt64(ms);
    // Beyond what a date can hold: the reference date itself.
    const qint64 offset = whole ? *whole : 0;
    return QDateTime::fromMSecsSinceEpoch(kReferenceDateMs + offset, QTimeZone::utc());
}

ObjectReader::ObjectReader(const QJsonValue& value)
    : m_object(value.toObject()), m_ok(value.isObject()) {}

QJsonValue ObjectReader::require(const char* key, QJsonValue::Type type) {
    if (!m_ok)
        return {};
    const QJsonValue v = m_object.value(QLatin1String(key));
    if (v.type() != type) {
        m_ok = false;
        return {};
    }
    return v;
}

QString ObjectReader::string(const char* key) {
    return require(key, QJsonValue::String).toString();
}

double ObjectReader::number(const char* key) {
    return require(key, QJsonValue::Double).toDouble();
}

qint64 ObjectReader::integer(const char* key) {
    const QJsonValue v = require(key, QJsonValue::Double);
    if (!m_ok)
        return 0;
    const double d = v.toDouble();
    const auto whole = SafeNumber::toInt64(d);
    if (!whole || static_cast<double>(*whole) != d) {
        m_ok = false;
        return 0;
    }
    return *whole;
}

bool ObjectReader::boolean(const char* key) {
    return require(key, QJsonValue::Bool).toBool();
}

QDateTime ObjectReader::date(const char* key) {
    const QJsonValue v = require(key, QJsonValue::Double);
    return m_ok ? dateFromReferenceSeconds(v.toDouble()) : QDateTime();
}

QUuid ObjectReader::uuid(const char* key) {
    const QJsonValue v = require(key, QJsonValue::String);
    if (!m_ok)
        return {};
    const QUuid id = QUuid::fromString(v.toString());
    if (id.isNull() && v.toString() != QStringLiteral("00000000-0000-0000-0000-000000000000")) {
        m_ok = false;
        return {};
    }
    return id;
}

std::optional<QString> ObjectReader::optionalString(const char* key) {
    const QJsonValue v = m_object.value(QLatin1String(key));
    if (!m_ok || v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isString()) {
        m_ok = false;
        return std::nullopt;
    }
    return v.toString();
}

std::optional<double> ObjectReader::optionalNumber(const char* key) {
    const QJsonValue v = m_object.value(QLatin1String(key));
    if (!m_ok || v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isDouble()) {
        m_ok = false;
        return std::nullopt;
    }
    return v.toDouble();
}

std::optional<QDateTime> ObjectReader::optionalDate(const char* key) {
    const auto seconds = optionalNumber(key);
    if (!seconds)
        return std::nullopt;
    return dateFromReferenceSeconds(*seconds);
}

std::optional<QJsonArray> parseArray(const QByteArray& bytes) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    return document.array();
}

FileRead readFile(const QString& path) {
    QFile file(path);
    if (!file.exists())
        return {ReadStatus::Missing, {}};
    if (!file.open(QIODevice::ReadOnly))
        return {ReadStatus::Failed, {}};
    return {ReadStatus::Read, file.readAll()};
}

bool writeFile(const QString& path, const QByteArray& bytes, const Log& log, QString* reason) {
    const QString failure = replaceFile(path, bytes);
    reportSave(path, failure, log);
    if (reason)
        *reason = failure;
    return failure.isEmpty();
}

QString writeToDisk(QFileDevice& file, const QByteArray& bytes) {
    // After a short write Qt holds no reason for it: writing (or flushing)
    // the rest either gets on or fails with the system's reason.
    qsizetype written = 0;
    while (written < bytes.size()) {
        const qint64 count = file.write(bytes.constData() + written, bytes.size() - written);
        if (count <= 0)
            return file.errorString();
        written += count;
    }
    qint64 buffered = file.bytesToWrite();
    while (!file.flush()) {
        if (file.bytesToWrite() >= buffered)
            return file.errorString();
        buffered = file.bytesToWrite();
    }
    // A file system that cannot sync (EINVAL) has written what it holds.
    if (::fsync(file.handle()) != 0 && errno != EINVAL)
        return QString::fromLocal8Bit(std::strerror(errno));
    return {};
}

void reportSave(const QString& path, const QString& failure, const Log& log) {
    const QString key = QFileInfo(path).absoluteFilePath();
    if (failure.isEmpty()) {
        failingSaves().remove(key);
        return;
    }
    if (failingSaves().contains(key))
        return;
    failingSaves().insert(key);
    log.error("Cannot write %{public}s: %{public}s", path, failure);
}

QString moveAside(const QString& path, const Log& log, QString* failure) {
    if (!QFileInfo::exists(path))
        return {};
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = path + QStringLiteral(".unreadable-") + stamp;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = path + QStringLiteral(".unreadable-") + stamp + u'-' + QString::number(n);
    if (!renameWithoutReplacing(path, target)) {
        const QString reason = systemError(errno);
        if (failure)
            *failure = reason;
        else
            log.error("Cannot move unreadable %{public}s aside: %{public}s", path, reason);
        return {};
    }
    log.error("Moved unreadable %{public}s aside to %{public}s", path, target);
    return target;
}

} // namespace JsonCodec
