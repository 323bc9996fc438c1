#pragma once

#include "platform/CalendarStore.h"
#include "support/Log.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QIODevice;

// What the program and the module "tarvelo-icalendar" share. The module holds
// the iCalendar reader over libical (ICalendarFile), which both calendar
// stores use on their worker threads: kept in a module, libical is not loaded
// before the calendar first reads events (CalendarFileReader decides).
namespace ICalendarModule {

// Raised whenever what crosses between the two changes.
inline constexpr int interfaceVersion = 1;
// The module's file, without the suffix QLibrary adds.
inline constexpr char fileName[] = "tarvelo-icalendar";
// `PrepareFunction` and `OpenFunction`, exported by the module with C linkage.
inline constexpr char prepareEntryPoint[] = "tarvelo_icalendar_prepare";
inline constexpr char openEntryPoint[] = "tarvelo_icalendar_open";

// The events of one iCalendar text; each call does what ICalendarFile's of
// the same name does, and so is used by one thread at a time.
class File {
public:
    virtual ~File() = default;
    virtual QList<CalendarStore::Event>
    eventsBetween(const QDateTime& start, const QDateTime& end,
                  const std::optional<CalendarStore::Calendar>& calendar,
                  const std::function<bool()>& cancelled) const = 0;
    virtual int eventCount() const = 0;
};

// Reads iCalendar text as ICalendarFile::parse() and ICalendarFile::read()
// do; nullptr for text that cannot be used. Kept by the module for the rest
// of the run.
class Reader {
public:
    virtual File* parse(const QByteArray& text, const QString& name) const = 0;
    virtual File* read(QIODevice& device, const QString& name,
                       const std::function<bool()>& cancelled) const = 0;

protected:
    ~Reader() = default;
};

// What the module is handed when opened.
struct Hooks {
    // Where the module's log lines go, from any thread.
    Log::Sink log;
};

// Runs on the thread that first reads. False when `version` is not the
// module's.
using PrepareFunction = bool (*)(int version);
// The reader, after PrepareFunction, with a copy of the hooks; nullptr when
// `version` is not the module's or there are no hooks.
using OpenFunction = const Reader* (*)(int version, const Hooks* hooks);

} // namespace ICalendarModule
