#include "support/UserDefaults.h"

#include "support/AppFolder.h"
#include "support/JsonCodec.h"
#include "support/Log.h"
#include "support/SafeNumber.h"
#include "support/StoreWriter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

const Log& logger() {
    static const Log log(QStringLiteral("UserDefaults"));
    return log;
}

// Data values are kept as {"$data": "<base64>"} so they stay apart from strings.
const QString kDataMember = QStringLiteral("$data");

// A value this program does not read (an array, an object, null, a number out
// of range, a malformed data value, text that is no JSON value at all): kept
// as the text it was stored with and written back unchanged, so that a newer
// version's settings, or a hand edit, survive a write by this one.
struct KeptValue {
    QByteArray text;
    bool operator==(const KeptValue&) const = default;
};

} // namespace

Q_DECLARE_METATYPE(KeptValue)

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Reads a JSON document that is one object, member by member, and gives each
// member's value as the text it stands in. Only the outer structure is
// checked here; whether a value makes sense is the caller's question, so one
// bad value costs only its own key. False when the structure itself is broken.
class MemberScanner {
public:
    explicit MemberScanner(const QByteArray& bytes) : m_bytes(bytes) {}

    bool scan(QList<std::pair<QString, QByteArray>>& members) {
        skipSpace();
        if (!take('{'))
            return false;
        skipSpace();
        if (take('}'))
            return atEnd();
        while (true) {
            skipSpace();
            const qsizetype keyStart = m_pos;
            if (!skipString())
                return false;
            const auto key = decodeString(m_bytes.mid(keyStart, m_pos - keyStart));
            if (!key)
                return false;
            skipSpace();
            if (!take(':'))
                return false;
            skipSpace();
            const qsizetype valueStart = m_pos;
            if (!skipValue())
                return false;
            members.append({*key, m_bytes.mid(valueStart, m_pos - valueStart).trimmed()});
            skipSpace();
            if (take('}'))
                return atEnd();
            if (!take(','))
                return false;
        }
    }

    static std::optional<QString> decodeString(const QByteArray& quoted) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson('[' + quoted + ']', &error);
        if (error.error != QJsonParseError::NoError || document.array().size() != 1 ||
            !document.array().at(0).isString())
            return std::nullopt;
        return document.array().at(0).toString();
    }

private:
    bool atEnd() {
        skipSpace();
        return m_pos == m_bytes.size();
    }
    void skipSpace() {
        while (m_pos < m_bytes.size() && isSpace(m_bytes.at(m_pos)))
            ++m_pos;
    }
    bool take(char c) {
        if (m_pos < m_bytes.size() && m_bytes.at(m_pos) == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    bool skipString() {
        if (!take('"'))
            return false;
        while (m_pos < m_bytes.size()) {
            const char c = m_bytes.at(m_pos++);
            if (c == '\\')
                ++m_pos;
            else if (c == '"')
                return true;
        }
        return false;
    }
    // A string, a bracketed value with everything inside it, or a bare word
    // (number, true, false, null, or anything else up to the next separator).
    bool skipValue() {
        if (m_pos >= m_bytes.size())
            return false;
        const char first = m_bytes.at(m_pos);
        if (first == '"')
            return skipString();
        if (first == '{' || first == '[') {
            int depth = 0;
            while (m_pos < m_bytes.size()) {
                const char c = m_bytes.at(m_pos);
                if (c == '"') {
                    if (!skipString())
                        return false;
                    continue;
                }
                ++m_pos;
                if (c == '{' || c == '[')
                    ++depth;
                else if ((c == '}' || c == ']') && --depth == 0)
                    return true;
            }
            return false;
        }
        const qsizetype start = m_pos;
        while (m_pos < m_bytes.size()) {
            const char c = m_bytes.at(m_pos);
            if (c == ',' || c == '}' || isSpace(c))
                break;
            ++m_pos;
        }
        return m_pos > start;
    }

    const QByteArray& m_bytes;
    qsizetype m_pos = 0;
};

// The value that the stored text stands for.
QVariant valueOf(const QByteArray& text) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson('[' + text + ']', &error);
    if (error.error != QJsonParseError::NoError || document.array().size() != 1)
        return QVariant::fromValue(KeptValue{text});
    const QJsonValue value = document.array().at(0);
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double:
        return value.toDouble();
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Object: {
        const QJsonObject wrapped = value.toObject();
        if (wrapped.size() == 1 && wrapped.value(kDataMember).isString()) {
            const auto decoded =
                QByteArray::fromBase64Encoding(wrapped.value(kDataMember).toString().toLatin1(),
                                               QByteArray::AbortOnBase64DecodingErrors);
            if (decoded)
                return *decoded;
        }
        break;
    }
    default:
        break;
    }
    return QVariant::fromValue(KeptValue{text});
}

