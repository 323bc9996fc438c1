#pragma once

#include <QObject>
#include <QString>

#include <optional>

// The system's general clipboard, seen as plain text with a change count.
// The count moves on every change of the clipboard's contents, by this
// program or another one, so a reader can tell a change without fetching the
// contents (which may be costly).
class Pasteboard : public QObject {
    Q_OBJECT
public:
    // The application that was active when asked.
    struct Application {
        // Its identifier; none when it has none.
        std::optional<QString> bundleID;
        // Its name; empty when unknown.
        QString name;

        friend bool operator==(const Application&, const Application&) = default;
    };

    using QObject::QObject;

    virtual qint64 changeCount() const = 0;
    // The clipboard's plain text; none when it holds no text.
    virtual std::optional<QString> string() const = 0;
    // Replaces the clipboard's whole contents by `text` as plain text. The
    // change count has moved past this write when the call returns.
    virtual void setString(const QString& text) = 0;
    virtual Application frontmostApplication() const = 0;
};
