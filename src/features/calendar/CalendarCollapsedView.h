#pragma once

#include <QWidget>

class CalendarManager;
class ColorDot;
class ElidedLabel;
class QHBoxLayout;
class QLabel;

// A one-line view of the next event: its calendar's colour dot, its title and
// its time ("All Day" or the start). Empty while there is no next event.
// Follows the manager's published events.
//
// Child names: "dot", "title", "time".
class CalendarCollapsedView final : public QWidget {
    Q_OBJECT

public:
    explicit CalendarCollapsedView(CalendarManager* manager, QWidget* parent = nullptr);

private:
    void refresh();

    CalendarManager* m_manager;
    QWidget* m_content;
    ColorDot* m_dot = nullptr;
    QHBoxLayout* m_row;
    ElidedLabel* m_title;
    QLabel* m_time;
};
