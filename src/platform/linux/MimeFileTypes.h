#pragma once

#include "platform/FileTypes.h"

#include <QColor>

// File types from the shared MIME database, icons from the desktop's icon
// theme; a file the theme has no icon for gets the document symbol, a folder
// the folder symbol, drawn in `symbolColor`.
class MimeFileTypes final : public FileTypes {
public:
    explicit MimeFileTypes(const QColor& symbolColor) : m_symbolColor(symbolColor) {}

    std::optional<QString> typeOf(const QString& path) const override;
    QIcon iconFor(const QString& path) const override;

private:
    QColor m_symbolColor;
};
