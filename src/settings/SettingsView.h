#pragma once

#include "settings/SettingsContext.h"
#include "shell/Managers.h"

#include <QSize>
#include <QTabWidget>

class ElidedLabel;

// The settings window's content: the settings pages as tabs, in a fixed
// order ("General", "Appearance", "Features", "Hover Bar", "Panels"), each
// with its symbol, at a fixed size. It starts on "General" whenever it is
// made. The pages edit the same shared objects that the notch shows, so
// every change shows at once and nothing needs saving; Esc closes the window,
// Ctrl+Tab and Ctrl+Shift+Tab turn the page from any control.
// While the settings cannot be written to the disk, one quiet line under the
// pages says so ("Not saved: No space left on device"), until they are.
class SettingsView final : public QTabWidget {
    Q_OBJECT
public:
    static constexpr QSize viewSize{500, 500};

    SettingsView(const Managers& managers, const SettingsContext& context,
                 QWidget* parent = nullptr);

    // The line that says why the settings are not on the disk; hidden while they are.
    ElidedLabel* saveStatus() const { return m_saveStatus; }

private:
    // Shows the page `step` tabs on (-1: the one before), round the end.
    void turnPage(int step);
    // Makes room for the save status line under the pages while it shows.
    void placeSaveStatus();

    ElidedLabel* m_saveStatus = nullptr;
};
