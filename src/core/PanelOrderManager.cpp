/*
 * Keeps the order and visibility of the tab-bar panels. The order is loaded from UserDefaults
 * under storeKey on construction and written back after every edit. Entries are kept in load
 * order, while allPanelsSorted gives the display order by sortOrder, which both reorder and
 * visiblePanels work on. Each edit emits panelOrderChanged and then saves.
 */
#include "core/PanelOrderManager.h"

#include "core/ListMove.h"
#include "support/UserDefaults.h"

#include <algorithm>
#include <utility>

namespace {

// The panels in their default order. Each array index becomes the panel's default sortOrder, and
// loadOrder drops any stored identifier not listed here.
constexpr const char* kDefaultOrder[] = {
    "media",   "fileShelf", "calendar", "time",   "battery", "clipboard",  "systemMonitor",
    "weather", "pomodoro",  "todo",     "mirror", "notes",   "stockTicker"};

bool hasID(const QList<PanelOrderManager::PanelEntry>& entries, const QString& id) {
    return std::any_of(entries.cbegin(), entries.cend(),
                       [&](const PanelOrderManager::PanelEntry& e) { return e.id == id; });
}

} // namespace

PanelOrderManager::PanelOrderManager(UserDefaults* defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults) {
    loadOrder();
}

const QList<PanelOrderManager::PanelEntry>& PanelOrderManager::defaultOrder() {
    // The list is built once, on first use, and shared by every later call.
    static const QList<PanelEntry> order = [] {
        QList<PanelEntry> list;
        qint64 position = 0;
        for (const char* id : kDefaultOrder)
            list.append({QString::fromLatin1(id), position++, true});
        return list;
    }();
    return order;
}

void PanelOrderManager::loadOrder() {
    const auto data = m_defaults->dataValue(storeKey);
    const auto decoded =
        data ? JsonCodec::decodeArray<PanelEntry>(*data, &PanelEntry::fromJson) : std::nullopt;
    // Missing or undecodable data falls back to the defaults without writing them back.
    if (!decoded) {
        m_panelOrder = defaultOrder();
        return;
    }

    // Each panel once: of entries repeating an identifier the first counts.
    // Panels added since the order was stored join with their defaults;
    // identifiers that name no tab-bar panel are dropped. Nothing is
    // renumbered and nothing is written back.
    QList<PanelEntry> merged;
    for (const PanelEntry& entry : *decoded) {
        if (!hasID(merged, entry.id))
            merged.append(entry);
    }
    for (const PanelEntry& fallback : defaultOrder()) {
        if (!hasID(merged, fallback.id))
            merged.append(fallback);
    }
    // Panels appended from the defaults keep their default sortOrder, which may equal a stored
    // entry's. For example, a stored order missing "notes" gets it with 11; the stable sort then
    // keeps the earlier list entry first.
    merged.removeIf([](const PanelEntry& e) { return !hasID(defaultOrder(), e.id); });
    m_panelOrder = std::move(merged);
}

void PanelOrderManager::saveOrder() {
    m_defaults->setData(
        storeKey, JsonCodec::array(m_panelOrder, [](const PanelEntry& e) { return e.toJson(); }));
}

QList<PanelOrderManager::PanelEntry> PanelOrderManager::allPanelsSorted() const {
    QList<PanelEntry> sorted = m_panelOrder;
    std::stable_sort(sorted.begin(), sorted.end(), [](const PanelEntry& a, const PanelEntry& b) {
        return a.sortOrder < b.sortOrder;
    });
    return sorted;
}

QList<ActivePanel> PanelOrderManager::visiblePanels() const {
    QList<ActivePanel> panels;
    for (const PanelEntry& e : allPanelsSorted()) {
        if (!e.isVisible)
            continue;
        // A visible entry whose identifier ActivePanels cannot map is skipped.
        if (const auto panel = ActivePanels::fromRawValue(e.id))
            panels.append(*panel);
    }
    return panels;
}

void PanelOrderManager::reorder(const QList<int>& sourceOffsets, int destination) {
    // The offsets and destination count positions in the display order, not in the stored list.
    const QList<PanelEntry> moved = ListMove::moved(allPanelsSorted(), sourceOffsets, destination);
    // Every entry gets its new index, so the whole list is renumbered from 0. For example, moving
    // offset 0 to destination 3 in A,B,C,D gives B,C,A,D with sortOrders 0 to 3.
    for (qsizetype i = 0; i < moved.size(); ++i) {
        auto it = std::find_if(m_panelOrder.begin(), m_panelOrder.end(),
                               [&](const PanelEntry& e) { return e.id == moved[i].id; });
        if (it != m_panelOrder.end())
            it->sortOrder = i;
    }
    Q_EMIT panelOrderChanged();
    saveOrder();
}

void PanelOrderManager::toggleVisibility(const QString& id) {
    auto it = std::find_if(m_panelOrder.begin(), m_panelOrder.end(),
                           [&](const PanelEntry& e) { return e.id == id; });
    if (it == m_panelOrder.end())
        return;
    it->isVisible = !it->isVisible;
    Q_EMIT panelOrderChanged();
    saveOrder();
}

void PanelOrderManager::resetToDefaults() {
    // Unlike the fallback in loadOrder, a reset writes the defaults to the store.
    m_panelOrder = defaultOrder();
    Q_EMIT panelOrderChanged();
    saveOrder();
}
