/*
 * Draws one calendar event as a row: a colour dot, the title over its time and optional location,
 * and the start relative to a given moment. Highlighted rows get a soft rounded background.
 * ColorDot is the small filled circle, and the collapsed view uses it too. The static font() and
 * timeText() helpers give the other views the same fonts and time wording. The row's context menu
 * offers "Open in Calendar" and "Create New Event...".
 */
#include "features/calendar/EventRow.h"

#include "extensions/NotchColors.h"
#include "features/calendar/CalendarActions.h"
#include "support/LocaleText.h"
#include "ui/ElidedLabel.h"
#include "ui/Fonts.h"
#include "ui/KeyboardFocus.h"
#include "ui/Labels.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// A white fill at 6% alpha with 6-pixel corners, drawn only behind highlighted rows.
constexpr double kHighlightOpacity = 0.06;
constexpr double kHighlightRadius = 6;

QLabel* plainLabel(const QString& objectName, const QString& text, const QFont& font,
                   const QColor& color, QWidget* parent) {
    QLabel* label = Labels::text(objectName, font, color, parent);
    label->setText(text);
    return label;
}

} // namespace

ColorDot::ColorDot(const QColor& color, int diameter, QWidget* parent)
    : QWidget(parent), m_color(color) {
    // Square and fixed in size, so the ellipse drawn over rect() is a circle of that diameter.
    setFixedSize(diameter, diameter);
}

void ColorDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawEllipse(QRectF(rect()));
}

QFont EventRow::font(int pixelSize, QFont::Weight weight) {
    return Fonts::systemFont(pixelSize, weight);
}

QString EventRow::timeText(const CalendarEventModel& event) {
    // All-day events show no clock time; other events show the start converted to local time.
    if (event.isAllDay)
        return QStringLiteral("All Day");
    return LocaleText::time(event.startDate.toLocalTime().time());
}

EventRow::EventRow(const CalendarEventModel& event, const QDateTime& now, bool highlighted,
                   CalendarApplication* calendarApplication, QWidget* parent)
    : QWidget(parent), m_event(event), m_highlighted(highlighted),
      m_calendarApplication(calendarApplication) {
    setObjectName(QStringLiteral("eventRow"));
    KeyboardFocus::opensMenu(this);
    // A Tab stop: read as what it shows.
    setAccessibleName(event.title + QStringLiteral(", ") + timeText(event));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(8);

    auto* dot = new ColorDot(event.calendarColor, 8, this);
    dot->setObjectName(QStringLiteral("dot"));
    row->addWidget(dot, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new ElidedLabel(this);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(font(captionPixels));
    title->setColor(NotchColors::accent());
    title->setMaxLines(1);
    title->setText(event.title);
    texts->addWidget(title);

    auto* line = new QHBoxLayout;
    line->setSpacing(4);
    QLabel* time = plainLabel(QStringLiteral("time"), timeText(event), font(caption2Pixels),
                              NotchColors::secondary(), this);
    line->addWidget(time);
    // The separator and the location appear only for a non-empty location. Otherwise a stretch
    // keeps the time at the left.
    if (event.location && !event.location->isEmpty()) {
        QLabel* separator = plainLabel(QStringLiteral("locationDot"), QStringLiteral("\u00B7"),
                                       font(caption2Pixels), NotchColors::tertiary(), this);
        line->addWidget(separator);
        auto* location = new ElidedLabel(this);
        location->setObjectName(QStringLiteral("location"));
        location->setFont(font(caption2Pixels));
        location->setColor(NotchColors::secondary());
        location->setMaxLines(1);
        location->setText(*event.location);
        // Stretch 1 lets the location take the rest of the line's width.
        line->addWidget(location, 1);
    } else {
        line->addStretch(1);
    }
    texts->addLayout(line);
    row->addLayout(texts, 1);

    // Measured from the now passed in, so every row built in one refresh measures from the same
    // moment.
    QLabel* relative =
        plainLabel(QStringLiteral("relativeStart"), LocaleText::relative(event.startDate, now),
                   font(caption2Pixels), NotchColors::tertiary(), this);
    row->addWidget(relative, 0, Qt::AlignVCenter);
}

void EventRow::paintEvent(QPaintEvent*) {
    // Rows that are not highlighted paint nothing and leave the parent's background showing.
    if (!m_highlighted)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QColor fill(Qt::white);
    fill.setAlphaF(kHighlightOpacity);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kHighlightRadius, kHighlightRadius);
    painter.fillPath(path, fill);
}

void EventRow::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    // Closing an open menu first, together with WA_DeleteOnClose, keeps one menu per row; the
    // QPointer goes null when the menu is deleted.
    if (m_menu)
        m_menu->close();
    m_menu = new QMenu(this);
    m_menu->setAttribute(Qt::WA_DeleteOnClose);
    CalendarApplication* application = m_calendarApplication;
    // A copy of the event goes into the lambda, so the action does not depend on the row still
    // existing.
    const CalendarEventModel shown = m_event;
    CalendarActions::addMenuEntry(
        m_menu, QStringLiteral("Open in Calendar"), application,
        [application, shown] { CalendarActions::openInCalendar(application, shown); });
    m_menu->addSeparator();
    CalendarActions::addMenuEntry(m_menu, QStringLiteral("Create New Event..."), application,
                                  [application, start = shown.startDate] {
                                      CalendarActions::createNewEvent(application, start);
                                  });
    m_menu->popup(event->globalPos());
}
