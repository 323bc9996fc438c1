#include "core/HoverLayoutManager.h"

#include "core/AppConstants.h"
#include "core/ListMove.h"
#include "support/UserDefaults.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

struct CatalogueRow {
    const char* id;
    const char* name;
    const char* icon;
    ActivePanel panel;
    HoverWidgetPosition zone;
    int sortOrder;
    bool isVisible;
};

constexpr CatalogueRow kCatalogue[] = {
    {"media", "Media", "music.note", ActivePanel::media, HoverWidgetPosition::leftWing, 0, true},
    {"weather", "Weather", "cloud.sun", ActivePanel::weather, HoverWidgetPosition::rightWing, 0,
     true},
    {"battery", "Battery", "battery.100", ActivePanel::battery, HoverWidgetPosition::rightWing, 1,
     true},
    {"fileShelf", "File Shelf", "tray.fill", ActivePanel::fileShelf, HoverWidgetPosition::bottomRow,
     0, false},
    {"time", "Clock", "clock", ActivePanel::time, HoverWidgetPosition::bottomRow, 1, true},
    {"pomodoro", "Focus Timer", "timer", ActivePanel::pomodoro, HoverWidgetPosition::bottomRow, 2,
     true},
    {"systemStats", "System Stats", "cpu", ActivePanel::systemMonitor,
     HoverWidgetPosition::bottomRow, 3, true},
    {"calendar", "Calendar", "calendar", ActivePanel::calendar, HoverWidgetPosition::bottomRow, 4,
     false},
    {"notes", "Notes", "note.text", ActivePanel::notes, HoverWidgetPosition::bottomRow, 5, false},
    {"stockTicker", "Stocks", "chart.line.uptrend.xyaxis", ActivePanel::stockTicker,
     HoverWidgetPosition::bottomRow, 6, false},
    {"mirror", "Mirror", "person.crop.square", ActivePanel::mirror, HoverWidgetPosition::bottomRow,
     7, true},
};

const QString kSystemStatsID = QStringLiteral("systemStats");

// Estimated widget widths in points; the system-stats widget is not listed.
const QHash<QString, double>& widgetEstimatedWidths() {
    static const QHash<QString, double> widths = {
        {QStringLiteral("media"), 80},        {QStringLiteral("weather"), 45},
        {QStringLiteral("battery"), 50},      {QStringLiteral("fileShelf"), 35},
        {QStringLiteral("time"), 55},         {QStringLiteral("pomodoro"), 50},
        {QStringLiteral("calendar"), 60},     {QStringLiteral("notes"), 35},
        {QStringLiteral("stockTicker"), 100}, {QStringLiteral("mirror"), 30},
    };
    return widths;
}
constexpr double kUnknownWidgetWidth = 40;

// The modules of the system-stats widget; each key is also the switch that shows it.
struct SysMonModule {
    const char* key;
    double width;
};
constexpr SysMonModule kSysMonModuleWidths[] = {
    {"sysMonCPU", 22}, {"sysMonMemory", 26}, {"sysMonNetwork", 38}, {"sysMonTemperature", 22}};

QList<HoverWidgetPlacement> sortedZone(const QList<HoverWidgetPlacement>& placements,
                                       HoverWidgetPosition zone, bool shownOnly) {
    QList<HoverWidgetPlacement> result;
    for (const HoverWidgetPlacement& p : placements) {
        if (p.zone == zone && (!shownOnly || p.isVisible))
            result.append(p);
    }
    std::stable_sort(result.begin(), result.end(),
                     [](const HoverWidgetPlacement& a, const HoverWidgetPlacement& b) {
                         return a.sortOrder < b.sortOrder;
                     });
    return result;
}

} // namespace

HoverLayoutManager::HoverLayoutManager(UserDefaults* defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults) {
    loadPlacements();
}

