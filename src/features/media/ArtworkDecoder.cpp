#include "features/media/ArtworkDecoder.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <utility>

namespace ArtworkDecoder {

QSize decodedSize(const QSize& size, int side) {
    if (size.isEmpty() || side <= 0)
        return {};
    QSize target = size;
    if (std::min(size.width(), size.height()) > side)
        target = size.scaled(side, side, Qt::KeepAspectRatioByExpanding);
    // A banner of a cover is cut to a square when drawn: four squares of it
    // are more than any view shows.
    const int longest = 4 * side;
    if (std::max(target.width(), target.height()) > longest)
        target = target.scaled(longest, longest, Qt::KeepAspectRatio);
    return target.expandedTo(QSize(1, 1));
}

QImage decode(const QByteArray& bytes, int side) {
    if (bytes.isEmpty())
        return {};
    QByteArray data = bytes;
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    reader.setAllocationLimit(allocationLimitMB);
    // Most readers tell the size before decoding, and decode straight at the
    // smaller size (JPEG at a fraction of the work); the others hand back the
    // full image, which is scaled down at once.
    const QSize size = reader.size();
    QSize target = decodedSize(size, side);
    if (target.isValid() && target != size)
        reader.setScaledSize(target);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (!target.isValid())
        target = decodedSize(image.size(), side);
    if (image.size() != target)
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

void decodeLater(const QByteArray& bytes, QObject* context,
                 std::function<void(const QImage& image)> done) {
    if (!context || !done)
        return;
    QPointer<QObject> guard(context);
    QThreadPool::globalInstance()->start([guard, bytes, done = std::move(done)]() mutable {
        QImage image = decode(bytes);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, done = std::move(done), image = std::move(image)] {
                if (guard)
                    done(image);
            },
            Qt::QueuedConnection);
    });
}

} // namespace ArtworkDecoder
