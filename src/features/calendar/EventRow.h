#pragma once

#include "models/CalendarEventModel.h"

#include <QDateTime>
#include <QFont>
#include <QPointer>
#include <QWidget>

#include <QMenu>

class CalendarApplication;
class ElidedLabel;
class QLabel;

// One event of the calendar panel: its calendar's colour dot, its title over
// its time (and location), and when it starts relative to `now`. A row of
// the "Now" section is highlighted. Its context menu opens the event's day in
// the calendar application that holds it or starts a new event there; without
// a calendar application both entries are disabled and say why.
//
// Child names: "title", "time", "dot" and "location" (only with a location),
// "relativeStart".
class EventRow final : public QWidget {
    Q_OBJECT

public:
    EventRow(const CalendarEventModel& event, const QDateTime& now, bool highlighted,
             CalendarApplication* calendarApplication, QWidget* parent = nullptr);

    const CalendarEventModel& calendarEvent() const { return m_event; }
    bool isHighlighted() const { return m_highlighted; }
    // The context menu last opened and still open.
    QMenu* contextMenu() const { return m_menu; }

    // "All Day", or the start's hours and minutes as the user's locale writes
    // a time.
    static QString timeText(const CalendarEventModel& event);
    static QFont font(int pixelSize, QFont::Weight weight = QFont::Normal);
    static constexpr int captionPixels = 10;
    static constexpr int caption2Pixels = 10;

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    CalendarEventModel m_event;
    bool m_highlighted;
    CalendarApplication* m_calendarApplication;
    QPointer<QMenu> m_menu;
};

// A filled circle of one colour.
class ColorDot final : public QWidget {
    Q_OBJECT

public:
    ColorDot(const QColor& color, int diameter, QWidget* parent = nullptr);
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
};
