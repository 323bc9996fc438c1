/*
 * Hosts a content widget on a surface child that is moved sideways by the offset, with two hidden
 * action buttons filling the strip uncovered on each side. The offset changes through drags,
 * horizontal wheel or touchpad scrolling, or the slide animation. Every change passes through
 * clamped and then setOffset, which repositions the parts. A gesture ends on mouse release, on
 * ScrollEnd, or when the wheel timer fires, and endSwipe then runs the action, reveals it, or
 * closes the row. Size hints are forwarded from the surface, so the layout sees the content's
 * size.
 */
#include "views/components/SwipeRow.h"

#include "support/SafeNumber.h"
#include "support/Symbols.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kRowBackgroundOpacity = 0.06;
// One wheel notch (120 units) moves the row as far as 20 points of touchpad travel.
constexpr double kPointsPerWheelUnit = 20.0 / 120.0;

// The row background behind the content.
class RowSurface final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QColor fill(Qt::white);
        fill.setAlphaF(kRowBackgroundOpacity);
        painter.fillRect(rect(), fill);
    }
};

// A revealed swipe action: its colour with the symbol over the label, in white.
class ActionButton final : public QAbstractButton {
public:
    explicit ActionButton(QWidget* parent) : QAbstractButton(parent) {
        // Action buttons never take keyboard focus and stay hidden until placeParts uncovers them.
        setFocusPolicy(Qt::NoFocus);
        hide();
    }
    // The label is not set here; it is the button text, set with setText.
    void setLook(const QString& symbol, const QColor& tint) {
        m_symbol = symbol;
        m_tint = tint;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), m_tint);
        // Below 24 pixels only the tint is shown.
        if (width() < 24)
            return;
        QFont font = this->font();
        font.setPixelSize(10);
        font.setWeight(QFont::Medium);
        painter.setFont(font);
        painter.setPen(Qt::white);
        const QFontMetricsF metrics(font);
        const double symbolSide = 12;
        const double gap = 3;
        // Elided to the width less 8, 4 per side.
        const QString label = metrics.elidedText(text(), Qt::ElideRight, width() - 8);
        if (height() >= symbolSide + gap + metrics.height() + 4) {
            // The symbol over the label.
            const double top = (height() - (symbolSide + gap + metrics.height())) / 2;
            Symbols::paint(painter, QRectF((width() - symbolSide) / 2, top, symbolSide, symbolSide),
                           m_symbol, Qt::white);
            painter.drawText(QRectF(0, top + symbolSide + gap, width(), metrics.height()),
                             Qt::AlignHCenter | Qt::AlignTop, label);
            return;
        }
        // A short row: the symbol beside the label, or the symbol alone when both do not fit.
        const double labelWidth = metrics.horizontalAdvance(label);
        // Example: width 72 and a 40-wide label give 55 ≤ 64, so the label is drawn beside the
        // symbol.
        const bool withLabel = symbolSide + gap + labelWidth <= width() - 8;
        const double total = withLabel ? symbolSide + gap + labelWidth : symbolSide;
        const double left = (width() - total) / 2;
        Symbols::paint(painter, QRectF(left, (height() - symbolSide) / 2, symbolSide, symbolSide),
                       m_symbol, Qt::white);
        if (withLabel)
            painter.drawText(QRectF(left + symbolSide + gap, 0, labelWidth + 1, height()),
                             Qt::AlignLeft | Qt::AlignVCenter, label);
    }

private:
    QString m_symbol;
    QColor m_tint;
};

} // namespace

