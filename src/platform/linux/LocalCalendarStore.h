#pragma once

#include "platform/CalendarStore.h"
#include "platform/linux/LocalCalendarLayout.h"

#include <QMap>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <optional>

class QFileSystemWatcher;
class QMetaMethod;

// The user's local calendars: the iCalendar files of the folders below
// (LocalCalendarLayout tells which). Reading one's own files needs nobody's
// grant, so access is decided by the folders alone, read afresh on every
// question:
//
//   a folder exists but cannot be listed (no read or search
//   permission, or it is not a folder)                         denied
//   otherwise, at least one folder is readable or can be
//   created (its nearest existing parent is a writable folder) fullAccess
//   otherwise (no folder can ever exist)                       restricted
//
// A calendar reader that a read found unusable (CalendarFileReader) denies
// access too: no calendar can be read then. Asking for access changes
// nothing on disk; it answers the same later. Asking about access loads
// nothing; once something follows the status (is connected to
// authorizationStatusChanged), the reader is tried on the worker, and a
// reader found unusable, by that try or any read, is announced there once.
//
// Events are read and their repetitions worked out on one worker thread, never
// on the GUI thread; once a read ends, the memory it freed is given back. Each file is read once
// and kept until it changes on disk (its size, times or inode differ); a newer fetch stops an older
// one that is still running, whose answer then never comes (a file it was reading is read to the
// end and kept, the newer fetch needing it as much). A file that is not a regular file (a FIFO,
// device or socket, or a link to one) is never opened. The store does not wait for the worker when
// it goes: the worker stops at its next look at whether to go on, and its answers are dropped.
//
// While something is connected to changed(), the folders and files are
// watched (inotify, so nothing wakes while nothing changes); a burst of
// changes is looked at once, changeDelay() after the last but no later than
// longestChangeDelay() after the first, and reported only when a calendar
// file, title or colour, or a configuration naming calendar folders, really
// differs. changed() also says when a large file put off by a fetch has
// been read (see largeFileSize).
class LocalCalendarStore final : public CalendarStore {
    Q_OBJECT
public:
    static constexpr int defaultChangeDelayMs = 300;
    static constexpr int defaultLongestChangeDelayMs = 1500;
    // Watching every event file of a very large vdir would use up the
    // user's inotify watches; beyond this many, only their folders are
    // watched (which still sees files written the usual way, by renaming).
    static constexpr int maximumWatchedFiles = 2000;
    // A calendar file of this size or more that is not read yet is read
    // after the other files' events have been answered, and changed() says
    // when its events are there: a large calendar does not hold back the
    // small ones. Alone, it is read at once.
    static constexpr qint64 largeFileSize = 2 * 1024 * 1024;

    // The folders are those of the environment at the time of creation (and
    // those that khal's and vdirsyncer's configuration files name, read at
    // each look).
    explicit LocalCalendarStore(QObject* parent = nullptr);
    ~LocalCalendarStore() override;

    // The usual homes of local iCalendar files: $XDG_DATA_HOME/evolution/calendar
    // and $XDG_DATA_HOME/calendars.
    static QStringList localCalendarFolders();
    // Evolution's source descriptions: $XDG_CONFIG_HOME/evolution/sources.
    static QString evolutionSourcesFolder();
    // What keeps the calendars from being read, said for the user: the
    // calendar reader that failed, else a folder (CalendarFolderAccess);
    // empty when nothing does.
    static QString accessProblem();

    AuthorizationStatus authorizationStatus() const override;
    void requestFullAccess(std::function<void()> done) override;
    void fetchEvents(const QDateTime& start, const QDateTime& end, EventsHandler done) override;

    // Which of Evolution's local calendars (by their source id, the name of
    // their folder) are read: not those evolution-data-server has handed
    // over itself and, while its registry answers, only those it lists but
    // has not handed over yet. All by default. Every fetch asked from now
    // on goes by it; a calendar left out is no longer watched, and what was
    // read of it is let go.
    using EvolutionCalendars = LocalCalendarLayout::EvolutionCalendars;
    EvolutionCalendars evolutionCalendars() const { return m_evolutionCalendars; }
    QSet<QString> leftOutEvolutionCalendars() const { return m_evolutionCalendars.leftOut; }
    void setEvolutionCalendars(const EvolutionCalendars& calendars);

    int changeDelay() const { return m_changeDelay->interval(); }
    void setChangeDelay(int milliseconds) { m_changeDelay->setInterval(milliseconds); }
    int longestChangeDelay() const { return m_longestChangeDelay->interval(); }
    void setLongestChangeDelay(int milliseconds) {
        m_longestChangeDelay->setInterval(milliseconds);
    }
    bool isWatching() const { return m_watcher != nullptr; }
    QStringList watchedPaths() const;
    // How many times an event file has been read.
    int filesRead() const;

protected:
    void connectNotify(const QMetaMethod& signal) override;
    void disconnectNotify(const QMetaMethod& signal) override;

private:
    struct Worker;

    // Tries the calendar reader on the worker, once: its failure is announced.
    void tryReader();
    void startWatching();
    void stopWatching();
    void changeSeen();
    void lookForChanges();
    void layoutSeen(const LocalCalendarLayout& layout, bool report);

    std::shared_ptr<Worker> m_worker;
    QFileSystemWatcher* m_watcher = nullptr;
    QTimer* m_changeDelay;
    QTimer* m_longestChangeDelay;
    quint64 m_scans = 0;
    std::optional<QMap<QString, LocalCalendarLayout::Stamp>> m_knownStamps;
    EvolutionCalendars m_evolutionCalendars;
    bool m_readerTried = false;
};
