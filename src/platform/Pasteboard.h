#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>

#include <optional>

// The system's general clipboard, seen as plain text with a change count.
// The count moves on every change of the clipboard's contents, by this
// program or another one, so a reader can tell a change without fetching the
// contents (which may be costly, and which another program has to answer);
// changed() announces each move, so nobody has to look for one.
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

    // The answer to a text request.
    struct TextRead {
        enum class Status {
            text,     // `text` holds the clipboard's plain text
            noText,   // nothing on the clipboard is plain text (files, an image, nothing)
            tooLarge, // the text is larger than the request allowed; it was not read
            noAnswer, // the clipboard's owner did not answer in time
        };
        Status status = Status::noText;
        QString text;
        // The text's size in bytes as the owner offers it (for a text too
        // large, as much of it as is known: at least that many); -1 unknown.
        qint64 size = -1;
    };

    using QObject::QObject;

    virtual qint64 changeCount() const = 0;

    // Asks for the clipboard's plain text (text/plain in any character set;
    // a list of files is not text) and returns the request's number. The
    // answer arrives through textRead() on the GUI thread, never within this
    // call, and nothing here waits for the clipboard's owner. A text larger
    // than `maxBytes` as the owner offers it is not read. A newer request
    // cancels an older one still under way, which then has no answer.
    virtual quint64 requestText(qint64 maxBytes) = 0;

    // Replaces the clipboard's whole contents by `text` as plain text. The
    // change count has moved past this write when the call returns.
    virtual void setString(const QString& text) = 0;
    virtual Application frontmostApplication() const = 0;

Q_SIGNALS:
    void textRead(quint64 request, const Pasteboard::TextRead& result);
    // The change count has moved (also within setString()).
    void changed();
};

Q_DECLARE_METATYPE(Pasteboard::TextRead)
