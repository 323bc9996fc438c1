#pragma once

#include <QString>
#include <QWidget>

class AddFieldRow;
class ElidedLabel;
class EmptyState;
class QMenu;
class QModelIndex;
class StoreWriter;
class SwipeListView;

// The frame of a list panel: an input field with an add button over a swipe
// list, and an empty state in the list's place while it has no rows. Unless
// made with FieldFocus::onRequest, the field takes the keyboard shortly after
// the panel shows. Return, or the add button (enabled while the field holds
// more than spaces and tabs), hands the typed text to addText() and leaves
// the field empty for the next one. A row removed from the keyboard hands it
// to the next row (the previous one after the last), and the last row left
// to the empty state. While the list's file cannot be written, one quiet line
// under the list says so ("Not saved: No space left on device").
class ListPanel : public QWidget {
    Q_OBJECT

public:
    enum class FieldFocus { onShow, onRequest };

    AddFieldRow* input() const { return m_input; }
    EmptyState* emptyState() const { return m_emptyState; }
    SwipeListView* list() const { return m_list; }
    // The line that says why the list is not on the disk; hidden while it is.
    ElidedLabel* saveStatus() const { return m_saveStatus; }

protected:
    ListPanel(const QString& placeholder, const QString& emptySymbol, const QString& emptyText,
              QWidget* parent, FieldFocus focus = FieldFocus::onShow);

    virtual void addText(const QString& text) = 0;
    // Shows the empty state while the list has no rows, else the list; a
    // list that goes while it holds the keyboard hands it to the empty state.
    void updateEmptyState();
    // Shows the failures of `writer`, the list's file, in the save status line.
    void followSaves(const StoreWriter* writer);
    // A menu that deletes itself once closed, holding the actions of the row
    // at `index` (none for no row), for the keyboard and screen readers as
    // much as the pointer.
    QMenu* rowMenu(const QModelIndex& index);

    void showEvent(QShowEvent* event) override;

private:
    void submit();

    FieldFocus m_focus;
    AddFieldRow* m_input;
    EmptyState* m_emptyState;
    SwipeListView* m_list;
    ElidedLabel* m_saveStatus;
};
