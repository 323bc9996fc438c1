/*
 * Shows the calendar symbol and the next event's title side by side for the hover bar. It re-reads
 * nextUpcomingEvent() whenever the manager emits eventsChanged. refresh() also sets the widget's
 * accessible name and asks the layout to recompute the size.
 */
#include "features/calendar/CalendarHoverIndicator.h"

#include "features/calendar/CalendarManager.h"
#include "ui/Accessibility.h"
#include "ui/ElidedLabel.h"
#include "ui/Fonts.h"
#include "ui/Labels.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {
// Plain white with the given alpha, for example 0.7 for the symbol and the title.
QColor whiteAt(double opacity) {
    QColor color(Qt::white);
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}
} // namespace

CalendarHoverIndicator::CalendarHoverIndicator(CalendarManager* manager, QWidget* parent)
    : QWidget(parent), m_manager(manager), m_title(new ElidedLabel(this)) {
    setObjectName(QStringLiteral("calendarHoverIndicator"));
    // Fixed vertically, so the row keeps the height of its contents.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);

    auto* symbol = Labels::symbol(QStringLiteral("calendarSymbol"), QStringLiteral("calendar"),
                                  pointSize, 0.7, this);
    symbol->setFixedSize(pointSize, pointSize);
    row->addWidget(symbol, 0, Qt::AlignVCenter);

    m_title->setObjectName(QStringLiteral("calendarTitle"));
    m_title->setFont(Fonts::systemFont(pointSize, QFont::Medium));
    m_title->setColor(whiteAt(0.7));
    m_title->setMaxLines(1);
    m_title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Stretch 1 gives the title all the width that the fixed-size symbol leaves.
    row->addWidget(m_title, 1, Qt::AlignVCenter);

    connect(m_manager, &CalendarManager::eventsChanged, this, &CalendarHoverIndicator::refresh);
    refresh();
}

QString CalendarHoverIndicator::title() const {
    return m_title->text();
}

void CalendarHoverIndicator::refresh() {
    const std::optional<CalendarEventModel> next = m_manager->nextUpcomingEvent();
    m_title->setText(next ? next->title : QString());
    Accessibility::setName(this, next ? QStringLiteral("Next event: ") + next->title
                                      : QStringLiteral("Calendar"));
    // The title's length changes the size hint, so the enclosing layout is told to recompute it.
    updateGeometry();
}
