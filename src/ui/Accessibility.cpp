/*
 * Keeps a registry of Descriptions keyed by widget, and a Qt accessibility factory, installed on
 * the first describe(), that wraps each registered widget in a DescribedWidget. That interface
 * answers role, name, state, level, actions and children from its shared Description. Because the
 * entries are shared pointers, an interface already handed out keeps its own Description when
 * describe() replaces the entry. Every announcement goes both to Qt and to the test observer. A
 * name change also reaches each widget whose `nameSource` is the changed widget.
 */
#include "ui/Accessibility.h"

#include "support/BoundedText.h"

#include <QAccessibleWidget>
#include <QHash>

#include <cmath>
#include <memory>

namespace Accessibility {
namespace {

using SharedDescription = std::shared_ptr<const Description>;

QHash<const QObject*, SharedDescription>& registry() {
    static QHash<const QObject*, SharedDescription> descriptions;
    return descriptions;
}

Observer& observer() {
    static Observer watching;
    return watching;
}

void tellObserver(QObject* object, QAccessible::Event event) {
    // The observer is empty until a test sets one.
    if (observer())
        observer()(object, event);
}

// What the tools see of a described widget.
class DescribedWidget final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    DescribedWidget(QWidget* widget, SharedDescription description)
        : QAccessibleWidget(widget, description->role), m_description(std::move(description)) {}

    const Description* description() const { return m_description.get(); }

    QAccessible::Role role() const override {
        return m_description->currentRole ? m_description->currentRole() : m_description->role;
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value && m_description->valueText)
            return m_description->valueText();
        if (kind != QAccessible::Name)
            return QAccessibleWidget::text(kind);
        // The widget's own accessible name wins over the described one; with neither, the name is
        // empty.
        const QString own = widget()->accessibleName();
        if (!own.isEmpty() || !m_description->name)
            return own;
        return m_description->name();
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (m_description->state)
            m_description->state(state);
        return state;
    }

