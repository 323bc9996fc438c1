/*
 * Shows the manager's next in-progress or upcoming event on one line: a colour dot, the title and
 * its time text. The constructor builds the row inside m_content and connects eventsChanged to
 * refresh(). refresh() re-reads nextUpcomingEvent() and hides m_content when there is none.
 */
#include "features/calendar/CalendarCollapsedView.h"

#include "extensions/NotchColors.h"
#include "features/calendar/CalendarManager.h"
#include "features/calendar/EventRow.h"
#include "ui/ElidedLabel.h"
#include "ui/Labels.h"

#include <QHBoxLayout>
#include <QLabel>

CalendarCollapsedView::CalendarCollapsedView(CalendarManager* manager, QWidget* parent)
    : QWidget(parent), m_manager(manager), m_content(new QWidget(this)) {
    setObjectName(QStringLiteral("calendarCollapsedView"));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_content);

    m_row = new QHBoxLayout(m_content);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(6);
    m_title = new ElidedLabel(m_content);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setFont(EventRow::font(EventRow::captionPixels));
    m_title->setColor(NotchColors::accent());
    m_title->setMaxLines(1);
    m_time = Labels::text(QStringLiteral("time"), EventRow::font(EventRow::caption2Pixels),
                          NotchColors::secondary(), m_content);
    m_row->addWidget(m_title, 0, Qt::AlignVCenter);
    m_row->addWidget(m_time, 0, Qt::AlignVCenter);

    connect(m_manager, &CalendarManager::eventsChanged, this, &CalendarCollapsedView::refresh);
    refresh();
}

void CalendarCollapsedView::refresh() {
    const std::optional<CalendarEventModel> next = m_manager->nextUpcomingEvent();
    m_content->setVisible(next.has_value());
    // The dot carries the event's calendar colour, so it is rebuilt on each refresh. Deleting it
    // also takes it out of m_row, and with no next event no dot is left.
    delete m_dot;
    m_dot = nullptr;
    if (!next)
        return;
    m_dot = new ColorDot(next->calendarColor, 6, m_content);
    m_dot->setObjectName(QStringLiteral("dot"));
    // Index 0 puts the new dot ahead of the title and the time.
    m_row->insertWidget(0, m_dot, 0, Qt::AlignVCenter);
    m_title->setText(next->title);
    m_time->setText(EventRow::timeText(*next));
}
