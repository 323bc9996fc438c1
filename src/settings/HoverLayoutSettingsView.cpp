/*
 * Builds the hover bar settings page: a title and hint, then for each zone a header, a reorderable
 * list and a "No widgets" label, and a reset button that calls the manager. The constructor builds
 * this frame once, connects the manager's placementsChanged to rebuild, then calls rebuild to fill
 * it. rebuild keeps one row per placement in m_rows, creates missing rows with widgetRow,
 * refreshes each with updateRow and hands them to their zone's list. Rows that are no longer
 * placed are deleted. widgetRow wires each control to the manager once; updateRow only sets what
 * the controls show, with their signals blocked.
 */
#include "settings/HoverLayoutSettingsView.h"

#include "core/HoverLayoutManager.h"
#include "settings/ReorderableRowList.h"
#include "settings/SettingsStyle.h"
#include "ui/Accessibility.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {
constexpr int kSymbolSide = 14;
constexpr int kSymbolColumn = 20;
constexpr int kPickerWidth = 120;
constexpr int kListMinimumHeight = 280;
} // namespace

// A value outside the three enumerators falls through the switch and gives an empty string.
QString HoverLayoutSettingsView::zoneTitle(HoverWidgetPosition zone) {
    switch (zone) {
    case HoverWidgetPosition::leftWing:
        return QStringLiteral("Left Wing");
    case HoverWidgetPosition::rightWing:
        return QStringLiteral("Right Wing");
    case HoverWidgetPosition::bottomRow:
        return QStringLiteral("Bottom Row");
    }
    return {};
}

HoverLayoutSettingsView::HoverLayoutSettingsView(const Managers& managers,
                                                 const SettingsContext& context, QWidget* parent)
    : QWidget(parent), m_managers(managers) {
    Q_UNUSED(context);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);

    QLabel* title = SettingsStyle::label(QStringLiteral("Hover Bar Widgets"), this);
    title->setFont(SettingsStyle::font(this, 13, QFont::DemiBold));
    layout->addWidget(title);
    QLabel* hint = SettingsStyle::footer(
        QStringLiteral("Drag to reorder widgets within each zone. Use the zone picker to move "
                       "widgets between zones."),
        this);
    layout->addWidget(hint);

    QScrollArea* area = SettingsStyle::scrollArea(this);
    area->setMinimumHeight(kListMinimumHeight);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(area);
    auto* sections = new QVBoxLayout(content);
    // Close-set, so that the eleven widgets fit the window without scrolling;
    // the list scrolls where the text is larger.
    sections->setContentsMargins(8, 4, 8, 4);
    sections->setSpacing(2);
    // Each zone gets exactly one list and one empty label, stored under that zone; rebuild depends
    // on this when it indexes m_lists and m_emptyLabels directly.
    for (const HoverWidgetPosition zone : HoverWidgetPositions::allCases()) {
        QLabel* header = SettingsStyle::label(zoneTitle(zone), content);
        header->setFont(SettingsStyle::font(content, 11, QFont::DemiBold));
        SettingsStyle::setTextColor(header, SettingsStyle::secondaryColor(palette()));
        sections->addWidget(header);

        auto* list = new ReorderableRowList(content);
        list->setObjectName(HoverWidgetPositions::rawValue(zone));
        list->setAccessibleName(zoneTitle(zone));
        connect(list, &ReorderableRowList::rowMoved, this,
                [this, zone](int source, int destination) {
                    // Both indexes count places in this zone's list only. The destination is
                    // counted before the move, so dragging the first row below the second reports
                    // (0, 2).
                    m_managers.hoverLayoutManager->reorderWidgets(zone, {source}, destination);
                });
        sections->addWidget(list);
        m_lists.insert(zone, list);

        QLabel* empty = SettingsStyle::label(QStringLiteral("No widgets"), content);
        empty->setObjectName(HoverWidgetPositions::rawValue(zone) + QStringLiteral("Empty"));
        empty->setFont(SettingsStyle::font(content, SettingsStyle::captionPixelSize));
        SettingsStyle::setTextColor(empty, SettingsStyle::tertiaryColor(palette()));
        sections->addWidget(empty);
        m_emptyLabels.insert(zone, empty);
    }
    sections->addStretch(1);
    area->setWidget(content);
    layout->addWidget(area, 1);

    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    auto* reset = new QPushButton(QStringLiteral("Reset to Defaults"), this);
    reset->setObjectName(QStringLiteral("resetButton"));
    reset->setAutoDefault(false);
    reset->setFont(SettingsStyle::font(this, 11));
    SettingsStyle::setTextColor(reset, SettingsStyle::red);
    // The page does not redraw here; the reset reaches it through placementsChanged, like every
    // other edit.
    connect(reset, &QPushButton::clicked, m_managers.hoverLayoutManager,
            &HoverLayoutManager::resetToDefaults);
    footer->addWidget(reset);
    layout->addLayout(footer);

    connect(m_managers.hoverLayoutManager, &HoverLayoutManager::placementsChanged, this,
            &HoverLayoutSettingsView::rebuild);
    rebuild();
}