    int childCount() const override {
        // Unless the widget is described as a group, it reports no children, so the tools see it
        // as one leaf.
        return m_description->hasChildren ? QAccessibleWidget::childCount() : 0;
    }
    QAccessibleInterface* child(int index) const override {
        return m_description->hasChildren ? QAccessibleWidget::child(index) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return m_description->hasChildren ? QAccessibleWidget::indexOfChild(child) : -1;
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        // The press action comes first, and only while the widget is enabled. doAction checks
        // `isEnabled` again, because a tool may invoke an action it read earlier.
        if (m_description->press && widget()->isEnabled())
            names.prepend(QAccessibleActionInterface::pressAction());
        if (widget()->isEnabled()) {
            for (const auto& action : m_description->actions)
                names.append(action.first);
        }
        return names;
    }
    void doAction(const QString& action) override {
        if (action == QAccessibleActionInterface::pressAction()) {
            if (m_description->press && widget()->isEnabled())
                m_description->press();
            return;
        }
        for (const auto& named : m_description->actions) {
            if (named.first == action) {
                if (widget()->isEnabled())
                    named.second();
                return;
            }
        }
        // Names that are neither press nor a described action go to the base class.
        QAccessibleWidget::doAction(action);
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The value interface is offered only when `value` is set, so currentValue can call it
        // without a check.
        if (type == QAccessible::ValueInterface && m_description->value)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QVariant currentValue() const override { return m_description->value(); }
    void setCurrentValue(const QVariant& value) override {
        bool ok = false;
        const double number = value.toDouble(&ok);
        // A value that is not a number, or is NaN or infinite, is ignored.
        if (m_description->setValue && ok && std::isfinite(number))
            m_description->setValue(number);
    }
    QVariant maximumValue() const override {
        // Without a range, the level spans 0 to 1.
        return m_description->range ? m_description->range().maximum : 1.0;
    }
    QVariant minimumValue() const override {
        return m_description->range ? m_description->range().minimum : 0.0;
    }
    QVariant minimumStepSize() const override { return m_description->step; }

private:
    SharedDescription m_description;
};

QAccessibleInterface* describedInterface(const QString&, QObject* object) {
    const auto found = registry().constFind(object);
    if (found == registry().cend())
        return nullptr;
    // Only describe() inserts keys, and always from a QWidget pointer.
    return new DescribedWidget(static_cast<QWidget*>(object), *found);
}

void installOnce() {
    // The function-level static flag registers the factory once per process.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(&describedInterface);
}

void sendNameChanged(QWidget* widget) {
    QAccessibleEvent event(widget, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
    tellObserver(widget, QAccessible::NameChanged);
}

// The widgets that read their name from `source`.
void announceFollowers(QWidget* source) {
    // Followers are collected first and then announced. nameChanged in turn announces their own
    // followers, so a chain of name sources is announced all the way along.
    QList<QWidget*> followers;
    for (auto it = registry().cbegin(); it != registry().cend(); ++it) {
        if (it.value()->nameSource == source)
            followers.append(static_cast<QWidget*>(const_cast<QObject*>(it.key())));
    }
    for (QWidget* follower : followers)
        nameChanged(follower);
}

} // namespace

void describe(QWidget* widget, Description description) {
    if (!widget)
        return;
    installOnce();
    auto shared = std::make_shared<const Description>(std::move(description));
    const bool known = registry().contains(widget);
    registry().insert(widget, shared);
    // The destroyed connection is made only on the first describe(), so describing a widget again
    // adds no second connection. The lambda uses the captured pointer only as a key.
    if (!known) {
        QObject::connect(widget, &QObject::destroyed,
                         [widget] { registry().remove(static_cast<QObject*>(widget)); });
    }
    // Something may have asked about the widget already (Qt does while
    // building some widgets): that answer goes, the next one is this.
    QAccessibleInterface* current = QAccessible::queryAccessibleInterface(widget);
    const auto* described = dynamic_cast<DescribedWidget*>(current);
    // An interface Qt has cached is deleted unless it is already a DescribedWidget for this exact
    // Description; the next query then builds a new one through the factory.
    if (current && (!described || described->description() != shared.get()))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(current));
}

QString boundedName(const QString& text) {
    QString line = BoundedText::head(text, nameCharacters);
    // Line breaks and tabs become spaces in place, so the name reads as one line.
    for (QChar& c : line) {
        if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return line;
}

QString nameOf(QWidget* widget) {
    QAccessibleInterface* interface =
        widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    return interface ? interface->text(QAccessible::Name) : QString();
}

void setName(QWidget* widget, const QString& name) {
    if (!widget)
        return;
    const QString bounded = boundedName(name);
    // An unchanged name returns without any announcement.
    if (bounded == widget->accessibleName())
        return;
    widget->setAccessibleName(bounded); // Qt tells the tools about the widget itself
    // Qt announces the change itself, so only the observer and the followers are told here.
    tellObserver(widget, QAccessible::NameChanged);
    announceFollowers(widget);
}

void nameChanged(QWidget* widget) {
    if (!widget)
        return;
    sendNameChanged(widget);
    announceFollowers(widget);
}

void stateChanged(QWidget* widget, QAccessible::State changed) {
    if (!widget)
        return;
    QAccessibleStateChangeEvent event(widget, changed);
    QAccessible::updateAccessibility(&event);
    tellObserver(widget, QAccessible::StateChanged);
}

void valueChanged(QWidget* widget, double value) {
    if (!widget)
        return;
    QAccessibleValueChangeEvent event(widget, value);
    QAccessible::updateAccessibility(&event);
    tellObserver(widget, QAccessible::ValueChanged);
}

void setObserver(Observer watching) {
    // An empty function turns the observer off.
    observer() = std::move(watching);
}

} // namespace Accessibility
