#pragma once

#include <QAccessible>
#include <QList>
#include <QObject>

// What a screen reader meets, walked the way an AT-SPI client walks it.
namespace AccessibleWalk {

inline QAccessibleInterface* accessible(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

// Every node under `root` that is not hidden, depth first.
inline QList<QAccessibleInterface*> reachable(QAccessibleInterface* root) {
    QList<QAccessibleInterface*> nodes;
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface* child = root->child(i);
        if (!child || child->state().invisible)
            continue;
        nodes.append(child);
        nodes.append(reachable(child));
    }
    return nodes;
}

// A role the user acts on or reads a value from: a screen reader announces
// it by its name.
inline bool isControl(QAccessible::Role role) {
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::PageTab:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::Slider:
    case QAccessible::ProgressBar:
    case QAccessible::SpinBox:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::ListItem:
        return true;
    default:
        return false;
    }
}

} // namespace AccessibleWalk
