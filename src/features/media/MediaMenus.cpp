/*
 * Builds the "Open in <app>" menu text, either from a MediaInfo or from what a MediaManager
 * currently shows, and gives none when nothing can be opened.
 */
#include "features/media/MediaMenus.h"

#include "features/media/MediaManager.h"

namespace MediaMenus {

std::optional<QString> openInAppText(const MediaInfo& media) {
    if (media.title.isEmpty() || media.appName.isEmpty())
        return std::nullopt;
    QString name = media.appName;
    for (QChar& c : name) {
        if (c == u'\t' || c == u'\n' || c == u'\r' || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = u' ';
    }
    // The doubling runs after the whitespace pass, so "A&B\tX" becomes "A&&B X".
    name.replace(u'&', QStringLiteral("&&"));
    return QStringLiteral("Open in ") + name;
}

std::optional<QString> openInAppText(const MediaManager& media) {
    if (!media.canOpenSourceApp())
        return std::nullopt;
    return openInAppText(media.currentMedia());
}

} // namespace MediaMenus
