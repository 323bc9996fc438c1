#pragma once

#include "models/HoverWidgetPlacement.h"
#include "settings/SettingsContext.h"
#include "shell/Managers.h"

#include <QHash>
#include <QWidget>

class QLabel;
class ReorderableRowList;

// The "Hover Bar" settings page: the hover widgets listed by zone (left wing,
// right wing, bottom row), each with its symbol and name, a zone picker and a
// visibility switch. Rows are dragged to reorder them within their zone.
// Every edit goes through HoverLayoutManager, and the page follows the
// manager's placements whenever they change: each widget keeps its row, which
// is updated in place and moved to its zone, so the keyboard focus and the
// scroll position stay where they were.
//
// Child widgets carry object names: each zone's list is named after the
// zone's raw value ("leftWing", ...) and its empty text "<zone>Empty"; a
// row is named after the widget identifier and holds "symbolLabel",
// "nameLabel", "zonePicker" and "visibilitySwitch"; the reset button is
// "resetButton".
class HoverLayoutSettingsView final : public QWidget {
    Q_OBJECT
public:
    HoverLayoutSettingsView(const Managers& managers, const SettingsContext& context,
                            QWidget* parent = nullptr);

    // Section titles in zone order: "Left Wing", "Right Wing", "Bottom Row".
    static QString zoneTitle(HoverWidgetPosition zone);

private:
    void rebuild();
    QWidget* widgetRow(const QString& id);
    void updateRow(QWidget* row, const HoverWidgetPlacement& placement);

    Managers m_managers;
    // The row of each placement, by identifier and occurrence.
    QHash<QString, QWidget*> m_rows;
    QHash<HoverWidgetPosition, ReorderableRowList*> m_lists;
    QHash<HoverWidgetPosition, QLabel*> m_emptyLabels;
};
