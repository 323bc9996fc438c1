/*
 * Keeps the hover bar's placements, each with a zone, an order within the zone and a shown flag,
 * and works out how wide the bar's wings must be. The built-in catalogue gives both the widget
 * definitions and the default layout. loadPlacements merges the stored layout with it. Each edit
 * changes m_placements, emits placementsChanged and saves the whole list. Views report measured
 * widths through setMeasuredWidths. hoverBarLayout combines those with fixed estimates to drop
 * widgets that do not fit and to choose one wing width for both sides.
 */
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

// One row feeds both widgetDefinitions() and defaultPlacements(), so the two lists share ids and
// order.
struct CatalogueRow {
    const char* id;
    const char* name;
    const char* icon;
    ActivePanel panel;
    HoverWidgetPosition zone;
    int sortOrder;
    bool isVisible;
};

// The one default layout: a fresh install, "Reset to Defaults" of the Hover
// Bar page and "Reset Appearance" all show it. Of the widgets the Appearance
// page switches, every one is shown but the system stats.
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
     HoverWidgetPosition::bottomRow, 3, false},
    {"calendar", "Calendar", "calendar", ActivePanel::calendar, HoverWidgetPosition::bottomRow, 4,
     true},
    {"notes", "Notes", "note.text", ActivePanel::notes, HoverWidgetPosition::bottomRow, 5, false},
    {"stockTicker", "Stocks", "chart.line.uptrend.xyaxis", ActivePanel::stockTicker,
     HoverWidgetPosition::bottomRow, 6, false},
    {"mirror", "Mirror", "person.crop.square", ActivePanel::mirror, HoverWidgetPosition::bottomRow,
     7, true},
};

// This id is absent from the estimate table because leastWidth() sums its modules instead.
const QString kSystemStatsID = QStringLiteral("systemStats");

// The least width of each widget in points, without its tap padding; the
// system-stats widget is not listed.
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
// Used for any id missing from the estimate table.
constexpr double kUnknownWidgetWidth = 40;
// What a text keeps at least: about 18 characters of a title, 16 of an event name.
constexpr double kReadableTitleWidth = 120;
constexpr double kReadableEventWidth = 110;
// Upper bound for any width a view reports.
constexpr double kMaximumMeasuredWidth = 10000;
// The least wing width, even when both wings are empty.
constexpr double kMinimumWing = 24;

// The modules of the system-stats widget; each key is also the switch that shows it.
struct SysMonModule {
    const char* key;
    double width;
};
// Summed by leastWidth() for each module whose switch is on.
constexpr SysMonModule kSysMonModuleWidths[] = {
    {"sysMonCPU", 22}, {"sysMonMemory", 26}, {"sysMonNetwork", 38}, {"sysMonTemperature", 22}};

