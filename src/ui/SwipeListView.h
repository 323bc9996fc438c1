#pragma once

#include "ui/RowListView.h"

#include <QColor>
#include <QPersistentModelIndex>
#include <QPointF>
#include <QString>

#include <functional>
#include <optional>

class QTimer;
class QVariantAnimation;

// A vertically scrolling list whose rows slide sideways to offer an action on
// each edge, as drawn by a SwipeRowDelegate. Dragging a row right (or a
// sideways scroll the same way) reveals its leading action, dragging it left
// the trailing one. Let go past half an action's width and the action stays
// revealed as a button; past half the row (a full swipe) it runs at once;
// otherwise the row slides back. A click on an open row's content closes it;
// pressing another row closes it too. Only one row is open at a time.
//
// Rows are painted, not made of widgets, so the list costs the rows on screen
// whatever its length. The keyboard reaches the same actions: Return runs the
// current row's leading action, Delete or Backspace its trailing one, and the
// context menu key asks for the row's menu (rowMenuRequested).
class SwipeListView : public RowListView {
    Q_OBJECT

public:
    enum class Edge { leading, trailing };
    struct Action {
        QString label;
        QString symbol;
        QColor tint;
    };
    // The action a row offers on an edge; none offers nothing there.
    using ActionProvider = std::function<std::optional<Action>(const QModelIndex&, Edge)>;

    static constexpr double actionWidth = 72;
    static constexpr double dragStartDistance = 6;
    static constexpr int settleMs = 150;
    static constexpr int wheelEndMs = 200;

    explicit SwipeListView(QWidget* parent = nullptr);

    void setActionProvider(ActionProvider provider);
    std::optional<Action> action(const QModelIndex& index, Edge edge) const;
    // Asked each time a swipe is about to start; while it answers false,
    // swipes do nothing (the keyboard and menus still reach the actions).
    void setSwipeGate(std::function<bool()> gate);

    // The row that is moved or open, and how far: > 0 reveals its leading
    // action, < 0 its trailing one.
    QModelIndex swipedIndex() const { return m_swiped; }
    double offset(const QModelIndex& index) const;
    // The distance past which letting go runs the action.
    double fullSwipeDistance() const;
    // The area of the revealed action of the swiped row, in viewport
    // coordinates; empty when nothing is revealed.
    QRect revealedActionRect() const;
    // Slides the open row back.
    void closeRow();
    // Runs a row's action as its button would.
    void triggerAction(const QModelIndex& index, Edge edge);

Q_SIGNALS:
    // A row's action is to run. The row is already closing; the receiver may
    // remove it.
    void actionTriggered(const QModelIndex& index, SwipeListView::Edge edge);
    // A click on the row's own button (SwipeRowDelegate::buttonRect).
    void buttonClicked(const QModelIndex& index);

protected:
    bool runRowCommand(const QModelIndex& index, RowCommand command) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool startSwipe(const QModelIndex& index);
    void moveTo(double offset);
    void slideTo(double offset);
    void endSwipe();
    double clamped(const QModelIndex& index, double offset) const;
    void repaintSwiped();
    QRect buttonRectAt(const QModelIndex& index) const;

    ActionProvider m_actions;
    std::function<bool()> m_gate;
    QPersistentModelIndex m_swiped;
    double m_offset = 0;
    QVariantAnimation* m_slide;
    QTimer* m_wheelEnd;

    // The press being followed.
    QPersistentModelIndex m_pressed;
    QPointF m_pressPosition;
    double m_pressOffset = 0;
    bool m_dragging = false;
    bool m_pressOnButton = false;
    bool m_pressOnAction = false;
};
