#pragma once

#include <QChar>
#include <QString>

// The trimming every typed note and task gets: spaces (every character of the
// Unicode category Zs, the no-break space among them) and tabs go at both
// ends; line breaks and everything inside the text stay.
namespace TextTrim {

inline bool isSpaceOrTab(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

inline QString spacesAndTabs(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpaceOrTab(text.at(begin)))
        ++begin;
    while (end > begin && isSpaceOrTab(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace TextTrim
