/*
 * Builds and reads the scripts that hand the user over to the calendar application. Days are
 * written and read in dateFormat in the default locale; the open script is a fixed head, the day
 * text and a fixed tail, and openInCalendarDate() takes such a script apart by checking for that
 * same head and tail.
 */
#include "platform/CalendarScripts.h"

#include <QLocale>

namespace {
// openInCalendar() and openInCalendarDate() share this head and tail, so the reader matches
// exactly what the builder writes.
const QString kOpenHead = QStringLiteral("tell application \"Calendar\"\n"
                                         "    activate\n"
                                         "    view calendar at date \"");
const QString kOpenTail = QStringLiteral("\"\nend tell");
} // namespace

namespace CalendarScripts {

QString formatDate(const QDate& date) {
    return QLocale().toString(date, dateFormat);
}

std::optional<QDate> parseDate(const QString& text) {
    const QDate date = QLocale().toDate(text, dateFormat);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString openInCalendar(const QString& formattedDate) {
    return kOpenHead + formattedDate + kOpenTail;
}

QString createNewEvent() {
    return QStringLiteral("tell application \"Calendar\"\n"
                          "    activate\n"
                          "end tell\n"
                          "tell application \"System Events\"\n"
                          "    tell process \"Calendar\"\n"
                          "        keystroke \"n\" using command down\n"
                          "    end tell\n"
                          "end tell");
}

std::optional<QString> openInCalendarDate(const QString& source) {
    // Head and tail could overlap in a short text that both starts and ends with them; the size
    // check refuses it before mid() would get a negative length.
    if (!source.startsWith(kOpenHead) || !source.endsWith(kOpenTail) ||
        source.size() < kOpenHead.size() + kOpenTail.size())
        return std::nullopt;
    const QString date =
        source.mid(kOpenHead.size(), source.size() - kOpenHead.size() - kOpenTail.size());
    // A quote or line feed would end the quoted day, so the text between head and tail would not
    // be a single day string.
    if (date.contains(u'"') || date.contains(u'\n'))
        return std::nullopt;
    return date;
}

} // namespace CalendarScripts
