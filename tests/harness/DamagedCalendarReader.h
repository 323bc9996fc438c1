#pragma once

#include "harness/TestEnvironment.h"
#include "harness/TestFiles.h"
#include "platform/linux/CalendarFileReader.h"

#include <QDateTime>
#include <QDir>
#include <QRandomGenerator>
#include <QStandardPaths>

// A damaged install, for the places that show calendar access: the calendar
// reader module of this test process is 4096 random bytes, and a folder
// calendar ($XDG_DATA_HOME/calendars/home) holds an event in an hour, which
// can then never be read. Only the stores a test makes itself use the
// reader; once a store has tried it, it stays damaged for the whole process.
namespace DamagedCalendarReader {

inline void install() {
    const QDir root(testEnvironment().root());
    const QString module = root.filePath(QStringLiteral("modules/tarvelo-icalendar.so"));
    if (!QFileInfo::exists(module)) {
        QByteArray bytes(4096, '\0');
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()),
                                              bytes.size() / int(sizeof(quint32)));
        writeFile(module, bytes);
    }
    CalendarFileReader::setSharedModulePath(module);

    const QString format = QStringLiteral("yyyyMMdd'T'HHmmss'Z'");
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(3600);
    const QString event =
        QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
                       "BEGIN:VEVENT\r\nUID:review\r\nSUMMARY:Design Review\r\n"
                       "DTSTART:%1\r\nDTEND:%2\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
            .arg(start.toString(format), start.addSecs(1800).toString(format));
    writeFile(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                  QStringLiteral("/calendars/home/a.ics"),
              event.toUtf8());
}

} // namespace DamagedCalendarReader
