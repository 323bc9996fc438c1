/*
 * Copies a file or a whole folder tree to a target path that must not already exist. A shared
 * cancel flag is checked between chunks and between folder entries. On any failure the partial
 * target is removed and a message naming the file is returned. Files stream in 1 MiB chunks, links
 * inside folders are recreated with the same text rather than followed, and folders are walked in
 * name order. Copies start out owner-only and receive the source's permissions, plus owner access,
 * once complete.
 */
#include "features/fileshelf/ShelfCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <optional>
#include <unistd.h>

namespace {
// Cancellation is checked between chunks, so even a large file stops within one chunk.
constexpr qint64 chunkSize = 1 << 20;

struct Failure {
    QString text;
};

QString quoted(const QString& path) {
    // Messages name only the last path component, in curly quotes.
    return QStringLiteral("\u201C%1\u201D").arg(QFileInfo(path).fileName());
}

std::optional<Failure> copyFile(const QString& source, const QString& target,
                                const std::atomic_bool& cancelled) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return Failure{QStringLiteral("Cannot read %1: %2").arg(quoted(source), in.errorString())};
    QFile out(target);
    // Only the owner may read the copy while it grows; it gets the source's
    // permissions once it is whole.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return Failure{
            QStringLiteral("Cannot write %1: %2").arg(quoted(target), out.errorString())};
    QByteArray buffer;
    while (true) {
        if (cancelled.load())
            return Failure{QStringLiteral("The copy was cancelled")};
        buffer = in.read(chunkSize);
        // An empty read means either the end of the file or an error; the error state tells the
        // two apart.
        if (buffer.isEmpty()) {
            if (in.error() != QFileDevice::NoError)
                return Failure{
                    QStringLiteral("Cannot read %1: %2").arg(quoted(source), in.errorString())};
            break;
        }
        if (out.write(buffer) != buffer.size())
            return Failure{
                QStringLiteral("Cannot write %1: %2").arg(quoted(target), out.errorString())};
    }
    if (!out.flush())
        return Failure{
            QStringLiteral("Cannot write %1: %2").arg(quoted(target), out.errorString())};
    // Set after the flush, so no buffered write can change the time afterwards.
    out.setFileTime(in.fileTime(QFileDevice::FileModificationTime),
                    QFileDevice::FileModificationTime);
    out.close();
    if (out.error() != QFileDevice::NoError)
        return Failure{
            QStringLiteral("Cannot write %1: %2").arg(quoted(target), out.errorString())};
    // The shelf must stay able to replace and delete its copy.
    out.setPermissions(in.permissions() | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return std::nullopt;
}

std::optional<Failure> copyLink(const QString& source, const QString& target) {
    const QByteArray sourcePath = QFile::encodeName(source);
    QByteArray linkText(4096, Qt::Uninitialized);
    // A length equal to the buffer size may mean the text was cut short, so it is treated as
    // failure; readlink adds no terminator, and truncate gives the array one.
    const ssize_t length = ::readlink(sourcePath.constData(), linkText.data(), linkText.size());
    if (length < 0 || length >= linkText.size())
        return Failure{QStringLiteral("Cannot read the link %1").arg(quoted(source))};
    linkText.truncate(length);
    // The link keeps the same text, so a relative link resolves against its new location.
    if (::symlink(linkText.constData(), QFile::encodeName(target).constData()) != 0)
        return Failure{QStringLiteral("Cannot create the link %1: %2")
                           .arg(quoted(target), QString::fromLocal8Bit(std::strerror(errno)))};
    return std::nullopt;
}

std::optional<Failure> copyFolder(const QString& source, const QString& target,
                                  const std::atomic_bool& cancelled) {
    const QFileInfo info(source);
    // A folder needs read permission to be listed and execute permission to be entered.
    if (!info.isReadable() || !info.isExecutable())
        return Failure{QStringLiteral("Cannot read the folder %1").arg(quoted(source))};
    // mkdir fails if the target exists; the folder stays owner-only while it fills.
    if (!QDir().mkdir(target,
                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return Failure{QStringLiteral("Cannot create the folder %1").arg(quoted(target))};
    const QDir folder(source);
    // Hidden and system entries are included; entries that are neither links, folders nor files
    // are skipped.
    const QFileInfoList entries = folder.entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (cancelled.load())
            return Failure{QStringLiteral("The copy was cancelled")};
        const QString to = QDir(target).filePath(entry.fileName());
        std::optional<Failure> failure;
        // Links are tested first because isDir and isFile follow links, which would copy the
        // destination instead of the link.
        if (entry.isSymLink())
            failure = copyLink(entry.filePath(), to);
        else if (entry.isDir())
            failure = copyFolder(entry.filePath(), to, cancelled);
        else if (entry.isFile())
            failure = copyFile(entry.filePath(), to, cancelled);
        if (failure)
            return failure;
    }
    // The source's permissions come after the contents, so a read-only source folder does not
    // block writing into the copy.
    QFile::setPermissions(target, info.permissions() | QFileDevice::ReadOwner |
                                      QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return std::nullopt;
}

void removeTarget(const QString& target) {
    const QFileInfo info(target);
    // A link to a folder is removed as a link, without descending into what it points to.
    if (info.isDir() && !info.isSymLink())
        QDir(target).removeRecursively();
    else
        QFile::remove(target);
}
} // namespace

namespace ShelfCopy {

Result copy(const QString& source, const QString& target, const std::atomic_bool& cancelled) {
    // exists() follows links and reports a dangling link as absent; isSymLink catches that case.
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
        return {false, QStringLiteral("%1 already exists").arg(quoted(target)), 0};
    const QFileInfo info(source);
    std::optional<Failure> failure;
    // At the top level QFileInfo follows links, so a source that is a link is copied as what it
    // points to.
    if (info.isDir())
        failure = copyFolder(source, target, cancelled);
    else if (info.isFile())
        failure = copyFile(source, target, cancelled);
    else
        failure = Failure{QStringLiteral("%1 is neither a file nor a folder").arg(quoted(source))};

    if (failure) {
        removeTarget(target);
        return {false, failure->text, 0};
    }
    const QFileInfo copied(target);
    if (!copied.exists())
        return {false, QStringLiteral("Cannot read the attributes of %1").arg(quoted(target)), 0};
    // For a folder this is the size the system reports for the folder entry itself, not the total
    // of its contents.
    return {true, {}, copied.size()};
}

} // namespace ShelfCopy
