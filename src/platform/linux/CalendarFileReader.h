#pragma once

#include "platform/linux/ICalendarModule.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

class QIODevice;

// iCalendar text read through the module "tarvelo-icalendar" (see
// ICalendarModule.h). The module is loaded by the first read, on the thread
// that reads: the calendar stores read on worker threads, never on the GUI
// thread. Without the module nothing is read: every read answers nullptr,
// and that is said once in the log. Reads may come from several threads.
class CalendarFileReader {
public:
    using File = ICalendarModule::File;

    explicit CalendarFileReader(QString modulePath);

    // The reader both calendar stores use, of the module beside the
    // executable, or of the one named by setSharedModulePath(). First asked
    // for on the GUI thread (the stores do when made), which finds the
    // executable's folder.
    static CalendarFileReader& shared();
    // Names the shared reader's module; only before its first read.
    static void setSharedModulePath(const QString& path);

    // See ICalendarFile::parse() and ICalendarFile::read().
    std::unique_ptr<File> parse(const QByteArray& text, const QString& name);
    std::unique_ptr<File> read(QIODevice& device, const QString& name,
                               const std::function<bool()>& cancelled = {});

    // Whether the module has been loaded and its reader is there.
    bool isLoaded();
    // Loads the module on the calling thread unless it was tried already;
    // whether its reader is there.
    bool load();
    // Whether a read found the module unusable (missing, not a library,
    // another library, another version): then no calendar can be read.
    bool hasFailed();

    // What the user is told while the shared reader has failed.
    static inline const QString failureText =
        QStringLiteral("Calendar files cannot be read: the program's calendar reader "
                       "(tarvelo-icalendar) is missing or damaged.");

private:
    const ICalendarModule::Reader* reader();

    const QString m_modulePath;
    std::mutex m_mutex;
    bool m_tried = false;
    const ICalendarModule::Reader* m_reader = nullptr;
};