void HoverLayoutSettingsView::rebuild() {
    // A row changing zones leaves its list for a moment; the keyboard focus
    // it holds must not hop to another control (which would scroll the page
    // to it), so it is set aside and given back.
    QPointer<QWidget> focus = QApplication::focusWidget();
    // Only a focus inside this page is set aside; any other focus is left alone, and the pointer
    // is cleared so nothing is given back at the end.
    if (focus && isAncestorOf(focus))
        focus->clearFocus();
    else
        focus = nullptr;

    // One row per placement: a widget stored twice has two rows, told apart
    // by how often its identifier came before.
    QHash<QString, int> seen;
    QSet<QString> shown;
    for (const HoverWidgetPosition zone : HoverWidgetPositions::allCases()) {
        QList<QWidget*> rows;
        for (const HoverWidgetPlacement& placement :
             m_managers.hoverLayoutManager->allWidgetsFor(zone)) {
            // The counter is shared by every zone, so a widget placed twice gets "id#0" and "id#1"
            // in zone order. Its rows are found again even when one of them changes zone.
            const QString key =
                placement.id + QLatin1Char('#') + QString::number(seen[placement.id]++);
            // Looking up a missing key inserts a null entry, which widgetRow fills at once, so no
            // value in m_rows stays null.
            QWidget*& row = m_rows[key];
            if (!row)
                row = widgetRow(placement.id);
            updateRow(row, placement);
            rows.append(row);
            shown.insert(key);
        }
        // A row that came from another zone's list is reparented by setRows and is not rebuilt, so
        // its controls keep their state.
        m_lists[zone]->setRows(rows);
        m_lists[zone]->setVisible(!rows.isEmpty());
        m_emptyLabels[zone]->setVisible(rows.isEmpty());
    }
    // This runs only after every zone has taken its rows, so a row that moved between zones is in
    // shown and survives.
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (shown.contains(it.key())) {
            ++it;
            continue;
        }
        // Deleted later: it may be sending the signal that led here.
        it.value()->hide();
        it.value()->deleteLater();
        it = m_rows.erase(it);
    }

    // The QPointer is null if the focused widget was deleted meanwhile, and then no focus is given
    // back.
    if (focus)
        focus->setFocus(Qt::OtherFocusReason);
}

