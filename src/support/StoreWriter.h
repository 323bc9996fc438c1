#pragma once

#include "support/JsonCodec.h"
#include "support/Log.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

// Keeps one store file on the disk in step with what the program shows.
// save() writes the whole file atomically (JsonCodec::writeFile: the old file
// stays byte for byte unless every new byte reached the disk). A write that
// fails is not given up: it is held and tried again on a timer, first after
// firstRetryMs and then twice as long each time it still fails (never longer
// than maxRetryMs), once more when the application quits and when the writer
// goes. A newer save() takes the place of the held one. failure() says why
// the last write failed until one succeeds; the failure is logged once,
// however often the retries fail.
//
// The owner's compose may hold a write back (the file is not to be written
// yet): the write then waits, failing nothing and setting no retry of its
// own, until the owner calls retry().
//
// A file that its owner could not read is set aside (setAside()) before
// anything is written in its place; while it cannot be moved (a read-only
// folder), writes are held with that reason and each retry tries the move
// again first.
//
// At creation the writer removes what a write that was cut short (the
// program killed mid-write) left beside the file: only files named like its
// own temporary copies, "<file name>.tarvelo-save-XXXXXX".
class StoreWriter final : public QObject {
    Q_OBJECT
public:
    static constexpr int firstRetryMs = 1000;
    static constexpr int maxRetryMs = 60 * 1000;
    // Makes the bytes of a write at the moment it is tried; none when the
    // file is not to be written yet.
    using Compose = std::function<std::optional<QByteArray>()>;

    StoreWriter(const QString& path, const Log& log, QObject* parent = nullptr);
    ~StoreWriter() override;

    QString path() const { return m_path; }

    // Writes `bytes` now; false when they could not be written (they are then
    // held and retried) or were held back.
    bool save(const QByteArray& bytes);
    // As save(bytes), with the bytes made by `compose` for this write and
    // again for each retry, so that a retry writes what holds by then.
    bool save(Compose compose);
    // Writes what is held now, when anything is; true when nothing is left
    // to write. The retry timer's tick.
    bool retry();
    bool isPending() const { return m_pending; }
    // The reason the last write failed ("No space left on device"); empty
    // while everything is on the disk.
    QString failure() const { return m_failure; }
    // The timer of the next retry; active only while a write is held.
    const QTimer* retryTimer() const { return &m_timer; }

    // The file at path() cannot be read: moves it aside now
    // (JsonCodec::moveAside), so that no write destroys it. When it cannot be
    // moved, no write reaches path() until it is.
    void setAside();
    // Whether an unreadable file still waits to be moved aside.
    bool holdsUnreadableFile() const { return m_unreadable; }

    // Reads the list of records the file holds (JsonCodec::encodeList's
    // form). A missing file is an empty list. A file that cannot be read or
    // decoded is logged ("Failed to load <what>: ...", `what` naming the
    // records, as "note items"), set aside, and gives an empty list too.
    template <typename T>
    QList<T> loadList(const char* what,
                      const std::function<std::optional<T>(const QJsonValue&)>& decodeOne);

    // Removes the temporary copies a cut-short write of `path` left beside
    // it; returns how many went.
    static int removeLeftovers(const QString& path, const Log& log);

Q_SIGNALS:
    void failureChanged(const QString& failure);
    // A write reached the disk.
    void saved();

private:
    bool write();
    void setFailure(const QString& failure);
    void logLoadFailure(const char* what, bool opened);

    const QString m_path;
    const Log m_log;
    Compose m_compose;
    bool m_pending = false;
    bool m_unreadable = false;
    QString m_failure;
    int m_nextRetryMs = firstRetryMs;
    // Held by value, outside the object tree: only the writer drives it.
    QTimer m_timer;
};

template <typename T>
QList<T>
StoreWriter::loadList(const char* what,
                      const std::function<std::optional<T>(const QJsonValue&)>& decodeOne) {
    const JsonCodec::FileRead file = JsonCodec::readFile(m_path);
    if (file.status == JsonCodec::ReadStatus::Missing)
        return {};
    std::optional<QList<T>> decoded;
    if (file.status == JsonCodec::ReadStatus::Read)
        decoded = JsonCodec::decodeArray<T>(file.bytes, decodeOne);
    if (decoded)
        return std::move(*decoded);
    logLoadFailure(what, file.status == JsonCodec::ReadStatus::Read);
    setAside();
    return {};
}
