#pragma once

#include "models/StockTicker.h"

#include <QFont>
#include <QList>
#include <QWidget>

class QTimer;
class QVariantAnimation;
class StockTickerManager;

// The stock ticker of the hover bar: one symbol with its price, direction
// arrow and percentage at a time (a small progress sign while it has no
// quote), or the chart symbol alone when the list is empty. Symbols the
// service does not know are left out. With two symbols or more it moves on
// to the next every 3 s while on screen, the new one rising in from below as
// the old one leaves upwards, both fading, one line's height apart. It asks
// for a line's height but takes the full height of the row it is laid out
// in, so the sliding lines are cut only at the row's edges. It starts at the
// first symbol each time it is made; when the list shrinks past the shown
// one it goes back to the first. Its width is that of the widest entry, so
// the bar does not shift as the entries turn.
class StockTickerCycleView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int cycleIntervalMs = 3000;
    static constexpr int slideMs = 300;
    static constexpr int textPixels = 10;
    static constexpr int arrowPixels = 7;
    static constexpr int spacing = 3;
    static constexpr int spinnerFrame = 12;
    // The box of one line; the view asks for this height.
    static constexpr int lineHeight = 14;

    explicit StockTickerCycleView(StockTickerManager* manager, QWidget* parent = nullptr);

    int currentIndex() const { return m_currentIndex; }
    const QTimer* cycleTimer() const { return m_timer; }
    // What the 3 s timer does: the next entry, sliding.
    void advance();
    bool isSliding() const;
    // 0 when a slide starts, 1 when it ends (or none runs).
    double slideProgress() const;
    // How far below its resting place the entering entry is drawn, in pixels
    // (0 at rest); the leaving one is as far above.
    double enteringOffset() const;

    // The texts of the shown entry: symbol, price, arrow and percent, those
    // present, joined by spaces; empty when the list is empty.
    QString shownText() const;
    bool showsLoading() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Entry {
        QString symbol;
        bool hasQuote = false;
        QString price;
        QString arrow;
        QString percent;
        bool isUp = true;
    };

    // The tickers shown: the list without the symbols found unknown.
    QList<StockTicker> shownTickers() const;
    Entry entryAt(int index) const;
    int shownIndex() const;
    int entryWidth(const Entry& entry) const;
    void paintEntry(QPainter& painter, const Entry& entry, double yOffset, double opacity) const;
    void tickersChanged();
    void startCycling();
    void stopCycling();
    void updateFrames();
    void nameShownEntry();

    StockTickerManager* m_manager;
    QFont m_symbolFont;
    QFont m_textFont;
    QFont m_arrowFont;
    QList<StockTicker> m_shown;
    int m_currentIndex = 0;
    int m_previousIndex = -1;
    qsizetype m_count = 0;
    QTimer* m_timer = nullptr;
    QTimer* m_frames;
    QVariantAnimation* m_slide;
};
