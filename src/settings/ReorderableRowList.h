#pragma once

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QWidget>

class QFrame;
class QVBoxLayout;

// A vertical list of row widgets that the user reorders by dragging a row to
// another place, or from the keyboard: Ctrl+Up and Ctrl+Down move the row
// that holds the focus one place up or down. The list does not move anything
// itself: it reports the move, the same for a drag and a key, and its owner
// changes the model and hands it new rows. A drag starts on a row's own area
// or its labels; controls inside a row keep their clicks.
//
// For a screen reader the list is a list and each row a list item, read by
// the row's accessible name, with the actions "Move Up" and "Move Down".
class ReorderableRowList final : public QWidget {
    Q_OBJECT
public:
    explicit ReorderableRowList(QWidget* parent = nullptr);

    // Shows these rows in this order and takes them (a row of another list
    // moves here). Rows already shown stay in the widget tree, so they keep
    // their state and the keyboard focus; Tab and a screen reader meet the
    // rows in the new order, after the controls before the list. Rows that
    // are no longer listed leave the list but are not deleted: their owner
    // deletes the ones it no longer uses.
    void setRows(const QList<QWidget*>& rows);
    const QList<QWidget*>& rows() const { return m_rows; }

    // The place a point of this widget falls in: 0 above the first row's
    // middle, rows().size() below the last row's middle.
    int gapAt(const QPoint& pos) const;

    // Reports the move of a listed row one place up (-1) or down (+1); a
    // move past either end reports nothing.
    void moveRow(QWidget* row, int by);

    static inline const QString moveUpAction = QStringLiteral("Move Up");
    static inline const QString moveDownAction = QStringLiteral("Move Down");

Q_SIGNALS:
    // The row at `source` was dropped at `destination`, a place counted
    // before the move (so `source` and `source + 1` leave the order as it was).
    void rowMoved(int source, int destination);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Gives a row its keys and its description once, whichever list it is in.
    static void prepareRow(QWidget* row);
    void showIndicator(int gap);
    void endDrag();

    QVBoxLayout* m_layout;
    QList<QWidget*> m_rows;
    QFrame* m_indicator;
    int m_pressedRow = -1;
    QPoint m_pressPos; // global
    bool m_dragging = false;
};
