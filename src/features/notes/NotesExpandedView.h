#pragma once

#include "models/NoteItem.h"

#include <QWidget>

class AddFieldRow;
class EmptyState;
class NotesManager;
class QPoint;
class SwipeRow;
class SwipeRowList;

// The notes panel: an input field with an add button over the notes, newest
// first. Return or the button adds the typed note; each row copies its text
// with its button or a swipe to the right and is deleted with a swipe to the
// left; the list's context menu offers "Clear All Notes". With no notes an
// empty state takes the list's place.
class NotesExpandedView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int focusDelayMs = 100;

    explicit NotesExpandedView(NotesManager* manager, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void addNote();
    void copyNote(const NoteItem& item);
    void deleteNote(const NoteItem& item);
    void syncList();
    SwipeRow* makeRow(const NoteItem& item);
    void showContextMenu(const QPoint& position);

    NotesManager* m_manager;
    AddFieldRow* m_input;
    EmptyState* m_emptyState;
    SwipeRowList* m_list;
    bool m_animateRemovals = false;
};
