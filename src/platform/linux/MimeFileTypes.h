#pragma once

#include "platform/FileTypes.h"

// File types from the shared MIME database, icons from the desktop's icon
// theme; a file the theme has no icon for gets the document symbol, a folder
// the folder symbol.
class MimeFileTypes final : public FileTypes {
public:
    std::optional<QString> typeOf(const QString& path) const override;
    QIcon iconFor(const QString& path) const override;
};
