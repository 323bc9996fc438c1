/*
 * Shows one stock entry at a time in a fixed-width row, cycling through the manager's tickers
 * except those marked not found that have no quote. m_shown holds that filtered list and is
 * rebuilt on every tickersChanged or quotesChanged signal. m_currentIndex points into it, and
 * m_previousIndex names the entry leaving during a slide, or is -1 otherwise. A cycle timer exists
 * only while the view is shown with two entries or more; each timeout calls advance, which starts
 * the eased slide that paintEvent reads as progress. A separate frame timer repaints only while
 * the shown entry still waits for its quote.
 */
#include "features/stockticker/StockTickerCycleView.h"

#include "extensions/NotchColors.h"
#include "features/stockticker/StockTickerManager.h"
#include "support/Symbols.h"
#include "ui/ActivityIndicator.h"
#include "ui/ShownWatch.h"

#include <QDateTime>
#include <QEasingCurve>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

// Side in pixels of the chart symbol drawn when no ticker is shown; it is also the width asked for
// then.
constexpr int kEmptySymbol = 10;

QColor whiteAt(double opacity) {
    QColor color(Qt::white);
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

QColor directionColor(bool isUp) {
    return isUp ? NotchColors::systemGreen() : NotchColors::systemRed();
}

// Rounds up, so the summed widths are never smaller than the text that is drawn.
int textWidth(const QFont& font, const QString& text) {
    return static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

} // namespace

StockTickerCycleView::StockTickerCycleView(StockTickerManager* manager, QWidget* parent)
    : QWidget(parent), m_manager(manager), m_frames(new QTimer(this)),
      m_slide(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("stockTickerCycleView"));
    // As tall as the row it sits in: a slide moves whole lines through the
    // row, not through a box as tall as the text.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    m_symbolFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_symbolFont.setPixelSize(textPixels);
    m_symbolFont.setWeight(QFont::Bold);
    m_textFont = m_symbolFont;
    m_textFont.setWeight(QFont::Normal);
    m_arrowFont = font();
    m_arrowFont.setPixelSize(arrowPixels);

    m_slide->setDuration(slideMs);
    m_slide->setStartValue(0.0);
    m_slide->setEndValue(1.0);
    m_slide->setEasingCurve(QEasingCurve::InOutQuad);
    // Each new animation value triggers a repaint, which is what moves the two lines.
    connect(m_slide, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(m_slide, &QVariantAnimation::finished, this, [this] {
        // Once the slide ends, the leaving entry is no longer drawn.
        m_previousIndex = -1;
        update();
    });

    // The progress sign of an entry without a quote turns while it is shown.
    m_frames->setInterval(ActivityIndicator::frameIntervalMs);
    connect(m_frames, &QTimer::timeout, this, qOverload<>(&QWidget::update));

    // Seeding m_count here means the tickersChanged call below sees no change in count and leaves
    // the index at 0.
    m_shown = shownTickers();
    m_count = m_shown.size();
    connect(m_manager, &StockTickerManager::tickersChanged, this,
            &StockTickerCycleView::tickersChanged);
    // A symbol found unknown leaves the ticker.
    connect(m_manager, &StockTickerManager::quotesChanged, this,
            &StockTickerCycleView::tickersChanged);
    tickersChanged();
    ShownWatch::attach(this, m_manager->watchers());
}

int StockTickerCycleView::shownIndex() const {
    // Falls back to the first entry whenever the stored index lies outside the current list.
    return m_currentIndex >= 0 && m_currentIndex < m_shown.size() ? m_currentIndex : 0;
}

StockTickerCycleView::Entry StockTickerCycleView::entryAt(int index) const {
    Entry entry;
    const QList<StockTicker>& tickers = m_shown;
    if (index < 0 || index >= tickers.size())
        return entry;
    // The displayed symbol is cut to 24 characters, but the quote is still looked up by the full
    // symbol.
    entry.symbol = tickers.at(index).symbol.left(24);
    if (const std::optional<StockQuote> quote = m_manager->quote(tickers.at(index).symbol)) {
        entry.hasQuote = true;
        entry.price = quote->priceText();
        entry.arrow = quote->directionArrow();
        entry.percent = quote->compactPercentText();
        entry.isUp = quote->isUp();
    }
    return entry;
}

int StockTickerCycleView::entryWidth(const Entry& entry) const {
    int width = textWidth(m_symbolFont, entry.symbol) + spacing;
    // Without a quote, an entry is the symbol, one spacing and the 12-pixel progress frame.
    if (!entry.hasQuote)
        return width + spinnerFrame;
    // The four parts are separated by a spacing of 3. The last part gets no trailing spacing,
    // although paintEntry advances x after it.
    return width + textWidth(m_textFont, entry.price) + spacing +
           textWidth(m_arrowFont, entry.arrow) + spacing + textWidth(m_textFont, entry.percent);
}

QSize StockTickerCycleView::sizeHint() const {
    const qsizetype count = m_shown.size();
    if (count == 0)
        return {kEmptySymbol, lineHeight};
    int widest = 0;
    // Every entry is measured, so the width fits the widest one. Quote texts change these widths,
    // which is why tickersChanged calls updateGeometry.
    for (int i = 0; i < count; ++i)
        widest = std::max(widest, entryWidth(entryAt(i)));
    return {widest, lineHeight};
}

QList<StockTicker> StockTickerCycleView::shownTickers() const {
    QList<StockTicker> shown;
    for (const StockTicker& ticker : m_manager->tickers()) {
        // A ticker is dropped only when it is marked not found and has no quote. A not-found
        // symbol with a stored quote stays in the list.
        if (!m_manager->isNotFound(ticker.symbol) || m_manager->quote(ticker.symbol))
            shown.append(ticker);
    }
    return shown;
}

void StockTickerCycleView::tickersChanged() {
    m_shown = shownTickers();
    const qsizetype count = m_shown.size();
    if (count != m_count) {
        m_count = count;
        // Only a change in count that leaves the index past the end goes back to the first entry
        // and cancels a running slide. Otherwise the position is kept.
        if (m_currentIndex >= count) {
            m_currentIndex = 0;
            m_previousIndex = -1;
            m_slide->stop();
        }
    }
    // The size hint depends on the current quote texts, so geometry is refreshed on every call,
    // not only when the count changes.
    updateGeometry();
    updateFrames();
    nameShownEntry();
    update();
}

void StockTickerCycleView::nameShownEntry() {
    const QString text = shownText();
    setAccessibleName(text.isEmpty() ? QStringLiteral("Stocks") : text);
}

void StockTickerCycleView::advance() {
    // Clamped to at least 1 so the modulo is defined for an empty list. With one entry or none,
    // the index stays 0 and the early return skips the slide.
    const qsizetype count = std::max<qsizetype>(m_shown.size(), 1);
    m_previousIndex = shownIndex();
    m_currentIndex = static_cast<int>((m_currentIndex + 1) % count);
    if (m_previousIndex == m_currentIndex) {
        m_previousIndex = -1;
        return;
    }
    // Stopping first makes a slide that is still running start again from 0.
    m_slide->stop();
    m_slide->start();
    updateFrames();
    nameShownEntry();
    update();
}

bool StockTickerCycleView::isSliding() const {
    return m_slide->state() == QAbstractAnimation::Running;
}

double StockTickerCycleView::slideProgress() const {
    return isSliding() ? m_slide->currentValue().toDouble() : 1.0;
}

double StockTickerCycleView::enteringOffset() const {
    return (1.0 - slideProgress()) * lineHeight;
}

void StockTickerCycleView::startCycling() {
    // The list is looked at once per appearance.
    if (m_timer || m_shown.size() < 2)
        return;
    // The timer is created on each show and deleted on each hide, so a non-null m_timer means
    // cycling is on.
    m_timer = new QTimer(this);
    m_timer->setInterval(cycleIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &StockTickerCycleView::advance);
    m_timer->start();
}

void StockTickerCycleView::stopCycling() {
    delete m_timer;
    m_timer = nullptr;
}

void StockTickerCycleView::updateFrames() {
    const QList<StockTicker>& tickers = m_shown;
    // The frame timer should run only while the view is visible and the shown entry lacks a quote.
    // Otherwise no extra repaints happen.
    const bool loading = isVisible() && !tickers.isEmpty() && !entryAt(shownIndex()).hasQuote;
    // A timer that is already active is left alone rather than restarted.
    if (loading && !m_frames->isActive())
        m_frames->start();
    else if (!loading)
        m_frames->stop();
}

void StockTickerCycleView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Cycling and the frame timer are checked on every appearance, since hideEvent stops both.
    startCycling();
    updateFrames();
}

