#pragma once

#include <QColor>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QTimer;
class QVariantAnimation;

// One row of a list with swipe actions. The content sits on the row
// background (white at 0.06) with insets of 2 points above and below and 4 at
// the sides, and slides sideways with it: dragging it right (or a horizontal
// scroll the same way) reveals the leading action, dragging it left the
// trailing one. Let go past half an action's width and the action stays
// revealed as a button; past half the row (a full swipe) the action runs at
// once; otherwise the row slides back. A click on the content of an open row
// closes it.
class SwipeRow final : public QWidget {
    Q_OBJECT

public:
    struct Action {
        QString label;
        QString symbol;
        QColor tint;
        std::function<void()> run;
    };

    static constexpr double actionWidth = 72;
    static constexpr double dragStartDistance = 6;
    static constexpr int settleMs = 150;
    static constexpr int wheelEndMs = 200;
    static constexpr int topInset = 2;
    static constexpr int sideInset = 4;

    explicit SwipeRow(QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }

    // Revealed by a swipe to the right; none offers nothing on that side.
    void setLeadingAction(std::optional<Action> action);
    // Revealed by a swipe to the left.
    void setTrailingAction(std::optional<Action> action);
    // The button of each side, hidden while that side is not revealed.
    QAbstractButton* leadingButton() const;
    QAbstractButton* trailingButton() const;

    // How far the row is moved: > 0 reveals the leading action, < 0 the trailing one.
    double offset() const { return m_offset; }
    // The distance past which letting go runs the action.
    double fullSwipeDistance() const;
    // Moves the row by dx (points) as a drag does, no further than its width
    // and only towards a side that has an action.
    void swipeBy(double dx);
    // Lets go: runs, reveals or closes as described above.
    void endSwipe();
    // Slides back to rest.
    void close();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    double clamped(double offset) const;
    void setOffset(double offset);
    void slideTo(double offset);
    void runAction(const std::optional<Action>& action);
    void placeParts();

    QWidget* m_surface;
    QWidget* m_content;
    QAbstractButton* m_leadingButton;
    QAbstractButton* m_trailingButton;
    std::optional<Action> m_leadingAction;
    std::optional<Action> m_trailingAction;
    QVariantAnimation* m_slide;
    QTimer* m_wheelEnd;
    double m_offset = 0;
    bool m_pressed = false;
    bool m_dragging = false;
    QPointF m_pressPosition;
    double m_pressOffset = 0;
};