const QList<HoverLayoutManager::WidgetDefinition>& HoverLayoutManager::widgetDefinitions() {
    static const QList<WidgetDefinition> definitions = [] {
        QList<WidgetDefinition> list;
        for (const CatalogueRow& row : kCatalogue)
            list.append({QString::fromLatin1(row.id), QString::fromLatin1(row.name),
                         QString::fromLatin1(row.icon), row.panel});
        return list;
    }();
    return definitions;
}

const QList<HoverWidgetPlacement>& HoverLayoutManager::defaultPlacements() {
    static const QList<HoverWidgetPlacement> placements = [] {
        QList<HoverWidgetPlacement> list;
        for (const CatalogueRow& row : kCatalogue)
            list.append({QString::fromLatin1(row.id), row.zone, row.sortOrder, row.isVisible});
        return list;
    }();
    return placements;
}

void HoverLayoutManager::loadPlacements() {
    const auto data = m_defaults->dataValue(storeKey);
    const auto decoded =
        data ? JsonCodec::decodeArray<HoverWidgetPlacement>(*data, &HoverWidgetPlacement::fromJson)
             : std::nullopt;
    if (!decoded) {
        m_placements = defaultPlacements();
        return;
    }

    // Each widget once: of placements repeating an identifier the first
    // counts. Widgets added since the layout was stored join with their
    // defaults; identifiers no longer in the catalogue are dropped. Nothing
    // is renumbered and nothing is written back.
    QList<HoverWidgetPlacement> merged;
    const auto placed = [&merged](const QString& id) {
        return std::any_of(merged.cbegin(), merged.cend(),
                           [&](const HoverWidgetPlacement& p) { return p.id == id; });
    };
    for (const HoverWidgetPlacement& placement : *decoded) {
        if (!placed(placement.id))
            merged.append(placement);
    }
    for (const HoverWidgetPlacement& fallback : defaultPlacements()) {
        if (!placed(fallback.id))
            merged.append(fallback);
    }
    merged.removeIf([](const HoverWidgetPlacement& p) {
        const auto& catalogue = widgetDefinitions();
        return std::none_of(catalogue.cbegin(), catalogue.cend(),
                            [&](const WidgetDefinition& d) { return d.id == p.id; });
    });
    m_placements = std::move(merged);
}

void HoverLayoutManager::savePlacements() {
    m_defaults->setData(storeKey, JsonCodec::array(m_placements, [](const HoverWidgetPlacement& p) {
                            return p.toJson();
                        }));
}

HoverWidgetPlacement* HoverLayoutManager::firstPlacement(const QString& id) {
    for (HoverWidgetPlacement& p : m_placements) {
        if (p.id == id)
            return &p;
    }
    return nullptr;
}

QList<HoverWidgetPlacement> HoverLayoutManager::widgetsFor(HoverWidgetPosition zone) const {
    return sortedZone(m_placements, zone, true);
}

QList<HoverWidgetPlacement> HoverLayoutManager::allWidgetsFor(HoverWidgetPosition zone) const {
    return sortedZone(m_placements, zone, false);
}

void HoverLayoutManager::reorderWidgets(HoverWidgetPosition zone, const QList<int>& sourceOffsets,
                                        int destination) {
    const QList<HoverWidgetPlacement> moved =
        ListMove::moved(allWidgetsFor(zone), sourceOffsets, destination);
    for (qsizetype i = 0; i < moved.size(); ++i) {
        if (HoverWidgetPlacement* p = firstPlacement(moved[i].id))
            p->sortOrder = i;
    }
    Q_EMIT placementsChanged();
    savePlacements();
}

void HoverLayoutManager::toggleVisibility(const QString& id) {
    HoverWidgetPlacement* p = firstPlacement(id);
    if (!p)
        return;
    p->isVisible = !p->isVisible;
    Q_EMIT placementsChanged();
    savePlacements();
}

void HoverLayoutManager::setVisible(const QString& id, bool visible) {
    HoverWidgetPlacement* p = firstPlacement(id);
    if (p && p->isVisible != visible)
        toggleVisibility(id);
}

bool HoverLayoutManager::isVisible(const QString& id) const {
    for (const HoverWidgetPlacement& p : m_placements) {
        if (p.id == id)
            return p.isVisible;
    }
    return false;
}

