#pragma once

#include "models/ClipboardContentType.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QMetaType>
#include <QString>
#include <QUuid>

#include <optional>

// One text captured from the clipboard. Items are identified by `id` alone:
// two items are equal when their ids are.
struct ClipboardItem {
    QUuid id;
    // The text exactly as read, not trimmed.
    QString content;
    // Identifier of the application that was active at capture; none when
    // there was none or it has none.
    std::optional<QString> sourceAppBundleID;
    // Name of that application; "Unknown" when not available.
    QString sourceAppName;
    QDateTime timestamp;
    ClipboardContentType contentType = ClipboardContentType::text;

    static constexpr int previewLength = 100;
    // The most characters (UTF-16 code units) of the content that making the
    // preview looks at.
    static constexpr qsizetype previewWindow = 4096;

    // The content trimmed of white space and line breaks; longer than
    // previewLength characters (as the user sees them), its first
    // previewLength characters followed by "...". Costs the preview's length,
    // not the content's.
    QString preview() const;

    friend bool operator==(const ClipboardItem& a, const ClipboardItem& b) { return a.id == b.id; }
    friend bool operator!=(const ClipboardItem& a, const ClipboardItem& b) { return !(a == b); }
};

inline size_t qHash(const ClipboardItem& item, size_t seed = 0) {
    return qHash(item.id, seed);
}

Q_DECLARE_METATYPE(ClipboardItem)
