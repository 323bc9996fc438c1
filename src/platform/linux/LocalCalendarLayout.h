#pragma once

#include "platform/CalendarStore.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class QFile;

// Where the local calendars lie on disk, and what each is called:
//
//   Evolution     <evolutionCalendars>/<source>/calendar.ics, read when
//                 its description <evolutionSources>/<source>.source is there
//                 and neither switches it off ("Enabled=false" of [Data
//                 Source]) nor leaves it unselected ("Selected=false" of
//                 [Calendar]): a calendar deleted or switched off in Evolution
//                 or GNOME Calendar is not read, though its folder stays.
//                 Title and colour from the description ("DisplayName" of
//                 [Data Source], "Color" of [Calendar]). The built-in
//                 calendar's folder "system" belongs to "system-calendar" and
//                 is read whatever its description says, or without one. A
//                 description is stamped whether its calendar is read or not.
//   vdir          every folder under <vdirs> (up to three levels down) that
//                 holds .ics files, one event per file, as vdirsyncer and khal
//                 keep them; title and colour from its "displayname" and
//                 "color" files.
//   khal          the folders of the first of <khalConfigs> that exists: the
//                 "path" of each calendar of its [calendars] section, with
//                 environment variables and ~ expanded as khal does (a
//                 "discover" calendar's path is a pattern of folders;
//                 "birthdays" calendars hold no events), read as a vdir.
//   vdirsyncer    the folders of the first of <vdirsyncerConfigs> that
//                 exists: the "path" of each [storage ...] section with type
//                 "filesystem" and file extension ".ics", and the folders in
//                 it, read as vdirs.
//
// A folder or file reached twice (named twice, or through a link, a loop of
// links included) is read once, the first time. A calendar without a title
// is named after its folder; one without a colour has none. Hidden files are
// left out. Scanning only lists folders and reads the small title, colour
// and configuration files: no event is read. Nothing is opened that is not
// a regular file, so a FIFO or device among them cannot hold it up; an event
// file that is something else is listed with a stamp saying so.
struct LocalCalendarLayout {
    // Which of Evolution's calendars (by source id) are read: every one but
    // those left out and, when `only` is set, of those only the ones it names.
    struct EvolutionCalendars {
        QSet<QString> leftOut;
        std::optional<QSet<QString>> only;
        bool reads(const QString& source) const {
            return !leftOut.contains(source) && (!only || only->contains(source));
        }
        bool operator==(const EvolutionCalendars&) const = default;
    };

    struct Roots {
        QString evolutionCalendars;
        QString evolutionSources;
        EvolutionCalendars evolutionRead;
        QString vdirs;
        // The places khal's and vdirsyncer's configuration files may be, in
        // the order they are looked for.
        QStringList khalConfigs;
        QStringList vdirsyncerConfigs;
    };

    // What tells whether a file changed.
    struct Stamp {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        qint64 changedNs = 0;
        // False for a FIFO, device, socket or folder.
        bool regular = true;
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
    // Opens a regular file for reading without ever waiting on it (a FIFO
    // or device is refused before it is opened, and again once open).
    // Returns the error text when it cannot.
    static std::optional<QString> openRegularFile(QFile& file, const QString& path);
    // "#rrggbb", "#rrggbbaa" (as CalDAV servers give it) or a colour name.
    static std::optional<QColor> parseColor(const QString& text);
};