SwipeRow::SwipeRow(QWidget* content, QWidget* parent)
    : QWidget(parent), m_surface(new RowSurface(this)), m_content(content),
      m_leadingButton(new ActionButton(this)), m_trailingButton(new ActionButton(this)),
      m_slide(new QVariantAnimation(this)), m_wheelEnd(new QTimer(this)) {
    // The layout sits on the surface, not the row, so the insets move with the slide.
    auto* insets = new QHBoxLayout(m_surface);
    insets->setContentsMargins(sideInset, topInset, sideInset, topInset);
    insets->setSpacing(0);
    m_content->setParent(m_surface);
    insets->addWidget(m_content);
    // Watches the surface for LayoutRequest; see eventFilter.
    m_surface->installEventFilter(this);
    // As high as the content asks for at the row's width.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    m_slide->setDuration(settleMs);
    m_slide->setEasingCurve(QEasingCurve::InOutQuad);
    // Animation values go straight to setOffset; slideTo clamps the target before starting.
    connect(m_slide, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setOffset(value.toDouble()); });

    m_wheelEnd->setSingleShot(true);
    m_wheelEnd->setInterval(wheelEndMs);
    // A wheel gives no release, so 200 ms with no wheel events ends the swipe.
    connect(m_wheelEnd, &QTimer::timeout, this, &SwipeRow::endSwipe);

    connect(m_leadingButton, &QAbstractButton::clicked, this,
            [this] { runAction(m_leadingAction); });
    connect(m_trailingButton, &QAbstractButton::clicked, this,
            [this] { runAction(m_trailingAction); });
}

void SwipeRow::setLeadingAction(std::optional<Action> action) {
    m_leadingAction = std::move(action);
    if (m_leadingAction) {
        m_leadingButton->setText(m_leadingAction->label);
        static_cast<ActionButton*>(m_leadingButton)
            ->setLook(m_leadingAction->symbol, m_leadingAction->tint);
    }
    // Re-clamps at once and without animation. An open leading side (offset 72) whose action is
    // removed gets an upper bound of 0 and snaps to rest.
    setOffset(clamped(m_offset));
}

void SwipeRow::setTrailingAction(std::optional<Action> action) {
    m_trailingAction = std::move(action);
    if (m_trailingAction) {
        m_trailingButton->setText(m_trailingAction->label);
        static_cast<ActionButton*>(m_trailingButton)
            ->setLook(m_trailingAction->symbol, m_trailingAction->tint);
    }
    setOffset(clamped(m_offset));
}

QAbstractButton* SwipeRow::leadingButton() const {
    return m_leadingButton;
}

QAbstractButton* SwipeRow::trailingButton() const {
    return m_trailingButton;
}

double SwipeRow::fullSwipeDistance() const {
    // Example: a 400-wide row needs 200; a 100-wide row needs max(50, 108) = 108.
    return std::max(width() * 0.5, actionWidth * 1.5);
}

double SwipeRow::clamped(double offset) const {
    // The offset can reach the full row width; max(0, …) covers a row that has not been sized yet.
    const double limit = std::max(0, width());
    const double upper = m_leadingAction ? limit : 0.0;
    const double lower = m_trailingAction ? -limit : 0.0;
    // A side with no action gets a bound of 0, so the row cannot move that way.
    return SafeNumber::clamp(offset, lower, upper, 0);
}

void SwipeRow::swipeBy(double dx) {
    // Stopping a running slide lets the scroll take over from the current offset.
    m_slide->stop();
    setOffset(clamped(m_offset + SafeNumber::finiteOr(dx, 0)));
}

void SwipeRow::endSwipe() {
    m_wheelEnd->stop();
    const double distance = std::abs(m_offset);
    // Example: on a 400-wide row, −210 runs the trailing action, 40 (≥ 36) slides to 72, and 30
    // slides back to 0.
    if (distance >= fullSwipeDistance()) {
        runAction(m_offset > 0 ? m_leadingAction : m_trailingAction);
    } else if (distance >= actionWidth / 2) {
        slideTo(m_offset > 0 ? actionWidth : -actionWidth);
    } else {
        slideTo(0);
    }
}

void SwipeRow::close() {
    m_wheelEnd->stop();
    slideTo(0);
}

void SwipeRow::runAction(const std::optional<Action>& action) {
    // The action may change or remove this row; keep our own copy of it.
    const std::function<void()> run = action ? action->run : std::function<void()>();
    close();
    if (run)
        run();
}

void SwipeRow::slideTo(double offset) {
    // A new target replaces any running slide.
    m_slide->stop();
    const double target = clamped(offset);
    // No animation is started when the target is already reached.
    if (target == m_offset)
        return;
    // Starting from the current offset lets an interrupted slide continue without a jump.
    m_slide->setStartValue(m_offset);
    m_slide->setEndValue(target);
    m_slide->start();
}