// The row is built without a parent; setRows gives it one. Its controls carry the object names
// that updateRow finds them by. The handlers capture only the identifier, so every occurrence of a
// widget edits it by id.
QWidget* HoverLayoutSettingsView::widgetRow(const QString& id) {
    HoverLayoutManager* manager = m_managers.hoverLayoutManager;
    // The catalogue's name, or the identifier as stored when it has none.
    const QString widgetName = HoverLayoutManager::widgetName(id);
    auto* row = new QWidget;
    row->setObjectName(id);
    row->setAccessibleName(widgetName);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(8);

    auto* symbol = new QLabel(row);
    symbol->setObjectName(QStringLiteral("symbolLabel"));
    symbol->setAlignment(Qt::AlignCenter);
    layout->addWidget(symbol);

    QLabel* name = SettingsStyle::label(widgetName, row);
    name->setObjectName(QStringLiteral("nameLabel"));
    layout->addWidget(name);
    layout->addStretch(1);

    auto* zonePicker = new QComboBox(row);
    zonePicker->setObjectName(QStringLiteral("zonePicker"));
    zonePicker->setFixedWidth(kPickerWidth);
    // Named after its widget: the box itself shows only the zone, which it
    // reads as its value (Qt would read it as its name).
    zonePicker->setAccessibleName(widgetName + QStringLiteral(" zone"));
    Accessibility::describe(zonePicker,
                            {.role = QAccessible::ComboBox,
                             .press = [zonePicker] { zonePicker->showPopup(); },
                             .valueText = [zonePicker] { return zonePicker->currentText(); },
                             .hasChildren = true});
    for (const HoverWidgetPosition zone : HoverWidgetPositions::allCases())
        zonePicker->addItem(zoneTitle(zone), HoverWidgetPositions::rawValue(zone));
    // The item data holds the zone's raw value. A value that names no zone is ignored. updateRow
    // sets the index only with signals blocked, so this handler never runs for a change that comes
    // from the manager.
    connect(zonePicker, &QComboBox::activated, manager, [manager, id, zonePicker](int index) {
        if (const auto zone =
                HoverWidgetPositions::fromRawValue(zonePicker->itemData(index).toString()))
            manager->changeZone(id, *zone);
    });
    layout->addWidget(zonePicker);

    auto* visibility = new QCheckBox(row);
    visibility->setObjectName(QStringLiteral("visibilitySwitch"));
    visibility->setAccessibleName(QStringLiteral("Show ") + widgetName);
    // Flips the stored value; the switch always shows the opposite of what
    // it flips, so the stored value ends as the one chosen.
    connect(visibility, &QCheckBox::toggled, manager,
            [manager, id] { manager->toggleVisibility(id); });
    layout->addWidget(visibility);
    return row;
}

// Shows a placement's state on a row made by widgetRow: the symbol in the accent colour and the
// name in the primary colour while it is visible, both in the secondary colour while it is hidden.
void HoverLayoutSettingsView::updateRow(QWidget* row, const HoverWidgetPlacement& placement) {
    const QPalette& colors = palette();
    auto* symbol = row->findChild<QLabel*>(QStringLiteral("symbolLabel"));
    SettingsStyle::setSymbol(symbol, HoverLayoutManager::iconName(placement.id), kSymbolSide,
                             placement.isVisible ? SettingsStyle::accentColor(colors)
                                                 : SettingsStyle::secondaryColor(colors));
    symbol->setFixedWidth(kSymbolColumn);
    SettingsStyle::setTextColor(row->findChild<QLabel*>(QStringLiteral("nameLabel")),
                                placement.isVisible ? SettingsStyle::primaryColor(colors)
                                                    : SettingsStyle::secondaryColor(colors));

    auto* zonePicker = row->findChild<QComboBox*>(QStringLiteral("zonePicker"));
    // Without this blocker, setting the switch below would call toggleVisibility and flip the
    // stored value that the manager just reported.
    const QSignalBlocker pickerBlocker(zonePicker);
    // The index is the zone's place in allCases, which matches the item order widgetRow used. A
    // zone that is not found gives -1, and the picker then shows no item.
    zonePicker->setCurrentIndex(
        static_cast<int>(HoverWidgetPositions::allCases().indexOf(placement.zone)));

    auto* visibility = row->findChild<QCheckBox*>(QStringLiteral("visibilitySwitch"));
    const QSignalBlocker switchBlocker(visibility);
    visibility->setChecked(placement.isVisible);
}
