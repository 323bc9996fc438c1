/*
 * Turns horizontal drags and sideways wheel scrolls into a sideways offset of one row, m_swiped,
 * and settles it at the end: run the action, hold the row open at actionWidth, or slide back to 0.
 * Pointer input goes press, move, release, with the press kept in m_pressed and the flags beside
 * it; a wheel swipe ends with a ScrollEnd phase or when m_wheelEnd fires. moveTo sets the offset
 * directly during a gesture, slideTo animates it through m_slide, and clamped bounds both by the
 * edges that have actions. Keys reach the same triggerAction through runRowCommand.
 */
#include "ui/SwipeListView.h"

#include "support/SafeNumber.h"
#include "ui/SwipeRowDelegate.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// One wheel notch (120 units) moves a row as far as 20 points of touchpad travel.
constexpr double kPointsPerWheelUnit = 20.0 / 120.0;

} // namespace

SwipeListView::SwipeListView(QWidget* parent)
    : RowListView(parent), m_slide(new QVariantAnimation(this)), m_wheelEnd(new QTimer(this)) {
    m_slide->setDuration(settleMs);
    m_slide->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_slide, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { moveTo(value.toDouble()); });
    // A row that slid back to 0 stops being the swiped row; one held open stays.
    connect(m_slide, &QVariantAnimation::finished, this, [this] {
        if (m_offset == 0)
            m_swiped = QPersistentModelIndex();
    });

    m_wheelEnd->setSingleShot(true);
    // A wheel swipe has no release, so wheelEndMs without a sideways event ends it.
    m_wheelEnd->setInterval(wheelEndMs);
    connect(m_wheelEnd, &QTimer::timeout, this, &SwipeListView::endSwipe);
}

void SwipeListView::setActionProvider(ActionProvider provider) {
    m_actions = std::move(provider);
    viewport()->update();
}

std::optional<SwipeListView::Action> SwipeListView::action(const QModelIndex& index,
                                                           Edge edge) const {
    // Without a provider, or for an invalid index, no edge has an action.
    if (!m_actions || !index.isValid())
        return std::nullopt;
    return m_actions(index, edge);
}

void SwipeListView::setSwipeGate(std::function<bool()> gate) {
    m_gate = std::move(gate);
}

double SwipeListView::offset(const QModelIndex& index) const {
    return m_swiped.isValid() && index == m_swiped ? m_offset : 0.0;
}

double SwipeListView::fullSwipeDistance() const {
    // Example: a 400-wide viewport gives 200; a 100-wide one gives max(50, 108) = 108.
    return std::max(viewport()->width() * 0.5, actionWidth * 1.5);
}

QRect SwipeListView::revealedActionRect() const {
    if (!m_swiped.isValid())
        return {};
    // Example on a row spanning x 0..299: offset 30 gives the strip x 0, width 30; offset -30
    // gives x 270, width 30, ending at 299; 0 gives an empty rect.
    const int shift = SafeNumber::roundToInt(m_offset, 0);
    const QRect row = visualRect(m_swiped);
    if (shift > 0)
        return {row.left(), row.top(), shift, row.height()};
    if (shift < 0)
        return {row.right() + 1 + shift, row.top(), -shift, row.height()};
    return {};
}

double SwipeListView::clamped(const QModelIndex& index, double offset) const {
    // The row can slide at most the viewport's width, and not at all toward an edge without an
    // action.
    const double limit = std::max(0, viewport()->width());
    const double upper = action(index, Edge::leading) ? limit : 0.0;
    const double lower = action(index, Edge::trailing) ? -limit : 0.0;
    return SafeNumber::clamp(offset, lower, upper, 0);
}

void SwipeListView::repaintSwiped() {
    if (m_swiped.isValid())
        viewport()->update(visualRect(m_swiped));
}