void HoverLayoutManager::changeZone(const QString& id, HoverWidgetPosition zone) {
    HoverWidgetPlacement* p = firstPlacement(id);
    if (!p || p->zone == zone)
        return;
    const HoverWidgetPosition source = p->zone;
    qint64 last = -1;
    for (const HoverWidgetPlacement& other : std::as_const(m_placements)) {
        if (other.zone == zone)
            last = std::max(last, other.sortOrder);
    }
    p->zone = zone;
    // A stored order at the very top of the range stays there instead of overflowing.
    p->sortOrder = last == std::numeric_limits<qint64>::max() ? last : last + 1;
    renumberZone(source);
    Q_EMIT placementsChanged();
    savePlacements();
}

void HoverLayoutManager::renumberZone(HoverWidgetPosition zone) {
    QList<qsizetype> positions;
    for (qsizetype i = 0; i < m_placements.size(); ++i) {
        if (m_placements[i].zone == zone)
            positions.append(i);
    }
    std::stable_sort(positions.begin(), positions.end(), [this](qsizetype a, qsizetype b) {
        return m_placements[a].sortOrder < m_placements[b].sortOrder;
    });
    for (qsizetype order = 0; order < positions.size(); ++order)
        m_placements[positions[order]].sortOrder = order;
}

void HoverLayoutManager::resetToDefaults() {
    m_placements = defaultPlacements();
    Q_EMIT placementsChanged();
    savePlacements();
}

QString HoverLayoutManager::iconName(const QString& id) {
    for (const WidgetDefinition& d : widgetDefinitions()) {
        if (d.id == id)
            return d.icon;
    }
    return QStringLiteral("questionmark");
}

QString HoverLayoutManager::widgetName(const QString& id) {
    for (const WidgetDefinition& d : widgetDefinitions()) {
        if (d.id == id)
            return d.name;
    }
    return id;
}

double HoverLayoutManager::widgetWidth(const QString& id) const {
    if (id != kSystemStatsID)
        return widgetEstimatedWidths().value(id, kUnknownWidgetWidth);
    double sum = 0;
    int counted = 0;
    for (const SysMonModule& module : kSysMonModuleWidths) {
        // A missing switch, or one stored with another type, counts as on.
        if (m_defaults->boolForKey(QString::fromLatin1(module.key), true)) {
            sum += module.width;
            ++counted;
        }
    }
    if (counted >= 2)
        sum += 5.0 * (counted - 1);
    return std::max(sum, 20.0);
}

double HoverLayoutManager::estimatedHoverWidth(double notchWidth,
                                               const QSet<QString>& visibleWidgetIDs) const {
    const double notch = std::isfinite(notchWidth) ? notchWidth : AppConstants::Notch::defaultWidth;

    auto zoneTotal = [&](HoverWidgetPosition zone, double gap) {
        double total = 0;
        int count = 0;
        for (const HoverWidgetPlacement& p : widgetsFor(zone)) {
            if (!visibleWidgetIDs.contains(p.id))
                continue;
            total += widgetWidth(p.id) + 8;
            ++count;
        }
        if (count > 1)
            total += gap * (count - 1);
        return total;
    };
    const double left = zoneTotal(HoverWidgetPosition::leftWing, 4);
    const double right = zoneTotal(HoverWidgetPosition::rightWing, 8);
    const double bottom = zoneTotal(HoverWidgetPosition::bottomRow, 10);

    double side = std::max(std::max(left, right) + 20, 24.0);
    const double hoverWidth = notch + 2 * side + 2 * AppConstants::Notch::topFlareInset;
    if (hoverWidth < bottom + 28)
        side = std::max(side, (bottom + 12 - notch) / 2);

    // Never wider than the expanded panel; a notch wider than the expanded
    // panel leaves no room for wings at all, never a negative width.
    const double cap = (AppConstants::Notch::expandedWidth - notch) / 2;
    return std::max(std::min(side, cap), 0.0);
}
