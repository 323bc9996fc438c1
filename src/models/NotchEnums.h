#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <optional>

namespace Notch {
Q_NAMESPACE

// How far the notch panel is open; fullExpanded has a size, but nothing enters it.
enum class NotchExpandedState { collapsed, hovering, expanded, fullExpanded };
Q_ENUM_NS(NotchExpandedState)

// The feature panels; the raw value is the case name.
enum class ActivePanel {
    media,
    fileShelf,
    calendar,
    time,
    battery,
    clipboard,
    systemMonitor,
    weather,
    pomodoro,
    todo,
    mirror,
    notes,
    stockTicker,
    settings,
};
Q_ENUM_NS(ActivePanel)

// What the volume/brightness display shows.
enum class HUDType { volume, brightness, keyboardBacklight };
Q_ENUM_NS(HUDType)

// Edge from which the next panel slides in.
enum class Edge { top, leading, bottom, trailing };
Q_ENUM_NS(Edge)

} // namespace Notch

using Notch::ActivePanel;
using Notch::Edge;
using Notch::HUDType;
using Notch::NotchExpandedState;

namespace ActivePanels {
QString rawValue(ActivePanel panel);
inline QString id(ActivePanel panel) {
    return rawValue(panel);
}
std::optional<ActivePanel> fromRawValue(const QString& raw);
QString icon(ActivePanel panel);
QString label(ActivePanel panel);
const QList<ActivePanel>& allCases();
} // namespace ActivePanels
