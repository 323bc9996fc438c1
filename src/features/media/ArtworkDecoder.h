#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSize>

#include <functional>

// Turns encoded cover art into the image the views draw, never into the full
// bitmap of a high-resolution cover: the image is decoded straight at the
// size the largest view draws it, with a cap on what decoding may allocate.
namespace ArtworkDecoder {

// 80 points, the largest cover any view draws, at twice the pixel density.
constexpr int drawnSide = 160;
// A cover whose decoding would take more than this (in megabytes) has no
// image: 64 MB hold a 4096 x 4096 bitmap.
constexpr int allocationLimitMB = 64;

// The size an image of `size` is decoded at: its shorter side `side` (or
// less, when it is smaller already) and its longer side at most four times
// that; the aspect ratio is kept.
QSize decodedSize(const QSize& size, int side = drawnSide);

// Decodes on the calling thread; a null image for bytes that hold no image
// or one that would take more than the allocation limit.
QImage decode(const QByteArray& bytes, int side = drawnSide);

// Decodes on a worker thread. `done` runs later on the GUI thread, never
// inside this call and never once `context` is gone.
void decodeLater(const QByteArray& bytes, QObject* context,
                 std::function<void(const QImage& image)> done);

} // namespace ArtworkDecoder