void StockTickerCycleView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    stopCycling();
    m_frames->stop();
}

QString StockTickerCycleView::shownText() const {
    if (m_shown.isEmpty())
        return {};
    const Entry entry = entryAt(shownIndex());
    // Without a quote the text is just the symbol, matching what is drawn beside the progress
    // sign.
    if (!entry.hasQuote)
        return entry.symbol;
    return QStringList{entry.symbol, entry.price, entry.arrow, entry.percent}.join(u' ');
}

bool StockTickerCycleView::showsLoading() const {
    return !m_shown.isEmpty() && !entryAt(shownIndex()).hasQuote;
}

void StockTickerCycleView::paintEntry(QPainter& painter, const Entry& entry, double yOffset,
                                      double opacity) const {
    // An entry that is fully transparent is not drawn at all.
    if (opacity <= 0)
        return;
    painter.save();
    painter.setOpacity(opacity);
    // The whole line is shifted vertically, so one box computation serves the resting, leaving and
    // entering positions.
    painter.translate(0, yOffset);
    // One line's box, centred in the view.
    const QRectF line(0, (height() - lineHeight) / 2.0, width(), lineHeight);
    double x = 0;
    const auto draw = [&](const QFont& font, const QColor& color, const QString& text) {
        painter.setFont(font);
        painter.setPen(color);
        const double advance = QFontMetricsF(font).horizontalAdvance(text);
        painter.drawText(QRectF(x, line.top(), advance + 1, line.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        // Each part starts where the previous one ended, plus the spacing.
        x += advance + spacing;
    };
    draw(m_symbolFont, Qt::white, entry.symbol);
    if (entry.hasQuote) {
        draw(m_textFont, whiteAt(0.8), entry.price);
        draw(m_arrowFont, directionColor(entry.isUp), entry.arrow);
        draw(m_textFont, directionColor(entry.isUp), entry.percent);
    } else {
        // The platform's small progress sign at 0.4 of its size, in a 12 x 12 frame.
        const QRectF frame(x, line.top() + (line.height() - spinnerFrame) / 2, spinnerFrame,
                           spinnerFrame);
        // 0.6 of the 12-pixel frame gives a 7.2-pixel square centred in that frame.
        const double side = spinnerFrame * 0.6;
        ActivityIndicator::paint(
            painter,
            QRectF(frame.center().x() - side / 2, frame.center().y() - side / 2, side, side),
            QDateTime::currentMSecsSinceEpoch(), whiteAt(0.8));
    }
    painter.restore();
}

void StockTickerCycleView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    if (m_shown.isEmpty()) {
        // The chart symbol sits in a 10 x 10 box centred in the view.
        const QRectF box((width() - kEmptySymbol) / 2.0, (height() - kEmptySymbol) / 2.0,
                         kEmptySymbol, kEmptySymbol);
        Symbols::paint(painter, box, QStringLiteral("chart.line.uptrend.xyaxis"), whiteAt(0.7));
        return;
    }
    // Example halfway through a slide, with progress 0.5: the leaving entry is drawn 7 pixels up
    // at opacity 0.5, and the entering one 7 pixels down at opacity 0.5. At rest progress is 1, so
    // only the current entry is drawn, at offset 0 and full opacity.
    const double progress = slideProgress();
    if (m_previousIndex >= 0 && progress < 1.0)
        paintEntry(painter, entryAt(m_previousIndex), -progress * lineHeight, 1.0 - progress);
    paintEntry(painter, entryAt(shownIndex()), (1.0 - progress) * lineHeight,
               m_previousIndex >= 0 ? progress : 1.0);
}