// The file without the byte-order mark that editors on Windows begin it with.
QByteArray withoutByteOrderMark(const QByteArray& bytes) {
    return bytes.startsWith("\xEF\xBB\xBF") ? bytes.sliced(3) : bytes;
}

// Nothing but white space: what a writer that truncated the file left so far.
bool isBlank(const QByteArray& bytes) {
    return withoutByteOrderMark(bytes).trimmed().isEmpty();
}

// Reads each member's value into `map` and the text it stands in into `texts`.
bool readJson(const QByteArray& bytes, QMap<QString, QVariant>& map,
              QMap<QString, QByteArray>& texts) {
    const QByteArray json = withoutByteOrderMark(bytes);
    if (json.trimmed().isEmpty())
        return true;
    QList<std::pair<QString, QByteArray>> members;
    if (!MemberScanner(json).scan(members))
        return false;
    for (const auto& [key, text] : std::as_const(members)) {
        map.insert(key, valueOf(text));
        texts.insert(key, text);
    }
    return true;
}

// One JSON value in its compact form.
QByteArray compact(const QJsonValue& value) {
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

std::optional<QByteArray> encode(const QVariant& value) {
    if (value.typeId() == qMetaTypeId<KeptValue>())
        return value.value<KeptValue>().text;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return compact(value.toBool());
    case QMetaType::QByteArray:
        return compact(
            QJsonObject{{kDataMember, QString::fromLatin1(value.toByteArray().toBase64())}});
    case QMetaType::QString:
        return compact(value.toString());
    default: {
        bool ok = false;
        const double number = value.toDouble(&ok);
        // JSON has no form for a value that is not finite; such a value is not kept.
        if (ok && std::isfinite(number))
            return compact(number);
        return std::nullopt;
    }
    }
}

// A value with a text in `texts` is written as that text.
QByteArray writeJson(const QMap<QString, QVariant>& map, const QMap<QString, QByteArray>& texts) {
    QByteArray out = "{";
    bool first = true;
    for (auto it = map.begin(); it != map.end(); ++it) {
        const auto kept = texts.constFind(it.key());
        const auto text = kept != texts.cend() ? std::optional(*kept) : encode(it.value());
        if (!text)
            continue;
        out += first ? "\n    " : ",\n    ";
        first = false;
        out += compact(it.key()) + ": " + *text;
    }
    out += first ? "}\n" : "\n}\n";
    return out;
}

} // namespace

UserDefaults::UserDefaults(const QString& filePath, QObject* parent)
    : QObject(parent), m_writer(new StoreWriter(filePath, logger(), this)) {
    AppFolder::makeOwnFolder(QFileInfo(filePath).absolutePath());
    const JsonCodec::FileRead file = JsonCodec::readFile(filePath);
    if (file.status == JsonCodec::ReadStatus::Read)
        m_diskBytes = file.bytes;
    if (file.status != JsonCodec::ReadStatus::Missing &&
        (file.status != JsonCodec::ReadStatus::Read || !readJson(file.bytes, m_values, m_texts))) {
        // Keep what the user had: move the unreadable file aside before anything
        // writes a new one in its place.
        m_values.clear();
        m_texts.clear();
        m_writer->setAside();
    }
    m_readAgain.setSingleShot(true);
    connect(&m_readAgain, &QTimer::timeout, this, &UserDefaults::readAgain);
    connect(m_writer, &StoreWriter::saved, this, [this] {
        m_diskBytes = m_written;
        m_written.clear();
        m_touched.clear();
    });
    // Changes made in the last turn of the event loop before a quit.
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &UserDefaults::sync);
}

UserDefaults::~UserDefaults() {
    // Changes not written yet go now; what fails the writer tries once more
    // as it goes, here, while what it writes is still at hand. Neither waits
    // for a writer at work on the file.
    m_decideNow = true;
    sync();
    delete m_writer;
}

QString UserDefaults::defaultFilePath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("tarvelo/settings.json"));
}

QString UserDefaults::filePath() const {
    return m_writer->path();
}

StoreWriter* UserDefaults::writer() const {
    return m_writer;
}

bool UserDefaults::contains(const QString& key) const {
    return m_values.contains(key);
}

QVariant UserDefaults::object(const QString& key) const {
    const QVariant value = m_values.value(key);
    // Kept for writing back, not for reading.
    if (value.typeId() == qMetaTypeId<KeptValue>())
        return {};
    return value;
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
    m_texts.remove(key);
    if (m_values.remove(key) > 0)
        writeSoon(key);
    Q_EMIT changed(key);
}

QString UserDefaults::moveAside(const QString& key) {
    if (!m_values.contains(key))
        return {};
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = key + QStringLiteral(".unreadable-") + stamp;
    for (int n = 2; m_values.contains(target); ++n)
        target = key + QStringLiteral(".unreadable-") + stamp + u'-' + QString::number(n);
    m_values.insert(target, m_values.take(key));
    if (m_texts.contains(key))
        m_texts.insert(target, m_texts.take(key));
    writeSoon(target);
    writeSoon(key);
    logger().error("Moved unreadable setting %{public}s aside to %{public}s", key, target);
    Q_EMIT changed(target);
    Q_EMIT changed(key);
    return target;
}

