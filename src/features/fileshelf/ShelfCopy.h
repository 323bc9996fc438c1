#pragma once

#include <QString>

#include <atomic>

// Copying one dropped file or folder into the shelf's staging area. Runs on a
// worker thread and touches nothing but the two paths it is given.
namespace ShelfCopy {

struct Result {
    bool ok = false;
    QString error;   // why the copy failed, for the log line
    qint64 size = 0; // the copy's size from its attributes
};

// Copies `source` (a file or a folder with its contents) to `target`, which
// must not exist yet. A symbolic link inside a folder is copied as a link and
// never followed; sockets, pipes and devices inside a folder are left out.
// Setting `cancelled` ends a copy early as a failure. On failure nothing of
// the copy is left at `target`.
Result copy(const QString& source, const QString& target, const std::atomic_bool& cancelled);

} // namespace ShelfCopy
