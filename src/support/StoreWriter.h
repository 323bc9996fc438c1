#pragma once

#include "support/Log.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

// Keeps one store file on the disk in step with what the program shows.
// save() writes the whole file atomically (JsonCodec::writeFile: the old file
// stays byte for byte unless every new byte reached the disk). A write that
// fails is not given up: its bytes are held and tried again on a timer, first
// after firstRetryMs and then twice as long each time it still fails (never
// longer than maxRetryMs), once more when the application quits and when the
// writer goes. A newer save() takes the place of the held bytes. failure()
// says why the last write failed until one succeeds; the failure is logged
// once, however often the retries fail.
//
// At creation the writer removes what a write that was cut short (the
// program killed mid-write) left beside the file: only files named like its
// own temporary copies, "<file name>.XXXXXX".
class StoreWriter final : public QObject {
    Q_OBJECT
public:
    static constexpr int firstRetryMs = 1000;
    static constexpr int maxRetryMs = 60 * 1000;

    StoreWriter(const QString& path, const Log& log, QObject* parent = nullptr);
    ~StoreWriter() override;

    QString path() const { return m_path; }

    // Writes `bytes` now; false when they could not be written (they are then
    // held and retried).
    bool save(const QByteArray& bytes);
    // Writes the held bytes now, when there are any; true when nothing is
    // left to write. The retry timer's tick.
    bool retry();
    bool isPending() const { return m_pending; }
    // The reason the last write failed ("No space left on device"); empty
    // while everything is on the disk.
    QString failure() const { return m_failure; }
    // The timer of the next retry; active only while a write is held.
    const QTimer* retryTimer() const { return &m_timer; }

    // Removes the temporary copies a cut-short write of `path` left beside
    // it; returns how many went.
    static int removeLeftovers(const QString& path, const Log& log);

Q_SIGNALS:
    void failureChanged(const QString& failure);

private:
    bool write();
    void setFailure(const QString& failure);

    const QString m_path;
    const Log m_log;
    QByteArray m_bytes;
    bool m_pending = false;
    QString m_failure;
    int m_nextRetryMs = firstRetryMs;
    // Held by value, outside the object tree: only the writer drives it.
    QTimer m_timer;
};
