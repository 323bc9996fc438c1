#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>

class Log;
class QFileDevice;

// The JSON form of every store: compact, every "/" escaped as "\/", dates as
// seconds since 2001-01-01 00:00:00 UTC with fraction, UUIDs upper-case, and
// members in the order the caller gives them. Decoding is strict: every member
// a record names is required with its type; unknown members are ignored; one
// bad element fails a whole list.
namespace JsonCodec {

// --- encoding: each function returns one encoded JSON fragment
QByteArray string(const QString& text);
QByteArray number(double value); // shortest form that reads back the same; non-finite gives 0
QByteArray integer(qint64 value);
QByteArray boolean(bool value);
QByteArray date(const QDateTime& value);
QByteArray uuid(const QUuid& value);
QByteArray null();

using Member = std::pair<const char*, QByteArray>;
QByteArray object(std::initializer_list<Member> members);
QByteArray array(const QList<QByteArray>& elements);

template <typename T, typename Encode> QByteArray array(const QList<T>& items, Encode encodeOne) {
    QList<QByteArray> parts;
    parts.reserve(items.size());
    for (const T& item : items)
        parts.append(encodeOne(item));
    return array(parts);
}

// --- dates
double secondsSinceReferenceDate(const QDateTime& value);
QDateTime dateFromReferenceSeconds(double seconds);

// --- decoding
// Reads members of one object; the first missing or mistyped member marks the
// reader failed, and every later read returns a neutral value.
class ObjectReader {
public:
    explicit ObjectReader(const QJsonValue& value);

    bool ok() const { return m_ok; }
    QString string(const char* key);
    double number(const char* key);
    qint64 integer(const char* key); // must be a whole number that fits
    bool boolean(const char* key);
    QDateTime date(const char* key);
    QUuid uuid(const char* key);
    // Optional members: absent or null gives none; a wrong type fails.
    std::optional<QString> optionalString(const char* key);
    std::optional<double> optionalNumber(const char* key);
    std::optional<QDateTime> optionalDate(const char* key);
    QJsonValue raw(const char* key) const { return m_object.value(QLatin1String(key)); }

private:
    QJsonValue require(const char* key, QJsonValue::Type type);
    QJsonObject m_object;
    bool m_ok;
};

std::optional<QJsonArray> parseArray(const QByteArray& bytes);

// Decodes a top-level array with decodeOne (which returns an empty optional
// for a bad element); any bad element fails the whole list.
template <typename T>
std::optional<QList<T>>
decodeArray(const QByteArray& bytes,
            const std::function<std::optional<T>(const QJsonValue&)>& decodeOne) {
    const auto elements = parseArray(bytes);
    if (!elements)
        return std::nullopt;
    QList<T> result;
    result.reserve(elements->size());
    for (const QJsonValue& element : *elements) {
        auto item = decodeOne(element);
        if (!item)
            return std::nullopt;
        result.append(std::move(*item));
    }
    return result;
}

// --- store files
enum class ReadStatus { Missing, Read, Failed };
struct FileRead {
    ReadStatus status = ReadStatus::Missing;
    QByteArray bytes;
};
FileRead readFile(const QString& path);
// What stands between a file's name and the six random letters or digits of
// a temporary copy that writeFile() makes beside it ("settings.json" gets
// "settings.json.tarvelo-save-a1B2c3"): a name of this program's own, so that
// what a cut-short write leaves can be told from the user's files.
inline constexpr char temporaryCopyMark[] = ".tarvelo-save-";
// Writes atomically (a temporary copy beside the file, renamed over it once
// every byte reached the disk, then the folder synced so that the new name
// lasts too); otherwise the old file stays as it was. A file that is a link
// is followed to the file it names. A new file is open to its owner only
// (0600); a file replaced keeps its mode, and one that is not writable is
// not replaced. False when the write failed (its reason in `failure` when
// given); the failure is logged as reportSave() does.
bool writeFile(const QString& path, const QByteArray& bytes, const Log& log,
               QString* failure = nullptr);
// Writes `bytes` to the open `file` and puts them on the disk (write, flush,
// fsync, each checked); the reason when any of it failed, empty when it all
// got there. A file about to replace another is written this way.
QString writeToDisk(QFileDevice& file, const QByteArray& bytes);
// Records how a save of `path` ended (`failure` empty: it succeeded). A
// failure is logged with its reason once; while saves of that path keep
// failing (a disk that stays full) nothing more is logged, until one succeeds.
void reportSave(const QString& path, const QString& failure, const Log& log);
// Moves an unreadable store aside as "<path>.unreadable-<time>" so that a later
// write does not destroy it; returns the new path, empty when nothing was moved.
// The move is logged; a move that fails is logged too, unless `failure` is
// given: it then receives the reason, for the caller to report.
QString moveAside(const QString& path, const Log& log, QString* failure = nullptr);

// --- list stores: a file holding one array of records that have toJson() and
// a decoder (StoreWriter::loadList() reads one).
// The list as a store file holds it.
template <typename T> QByteArray encodeList(const QList<T>& items) {
    return array(items, [](const T& item) { return item.toJson(); });
}

} // namespace JsonCodec
