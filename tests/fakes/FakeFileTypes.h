#pragma once

#include "platform/FileTypes.h"

#include <QFileInfo>
#include <QPixmap>

// Gives the extension as the type ("txt" → "test/txt", none without one) and
// one plain icon for every file.
class FakeFileTypes final : public FileTypes {
public:
    std::optional<QString> typeOf(const QString& path) const override {
        const QString suffix = QFileInfo(path).suffix();
        if (suffix.isEmpty())
            return std::nullopt;
        return QStringLiteral("test/") + suffix;
    }
    QIcon iconFor(const QString&) const override {
        QPixmap pixmap(8, 8);
        pixmap.fill(Qt::green);
        return QIcon(pixmap);
    }
};
