#pragma once

#include <QListView>

// The base of the panels' lists: a vertically scrolling list of painted rows
// on the panel's black, with no frame, selection or editing, and the panels'
// scroll bar. Rows are laid out again whenever the width they have changes,
// so a row is as high as its content needs at the list's width.
//
// A press makes its row the current one without selecting it; a second click
// is one more press, never an edit. Return or Enter runs the current row's
// main command, Delete or Backspace removes the row (runRowCommand), and the
// context menu, by pointer or by key, is asked for with rowMenuRequested.
// When the current row goes, the row after it becomes current (the one
// before it when it was the last), so the keyboard goes on from there.
class RowListView : public QListView {
    Q_OBJECT

public:
    explicit RowListView(QWidget* parent = nullptr);

Q_SIGNALS:
    // The context menu was asked for over `index` (invalid: over no row).
    void rowMenuRequested(const QModelIndex& index, const QPoint& globalPosition);

protected:
    enum class RowCommand { primary, remove };
    // Runs a key's command on a row; false when the row has no such command,
    // and the key then does what it does in any list.
    virtual bool runRowCommand(const QModelIndex& index, RowCommand command);
    // The pressed row becomes the current one, for the keyboard.
    void makeCurrent(const QModelIndex& index);

    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int m_lastWidth = -1;
};
