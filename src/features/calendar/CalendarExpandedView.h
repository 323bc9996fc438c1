#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class CalendarManager;
class EventRow;
class QLabel;
#include <QMenu>
class QScrollArea;
class QVBoxLayout;
class ScriptBridge;

// The calendar panel. Its list, rebuilt whenever the manager publishes new
// events, shows the events in progress under "Now" (highlighted) and the
// next five still to come under "Upcoming", split at the time of the
// rebuild. With nothing to list (no events, or only ended ones) it shows a
// calendar symbol and "No upcoming events", whose context menu offers
// "Create New Event...". Nothing here runs on a timer.
//
// Child names: "noEventsView" (an EmptyState), "eventsList" (with
// "sectionHeader" labels and EventRow rows).
class CalendarExpandedView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int maximumUpcomingRows = 5;

    CalendarExpandedView(CalendarManager* manager, ScriptBridge* calendarScripts,
                         QWidget* parent = nullptr);

    // The rows shown, top to bottom.
    QList<EventRow*> rows() const;
    // The section titles shown, top to bottom, as displayed.
    QStringList sectionTitles() const;
    bool showsNoEventsView() const;
    // The notice's context menu last opened and still open.
    QMenu* contextMenu() const { return m_menu; }

private:
    QWidget* makeNoEventsView();
    QLabel* sectionHeader(const QString& title, QWidget* parent);
    void refresh();
    bool eventFilter(QObject* watched, QEvent* event) override;

    CalendarManager* m_manager;
    ScriptBridge* m_calendarScripts;
    QWidget* m_noEventsView = nullptr;
    QScrollArea* m_scrollArea = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QPointer<QMenu> m_menu;
};
