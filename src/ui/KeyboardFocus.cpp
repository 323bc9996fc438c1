/*
 * Shows and drives keyboard focus inside scopes. install() parents one Scope helper to a scope
 * widget; it listens to every application focus change, filters events on the focused control and
 * its ancestors (and those of its outline) to move the ring, and clicks focused buttons on Return.
 * The ring is a single Ring child of the scope, made on first use and masked to the scroll-area
 * viewports that hold the control. The other helpers are child objects found again by helperOf().
 */
#include "ui/KeyboardFocus.h"

#include "core/ThemeManager.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QTimer>

#include <algorithm>

namespace KeyboardFocus {
namespace {

// A dynamic property set by setFilledWithAccent() and read by place(); it lives on the control
// itself, so no helper object is needed.
const char* const filledProperty = "keyboardFocusFilledWithAccent";

// The helper object of type T that `owner` carries, if any.
template <typename T> T* helperOf(const QObject* owner) {
    for (QObject* child : owner->children()) {
        if (auto* found = dynamic_cast<T*>(child))
            return found;
    }
    return nullptr;
}

// Where a control's ring goes, when not round the control itself.
class OutlineLink final : public QObject {
public:
    // Parented to the control, so the link goes with it; QPointer clears outline if that widget
    // goes first, and outlineOf() then falls back to the control.
    OutlineLink(QWidget* outline, QWidget* control) : QObject(control), outline(outline) {}
    QPointer<QWidget> outline;
};

QWidget* outlineOf(QWidget* control) {
    auto* link = helperOf<OutlineLink>(control);
    return link && link->outline ? link->outline.data() : control;
}

bool isReturn(const QKeyEvent* key) {
    // Keypad Enter carries KeypadModifier, which is masked off so it counts as plain Return; any
    // other modifier, such as Shift+Return, leaves the key to the control.
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
           (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool isSpace(const QKeyEvent* key) {
    return key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier;
}

QColor paletteAccent() {
    return QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
}

// The ring itself, over the scope: it takes no pointer input and no focus.
class Ring final : public QWidget {
public:
    explicit Ring(QWidget* scope) : QWidget(scope) {
        setObjectName(QStringLiteral("keyboardFocusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

    // `control` and `clip` in the scope's coordinates.
    void surround(const QRectF& control, const QRegion& clip, const QColor& colour, bool filled) {
        // A filled control gets no gap but a white ring inside the accent one: with ringWidth 2
        // and ringGap 1, the margin is 4 when filled and 3 otherwise.
        const double margin = filled ? 2 * ringWidth : ringGap + ringWidth;
        const QRectF outer = control.adjusted(-margin, -margin, margin, margin);
        const QRect frame = outer.toAlignedRect();
        // The clip is moved into the ring widget's own coordinates and cut to its size; nothing
        // left visible means the control is scrolled out of sight, so the ring hides.
        const QRegion visible = clip.translated(-frame.topLeft()) & QRect(QPoint(), frame.size());
        if (visible.isEmpty()) {
            hide();
            return;
        }
        m_ring = outer.translated(-frame.topLeft());
        // Corners follow the control's, up to 6, grown by the margin so the ring stays parallel to
        // them: a 20-high unfilled control gets 6 + 3 = 9.
        m_radius = std::min(6.0, std::min(control.width(), control.height()) / 2) + margin;
        m_colour = colour;
        m_filled = filled;
        setGeometry(frame);
        // A mask is set only when something is actually cut off.
        if (visible != QRegion(rect()))
            setMask(visible);
        else
            clearMask();
        raise();
        show();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintRing(painter, m_ring, m_radius, m_colour);
        if (m_filled) {
            const QRectF inner = m_ring.adjusted(ringWidth, ringWidth, -ringWidth, -ringWidth);
            paintRing(painter, inner, m_radius - ringWidth, Qt::white);
        }
    }

private:
    QRectF m_ring;
    double m_radius = 0;
    QColor m_colour;
    bool m_filled = false;
};

// Follows the keyboard inside one scope: rings the control that has it and
// lets Return press it when it is a button.
class Scope final : public QObject {
public:
    Scope(QWidget* scope, ThemeManager* theme) : QObject(scope), m_scope(scope), m_theme(theme) {
        setObjectName(QStringLiteral("keyboardFocusScope"));
        // Every focus change in the application arrives here; rings() then keeps only widgets
        // inside this scope.
        connect(qApp, &QApplication::focusChanged, this,
                [this](QWidget*, QWidget* now) { follow(now); });
        if (theme)
            connect(theme, &ThemeManager::accentColorChanged, this, &Scope::place);
        follow(QApplication::focusWidget());
    }

    QColor colour() const { return m_theme ? m_theme->accentColor() : paletteAccent(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        // Only keys sent to the control itself are taken; keys reaching the watched ancestors pass
        // on.
        case QEvent::KeyPress:
            if (watched == m_control && press(static_cast<QKeyEvent*>(event)))
                return true;
            break;
        // The geometry or visibility of the control, its outline, or any ancestor up to the scope
        // can move or hide the ring.
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            place();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool rings(const QWidget* widget) const {
        // Item views are left out because they ring their current row themselves; the scope itself
        // and widgets Tab skips get no ring.
        return widget && widget != m_scope && m_scope->isAncestorOf(widget) &&
               (widget->focusPolicy() & Qt::TabFocus) &&
               !qobject_cast<const QAbstractItemView*>(widget);
    }

    void follow(QWidget* now) {
        // The filters from the last control come off first, so its moves no longer place the ring.
        release();
        if (!rings(now))
            return;
        m_control = now;
        // The control and whatever carries it or its outline move the ring.
        for (QWidget* start : {now, outlineOf(now)}) {
            for (QWidget* widget = start; widget && widget != m_scope;
                 widget = widget->parentWidget()) {
                widget->installEventFilter(this);
                m_watched.append(widget);
            }
        }
        place();
    }

    void release() {
        for (const QPointer<QWidget>& widget : std::as_const(m_watched)) {
            if (widget)
                widget->removeEventFilter(this);
        }
        m_watched.clear();
        m_control = nullptr;
        if (m_ring)
            m_ring->hide();
    }

    void place() {
        if (!m_control)
            return;
        QWidget* target = outlineOf(m_control);
        // A hidden target or scope hides the ring but keeps m_control, so a later Show on the
        // control or an ancestor places it again.
        if (!target->isVisible() || !m_scope->isVisible()) {
            if (m_ring)
                m_ring->hide();
            return;
        }
        const QRectF control(QPointF(target->mapTo(m_scope, QPoint(0, 0))), QSizeF(target->size()));
        // A list scrolled past the control hides it: the ring goes with it.
        QRegion clip(m_scope->rect());
        for (QWidget* widget = target->parentWidget(); widget && widget != m_scope;
             widget = widget->parentWidget()) {
            // Each scroll area's viewport on the way up narrows the clip, so nested lists all cut
            // the ring.
            auto* area = qobject_cast<QAbstractScrollArea*>(widget->parentWidget());
            if (area && area->viewport() == widget)
                clip &= QRect(widget->mapTo(m_scope, QPoint(0, 0)), widget->size());
        }
        if (!m_ring)
            m_ring = new Ring(m_scope);
        m_ring->surround(control, clip, colour(), m_control->property(filledProperty).toBool());
    }

    bool press(const QKeyEvent* key) {
        auto* button = qobject_cast<QAbstractButton*>(m_control.data());
        if (!button || !isReturn(key))
            return false;
        // Auto-repeat is swallowed without a click, so holding Return clicks once.
        if (!key->isAutoRepeat())
            button->click(); // may take the page away: nothing runs after it
        return true;
    }

    QWidget* m_scope;
    QPointer<ThemeManager> m_theme;
    QPointer<QWidget> m_control;
    QList<QPointer<QWidget>> m_watched;
    QPointer<Ring> m_ring;
};

// Space and Return open the widget's context menu.
class MenuKeys final : public QObject {
public:
    explicit MenuKeys(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!isReturn(key) && !isSpace(key))
            return false;
        // Repeats are swallowed so that a held key opens one menu; the event is sent as a keyboard
        // context-menu request at the widget's centre, as the menu key sends it.
        if (!key->isAutoRepeat()) {
            auto* widget = static_cast<QWidget*>(watched);
            const QPoint centre = widget->rect().center();
            QContextMenuEvent menu(QContextMenuEvent::Keyboard, centre, widget->mapToGlobal(centre),
                                   key->modifiers());
            QApplication::sendEvent(widget, &menu);
        }
        return true;
    }
};

} // namespace

void install(QWidget* scope, ThemeManager* theme) {
    if (scope && !helperOf<Scope>(scope))
        new Scope(scope, theme);
}

QColor ringColor(const QWidget* widget) {
    // The nearest scope up the parent chain decides, so a widget in nested scopes takes the
    // innermost colour.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* scope = helperOf<Scope>(w))
            return scope->colour();
    }
    return paletteAccent();
}

void paintRing(QPainter& painter, const QRectF& rect, double radius, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(color, ringWidth));
    painter.setBrush(Qt::NoBrush);
    // The stroke is inset by half the pen so it lies wholly inside rect, and the corner shrinks to
    // match: a 10x10 rect with radius 5 strokes 8x8 at radius 4.
    const double inset = ringWidth / 2;
    const double corner = std::max(0.0, radius - inset);
    painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), corner, corner);
    painter.restore();
}

void ringAround(QWidget* control, QWidget* outline) {
    if (!control)
        return;
    // Any earlier link is removed first, so passing null or the control itself clears a previous
    // outline.
    delete helperOf<OutlineLink>(control);
    if (outline && outline != control)
        new OutlineLink(outline, control);
}

void setFilledWithAccent(QWidget* control) {
    if (control)
        control->setProperty(filledProperty, true);
}

void opensMenu(QWidget* widget) {
    if (!widget || helperOf<MenuKeys>(widget))
        return;
    widget->setFocusPolicy(Qt::TabFocus);
    new MenuKeys(widget);
}

void takeShortlyAfterShow(QWidget* field) {
    if (!field)
        return;
    // The field is the timer's context, so the lambda never runs once the field is gone; a field
    // hidden again within the delay is left alone.
    QTimer::singleShot(showFocusDelayMs, field, [field] {
        if (field->isVisible())
            field->setFocus(Qt::OtherFocusReason);
    });
}

void handOver(QWidget* leaving, QWidget* taking) {
    if (!leaving || !taking)
        return;
    QWidget* focus = QApplication::focusWidget();
    if (focus && (focus == leaving || leaving->isAncestorOf(focus)))
        taking->setFocus(Qt::OtherFocusReason);
}

} // namespace KeyboardFocus
