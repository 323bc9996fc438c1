#pragma once

#include <QString>

// The application folder "Tarvelo" under the user's data folder
// ($XDG_DATA_HOME), or under the temporary folder when there is none.
namespace AppFolder {

// The folder, created when missing.
QString path();
// A file or folder name inside the application folder.
QString filePath(const QString& name);
// Makes a folder of this program's own (the application folder, the settings
// folder) with any missing parents; the folder itself, when made here, is
// open to its owner only (0700). A folder that exists is left as it is.
// False when it does not exist afterwards.
bool makeOwnFolder(const QString& path);
// Points the folder somewhere else (tests); an empty path restores the default.
void setOverride(const QString& path);

} // namespace AppFolder