void UserDefaults::sync() {
    const bool decideNow = std::exchange(m_decideNow, true);
    if (m_changed)
        writeChanges();
    else if (m_waiting)
        m_writer->retry();
    m_decideNow = decideNow;
}

void UserDefaults::setWriterAtWorkWait(int durationMs, int pauseMs) {
    m_waitMs = std::max(durationMs, 0);
    m_pauseMs = std::max(pauseMs, 1);
}

void UserDefaults::writeChanges() {
    if (!m_changed)
        return;
    m_changed = false;
    // A failure is logged once and written again until it gets on the disk;
    // each try takes in what another writer put there meanwhile.
    m_writer->save([this] { return composeFile(); });
}

std::optional<QByteArray> UserDefaults::composeFile() {
    const JsonCodec::FileRead disk = JsonCodec::readFile(m_writer->path());
    // A file gone or closed to reading since holds nothing to take in: the
    // values here are written whole.
    if (disk.status == JsonCodec::ReadStatus::Read && disk.bytes != m_diskBytes) {
        QMap<QString, QVariant> theirs;
        QMap<QString, QByteArray> theirTexts;
        const bool blank = isBlank(disk.bytes);
        const bool read = !blank && readJson(disk.bytes, theirs, theirTexts);
        // Empty or broken, it may be a writer's work in progress.
        if (!read && waitForWriterAtWork())
            return std::nullopt;
        // Empty, it holds nothing to take in either (it never removes every key).
        if (read)
            takeIn(theirs, theirTexts);
        else if (!blank)
            m_writer->setAside();
        m_diskBytes = disk.bytes;
    }
    stopWaiting();
    m_written = writeJson(m_values, m_texts);
    return m_written;
}

bool UserDefaults::waitForWriterAtWork() {
    if (m_decideNow)
        return false;
    if (!m_waiting) {
        m_waiting = true;
        m_readsLeft = std::max(1, m_waitMs / m_pauseMs);
        m_readAgain.start(m_pauseMs);
        logger().info("%{public}s is empty or incomplete, as while another program writes it: "
                      "reading it again before writing",
                      m_writer->path());
        return true;
    }
    return m_readsLeft > 0;
}

void UserDefaults::readAgain() {
    if (!m_waiting)
        return;
    --m_readsLeft;
    // Takes the file in, decides on it once the wait is over, or waits on.
    if (!m_writer->retry() && m_waiting)
        m_readAgain.start(m_pauseMs);
    else
        stopWaiting();
}

void UserDefaults::stopWaiting() {
    m_waiting = false;
    m_readAgain.stop();
}

void UserDefaults::takeIn(const QMap<QString, QVariant>& theirs,
                          const QMap<QString, QByteArray>& theirTexts) {
    // Keys changed here since the file was last read or written keep their
    // values here; every other key takes the file's, and goes when it went there.
    QStringList changedKeys;
    QStringList keys = m_values.keys() + theirs.keys();
    keys.removeDuplicates();
    for (const QString& key : std::as_const(keys)) {
        if (m_touched.contains(key))
            continue;
        const auto mine = m_values.constFind(key);
        const auto found = theirs.constFind(key);
        if (found == theirs.cend()) {
            m_values.remove(key);
            m_texts.remove(key);
            changedKeys.append(key);
            continue;
        }
        // Their text goes back to the file, even for a value that reads the same.
        m_texts.insert(key, theirTexts.value(key));
        if (mine != m_values.cend() && *mine == *found && mine->typeId() == found->typeId())
            continue;
        m_values.insert(key, *found);
        changedKeys.append(key);
    }
    if (changedKeys.isEmpty())
        return;
    logger().info("Took in %lld settings changed in %{public}s by another writer",
                  qint64(changedKeys.size()), m_writer->path());
    // Told on the next turn of the event loop: whoever follows a key may
    // change settings in turn, which is not to happen in the middle of a write.
    QMetaObject::invokeMethod(
        this,
        [this, changedKeys] {
            for (const QString& key : changedKeys)
                Q_EMIT changed(key);
        },
        Qt::QueuedConnection);
}

void UserDefaults::writeSoon(const QString& key) {
    m_touched.insert(key);
    if (m_changed)
        return;
    m_changed = true;
    // The changes of one turn of the event loop go to the disk together.
    QTimer::singleShot(0, this, &UserDefaults::writeChanges);
}

void UserDefaults::store(const QString& key, const QVariant& value) {
    const auto found = m_values.constFind(key);
    if (found == m_values.cend() || *found != value || found->typeId() != value.typeId()) {
        m_values.insert(key, value);
        m_texts.remove(key);
        writeSoon(key);
    }
    Q_EMIT changed(key);
}
