/*
 * Shows a fixed-size clock symbol beside the manager's compact time, and updates the label and the
 * widget's accessible name on each currentTimeChanged.
 */
#include "features/time/TimeHoverIndicator.h"

#include "features/time/TimeManager.h"
#include "ui/Accessibility.h"
#include "ui/IndicatorRow.h"
#include "ui/Labels.h"
#include "ui/ShownWatch.h"

#include <QHBoxLayout>
#include <QLabel>

TimeHoverIndicator::TimeHoverIndicator(TimeManager* manager, QWidget* parent)
    : QWidget(parent), m_manager(manager) {
    setObjectName(QStringLiteral("timeHoverIndicator"));
    auto* row = indicatorRow(this, spacing);

    auto* symbol = Labels::symbol(QStringLiteral("symbol"), QStringLiteral("clock"), pointSize,
                                  symbolOpacity, this);
    // A square of pointSize on each side, so the symbol never changes the row's width.
    symbol->setFixedSize(pointSize, pointSize);
    row->addWidget(symbol, 0, Qt::AlignVCenter);

    m_time = Labels::figures(QStringLiteral("time"), pointSize, this);
    row->addWidget(m_time, 0, Qt::AlignVCenter);

    connect(m_manager, &TimeManager::currentTimeChanged, this, &TimeHoverIndicator::showTime);
    // The label starts empty, so this first call sets both the text and the accessible name.
    showTime();
    ShownWatch::attach(this, m_manager->watchers());
}

QString TimeHoverIndicator::timeText() const {
    return m_time->text();
}

void TimeHoverIndicator::showTime() {
    // The text changes once a minute; the other ticks leave the label alone.
    const QString text = m_manager->compactTimeString();
    // The accessible name is changed together with the text, so it always reads "Clock: " followed
    // by the time shown.
    if (text != m_time->text()) {
        m_time->setText(text);
        Accessibility::setName(this, QStringLiteral("Clock: ") + text);
    }
}