void SwipeRow::setOffset(double offset) {
    // An unchanged offset does not re-place the parts.
    if (offset == m_offset)
        return;
    m_offset = offset;
    placeParts();
}

void SwipeRow::placeParts() {
    const int h = height();
    // Whole pixels, so the surface and the button edges meet without a gap.
    const int shift = SafeNumber::roundToInt(m_offset, 0);
    m_surface->setGeometry(shift, 0, width(), h);
    // The leading button spans 0..shift. The trailing button spans from width+shift to the right
    // edge: width 300 and shift −72 give x 228, width 72.
    m_leadingButton->setGeometry(0, 0, std::max(0, shift), h);
    m_leadingButton->setVisible(shift > 0);
    m_trailingButton->setGeometry(width() + std::min(0, shift), 0, std::max(0, -shift), h);
    m_trailingButton->setVisible(shift < 0);
}

void SwipeRow::resizeEvent(QResizeEvent*) {
    // Assigned directly, not through setOffset, so placeParts runs even when the offset is
    // unchanged but the width is new.
    m_offset = clamped(m_offset);
    placeParts();
}

bool SwipeRow::eventFilter(QObject* watched, QEvent* event) {
    // The content asked for another size: so does the row.
    if (watched == m_surface && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QWidget::eventFilter(watched, event);
}

QSize SwipeRow::sizeHint() const {
    return m_surface->sizeHint();
}

QSize SwipeRow::minimumSizeHint() const {
    return m_surface->minimumSizeHint();
}

bool SwipeRow::hasHeightForWidth() const {
    return m_surface->hasHeightForWidth();
}

int SwipeRow::heightForWidth(int width) const {
    // Without height-for-width, the row uses the surface's preferred height.
    return m_surface->hasHeightForWidth() ? m_surface->heightForWidth(width)
                                          : m_surface->sizeHint().height();
}

void SwipeRow::mousePressEvent(QMouseEvent* event) {
    // Other buttons are ignored so the press propagates to the parent. Presses reach the row only
    // when the content under the pointer does not accept them.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = true;
    m_dragging = false;
    // Screen positions: the row moves under the pointer while it is dragged.
    m_pressPosition = event->globalPosition();
    // A drag is measured from the offset at press, so an open row continues from where it stands.
    m_pressOffset = m_offset;
    event->accept();
}

void SwipeRow::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressed) {
        event->ignore();
        return;
    }
    const QPointF moved = event->globalPosition() - m_pressPosition;
    // A drag starts only after 6 points of horizontal travel that exceed the vertical travel:
    // (5,1) stays a press, (7,3) starts a drag. Once dragging, vertical motion no longer matters.
    if (!m_dragging && std::abs(moved.x()) >= dragStartDistance &&
        std::abs(moved.x()) > std::abs(moved.y()))
        m_dragging = true;
    if (m_dragging) {
        m_slide->stop();
        setOffset(clamped(m_pressOffset + moved.x()));
    }
    event->accept();
}

void SwipeRow::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_pressed || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = false;
    if (m_dragging)
        endSwipe();
    else if (m_offset != 0)
        close();
    m_dragging = false;
    event->accept();
}

void SwipeRow::wheelEvent(QWheelEvent* event) {
    if (event->phase() == Qt::ScrollEnd) {
        // ScrollEnd ends only a wheel swipe this row has started, and is still passed on.
        if (m_wheelEnd->isActive())
            endSwipe();
        event->ignore();
        return;
    }
    // Touchpad pixel deltas are preferred; otherwise a 120-unit notch counts as 20 points.
    const QPointF delta = !event->pixelDelta().isNull()
                              ? QPointF(event->pixelDelta())
                              : QPointF(event->angleDelta()) * kPointsPerWheelUnit;
    // Mostly vertical scrolling is ignored so the surrounding scroll area scrolls.
    if (std::abs(delta.x()) <= std::abs(delta.y())) {
        event->ignore();
        return;
    }
    swipeBy(delta.x());
    // Restarted on each event, so the swipe ends 200 ms after the last one.
    m_wheelEnd->start();
    event->accept();
}
