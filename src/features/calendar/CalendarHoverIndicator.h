#pragma once

#include <QWidget>

class CalendarManager;
class ElidedLabel;

// The calendar widget of the hover bar: the calendar symbol and the title of
// the next event (empty when there is none) on one line, cut with an ellipsis
// at its end when the zone is short of room. Follows the manager's events.
//
// Child names: "calendarSymbol", "calendarTitle".
class CalendarHoverIndicator final : public QWidget {
    Q_OBJECT

public:
    static constexpr int pointSize = 10;
    static constexpr int spacing = 4;

    explicit CalendarHoverIndicator(CalendarManager* manager, QWidget* parent = nullptr);

    QString title() const;

private:
    void refresh();

    CalendarManager* m_manager;
    ElidedLabel* m_title;
};
