#pragma once

#include "platform/CalendarStore.h"

#include <QStringList>

// The user's local calendars: the iCalendar files of the folders below. Reading
// one's own files needs nobody's grant, so access is decided by the folders
// alone, read afresh on every question:
//
//   a folder exists but cannot be listed (no read or search
//   permission, or it is not a folder)                         denied
//   otherwise, at least one folder is readable or can be
//   created (its nearest existing parent is a writable folder) fullAccess
//   otherwise (no folder can ever exist)                       restricted
//
// Asking for access changes nothing on disk; it answers the same later.
class LocalCalendarStore final : public CalendarStore {
    Q_OBJECT
public:
    using CalendarStore::CalendarStore;

    // The usual homes of local iCalendar files: $XDG_DATA_HOME/evolution/calendar
    // and $XDG_DATA_HOME/calendars.
    static QStringList localCalendarFolders();

    AuthorizationStatus authorizationStatus() const override;
    void requestFullAccess(std::function<void()> done) override;
};
