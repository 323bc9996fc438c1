#include "features/fileshelf/ShelfThumbnails.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>
#include <QPointer>
#include <QSet>
#include <QStandardPaths>
#include <QThreadPool>
#include <QUrl>

#include <algorithm>

namespace {

// The largest thumbnails the cache holds ("xx-large") are 1024 pixels
// across; a larger file there is not a thumbnail.
constexpr int kLargestCachedSide = 1024;

// At most `side` pixels on the longer side, the aspect ratio kept; an image
// that fits already keeps its size.
QSize fitted(const QSize& size, int side) {
    if (size.width() <= side && size.height() <= side)
        return size;
    return size.scaled(side, side, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

QImage shrunk(const QImage& image, int side) {
    const QSize size = fitted(image.size(), side);
    return size == image.size()
               ? image
               : image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Reads the image at most `side` pixels on its longer side: at that size
// straight away where the format can (JPEG decodes at a fraction of the
// work), or read whole within the allocation limit and scaled down.
QImage readFitted(QImageReader& reader, int side) {
    reader.setAllocationLimit(ShelfThumbnails::allocationLimitMB);
    const QSize size = reader.size();
    if (size.isValid() && !size.isEmpty()) {
        const QSize target = fitted(size, side);
        if (target != size)
            reader.setScaledSize(target);
    }
    const QImage image = reader.read();
    return image.isNull() ? QImage() : shrunk(image, side);
}

// The desktop's thumbnail of the file, when the cache holds one made from
// the file as it is now.
QImage cachedThumbnail(const QFileInfo& file, const QString& cacheFolder, int side) {
    if (cacheFolder.isEmpty())
        return {};
    const QByteArray uri = QUrl::fromLocalFile(file.absoluteFilePath()).toEncoded();
    const QString name =
        QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex()) +
        QStringLiteral(".png");
    const qint64 modified = file.lastModified().toSecsSinceEpoch();
    const QDir thumbnails(QDir(cacheFolder).filePath(QStringLiteral("thumbnails")));
    for (const char* size : {"normal", "large"}) {
        QImageReader reader(thumbnails.filePath(QLatin1String(size) + u'/' + name), "png");
        reader.setAllocationLimit(ShelfThumbnails::allocationLimitMB);
        const QSize stored = reader.size();
        if (!stored.isValid() || stored.width() > kLargestCachedSide ||
            stored.height() > kLargestCachedSide)
            continue;
        // Read whole: the reader's own text keys cannot hold the "::" of
        // "Thumb::MTime", the image's can.
        const QImage image = reader.read();
        bool ok = false;
        const qint64 stamp = image.text(QStringLiteral("Thumb::MTime")).toLongLong(&ok);
        if (image.isNull() || !ok || stamp != modified)
            continue; // none, or made from an older state of the file
        return shrunk(image, side);
    }
    return {};
}

} // namespace

ShelfThumbnails::ShelfThumbnails(const QString& cacheFolder, QObject* parent)
    : QObject(parent),
      m_cacheFolder(cacheFolder.isEmpty()
                        ? QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
                        : cacheFolder),
      m_alive(std::make_shared<std::atomic_bool>(true)) {}

ShelfThumbnails::~ShelfThumbnails() {
    m_alive->store(false);
}

QImage ShelfThumbnails::make(const QString& path, const QString& cacheFolder, int side) {
    const QFileInfo file(path);
    if (side < 1 || !file.isFile())
        return {};
    const QMimeDatabase types;
    if (!types.mimeTypeForFile(file).name().startsWith(QLatin1String("image/")))
        return {};
    QImage picture = cachedThumbnail(file, cacheFolder, side);
    if (picture.isNull()) {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        picture = readFitted(reader, side);
    }
    return picture;
}

QImage ShelfThumbnails::thumbnail(const ShelfItem& item) {
    const auto made = m_pictures.constFind(item.id);
    if (made != m_pictures.constEnd())
        return *made;
    if (m_pending.contains(item.id) || !item.url.isLocalFile())
        return {};
    const quint64 request = ++m_lastRequest;
    m_pending.insert(item.id, request);
    QPointer<ShelfThumbnails> guard(this);
    QThreadPool::globalInstance()->start([guard, alive = m_alive, id = item.id, request,
                                          path = item.url.toLocalFile(),
                                          cacheFolder = m_cacheFolder] {
        if (!alive->load())
            return;
        QImage picture = make(path, cacheFolder);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, id, request, picture = std::move(picture)] {
                if (!guard || guard->m_pending.value(id) != request)
                    return; // gone, or asked again since
                guard->m_pending.remove(id);
                guard->m_pictures.insert(id, picture);
                if (!picture.isNull())
                    Q_EMIT guard->ready(id, picture);
            },
            Qt::QueuedConnection);
    });
    return {};
}

void ShelfThumbnails::keepOnly(const QList<ShelfItem>& items) {
    QSet<QUuid> kept;
    for (const ShelfItem& item : items)
        kept.insert(item.id);
    m_pictures.removeIf([&](const auto& entry) { return !kept.contains(entry.key()); });
    m_pending.removeIf([&](const auto& entry) { return !kept.contains(entry.key()); });
}
