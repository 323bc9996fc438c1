#pragma once

#include "platform/FileTypes.h"

#include <QColor>
#include <QString>

// File types from the shared MIME database, icons from the desktop's icon
// theme: the type's own icon, else its generic one; a file the theme has
// neither for gets the document symbol, a folder the folder symbol, drawn in
// `symbolColor`. Without a desktop Qt names no icon theme, or only
// "hicolor", which has next to no file icons: the first one made then
// chooses the fallback theme, where it is installed. A theme the desktop
// names is kept.
class MimeFileTypes final : public FileTypes {
public:
    static inline const QString fallbackIconTheme = QStringLiteral("Adwaita");

    explicit MimeFileTypes(const QColor& symbolColor);

    std::optional<QString> typeOf(const QString& path) const override;
    QIcon iconFor(const QString& path) const override;

private:
    QColor m_symbolColor;
};
