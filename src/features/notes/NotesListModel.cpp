/*
 * Gives a row's text, cut to shownChars by BoundedText::head, for display and accessibility, and
 * its id; any other role or row gives nothing.
 */
#include "features/notes/NotesListModel.h"

#include "support/BoundedText.h"

QVariant NotesListModel::data(const QModelIndex& index, int role) const {
    const NoteItem* item = recordAt(index);
    if (!item)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return BoundedText::head(item->text, shownChars);
    case ListRoles::id:
        return item->id;
    default:
        return {};
    }
}
