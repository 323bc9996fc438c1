#pragma once

#include <QString>
#include <QStringList>

// Whether the calendar folders can be read, and what keeps them from it,
// said for the user with the folder named (the home folder written "~").
// Nothing needs granting on Linux: access to the calendars is whether their
// folders can be read.
namespace CalendarFolderAccess {

enum class Access {
    // A folder that can be listed, or an absent one that can be made.
    usable,
    // Something there that cannot be listed: no folder, or no right to.
    unreadable,
    // Absent, and nothing can be made where it would be.
    impossible,
};
Access of(const QString& folder);

// The first folder that exists and cannot be listed ("... is not a folder",
// "... cannot be read"); else, when no folder exists and none can be made,
// the first folder ("... does not exist and cannot be created"); else empty.
QString problem(const QStringList& folders);

} // namespace CalendarFolderAccess
