#pragma once

#include "models/NoteItem.h"

#include <QWidget>

class AddFieldRow;
class EmptyState;
class NoteRowContent;
class NotesListModel;
class NotesManager;
class QModelIndex;
class QPoint;
class SwipeListView;

// The notes panel: an input field with an add button over the notes, newest
// first. Return or the button adds the typed note; each row copies its text
// with its button or a swipe to the right and is deleted with a swipe to the
// left; the list's context menu offers "Clear All Notes". With no notes an
// empty state takes the list's place. The list draws only the rows on screen,
// so any number of notes opens at once.
class NotesExpandedView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int focusDelayMs = 100;

    explicit NotesExpandedView(NotesManager* manager, QWidget* parent = nullptr);

    SwipeListView* list() const { return m_list; }
    NotesListModel* model() const { return m_model; }
    NoteRowContent* rowDelegate() const { return m_delegate; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void addNote();
    void copyNote(const NoteItem& item);
    void syncList();
    void runAction(const QModelIndex& index, int edge);
    void showMenu(const QModelIndex& index, const QPoint& globalPosition);

    NotesManager* m_manager;
    AddFieldRow* m_input;
    EmptyState* m_emptyState;
    NotesListModel* m_model;
    NoteRowContent* m_delegate;
    SwipeListView* m_list;
};
