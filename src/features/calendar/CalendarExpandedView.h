#pragma once

#include <QList>
#include <QMenu>
#include <QPointer>
#include <QWidget>

class CalendarApplication;
class CalendarManager;
class EmptyState;
class EventRow;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// The calendar panel. Its list, rebuilt whenever the manager publishes new
// events, shows the events in progress under "Now" (highlighted) and the
// next five still to come under "Upcoming", split at the time of the
// rebuild. However many events are in progress, "Now" has rows for the first
// few only and a line "+N more" for the rest, so the panel costs the same
// for any number of events. With nothing to list (no events, or only ended
// ones) it shows a calendar symbol and "No upcoming events", whose context
// menu offers "Create New Event...". While calendar access is denied or
// restricted the notice says instead what keeps the calendars from being
// read (the manager's accessProblem(), else "Calendar access denied"), as
// the list is empty for that reason. Nothing here runs on a timer.
//
// Child names: "noEventsView" (an EmptyState), "eventsList" (with
// "sectionHeader" labels, EventRow rows and the "moreInProgress" line).
class CalendarExpandedView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int maximumUpcomingRows = 5;
    static constexpr int maximumInProgressRows = 5;

    CalendarExpandedView(CalendarManager* manager, CalendarApplication* calendarApplication,
                         QWidget* parent = nullptr);

    // The rows shown, top to bottom.
    QList<EventRow*> rows() const;
    // The section titles shown, top to bottom, as displayed.
    QStringList sectionTitles() const;
    bool showsNoEventsView() const;
    // What the notice shown without events says.
    QString noEventsText() const;
    // The notice's context menu last opened and still open.
    QMenu* contextMenu() const { return m_menu; }

private:
    EmptyState* makeNoEventsView();
    QString emptyText() const;
    QLabel* sectionHeader(const QString& title, QWidget* parent);
    void refresh();
    bool eventFilter(QObject* watched, QEvent* event) override;

    CalendarManager* m_manager;
    CalendarApplication* m_calendarApplication;
    EmptyState* m_noEventsView = nullptr;
    QScrollArea* m_scrollArea = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QPointer<QMenu> m_menu;
};
