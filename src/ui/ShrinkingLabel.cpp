/*
 * Draws one centred line of text, shrinking the font's pixel size to fit the width and eliding
 * what still does not fit. shownFont works out that size from the natural width of oneLine at the
 * widget's font; paintEvent and shownText both use it. sizeHint reports the unshrunk size, while
 * the ignored horizontal policy lets layouts give less.
 */
#include "ui/ShrinkingLabel.h"

#include "ui/Accessibility.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

ShrinkingLabel::ShrinkingLabel(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // The accessible name is built from m_text when asked for, and setText reports each change.
    Accessibility::describe(this, {.role = QAccessible::StaticText,
                                   .name = [this] { return Accessibility::boundedName(m_text); }});
}

void ShrinkingLabel::setText(const QString& text) {
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
    Accessibility::nameChanged(this);
}

void ShrinkingLabel::setColor(const QColor& color) {
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void ShrinkingLabel::setMinimumScale(double scale) {
    // NaN or infinity gives 1, drawing at full size only; 0.05 becomes 0.1 and 2 becomes 1.
    m_minimumScale = std::isfinite(scale) ? std::clamp(scale, 0.1, 1.0) : 1.0;
    update();
}

QString ShrinkingLabel::oneLine() const {
    QString line = m_text;
    for (QChar& c : line) {
        // U+2028 and U+2029 are the Unicode line and paragraph separators.
        if (c == QChar(u'\n') || c == QChar(u'\r') || c == QChar(0x2028) || c == QChar(0x2029))
            c = QChar(u' ');
    }
    return line;
}

QFont ShrinkingLabel::shownFont() const {
    QFont shown = font();
    // A font set in points has no pixel size, so the size comes from QFontInfo.
    const double full = font().pixelSize() > 0 ? font().pixelSize() : QFontInfo(font()).pixelSize();
    const double natural = QFontMetricsF(font()).horizontalAdvance(oneLine());
    // Text that fits, or empty text, keeps the widget's font untouched.
    if (natural <= width() || natural <= 0)
        return shown;
    // Pixel sizes are whole numbers: round down so the text fits, but never
    // below the smallest size allowed.
    const int fitting = int(std::floor(full * double(width()) / natural));
    // Example: full 20, width 150, natural 200: fitting is 15, smallest 14, drawn at 15; at width
    // 100 fitting is 10, so 14 is used and shownText elides. The small subtraction keeps a product
    // a hair above a whole number from rounding up to the next size.
    const int smallest = int(std::ceil(full * m_minimumScale - 1e-9));
    shown.setPixelSize(std::max({1, smallest, fitting}));
    return shown;
}

double ShrinkingLabel::shownPixelSize() const {
    return QFontInfo(shownFont()).pixelSize();
}

QString ShrinkingLabel::shownText() const {
    // Elided at the shrunk font, so text that fits after shrinking comes back whole.
    return QFontMetricsF(shownFont()).elidedText(oneLine(), Qt::ElideRight, width());
}

QSize ShrinkingLabel::sizeHint() const {
    const QFontMetricsF metrics(font());
    return QSize(int(std::ceil(metrics.horizontalAdvance(oneLine()))),
                 int(std::ceil(metrics.height())));
}

QSize ShrinkingLabel::minimumSizeHint() const {
    // Width 0 lets layouts squeeze the label to nothing; the height stays that of one full-size
    // line.
    return QSize(0, sizeHint().height());
}

void ShrinkingLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(shownFont());
    painter.setPen(m_color);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, shownText());
}

void ShrinkingLabel::changeEvent(QEvent* event) {
    // A new font changes both the natural width and the height.
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        update();
    }
    QWidget::changeEvent(event);
}
