/*
 * Builds the calendar panel from a no-events notice and a scroll area, stacked in one column, with
 * only one of them visible at a time. refresh() runs at construction and on each eventsChanged or
 * authorizationStatusChanged. It sorts the manager's events into in-progress and upcoming rows,
 * builds a fresh column widget of EventRows and hands it to the scroll area. The notice's text
 * comes from emptyText(), which depends on the access status. rows() and sectionTitles() read back
 * what the current column layout holds, and eventFilter() gives the notice its own context menu.
 */
#include "features/calendar/CalendarExpandedView.h"

#include "extensions/NotchColors.h"
#include "features/calendar/CalendarActions.h"
#include "features/calendar/CalendarManager.h"
#include "features/calendar/EventRow.h"
#include "ui/EmptyState.h"
#include "ui/KeyboardFocus.h"
#include "ui/Labels.h"
#include "ui/ScrollBarStyle.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QVBoxLayout>

CalendarExpandedView::CalendarExpandedView(CalendarManager* manager,
                                           CalendarApplication* calendarApplication,
                                           QWidget* parent)
    : QWidget(parent), m_manager(manager), m_calendarApplication(calendarApplication) {
    setObjectName(QStringLiteral("calendarExpandedView"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    m_noEventsView = makeNoEventsView();
    // Both children get stretch 1, and refresh() hides one of them, so whichever is shown takes
    // the whole height.
    stack->addWidget(m_noEventsView, 1);

    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setObjectName(QStringLiteral("eventsList"));
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Tab goes to the events in it, and the list scrolls to each.
    m_scrollArea->setFocusPolicy(Qt::NoFocus);
    ScrollBarStyle::apply(m_scrollArea);
    // The notch's black shows through.
    m_scrollArea->setAutoFillBackground(false);
    m_scrollArea->viewport()->setAutoFillBackground(false);
    stack->addWidget(m_scrollArea, 1);

    connect(m_manager, &CalendarManager::eventsChanged, this, &CalendarExpandedView::refresh);
    connect(m_manager, &CalendarManager::authorizationStatusChanged, this,
            &CalendarExpandedView::refresh);
    refresh();
}

EmptyState* CalendarExpandedView::makeNoEventsView() {
    auto* notice =
        new EmptyState(QStringLiteral("calendar"), QStringLiteral("No upcoming events"), this);
    notice->setObjectName(QStringLiteral("noEventsView"));
    // Routes the notice's events through eventFilter(), which turns its context-menu event into
    // the create-event menu.
    notice->installEventFilter(this);
    KeyboardFocus::opensMenu(notice);
    return notice;
}

QLabel* CalendarExpandedView::sectionHeader(const QString& title, QWidget* parent) {
    QLabel* header = Labels::text(QStringLiteral("sectionHeader"),
                                  EventRow::font(EventRow::captionPixels, QFont::DemiBold),
                                  NotchColors::secondary(), parent);
    // Upper-cased with the current locale's rules, so sectionTitles() returns "NOW" and "UPCOMING"
    // rather than the strings passed in.
    header->setText(QLocale().toUpper(title));
    header->setContentsMargins(0, 4, 0, 0);
    return header;
}

void CalendarExpandedView::refresh() {
    // One time value serves the whole pass, so the split into sections and each row's relative
    // text agree.
    const QDateTime now = m_manager->now();
    // Only the rows shown are kept; the rest of "Now" is only counted.
    QList<CalendarEventModel> inProgress;
    qsizetype inProgressCount = 0;
    QList<CalendarEventModel> upcoming;
    // The manager's list is sorted by start, so the rows kept are the earliest-starting ones.
    // Example: seven events in progress and nine to come give five "Now" rows, inProgressCount 7,
    // and five "Upcoming" rows. Events that have already ended match neither test and are skipped.
    for (const CalendarEventModel& event : m_manager->events()) {
        if (CalendarManager::isInProgress(event, now)) {
            if (++inProgressCount <= maximumInProgressRows)
                inProgress.append(event);
        } else if (CalendarManager::isUpcoming(event, now) &&
                   upcoming.size() < maximumUpcomingRows) {
            upcoming.append(event);
        }
    }

    // A new list widget each time: the old rows go with the old one.
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("eventsColumn"));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(8, 0, 8, 0);
    column->setSpacing(4);
    if (!inProgress.isEmpty()) {
        column->addWidget(sectionHeader(QStringLiteral("Now"), list));
        for (const CalendarEventModel& event : std::as_const(inProgress))
            column->addWidget(new EventRow(event, now, true, m_calendarApplication, list));
        // Shown only when rows were dropped: with inProgressCount 7 and five rows, the label reads
        // "+2 more".
        if (inProgressCount > inProgress.size()) {
            QLabel* more = Labels::text(QStringLiteral("moreInProgress"),
                                        EventRow::font(EventRow::caption2Pixels),
                                        NotchColors::tertiary(), list);
            more->setText(QStringLiteral("+%1 more").arg(inProgressCount - inProgress.size()));
            more->setContentsMargins(8, 0, 8, 0);
            column->addWidget(more);
        }
    }
    if (!upcoming.isEmpty()) {
        column->addWidget(sectionHeader(QStringLiteral("Upcoming"), list));
        for (const CalendarEventModel& event : std::as_const(upcoming))
            column->addWidget(new EventRow(event, now, false, m_calendarApplication, list));
    }
    column->addStretch(1);
    m_scrollArea->setWidget(list); // deletes the previous list
    list->setAutoFillBackground(false);
    m_list = list;
    m_listLayout = column;

    // Empty when both lists are empty, which includes the case where every fetched event has
    // already ended.
    const bool empty = inProgress.isEmpty() && upcoming.isEmpty();
    m_noEventsView->setText(emptyText());
    m_noEventsView->setVisible(empty);
    m_scrollArea->setVisible(!empty);
}

QString CalendarExpandedView::emptyText() const {
    using Status = CalendarStore::AuthorizationStatus;
    const Status status = m_manager->authorizationStatus();
    // Any status other than denied or restricted, notDetermined included, gets the ordinary empty
    // text.
    if (status != Status::denied && status != Status::restricted)
        return QStringLiteral("No upcoming events");
    // Not "no events": nothing could be read.
    const QString problem = m_manager->accessProblem();
    return problem.isEmpty() ? QStringLiteral("Calendar access denied") : problem;
}

QString CalendarExpandedView::noEventsText() const {
    return m_noEventsView->textLabel()->text();
}

QList<EventRow*> CalendarExpandedView::rows() const {
    QList<EventRow*> shown;
    // The null check stops the loop before a list exists. Items that are not EventRow widgets
    // (headers, the "+N more" line, the stretch) are skipped.
    for (int i = 0; m_listLayout && i < m_listLayout->count(); ++i) {
        if (auto* row = qobject_cast<EventRow*>(m_listLayout->itemAt(i)->widget()))
            shown.append(row);
    }
    return shown;
}

QStringList CalendarExpandedView::sectionTitles() const {
    QStringList titles;
    for (int i = 0; m_listLayout && i < m_listLayout->count(); ++i) {
        auto* label = qobject_cast<QLabel*>(m_listLayout->itemAt(i)->widget());
        // The object name tells headers apart from the "moreInProgress" line, which is also a
        // QLabel.
        if (label && label->objectName() == QLatin1String("sectionHeader"))
            titles.append(label->text());
    }
    return titles;
}

bool CalendarExpandedView::showsNoEventsView() const {
    return !m_noEventsView->isHidden();
}

bool CalendarExpandedView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_noEventsView && event->type() == QEvent::ContextMenu) {
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        menuEvent->accept();
        // Only one menu at a time: an open one is closed first, and with WA_DeleteOnClose it is
        // then deleted and the QPointer m_menu goes null.
        if (m_menu)
            m_menu->close();
        m_menu = new QMenu(this);
        m_menu->setAttribute(Qt::WA_DeleteOnClose);
        // The lambda captures the application pointer rather than this, so the entry does not
        // reach back into the view.
        CalendarApplication* application = m_calendarApplication;
        CalendarActions::addMenuEntry(
            m_menu, QStringLiteral("Create New Event..."), application,
            [application] { CalendarActions::createNewEvent(application, std::nullopt); });
        m_menu->popup(menuEvent->globalPos());
        // Returning true stops the event here, so the notice never handles it itself.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
