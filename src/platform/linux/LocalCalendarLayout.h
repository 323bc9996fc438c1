#pragma once

#include "platform/CalendarStore.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// Where the local calendars lie on disk, and what each is called:
//
//   Evolution     <evolutionCalendars>/<source>/calendar.ics; title and
//                 colour from <evolutionSources>/<source>.source ("DisplayName"
//                 of [Data Source], "Color" of [Calendar]). The built-in
//                 calendar's folder "system" belongs to "system-calendar".
//   vdir          every folder under <vdirs> (up to three levels down) that
//                 holds .ics files, one event per file, as vdirsyncer and khal
//                 keep them; title and colour from its "displayname" and
//                 "color" files.
//
// A calendar without a title is named after its folder; one without a
// colour has none. Hidden files are left out. Scanning only lists folders
// and reads the small title and colour files: no event is read.
struct LocalCalendarLayout {
    struct Roots {
        QString evolutionCalendars;
        QString evolutionSources;
        QString vdirs;
    };

    // What tells whether a file changed.
    struct Stamp {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        qint64 changedNs = 0;
        bool operator==(const Stamp&) const = default;
    };

    struct Source {
        QString folder;
        CalendarStore::Calendar calendar;
        // Its event files, sorted by name.
        QStringList files;
    };

    QList<Source> sources;
    // Every file the calendars are made of (event files, source
    // descriptions, titles and colours) with its stamp.
    QMap<QString, Stamp> stamps;
    // The folders whose entries make up the calendars; for a root that does
    // not exist, its nearest existing parent.
    QStringList folders;

    static LocalCalendarLayout scan(const Roots& roots);
    static std::optional<Stamp> stampOf(const QString& path);
    // "#rrggbb", "#rrggbbaa" (as CalDAV servers give it) or a colour name.
    static std::optional<QColor> parseColor(const QString& text);
};
