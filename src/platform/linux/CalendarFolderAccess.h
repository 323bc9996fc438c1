#pragma once

#include <QString>
#include <QStringList>

// What keeps the calendar folders from being read, said for the user with
// the folder named (the home folder written "~"). Nothing needs granting on
// Linux: access to the calendars is whether their folders can be read.
namespace CalendarFolderAccess {

// The first folder that exists and cannot be listed ("... is not a folder",
// "... cannot be read"); else, when no folder exists and none can be made,
// the first folder ("... does not exist and cannot be created"); else empty.
QString problem(const QStringList& folders);

} // namespace CalendarFolderAccess
