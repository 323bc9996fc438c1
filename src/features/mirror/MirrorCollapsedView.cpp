/*
 * Builds the hover bar's mirror widget: one symbol label, tinted and drawn at the widget's device
 * pixel ratio, placed in an indicator row, with the accessible name "Mirror".
 */
#include "features/mirror/MirrorCollapsedView.h"

#include "support/Symbols.h"
#include "ui/Accessibility.h"
#include "ui/IndicatorRow.h"

#include <QHBoxLayout>
#include <QLabel>

MirrorCollapsedView::MirrorCollapsedView(QWidget* parent) : QWidget(parent) {
    auto* row = indicatorRow(this, 3);

    // White at alpha symbolOpacity, so the symbol shows at 70% over the bar.
    QColor tint(Qt::white);
    tint.setAlphaF(symbolOpacity);
    auto* symbol = new QLabel(this);
    symbol->setObjectName(QStringLiteral("symbol"));
    symbol->setFixedSize(symbolSize, symbolSize);
    symbol->setPixmap(Symbols::pixmap(QStringLiteral("person.crop.square"),
                                      QSize(symbolSize, symbolSize), tint, devicePixelRatioF()));
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    Accessibility::setName(this, QStringLiteral("Mirror"));
}
