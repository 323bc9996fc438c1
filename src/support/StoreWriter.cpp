#include "support/StoreWriter.h"

#include "support/JsonCodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

StoreWriter::StoreWriter(const QString& path, const Log& log, QObject* parent)
    : QObject(parent), m_path(path), m_log(log) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &StoreWriter::retry);
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &StoreWriter::retry);
    removeLeftovers(m_path, m_log);
}

StoreWriter::~StoreWriter() {
    retry();
}

bool StoreWriter::save(const QByteArray& bytes) {
    m_bytes = bytes;
    m_pending = true;
    return write();
}

bool StoreWriter::retry() {
    if (!m_pending)
        return true;
    // This try ends the wait; failing, it sets the next, longer one.
    m_timer.stop();
    return write();
}

bool StoreWriter::write() {
    QString failure;
    if (JsonCodec::writeFile(m_path, m_bytes, m_log, &failure)) {
        m_pending = false;
        m_bytes.clear();
        m_timer.stop();
        m_nextRetryMs = firstRetryMs;
        setFailure({});
        return true;
    }
    // A failure always has a reason to show.
    setFailure(failure.isEmpty() ? QStringLiteral("Unknown error") : failure);
    if (m_timer.isActive())
        return false; // a change between two retries keeps their schedule
    m_timer.start(m_nextRetryMs);
    m_nextRetryMs = std::min(m_nextRetryMs * 2, maxRetryMs);
    return false;
}

void StoreWriter::setFailure(const QString& failure) {
    if (failure == m_failure)
        return;
    m_failure = failure;
    Q_EMIT failureChanged(m_failure);
}

int StoreWriter::removeLeftovers(const QString& path, const Log& log) {
    const QFileInfo store(path);
    const QDir folder = store.absoluteDir();
    if (!folder.exists())
        return 0;
    // QSaveFile's temporary copy: the file name, a dot and six random letters or digits.
    const QRegularExpression temporary(
        QStringLiteral("^%1\\.[A-Za-z0-9]{6}$").arg(QRegularExpression::escape(store.fileName())));
    int removed = 0;
    const QFileInfoList entries =
        folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries) {
        if (!temporary.match(entry.fileName()).hasMatch())
            continue;
        if (QFile::remove(entry.absoluteFilePath())) {
            ++removed;
            log.info("Removed %{public}s, left by an interrupted save", entry.absoluteFilePath());
        } else {
            log.error("Cannot remove %{public}s, left by an interrupted save",
                      entry.absoluteFilePath());
        }
    }
    return removed;
}
