#pragma once

#include "platform/Pasteboard.h"

#include <QStringList>

// A clipboard the test changes at will; counts how often the count and the
// text are read and records every write.
class FakePasteboard final : public Pasteboard {
    Q_OBJECT
public:
    using Pasteboard::Pasteboard;

    qint64 changeCount() const override {
        ++changeCountReads;
        return count;
    }
    std::optional<QString> string() const override {
        ++stringReads;
        return text;
    }
    void setString(const QString& value) override {
        writes.append(value);
        text = value;
        ++count;
    }
    Application frontmostApplication() const override { return frontmost; }

    // Another application puts `value` on the clipboard (none: no text, e.g. an image).
    void copy(const std::optional<QString>& value) {
        text = value;
        ++count;
    }

    qint64 count = 0;
    std::optional<QString> text;
    Application frontmost{QStringLiteral("org.example.editor"), QStringLiteral("Editor")};
    QStringList writes;
    mutable int changeCountReads = 0;
    mutable int stringReads = 0;
};
