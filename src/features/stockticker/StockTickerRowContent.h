#pragma once

#include "ui/SwipeRowDelegate.h"

#include <QFont>

// Draws one row of the stock list: the symbol (12 points, bold, white) with
// its name under it when it has one (10 points, secondary colour, one line);
// on the right the price (12 points, monospaced, white) over the change and
// percentage in the direction's colour (10 points, monospaced), or a small
// progress sign while there is no quote, or "Not found" (10 points, secondary
// colour) for a symbol the service does not know. Padded 4 at the sides, 3
// above and below, 8 between the columns.
class StockTickerRowContent final : public SwipeRowDelegate {
    Q_OBJECT
public:
    static constexpr int padding = 4;
    static constexpr int verticalPadding = 3;
    static constexpr int spacing = 8;
    static constexpr int spinnerFrame = 20;
    static inline const QString notFoundText = QStringLiteral("Not found");

    explicit StockTickerRowContent(QObject* parent = nullptr);

    // The moment the progress signs are drawn at (tests fix it).
    void setMomentSource(std::function<qint64()> moment) { m_moment = std::move(moment); }

protected:
    void paintContent(QPainter* painter, const QRect& rect, const QModelIndex& index,
                      const QStyleOptionViewItem& option) const override;
    int contentHeight(int width, const QModelIndex& index) const override;

private:
    QFont m_symbolFont;
    QFont m_nameFont;
    QFont m_priceFont;
    QFont m_changeFont;
    std::function<qint64()> m_moment;
};
