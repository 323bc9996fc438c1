#include "settings/HoverLayoutSettingsView.h"

#include "core/HoverLayoutManager.h"
#include "settings/ReorderableRowList.h"
#include "settings/SettingsStyle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {
constexpr int kSymbolSide = 14;
constexpr int kSymbolColumn = 20;
constexpr int kPickerWidth = 120;
constexpr int kListMinimumHeight = 280;
} // namespace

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

    auto* area = new QScrollArea(this);
    area->setWidgetResizable(true);
    area->setMinimumHeight(kListMinimumHeight);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(area);
    auto* sections = new QVBoxLayout(content);
    for (const HoverWidgetPosition zone : HoverWidgetPositions::allCases()) {
        QLabel* header = SettingsStyle::label(zoneTitle(zone), content);
        header->setFont(SettingsStyle::font(content, 11, QFont::DemiBold));
        SettingsStyle::setTextColor(header, SettingsStyle::secondaryColor(palette()));
        sections->addWidget(header);

        auto* list = new ReorderableRowList(content);
        list->setObjectName(HoverWidgetPositions::rawValue(zone));
        connect(list, &ReorderableRowList::rowMoved, this,
                [this, zone](int source, int destination) {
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
    connect(reset, &QPushButton::clicked, m_managers.hoverLayoutManager,
            &HoverLayoutManager::resetToDefaults);
    footer->addWidget(reset);
    layout->addLayout(footer);

    connect(m_managers.hoverLayoutManager, &HoverLayoutManager::placementsChanged, this,
            &HoverLayoutSettingsView::rebuild);
    rebuild();
}

void HoverLayoutSettingsView::rebuild() {
    for (const HoverWidgetPosition zone : HoverWidgetPositions::allCases()) {
        QList<QWidget*> rows;
        for (const HoverWidgetPlacement& placement :
             m_managers.hoverLayoutManager->allWidgetsFor(zone))
            rows.append(widgetRow(placement));
        m_lists[zone]->setRows(rows);
        m_lists[zone]->setVisible(!rows.isEmpty());
        m_emptyLabels[zone]->setVisible(rows.isEmpty());
    }
}

QWidget* HoverLayoutSettingsView::widgetRow(const HoverWidgetPlacement& placement) {
    HoverLayoutManager* manager = m_managers.hoverLayoutManager;
    const QString id = placement.id;
    auto* row = new QWidget;
    row->setObjectName(id);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(8);

    const QPalette& colors = palette();
    QLabel* symbol =
        SettingsStyle::symbol(HoverLayoutManager::iconName(id), kSymbolSide,
                              placement.isVisible ? SettingsStyle::accentColor(colors)
                                                  : SettingsStyle::secondaryColor(colors),
                              row);
    symbol->setObjectName(QStringLiteral("symbolLabel"));
    symbol->setFixedWidth(kSymbolColumn);
    symbol->setAlignment(Qt::AlignCenter);
    layout->addWidget(symbol);

    // An identifier the catalogue does not know is shown as it is stored.
    QLabel* name = SettingsStyle::label(HoverLayoutManager::widgetName(id), row);
    name->setObjectName(QStringLiteral("nameLabel"));
    SettingsStyle::setTextColor(name, placement.isVisible ? SettingsStyle::primaryColor(colors)
                                                          : SettingsStyle::secondaryColor(colors));
    layout->addWidget(name);
    layout->addStretch(1);

    auto* zonePicker = new QComboBox(row);
    zonePicker->setObjectName(QStringLiteral("zonePicker"));
    zonePicker->setFixedWidth(kPickerWidth);
    for (const HoverWidgetPosition zone : HoverWidgetPositions::allCases())
        zonePicker->addItem(zoneTitle(zone), HoverWidgetPositions::rawValue(zone));
    zonePicker->setCurrentIndex(
        static_cast<int>(HoverWidgetPositions::allCases().indexOf(placement.zone)));
    connect(zonePicker, &QComboBox::activated, manager, [manager, id, zonePicker](int index) {
        if (const auto zone =
                HoverWidgetPositions::fromRawValue(zonePicker->itemData(index).toString()))
            manager->changeZone(id, *zone);
    });
    layout->addWidget(zonePicker);

    auto* visibility = new QCheckBox(row);
    visibility->setObjectName(QStringLiteral("visibilitySwitch"));
    visibility->setChecked(placement.isVisible);
    // Flips the stored value; the switch always shows the opposite of what
    // it flips, so the stored value ends as the one chosen.
    connect(visibility, &QCheckBox::toggled, manager,
            [manager, id] { manager->toggleVisibility(id); });
    layout->addWidget(visibility);
    return row;
}
