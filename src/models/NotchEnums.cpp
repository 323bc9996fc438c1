/*
 * Keeps one table row per panel with its raw value, icon name and label, and answers the lookups
 * from it. Lookups by panel index the table by the enum's numeric value, so the rows must stay in
 * the enum's declaration order with none missing. The lookup by raw value scans the table instead.
 */
#include "models/NotchEnums.h"

namespace {
struct PanelRow {
    ActivePanel panel;
    const char* raw;
    const char* icon;
    const char* label;
};

constexpr PanelRow kPanels[] = {
    {ActivePanel::media, "media", "music.note", "Media"},
    {ActivePanel::fileShelf, "fileShelf", "folder", "Files"},
    {ActivePanel::calendar, "calendar", "calendar", "Calendar"},
    {ActivePanel::time, "time", "clock", "Clock"},
    {ActivePanel::battery, "battery", "battery.100", "Battery"},
    {ActivePanel::clipboard, "clipboard", "doc.on.clipboard", "Clipboard"},
    {ActivePanel::systemMonitor, "systemMonitor", "cpu", "System"},
    {ActivePanel::weather, "weather", "cloud.sun", "Weather"},
    {ActivePanel::pomodoro, "pomodoro", "timer", "Focus"},
    {ActivePanel::todo, "todo", "checklist", "Todo"},
    {ActivePanel::mirror, "mirror", "person.crop.square", "Mirror"},
    {ActivePanel::notes, "notes", "note.text", "Notes"},
    {ActivePanel::stockTicker, "stockTicker", "chart.line.uptrend.xyaxis", "Stocks"},
    {ActivePanel::settings, "settings", "gear", "Settings"},
};

// The panel must be one of the declared values, since its number is used directly as the table
// index.
const PanelRow& row(ActivePanel panel) {
    return kPanels[static_cast<int>(panel)];
}
} // namespace

namespace ActivePanels {

QString rawValue(ActivePanel panel) {
    return QString::fromLatin1(row(panel).raw);
}

// Matching is exact and case-sensitive; an unknown or empty string gives none.
std::optional<ActivePanel> fromRawValue(const QString& raw) {
    for (const PanelRow& r : kPanels) {
        if (raw == QLatin1String(r.raw))
            return r.panel;
    }
    return std::nullopt;
}

QString icon(ActivePanel panel) {
    return QString::fromLatin1(row(panel).icon);
}

QString label(ActivePanel panel) {
    return QString::fromLatin1(row(panel).label);
}

const QList<ActivePanel>& allCases() {
    // Built once, on the first call, in table order, which is also declaration order.
    static const QList<ActivePanel> all = [] {
        QList<ActivePanel> list;
        for (const PanelRow& r : kPanels)
            list.append(r.panel);
        return list;
    }();
    return all;
}

} // namespace ActivePanels
