/*
 * Draws a fixed square of cover art clipped to a rounded rectangle, cropping the image to fill the
 * square, or else a centred placeholder symbol on an optional background. The side is set once, in
 * the constructor; setImage only swaps the image and repaints.
 */
#include "features/media/MediaArtworkView.h"

#include "support/SafeNumber.h"
#include "support/Symbols.h"
#include "ui/Accessibility.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

MediaArtworkView::MediaArtworkView(double side, double cornerRadius,
                                   std::optional<Placeholder> placeholder, QWidget* parent)
    : QWidget(parent), m_cornerRadius(SafeNumber::clamp(cornerRadius, 0, 1000, 0)),
      m_placeholder(std::move(placeholder)) {
    // The side is clamped to 0...4096 and rounded up, so a side of 24.3 gives a 25-pixel square
    // and a negative or non-finite side gives 0.
    const int pixels = SafeNumber::toInt(std::ceil(SafeNumber::clamp(side, 0, 4096, 0)), 0);
    setFixedSize(pixels, pixels);
    Accessibility::describe(
        this, {.role = QAccessible::Graphic, .name = [] { return QStringLiteral("Artwork"); }});
}

void MediaArtworkView::setImage(const QImage& image) {
    // The same image shared again has the same cache key, so no repaint is asked for.
    if (image.cacheKey() == m_image.cacheKey())
        return;
    m_image = image;
    update();
}

QRectF MediaArtworkView::aspectFillSource(const QSize& imageSize, const QSizeF& frame) {
    if (imageSize.isEmpty() || frame.isEmpty())
        return {};
    const double imageWidth = imageSize.width();
    const double imageHeight = imageSize.height();
    // The larger ratio makes the image cover the frame on both axes. An image of 200x100 in a
    // 50x50 frame gives scale max(0.25, 0.5) = 0.5, so the source is 100x100 at (50, 0): the
    // middle square, both sides cut off.
    const double scale = std::max(frame.width() / imageWidth, frame.height() / imageHeight);
    const double width = frame.width() / scale;
    const double height = frame.height() / scale;
    return {(imageWidth - width) / 2, (imageHeight - height) / 2, width, height};
}

void MediaArtworkView::paintEvent(QPaintEvent*) {
    if (m_image.isNull() && !m_placeholder)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF frame = rect();
    QPainterPath outline;
    outline.addRoundedRect(frame, m_cornerRadius, m_cornerRadius);
    // The clip rounds the corners of the image as well as of the placeholder fill.
    painter.setClipPath(outline);

    if (!m_image.isNull()) {
        painter.drawImage(frame, m_image, aspectFillSource(m_image.size(), frame.size()));
        return;
    }
    if (m_placeholder->background)
        painter.fillPath(outline, *m_placeholder->background);
    // The symbol is never drawn larger than the square; a size of 0 draws no symbol.
    const double side = std::min(m_placeholder->symbolSize, frame.width());
    if (side > 0) {
        const QRectF box(frame.center().x() - side / 2, frame.center().y() - side / 2, side, side);
        Symbols::paint(painter, box, m_placeholder->symbol, m_placeholder->symbolColor);
    }
}
