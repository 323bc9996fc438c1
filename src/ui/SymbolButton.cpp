/*
 * A flat button that paints nothing but one tinted symbol, centred and never larger than the
 * widget. Its label is stored only as the accessible name. The preferred size follows the clamped
 * symbol size, and the setters repaint only when the value actually changes.
 */
#include "ui/SymbolButton.h"

#include "support/SafeNumber.h"
#include "support/Symbols.h"
#include "ui/Accessibility.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

SymbolButton::SymbolButton(const QString& symbol, double symbolSize, const QColor& tint,
                           QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol),
      m_symbolSize(SafeNumber::clamp(symbolSize, 1, 512, 12)), m_tint(tint) {
    setCursor(Qt::ArrowCursor);
    // Tab reaches it and Space presses it; a click leaves the keyboard where it was.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

SymbolButton::SymbolButton(const QString& symbol, double symbolSize, const QColor& tint,
                           const QString& label, QWidget* parent)
    : SymbolButton(symbol, symbolSize, tint, parent) {
    setLabel(label);
}

void SymbolButton::setLabel(const QString& label) {
    Accessibility::setName(this, label);
}

void SymbolButton::setSymbol(const QString& symbol) {
    // An unchanged symbol skips the repaint.
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    update();
}

void SymbolButton::setTint(const QColor& tint) {
    if (tint == m_tint)
        return;
    m_tint = tint;
    update();
}

QSize SymbolButton::sizeHint() const {
    // Rounded up so a fractional symbol is not cut: 12.5 gives a 13×13 hint.
    const int side = static_cast<int>(std::ceil(m_symbolSize));
    return {side, side};
}

void SymbolButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!isEnabled())
        painter.setOpacity(0.5);
    // The symbol shrinks to fit a smaller button. Size 16 in a 40×12 button draws a 12-pixel box
    // at (14,0).
    const double side = std::min({m_symbolSize, double(width()), double(height())});
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    Symbols::paint(painter, box, m_symbol, m_tint);
}
