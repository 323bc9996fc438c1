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
    return save([bytes] { return std::optional(bytes); });
}

bool StoreWriter::save(Compose compose) {
    m_compose = std::move(compose);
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

void StoreWriter::setAside() {
    m_unreadable = JsonCodec::moveAside(m_path, m_log).isEmpty() && QFileInfo::exists(m_path);
}

void StoreWriter::logLoadFailure(const char* what, bool opened) {
    m_log.error("Failed to load %s: %s", what,
                opened ? "The data couldn't be read because it isn't in the correct format."
                       : "The file couldn't be opened.");
}

bool StoreWriter::write() {
    // Made first: making them may find the file unreadable and set it aside.
    const std::optional<QByteArray> bytes = m_compose();
    // Held back by the owner, who tries again when the file is to be written.
    if (!bytes)
        return false;
    QString failure;
    if (m_unreadable) {
        // What could not be read is kept: nothing goes in its place before it is moved.
        QString reason;
        if (JsonCodec::moveAside(m_path, m_log, &reason).isEmpty() && QFileInfo::exists(m_path)) {
            failure = QStringLiteral("The unreadable file cannot be moved aside (%1)").arg(reason);
            JsonCodec::reportSave(m_path, failure, m_log);
        } else {
            m_unreadable = false;
        }
    }
    if (failure.isEmpty() && JsonCodec::writeFile(m_path, *bytes, m_log, &failure)) {
        m_pending = false;
        m_compose = {};
        m_timer.stop();
        m_nextRetryMs = firstRetryMs;
        setFailure({});
        Q_EMIT saved();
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
    // Only a name of this program's own, whole: a file the user keeps beside
    // the store ("settings.json.backup", a name with a newline after the six
    // letters) is never taken for a leftover.
    const QRegularExpression temporary(QRegularExpression::anchoredPattern(
        QStringLiteral("%1%2[A-Za-z0-9]{6}")
            .arg(QRegularExpression::escape(store.fileName()),
                 QRegularExpression::escape(QLatin1String(JsonCodec::temporaryCopyMark)))));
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