bool SwipeListView::startSwipe(const QModelIndex& index) {
    if (!index.isValid())
        return false;
    // Checked here, so drags and wheel swipes both obey the gate.
    if (m_gate && !m_gate())
        return false;
    if (!action(index, Edge::leading) && !action(index, Edge::trailing))
        return false;
    // A slide in flight stops, and the gesture goes on from the offset it reached.
    m_slide->stop();
    if (m_swiped != index) {
        // Another row was open: it goes back to rest.
        repaintSwiped();
        m_swiped = index;
        m_offset = 0;
    }
    return true;
}

void SwipeListView::moveTo(double offset) {
    // With no swiped row the offset stays 0, keeping offset and revealedActionRect in step.
    if (!m_swiped.isValid()) {
        m_offset = 0;
        return;
    }
    const double next = SafeNumber::finiteOr(offset, 0);
    if (next == m_offset)
        return;
    m_offset = next;
    repaintSwiped();
}

void SwipeListView::slideTo(double offset) {
    m_slide->stop();
    if (!m_swiped.isValid()) {
        m_offset = 0;
        return;
    }
    const double target = clamped(m_swiped, offset);
    // No animation runs here, so a row already at 0 is let go at once instead of in the finished
    // handler.
    if (target == m_offset) {
        if (target == 0)
            m_swiped = QPersistentModelIndex();
        return;
    }
    m_slide->setStartValue(m_offset);
    m_slide->setEndValue(target);
    m_slide->start();
}

void SwipeListView::endSwipe() {
    m_wheelEnd->stop();
    if (!m_swiped.isValid())
        return;
    const double distance = std::abs(m_offset);
    const Edge edge = m_offset > 0 ? Edge::leading : Edge::trailing;
    // Example with a 400-wide viewport: letting go at 250 runs the leading action, at 40 (past 36)
    // holds it open at 72, at 30 slides back; -250 runs the trailing one. At offset 0 the edge
    // reads trailing, but the distance sends it to slideTo(0).
    if (distance >= fullSwipeDistance())
        triggerAction(m_swiped, edge);
    else if (distance >= actionWidth / 2)
        slideTo(m_offset > 0 ? actionWidth : -actionWidth);
    else
        slideTo(0);
}

void SwipeListView::closeRow() {
    m_wheelEnd->stop();
    slideTo(0);
}

void SwipeListView::triggerAction(const QModelIndex& index, Edge edge) {
    // An edge without an action does nothing, and an open row stays open.
    if (!action(index, edge))
        return;
    // The receiver may remove the row: keep the index alive across closing it.
    const QPersistentModelIndex row(index);
    // Only the swiped row closes; running another row's action from the keyboard leaves an open
    // row where it is.
    if (m_swiped == row)
        closeRow();
    Q_EMIT actionTriggered(row, edge);
}

QRect SwipeListView::buttonRectAt(const QModelIndex& index) const {
    // A delegate that is not a SwipeRowDelegate gives no button.
    const auto* delegate = qobject_cast<const SwipeRowDelegate*>(itemDelegateForIndex(index));
    if (!delegate || !index.isValid())
        return {};
    return delegate->buttonRect(SwipeRowDelegate::contentRect(visualRect(index)), index);
}

void SwipeListView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    // A press on the revealed strip is followed only as a click, never a drag, and closes nothing.
    m_pressOnAction = revealedActionRect().contains(at);
    // Pressing another row or empty space closes the open row; a press on the open row's content
    // is left for the release to close.
    if (!m_pressOnAction && m_swiped.isValid() && m_swiped != index)
        closeRow();
    m_pressed = index;
    // Screen positions: the row moves under the pointer while it is dragged.
    m_pressPosition = event->globalPosition();
    // A drag carries on from where the row sits: open at 72 and dragged 30 to the left gives 42.
    m_pressOffset = offset(index);
    m_dragging = false;
    // Only a row at rest offers its button.
    m_pressOnButton = !m_pressOnAction && m_pressOffset == 0 && buttonRectAt(index).contains(at);
    makeCurrent(index);
    event->accept();
}

