/*
 * Lays plain text out into at most m_maxLines lines at a given width and paints them.
 * textOrFontChanged trims the text to the head that many lines can hold and clears the cached
 * lines and natural width. linesForWidth keeps a layoutLines result per width, and sizeHint,
 * heightForWidth and paintEvent all read through that cache. A change of text, line count or font
 * therefore causes one new layout per width asked for.
 */
#include "ui/ElidedLabel.h"

#include "support/BoundedText.h"
#include "ui/Accessibility.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr QChar kLineSeparator(0x2028);
constexpr QChar kEllipsis(0x2026);

// Every kind of line break becomes the one QTextLayout breaks at.
QString withLineSeparators(QString text) {
    // "\r\n" is replaced first, so that the pair becomes one break rather than two.
    text.replace(QStringLiteral("\r\n"), QString(kLineSeparator));
    for (const QChar c : {QChar(u'\n'), QChar(u'\r'), QChar(0x0085), QChar(0x2029)})
        text.replace(c, kLineSeparator);
    return text;
}

// Removes the separator and spaces that wrapping leaves at the end of a line, so they are neither
// drawn nor struck through.
QString withoutTrailingBreak(QString line) {
    while (!line.isEmpty() && (line.back() == kLineSeparator || line.back().isSpace()))
        line.chop(1);
    return line;
}

} // namespace

ElidedLabel::ElidedLabel(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    Accessibility::describe(this, {.role = QAccessible::StaticText,
                                   .name = [this] { return Accessibility::boundedName(m_text); }});
}

void ElidedLabel::setText(const QString& text) {
    if (text == m_text)
        return;
    m_text = text;
    textOrFontChanged();
    Accessibility::nameChanged(this);
}

void ElidedLabel::setMaxLines(int lines) {
    const int sane = std::max(1, lines);
    if (sane == m_maxLines)
        return;
    m_maxLines = sane;
    textOrFontChanged();
}

void ElidedLabel::textOrFontChanged() {
    // Only about as many characters as the lines could ever hold are kept: characters per line
    // times the line count.
    m_layoutText = BoundedText::head(m_text, BoundedText::lineCharacters * m_maxLines);
    m_lines.clear();
    m_naturalWidth = -1;
    updateGeometry();
    update();
}

const QStringList& ElidedLabel::linesForWidth(int width) const {
    auto it = m_lines.constFind(width);
    if (it != m_lines.cend())
        return *it;
    // A window that resizes through many widths asks for each of them once.
    if (m_lines.size() >= 16)
        m_lines.clear();
    return *m_lines.insert(width, layoutLines(m_layoutText, font(), width, m_maxLines));
}

void ElidedLabel::setColor(const QColor& color) {
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void ElidedLabel::setStrikeColor(const QColor& color) {
    if (color == m_strikeColor)
        return;
    m_strikeColor = color;
    update();
}

QStringList ElidedLabel::layoutLines(const QString& text, const QFont& font, double width,
                                     int maxLines) {
    QStringList lines;
    if (text.isEmpty() || maxLines < 1)
        return lines;
    // At least 1 wide, so a zero-width widget still lays out at least one character per line.
    const double lineWidth = std::max(1.0, width);
    const QString flowing = withLineSeparators(text);
    const QFontMetricsF metrics(font);

    QTextLayout layout(flowing, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(lineWidth);
        // Every line before the last is taken as wrapped; with maxLines 3, the first two lines.
        if (lines.size() < maxLines - 1) {
            lines.append(withoutTrailingBreak(flowing.mid(line.textStart(), line.textLength())));
            continue;
        }
        // The last line shows what it can of the rest; anything after a line
        // break in it is cut like text that does not fit.
        const QString rest = flowing.mid(line.textStart());
        // An ellipsis is added only when text follows the break. "ab" followed by a final break
        // shows "ab", but "ab", a break and "c" shows "ab…".
        const qsizetype lineBreak = rest.indexOf(kLineSeparator);
        const bool continues = lineBreak >= 0 && lineBreak + 1 < rest.size();
        const QString shown = lineBreak >= 0 ? rest.left(lineBreak) : rest;
        lines.append(
            metrics.elidedText(continues ? shown + kEllipsis : shown, Qt::ElideRight, lineWidth));
        break;
    }
    layout.endLayout();
    return lines;
}

QStringList ElidedLabel::visibleLines() const {
    return linesForWidth(width());
}

int ElidedLabel::heightForLines(int lines) const {
    const QFontMetricsF metrics(font());
    // Rounded up so the last line is not clipped: 2 lines at a spacing of 15.2 give 31.
    return static_cast<int>(std::ceil(std::max(1, lines) * metrics.lineSpacing()));
}

QSize ElidedLabel::sizeHint() const {
    // The width of the text's first line on one line, measured once per text and font. It is then
    // capped at 10000 before being turned into a width.
    if (m_naturalWidth < 0) {
        const QFontMetricsF metrics(font());
        m_naturalWidth = metrics.horizontalAdvance(
            withLineSeparators(m_layoutText).section(kLineSeparator, 0, 0));
    }
    const int width = static_cast<int>(std::ceil(std::min(m_naturalWidth, 10000.0)));
    return {width, heightForWidth(width)};
}

QSize ElidedLabel::minimumSizeHint() const {
    return {0, heightForLines(1)};
}

int ElidedLabel::heightForWidth(int width) const {
    return heightForLines(static_cast<int>(linesForWidth(width).size()));
}

void ElidedLabel::changeEvent(QEvent* event) {
    // A font change alters every line break, so it is treated like a new text.
    if (event->type() == QEvent::FontChange)
        textOrFontChanged();
    QWidget::changeEvent(event);
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setFont(font());
    const QFontMetricsF metrics(font());
    const bool strike = m_strikeColor.isValid() && m_strikeColor.alpha() > 0;
    // The first baseline sits one ascent down, so the tallest glyphs touch the top.
    double baseline = metrics.ascent();
    for (const QString& line : visibleLines()) {
        painter.setPen(m_color);
        painter.drawText(QPointF(0, baseline), line);
        if (strike) {
            // strikeOutPos is measured up from the baseline; the pen is at least 1 wide.
            const double y = baseline - metrics.strikeOutPos();
            painter.setPen(QPen(m_strikeColor, std::max(1.0, metrics.lineWidth())));
            // The strike ends where the line's text ends, not at the widget's edge.
            painter.drawLine(QPointF(0, y), QPointF(metrics.horizontalAdvance(line), y));
        }
        baseline += metrics.lineSpacing();
    }
}
