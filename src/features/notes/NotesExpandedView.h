#pragma once

#include "models/NoteItem.h"
#include "ui/ListPanel.h"

#include <QPointer>

class NoteRowContent;
class NotesListModel;
class NotesManager;
class QModelIndex;
class QPoint;

// The notes panel: an input field with an add button over the notes, newest
// first. Return or the button adds the typed note; each row copies its text
// with its button or a swipe to the right and is deleted with a swipe to the
// left; the list's context menu offers "Clear All Notes", which asks first
// over the page ("Cancel", holding the keyboard, or "Clear All"). With no
// notes an empty state takes the list's place. The list draws only the rows
// on screen, so any number of notes opens at once.
class NotesExpandedView final : public ListPanel {
    Q_OBJECT

public:
    explicit NotesExpandedView(NotesManager* manager, QWidget* parent = nullptr);

    NotesListModel* model() const { return m_model; }
    NoteRowContent* rowDelegate() const { return m_delegate; }

protected:
    void addText(const QString& text) override;

private:
    void copyNote(const NoteItem& item);
    void syncList();
    void runAction(const QModelIndex& index, int edge);
    void showMenu(const QModelIndex& index, const QPoint& globalPosition);
    void askToClearAll();

    NotesManager* m_manager;
    NotesListModel* m_model;
    NoteRowContent* m_delegate;
    QPointer<QWidget> m_question;
};
