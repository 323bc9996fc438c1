#pragma once

#include "models/NoteItem.h"
#include "ui/RecordListModel.h"

// The notes as list rows, newest first. A row's display and accessible text
// is the note's text as the row shows it (a very long note: its beginning).
class NotesListModel final : public RecordListModel<NoteItem> {
public:
    // More than two lines of any row hold.
    static constexpr qsizetype shownChars = 2000;

    using RecordListModel::RecordListModel;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};
