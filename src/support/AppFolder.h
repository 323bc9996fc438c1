#pragma once

#include <QString>

// The application folder "Tarvelo" under the user's data folder
// ($XDG_DATA_HOME), or under the temporary folder when there is none.
namespace AppFolder {

// The folder, created when missing.
QString path();
// A file or folder name inside the application folder.
QString filePath(const QString& name);
// Points the folder somewhere else (tests); an empty path restores the default.
void setOverride(const QString& path);

} // namespace AppFolder
