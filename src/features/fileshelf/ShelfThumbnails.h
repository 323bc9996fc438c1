#pragma once

#include "models/ShelfItem.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <atomic>
#include <memory>

// Pictures of the shelf's images, for their cells. A picture is the
// desktop's own thumbnail when the freedesktop thumbnail cache holds a
// current one ($XDG_CACHE_HOME/thumbnails/{normal,large}/<MD5 of the file's
// URI>.png whose Thumb::MTime is the file's modification time), else the
// image itself, read straight at the picture's size. Both are made on a
// worker thread and handed back on the GUI thread; a file that is not an
// image, or cannot be read, has none.
class ShelfThumbnails final : public QObject {
    Q_OBJECT
public:
    // The longest side of a picture, in pixels: the 40-point icon at twice
    // the pixel density.
    static constexpr int pixelSide = 80;
    // Reading an image (or a cached thumbnail) that would take more than
    // this, in megabytes, gives no picture.
    static constexpr int allocationLimitMB = 64;

    // `cacheFolder` empty: $XDG_CACHE_HOME, or ~/.cache without it.
    explicit ShelfThumbnails(const QString& cacheFolder = {}, QObject* parent = nullptr);
    ~ShelfThumbnails() override;

    // The item's picture when it has been made; otherwise a null image, and
    // the picture is started (once per item) and announced by ready().
    QImage thumbnail(const ShelfItem& item);
    // Forgets every item but these; a picture still on its way for another
    // is dropped when it arrives.
    void keepOnly(const QList<ShelfItem>& items);

    // The picture of the file at `path`, at most `side` pixels on its longer
    // side (any thread).
    static QImage make(const QString& path, const QString& cacheFolder, int side = pixelSide);

Q_SIGNALS:
    void ready(const QUuid& id, const QImage& image);

private:
    QString m_cacheFolder;
    QHash<QUuid, QImage> m_pictures;
    // The request running for each item; a reply that is not its item's
    // latest is dropped.
    QHash<QUuid, quint64> m_pending;
    quint64 m_lastRequest = 0;
    std::shared_ptr<std::atomic_bool> m_alive;
};