void SwipeListView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || !m_pressed.isValid() || m_pressOnAction) {
        event->ignore();
        return;
    }
    const QPointF moved = event->globalPosition() - m_pressPosition;
    // The drag starts once horizontal travel reaches dragStartDistance and is larger than the
    // vertical; if startSwipe refuses, the test runs again on later moves. Any such move cancels a
    // button click.
    if (!m_dragging && std::abs(moved.x()) >= dragStartDistance &&
        std::abs(moved.x()) > std::abs(moved.y())) {
        m_dragging = startSwipe(m_pressed);
        m_pressOnButton = false;
    }
    if (m_dragging) {
        m_slide->stop();
        // After a successful startSwipe, m_swiped is the pressed row.
        moveTo(clamped(m_swiped, m_pressOffset + moved.x()));
    }
    event->accept();
}

void SwipeListView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QPoint at = event->position().toPoint();
    // The press is copied and cleared before acting, so receivers of the signals below find no
    // press in progress.
    const QPersistentModelIndex pressed = m_pressed;
    const bool dragging = m_dragging;
    const bool onAction = m_pressOnAction;
    const bool onButton = m_pressOnButton;
    m_pressed = QPersistentModelIndex();
    m_dragging = false;
    m_pressOnAction = false;
    m_pressOnButton = false;
    event->accept();

    if (dragging) {
        endSwipe();
    } else if (onAction) {
        // The action runs only when the release is still over the revealed strip.
        if (revealedActionRect().contains(at))
            triggerAction(m_swiped, m_offset > 0 ? Edge::leading : Edge::trailing);
    } else if (pressed.isValid() && pressed == m_swiped && m_offset != 0) {
        closeRow();
    } else if (onButton && pressed.isValid() && indexAt(at) == pressed &&
               buttonRectAt(pressed).contains(at)) {
        Q_EMIT buttonClicked(pressed);
    }
}

void SwipeListView::wheelEvent(QWheelEvent* event) {
    // A ScrollEnd phase ends a wheel swipe at once instead of waiting for the timer.
    if (event->phase() == Qt::ScrollEnd && m_wheelEnd->isActive()) {
        endSwipe();
        event->accept();
        return;
    }
    // Touchpads give pixel deltas; otherwise one 120-unit notch counts as 20 points.
    const QPointF delta = !event->pixelDelta().isNull()
                              ? QPointF(event->pixelDelta())
                              : QPointF(event->angleDelta()) * kPointsPerWheelUnit;
    // Mostly vertical scrolling, ties included, scrolls the list.
    if (std::abs(delta.x()) <= std::abs(delta.y())) {
        RowListView::wheelEvent(event);
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    // While the timer runs, events keep moving the same row even when the pointer is over another.
    const bool continuing = m_wheelEnd->isActive() && m_swiped.isValid();
    if (!continuing && !startSwipe(index)) {
        event->ignore();
        return;
    }
    m_slide->stop();
    moveTo(clamped(m_swiped, m_offset + delta.x()));
    // Restarted on every event, so the swipe ends only after a pause.
    m_wheelEnd->start();
    event->accept();
}

bool SwipeListView::runRowCommand(const QModelIndex& index, RowCommand command) {
    // Return and Enter reach the leading edge, Delete and Backspace the trailing one.
    const Edge edge = command == RowCommand::primary ? Edge::leading : Edge::trailing;
    if (!action(index, edge))
        return false;
    triggerAction(index, edge);
    return true;
}

void SwipeListView::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Select:
        // Space clicks the current row's button only when its delegate draws one.
        if (current.isValid() && !buttonRectAt(current).isEmpty()) {
            Q_EMIT buttonClicked(current);
            event->accept();
            return;
        }
        break;
    case Qt::Key_Escape:
        if (m_swiped.isValid()) {
            closeRow();
            event->accept();
            return;
        }
        // Escape with no open row skips RowListView and is ignored, so the parent gets it.
        event->ignore();
        return;
    default:
        break;
    }
    RowListView::keyPressEvent(event);
}

void SwipeListView::resizeEvent(QResizeEvent* event) {
    RowListView::resizeEvent(event);
    // A narrower viewport lowers the limit; the open row is pulled in without animation.
    if (m_swiped.isValid())
        moveTo(clamped(m_swiped, m_offset));
}
