#pragma once

#include "core/PanelOrderManager.h"
#include "settings/SettingsContext.h"
#include "shell/Managers.h"

#include <QWidget>

class ReorderableRowList;

// The "Panels" settings page: every entry of PanelOrderManager, shown or
// hidden, in display order, with its symbol, its name and an eye button that
// shows or hides it in the tab bar (read as "Hide Calendar" or "Show
// Calendar"). Rows are dragged, or moved with Ctrl+Up and Ctrl+Down, to
// reorder them; "Reset to Defaults" puts the built-in order back. Every edit goes through the
// manager, and the page redraws whenever its order changes.
//
// Child widgets carry object names: the list "panelList"; a row is named
// after the panel identifier and holds "symbolLabel", "nameLabel" and
// "visibilityButton"; the reset button is "resetButton".
class PanelOrderSettingsView final : public QWidget {
    Q_OBJECT
public:
    PanelOrderSettingsView(const Managers& managers, const SettingsContext& context,
                           QWidget* parent = nullptr);

private:
    void rebuild();
    QWidget* panelRow(const PanelOrderManager::PanelEntry& entry);

    Managers m_managers;
    ReorderableRowList* m_list = nullptr;
};
