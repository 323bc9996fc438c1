/*
 * Paints one stock row inside the swipe row delegate and gives the row's height, reading
 * everything through the list model's roles. Each row has a left column with the symbol and an
 * optional name. The right column holds the price and change, a not-found label, or a progress
 * sign while the quote loads. The right column is sized first, the left one takes the rest, and
 * both are centred vertically.
 */
#include "features/stockticker/StockTickerRowContent.h"

#include "extensions/NotchColors.h"
#include "features/stockticker/StockTickerListModel.h"
#include "ui/ActivityIndicator.h"

#include <QDateTime>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>

StockTickerRowContent::StockTickerRowContent(QObject* parent)
    : SwipeRowDelegate(parent), m_moment([] { return QDateTime::currentMSecsSinceEpoch(); }) {
    m_symbolFont = QGuiApplication::font();
    m_symbolFont.setPixelSize(12);
    m_symbolFont.setWeight(QFont::Bold);
    m_nameFont = QGuiApplication::font();
    m_nameFont.setPixelSize(10);
    // Price and change use the fixed-pitch system font, so digits have equal widths from row to
    // row.
    m_priceFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_priceFont.setPixelSize(12);
    m_changeFont = m_priceFont;
    m_changeFont.setPixelSize(10);
}

int StockTickerRowContent::contentHeight(int, const QModelIndex& index) const {
    const QFontMetricsF symbol(m_symbolFont);
    const QFontMetricsF name(m_nameFont);
    const QFontMetricsF price(m_priceFont);
    const QFontMetricsF change(m_changeFont);
    // The height is the taller column plus padding above and below. For example, a 15 px symbol
    // line with a 13 px name gives 15 + 1 + 13 = 29 on the left. If the right column is shorter,
    // the row is ceil(29) + 2 × verticalPadding.
    double left = symbol.height();
    if (!index.data(StockTickerListModel::nameRole).toString().isEmpty())
        left += 1 + name.height();
    // Without a quote the right column counts as the spinner frame, also for a not-found row.
    const double right = index.data(StockTickerListModel::hasQuoteRole).toBool()
                             ? price.height() + 1 + change.height()
                             : spinnerFrame;
    return static_cast<int>(std::ceil(std::max(left, right))) + 2 * verticalPadding;
}

void StockTickerRowContent::paintContent(QPainter* painter, const QRect& rect,
                                         const QModelIndex& index,
                                         const QStyleOptionViewItem&) const {
    // Padding comes off all four sides before any layout.
    const QRectF area = QRectF(rect).adjusted(padding, verticalPadding, -padding, -verticalPadding);
    // save and restore keep the font, pen and hints set here from reaching whatever paints after.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::TextAntialiasing, true);

    // Right column first: the left one takes what it leaves.
    double rightWidth = spinnerFrame;
    const bool hasQuote = index.data(StockTickerListModel::hasQuoteRole).toBool();
    if (index.data(StockTickerListModel::notFoundRole).toBool()) {
        const QFontMetricsF metrics(m_nameFont);
        // The label never takes more than half the row; longer text is elided.
        rightWidth = std::min(area.width() / 2, metrics.horizontalAdvance(notFoundText));
        painter->setFont(m_nameFont);
        painter->setPen(NotchColors::secondary());
        painter->drawText(QRectF(area.right() - rightWidth, area.top(), rightWidth, area.height()),
                          Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                          metrics.elidedText(notFoundText, Qt::ElideRight, rightWidth));
    } else if (hasQuote) {
        const QString price = index.data(StockTickerListModel::priceTextRole).toString();
        const QString change = index.data(StockTickerListModel::changeTextRole).toString();
        const QColor direction = index.data(StockTickerListModel::isUpRole).toBool()
                                     ? NotchColors::systemGreen()
                                     : NotchColors::systemRed();
        const QFontMetricsF priceMetrics(m_priceFont);
        const QFontMetricsF changeMetrics(m_changeFont);
        // The width is the wider of price and change, capped at half. In a 200 px area with 60 and
        // 90 px texts the column is 90 px, and both lines are right-aligned in it.
        rightWidth = std::min(area.width() / 2, std::max(priceMetrics.horizontalAdvance(price),
                                                         changeMetrics.horizontalAdvance(change)));
        const double total = priceMetrics.height() + 1 + changeMetrics.height();
        // The two-line block is centred vertically in the padded area.
        const double top = area.top() + (area.height() - total) / 2;
        const QRectF column(area.right() - rightWidth, top, rightWidth, total);
        painter->setFont(m_priceFont);
        painter->setPen(Qt::white);
        painter->drawText(QRectF(column.left(), top, rightWidth, priceMetrics.height()),
                          Qt::AlignRight | Qt::AlignVCenter,
                          priceMetrics.elidedText(price, Qt::ElideRight, rightWidth));
        painter->setFont(m_changeFont);
        painter->setPen(direction);
        painter->drawText(QRectF(column.left(), top + priceMetrics.height() + 1, rightWidth,
                                 changeMetrics.height()),
                          Qt::AlignRight | Qt::AlignVCenter,
                          changeMetrics.elidedText(change, Qt::ElideRight, rightWidth));
    } else {
        // The platform's small progress sign at 0.6 of its size, in a 20 x 20 frame.
        const QRectF frame(area.right() - spinnerFrame, area.center().y() - spinnerFrame / 2.0,
                           spinnerFrame, spinnerFrame);
        // With the 20 px frame the sign is 12 px square, centred in it.
        const double side = spinnerFrame * 0.6;
        QColor tint(Qt::white);
        tint.setAlphaF(0.8f);
        ActivityIndicator::paint(
            *painter,
            QRectF(frame.center().x() - side / 2, frame.center().y() - side / 2, side, side),
            m_moment(), tint);
    }

    // Floored at zero so a very narrow row gets an empty width, not a negative one. In the 200 px
    // example the left column gets 110 px minus spacing.
    const double leftWidth = std::max(0.0, area.width() - rightWidth - spacing);
    const QString symbol = index.data(Qt::DisplayRole).toString();
    const QString name = index.data(StockTickerListModel::nameRole).toString();
    const QFontMetricsF symbolMetrics(m_symbolFont);
    const QFontMetricsF nameMetrics(m_nameFont);
    const double total = symbolMetrics.height() + (name.isEmpty() ? 0 : 1 + nameMetrics.height());
    const double top = area.top() + (area.height() - total) / 2;
    painter->setFont(m_symbolFont);
    painter->setPen(Qt::white);
    painter->drawText(QRectF(area.left(), top, leftWidth, symbolMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      symbolMetrics.elidedText(symbol, Qt::ElideRight, leftWidth));
    if (!name.isEmpty()) {
        painter->setFont(m_nameFont);
        painter->setPen(NotchColors::secondary());
        painter->drawText(
            QRectF(area.left(), top + symbolMetrics.height() + 1, leftWidth, nameMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            nameMetrics.elidedText(name, Qt::ElideRight, leftWidth));
    }
    painter->restore();
}