QList<HoverWidgetPlacement> sortedZone(const QList<HoverWidgetPlacement>& placements,
                                       HoverWidgetPosition zone, bool shownOnly) {
    QList<HoverWidgetPlacement> result;
    for (const HoverWidgetPlacement& p : placements) {
        if (p.zone == zone && (!shownOnly || p.isVisible))
            result.append(p);
    }
    // A stable sort keeps list order among equal sortOrder values, which a merged layout can hold.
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
    // Built once, in catalogue order.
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

// An id outside the catalogue counts as hidden.
bool HoverLayoutManager::isVisibleByDefault(const QString& id) {
    for (const HoverWidgetPlacement& p : defaultPlacements()) {
        if (p.id == id)
            return p.isVisible;
    }
    return false;
}

void HoverLayoutManager::loadPlacements() {
    // A missing key or data that does not decode gives the default layout as a whole.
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
    // Tells whether `merged` already holds that id.
    const auto placed = [&merged](const QString& id) {
        return std::any_of(merged.cbegin(), merged.cend(),
                           [&](const HoverWidgetPlacement& p) { return p.id == id; });
    };
    for (const HoverWidgetPlacement& placement : *decoded) {
        if (!placed(placement.id))
            merged.append(placement);
    }
    // A widget that joins this way keeps its default zone and order. That order may equal a stored
    // one, and the stable sort then puts the stored widget first.
    for (const HoverWidgetPlacement& fallback : defaultPlacements()) {
        if (!placed(fallback.id))
            merged.append(fallback);
    }
    // Runs after the merge, so unknown stored ids never reach m_placements.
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

// Every edit goes through this lookup and changes the first placement with that id.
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
    // The offsets index the zone's whole sorted list, hidden widgets included. Afterwards the
    // zone's orders are 0 to n-1 in the new sequence.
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
    // Toggles only on a real change, so an unchanged value neither signals nor saves.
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
    // An empty target zone leaves last at -1, so the moved widget gets order 0. Target orders 0
    // and 3 would give it 4.
    qint64 last = -1;
    for (const HoverWidgetPlacement& other : std::as_const(m_placements)) {
        if (other.zone == zone)
            last = std::max(last, other.sortOrder);
    }
    p->zone = zone;
    // A stored order at the very top of the range stays there instead of overflowing.
    p->sortOrder = last == std::numeric_limits<qint64>::max() ? last : last + 1;
    // Only the zone it left is renumbered, closing the gap; the target zone keeps its orders.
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
    // Indices are sorted by order, with ties kept in list order, and then numbered from 0. Orders
    // 2, 5, 9 become 0, 1, 2.
    std::stable_sort(positions.begin(), positions.end(), [this](qsizetype a, qsizetype b) {
        return m_placements[a].sortOrder < m_placements[b].sortOrder;
    });
    for (qsizetype order = 0; order < positions.size(); ++order)
        m_placements[positions[order]].sortOrder = order;
}

void HoverLayoutManager::resetToDefaults() {
    // Measured widths stay as they are; only the placements are replaced.
    m_placements = defaultPlacements();
    Q_EMIT placementsChanged();
    savePlacements();
}

QString HoverLayoutManager::iconName(const QString& id) {
    for (const WidgetDefinition& d : widgetDefinitions()) {
        if (d.id == id)
            return d.icon;
    }
    // An unknown id gets this icon, while widgetName() returns the id itself.
    return QStringLiteral("questionmark");
}

QString HoverLayoutManager::widgetName(const QString& id) {
    for (const WidgetDefinition& d : widgetDefinitions()) {
        if (d.id == id)
            return d.name;
    }
    return id;
}

double HoverLayoutManager::leastWidth(const QString& id) const {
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
    // Five points between modules. With all four on the sum is 22+26+38+22 = 108, plus 15, giving
    // 123. CPU alone gives 22.
    if (counted >= 2)
        sum += 5.0 * (counted - 1);
    // With every module off, the widget still keeps 20.
    return std::max(sum, 20.0);
}

double HoverLayoutManager::readableTextWidth(const QString& id) {
    if (id == QLatin1String("media"))
        return kReadableTitleWidth;
    if (id == QLatin1String("calendar"))
        return kReadableEventWidth;
    return 0;
}

double HoverLayoutManager::neededWidth(const QString& id) const {
    // Adds the tap padding on both sides, 8 points in all: media's estimate of 80 gives 88.
    const double least = leastWidth(id) + 2 * AppConstants::HoverBar::tapTargetPadding;
    const auto measured = m_measured.constFind(id);
    if (measured == m_measured.cend())
        return least;
    // Text widgets may grow past their minimum only by the readable width. Media with natural 300
    // and minimum 40 gets min(300, 160) = 160, then max(88, 160) = 160. For other ids the readable
    // width is 0, so the minimum is used.
    const double fitted = std::min(measured->natural, measured->minimum + readableTextWidth(id));
    return std::max(least, fitted);
}

void HoverLayoutManager::setMeasuredWidths(const QHash<QString, MeasuredWidth>& widths) {
    bool changed = false;
    for (auto it = widths.cbegin(); it != widths.cend(); ++it) {
        // Only what a view can sensibly ask for: finite, not negative, and
        // never more than a screen holds.
        const auto bounded = [](double value) {
            // NaN and infinities become 0.
            return std::isfinite(value) ? std::clamp(value, 0.0, kMaximumMeasuredWidth) : 0.0;
        };
        const MeasuredWidth width{bounded(it->natural), bounded(it->minimum)};
        auto& stored = m_measured[it.key()];
        if (stored != width) {
            stored = width;
            changed = true;
        }
    }
    // One signal per call at most. Ids absent from `widths` keep their earlier values.
    if (changed)
        Q_EMIT widgetWidthsChanged();
}

HoverLayoutManager::HoverBarLayout
HoverLayoutManager::hoverBarLayout(double notchWidth, double screenWidth,
                                   const QSet<QString>& visibleWidgetIDs) const {
    namespace Notch = AppConstants::Notch;
    namespace HoverBar = AppConstants::HoverBar;
    // A non-finite notch width falls back to 180.
    const double notch = std::isfinite(notchWidth) ? notchWidth : Notch::defaultWidth;
    // Without a usable screen width, 550 + 16 = 566 is assumed.
    const double screen = std::isfinite(screenWidth) && screenWidth > 0
                              ? screenWidth
                              : Notch::expandedWidth + 2 * Notch::topFlareInset;
    // Half of what remains beside the notch and the flare insets. Screen 1440 and notch 180 give
    // (1440 - 180 - 16) / 2 = 622.
    const double maxWing = std::max(0.0, (screen - notch - 2 * Notch::topFlareInset) / 2);

    HoverBarLayout layout;
    QSet<QString> placed;
    // Only shown placements that the caller also lists are taken. An id goes to the first zone it
    // appears in, checked left, then right, then bottom.
    const auto zoneIDs = [&](HoverWidgetPosition zone) {
        QStringList ids;
        for (const HoverWidgetPlacement& p : widgetsFor(zone)) {
            if (visibleWidgetIDs.contains(p.id) && !placed.contains(p.id)) {
                ids.append(p.id);
                placed.insert(p.id);
            }
        }
        return ids;
    };
    layout.leftWing = zoneIDs(HoverWidgetPosition::leftWing);
    layout.rightWing = zoneIDs(HoverWidgetPosition::rightWing);
    layout.bottomRow = zoneIDs(HoverWidgetPosition::bottomRow);

    const auto span = [this](const QStringList& ids, double spacing) {
        double total = 0;
        for (const QString& id : ids)
            total += neededWidth(id);
        // The widths plus one spacing between each pair; an empty zone gives 0.
        return ids.isEmpty() ? 0.0 : total + spacing * double(ids.size() - 1);
    };
    // Beside its widgets a wing keeps the bar's side padding, half the gap's
    // extra width and some air.
    constexpr double wingSlack = HoverBar::sidePadding + HoverBar::notchGapExtra / 2 + 12;
    const auto leftSide = [&] {
        return span(layout.leftWing, HoverBar::leftWingSpacing) + wingSlack;
    };
    const auto rightSide = [&] {
        return span(layout.rightWing, HoverBar::rightWingSpacing) +
               HoverBar::rightWingTrailingPadding + wingSlack;
    };
    // The wing that lets the bottom row fit between the side paddings.
    const auto bottomSide = [&] {
        // Half of how far the bottom row plus its paddings reaches past the notch. This is
        // negative when the row is narrower than the notch.
        return (span(layout.bottomRow, HoverBar::bottomRowSpacing) + 2 * HoverBar::sidePadding + 4 -
                notch) /
               2;
    };
    // Each zone drops widgets from its end, the highest orders, until it fits in maxWing on its
    // own.
    while (!layout.leftWing.isEmpty() && leftSide() > maxWing)
        layout.leftWing.removeLast();
    while (!layout.rightWing.isEmpty() && rightSide() > maxWing)
        layout.rightWing.removeLast();
    while (!layout.bottomRow.isEmpty() && bottomSide() > maxWing)
        layout.bottomRow.removeLast();

    // Example: media alone on the left gives 88 + 20 = 108. Weather and battery on the right give
    // 53 + 58 + 8 + 4 + 20 = 143. The wing is therefore 143.
    double side = std::max({leftSide(), rightSide(), kMinimumWing});
    if (!layout.bottomRow.isEmpty())
        side = std::max(side, bottomSide());
    // Whole points, so that the window and the views it holds agree to the pixel.
    layout.wing = std::clamp(std::ceil(side), 0.0, std::floor(maxWing));
    // Widths are recorded only for the widgets kept after trimming.
    for (const QStringList* zone : {&layout.leftWing, &layout.rightWing, &layout.bottomRow}) {
        for (const QString& id : *zone)
            layout.widths.insert(id, neededWidth(id));
    }
    return layout;
}
