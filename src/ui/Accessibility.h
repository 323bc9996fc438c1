#pragma once

#include <QAccessible>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

// What assistive tools (a screen reader over AT-SPI) are told about the
// widgets of the notch that Qt cannot read by itself: custom-painted texts,
// symbols that act as buttons, faces and levels drawn by hand. A described
// widget has a role and a name that say what a sighted user reads there or
// does with it. It is one leaf for the tools, its name covering whatever its
// children draw, unless it is described as a group.
//
// Describe a widget in its constructor, and announce every change of what
// its name reads (nameChanged); the tools keep the names they were told.
namespace Accessibility {

// A screen reader reads a title, not a whole text: a name stops after this
// many characters.
inline constexpr qsizetype nameCharacters = 500;

struct Range {
    double minimum = 0;
    double maximum = 1;
};

struct Description {
    QAccessible::Role role = QAccessible::StaticText;
    // The role at the moment of asking, when it can change; else `role`.
    std::function<QAccessible::Role()> currentRole = {};
    // The name, while the widget has no accessible name of its own.
    std::function<QString()> name = {};
    // Flags added to the state Qt reports (checked, selected, ...).
    std::function<void(QAccessible::State&)> state = {};
    // The press action; without it the widget offers none.
    std::function<void()> press = {};
    // A level the widget shows (a slider, a progress bar), and its range.
    std::function<double()> value = {};
    std::function<Range()> range = {};
    // What the tools set the level to; without it the level is read-only.
    std::function<void(double)> setValue = {};
    // The smallest change of the level; 0 when any value goes.
    double step = 0;
    // The level as the widget shows it in words ("24h"); without it the
    // tools read the number.
    std::function<QString()> valueText = {};
    // Further actions by name ("Move Up"), offered while the widget is enabled.
    QList<QPair<QString, std::function<void()>>> actions = {};
    // The widget whose name this one reads: its changes are this one's too.
    QPointer<QWidget> nameSource = {};
    // The children are shown to the tools (a group), not folded into this one.
    bool hasChildren = false;
};

// Gives `widget` its description, in place of what Qt would tell about it.
void describe(QWidget* widget, Description description);

// `text` as a name: line breaks and tabs read as spaces, at most
// nameCharacters characters (then "…"), never a split surrogate pair.
QString boundedName(const QString& text);

// The name the tools read for `widget` now; empty without one.
QString nameOf(QWidget* widget);

// Sets `widget`'s own accessible name (bounded) and announces it, also for
// the widget that reads its name from this one.
void setName(QWidget* widget, const QString& name);

// Announce that what `widget`'s name, state or level reads has changed.
void nameChanged(QWidget* widget);
void stateChanged(QWidget* widget, QAccessible::State changed);
void valueChanged(QWidget* widget, double value);

// Sees every announcement made through this namespace, for tests: the
// platform takes them only while a screen reader listens.
using Observer = std::function<void(QObject* object, QAccessible::Event event)>;
void setObserver(Observer observer);

} // namespace Accessibility
