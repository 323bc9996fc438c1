#pragma once

#include <QDate>
#include <QString>

#include <optional>

// The scripts that hand the user over to the calendar application: the
// calendar views build them, a ScriptBridge carries them out. Lines are
// separated by a single line feed, with none after the last.
namespace CalendarScripts {

// How the day of "view calendar at date" is written, in the user's locale:
// weekday name, month name, day without a leading zero, four-digit year.
inline const QString dateFormat = QStringLiteral("dddd, MMMM d, yyyy");

// The day in dateFormat, in the default locale.
QString formatDate(const QDate& date);
// Reads a day written by formatDate(); none for any other text.
std::optional<QDate> parseDate(const QString& text);

// Brings the calendar application forward showing the day written in
// `formattedDate`.
QString openInCalendar(const QString& formattedDate);
// Brings the calendar application forward and starts a new event there.
QString createNewEvent();

// The day text of a script made by openInCalendar(); none for any other text.
std::optional<QString> openInCalendarDate(const QString& source);

} // namespace CalendarScripts
