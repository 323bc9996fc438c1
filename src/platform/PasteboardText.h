#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

// Which of the formats a clipboard owner offers is plain text, and how its
// bytes read as text. Formats are MIME names ("text/plain;charset=utf-8") or
// the X11 selection targets that stand for text ("UTF8_STRING", "STRING",
// "TEXT"). A list of files ("text/uri-list") or a file manager's own types
// are not text, whatever else they can be turned into.
namespace PasteboardText {

// The best text format of those offered; empty when none is text.
QByteArray preferredFormat(const QList<QByteArray>& formats);

// The bytes of a text format as text; none when the format is not text or
// names a character set this system cannot read.
std::optional<QString> decode(QByteArrayView format, QByteArrayView bytes);

} // namespace PasteboardText
