#pragma once

#include <QIcon>
#include <QString>

#include <optional>

// What kind of file a path holds and the icon the desktop shows for it.
class FileTypes {
public:
    virtual ~FileTypes() = default;

    // The type of the file or folder at `path`, judged by its file-name
    // extension ("inode/directory" for a folder); none when the desktop knows
    // nothing more specific than generic data.
    virtual std::optional<QString> typeOf(const QString& path) const = 0;
    // The icon of the file or folder at `path`; never a null icon.
    virtual QIcon iconFor(const QString& path) const = 0;
};
