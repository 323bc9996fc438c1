#pragma once

#include "settings/SettingsContext.h"
#include "shell/Managers.h"

#include <QSize>
#include <QTabWidget>

// The settings window's content: the settings pages as tabs, in a fixed
// order ("General", "Appearance", "Features", "Hover Bar", "Panels"), each
// with its symbol, at a fixed size. It starts on "General" whenever it is
// made. The pages edit the same shared objects that the notch shows, so
// every change shows at once and nothing needs saving; Esc closes the window.
class SettingsView final : public QTabWidget {
    Q_OBJECT
public:
    static constexpr QSize viewSize{500, 500};

    SettingsView(const Managers& managers, const SettingsContext& context,
                 QWidget* parent = nullptr);
};
