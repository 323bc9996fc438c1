#pragma once

#include "platform/Pasteboard.h"
#include "platform/PasteboardText.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <utility>

// A clipboard the test changes at will. Another application's copy offers a
// list of formats, of which a text request picks the text the way the real
// clipboard does. Text requests are answered when the test says so
// (answerReads()), never within requestText(), and an owner that never
// answers is one whose requests the test leaves pending. Every change is
// announced, as the real clipboard does. Counts how often the
// count is read and text is asked for, and records every write.
//
//   FakePasteboard pasteboard;
//   pasteboard.copyFormats({{"text/uri-list", "file:///home/me/a.txt\r\n"}});
//   manager.checkForChanges();
//   pasteboard.answerReads(); // no text: nothing captured
class FakePasteboard final : public Pasteboard {
    Q_OBJECT
public:
    using Format = std::pair<QByteArray, QByteArray>; // MIME name or X11 target, bytes
    using Pasteboard::Pasteboard;

    qint64 changeCount() const override {
        ++changeCountReads;
        return count;
    }
    quint64 requestText(qint64 maxBytes) override {
        ++textRequests;
        // A newer request cancels the older ones.
        pending = {{++lastRequest, maxBytes}};
        return lastRequest;
    }
    void setString(const QString& value) override {
        writes.append(value);
        formats = {{"text/plain;charset=utf-8", value.toUtf8()}};
        ++count;
        Q_EMIT changed();
    }
    Application frontmostApplication() const override { return frontmost; }

    // Another application puts `value` on the clipboard as UTF-8 text (none:
    // something that is no text, an image).
    void copy(const std::optional<QString>& value) {
        if (value)
            copyFormats(
                {{"UTF8_STRING", value->toUtf8()}, {"text/plain;charset=utf-8", value->toUtf8()}});
        else
            copyFormats({{"image/png", QByteArray("\x89PNG", 4)}});
    }
    void copyFormats(const QList<Format>& offered) {
        formats = offered;
        ++count;
        Q_EMIT changed();
    }

    // Answers every pending request from what the clipboard holds now.
    void answerReads() {
        const auto requests = std::exchange(pending, {});
        for (const auto& [request, maxBytes] : requests)
            Q_EMIT textRead(request, read(maxBytes));
    }
    // Answers a request with `result`, whatever the clipboard holds.
    void answer(quint64 request, const TextRead& result) {
        pending.removeIf([request](const auto& p) { return p.first == request; });
        Q_EMIT textRead(request, result);
    }

    TextRead read(qint64 maxBytes) const {
        QList<QByteArray> names;
        for (const Format& format : formats)
            names.append(format.first);
        const QByteArray chosen = PasteboardText::preferredFormat(names);
        if (chosen.isEmpty())
            return {};
        const QByteArray bytes = formats.at(names.indexOf(chosen)).second;
        if (bytes.size() > maxBytes)
            return {TextRead::Status::tooLarge, {}, bytes.size()};
        const std::optional<QString> text = PasteboardText::decode(chosen, bytes);
        if (!text)
            return {};
        return {TextRead::Status::text, *text, bytes.size()};
    }

    qint64 count = 0;
    QList<Format> formats;
    Application frontmost{QStringLiteral("org.example.editor"), QStringLiteral("Editor")};
    QStringList writes;
    QList<std::pair<quint64, qint64>> pending; // request, maxBytes
    quint64 lastRequest = 0;
    mutable int changeCountReads = 0;
    int textRequests = 0;
};
