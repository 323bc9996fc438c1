#pragma once

#include "platform/Workspace.h"

// Addresses through QDesktopServices (xdg-open with the address as its one
// argument); settings panes through the desktop's settings tool when one is
// installed.
class DesktopWorkspace final : public Workspace {
    Q_OBJECT
public:
    using Workspace::Workspace;

    bool openUrl(const QUrl& url) override;
    bool openSettingsPane(SettingsPane pane) override;
};
