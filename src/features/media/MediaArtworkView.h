#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <optional>

// A square of cover art: the image scaled to fill the square (aspect ratio
// kept, whatever overflows cut off) inside a rounded rectangle. Without an
// image it draws its placeholder, when it has one: an optional background
// filling the rounded square under a symbol centred in it.
class MediaArtworkView final : public QWidget {
    Q_OBJECT

public:
    struct Placeholder {
        QString symbol;
        double symbolSize = 0;
        QColor symbolColor;
        // Fills the rounded square behind the symbol; none leaves it clear.
        std::optional<QColor> background;
    };

    // `side` and `cornerRadius` in points; without a placeholder the view
    // draws nothing while it has no image.
    MediaArtworkView(double side, double cornerRadius, std::optional<Placeholder> placeholder,
                     QWidget* parent = nullptr);

    QImage image() const { return m_image; }
    // A null image shows the placeholder.
    void setImage(const QImage& image);
    bool hasImage() const { return !m_image.isNull(); }

    // The part of an image of `imageSize` that fills `frame`: the largest
    // centred rectangle of the frame's aspect ratio. Empty when either size
    // is empty.
    static QRectF aspectFillSource(const QSize& imageSize, const QSizeF& frame);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_cornerRadius;
    std::optional<Placeholder> m_placeholder;
    QImage m_image;
};
