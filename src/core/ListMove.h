#pragma once

#include <QList>

#include <algorithm>

namespace ListMove {

// Moves the elements at sourceOffsets to destination the way a list's drag
// gesture reports a move: destination counts positions in the list before the
// move, and the moved elements keep their relative order. Offsets outside the
// list are ignored, a repeated offset counts once, and a destination beyond
// either end is taken as that end.
template <typename T>
QList<T> moved(const QList<T>& list, const QList<int>& sourceOffsets, int destination) {
    const qsizetype count = list.size();
    QList<bool> isSource(count, false);
    for (const int offset : sourceOffsets) {
        if (offset >= 0 && offset < count)
            isSource[offset] = true;
    }
    const qsizetype target = std::clamp<qsizetype>(destination, 0, count);

    QList<T> movedItems;
    QList<T> result;
    result.reserve(count);
    qsizetype insertAt = target;
    for (qsizetype i = 0; i < count; ++i) {
        if (isSource[i]) {
            movedItems.append(list[i]);
            if (i < target)
                --insertAt;
        } else {
            result.append(list[i]);
        }
    }
    for (qsizetype i = 0; i < movedItems.size(); ++i)
        result.insert(insertAt + i, movedItems[i]);
    return result;
}

} // namespace ListMove
