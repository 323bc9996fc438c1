/*
 * Opens addresses with the desktop's default handler, and opens settings panes by launching an
 * installed settings tool as a detached process. openSettingsPane asks commandFor for the first
 * table row whose program is found, then passes that row's optional page argument.
 */
#include "platform/linux/DesktopWorkspace.h"

#include "support/Log.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

namespace {
const Log& logger() {
    static const Log log(QStringLiteral("Workspace"));
    return log;
}

struct PaneCommand {
    const char* program;
    const char* argument;
};

// The first installed tool that has a page for the pane.
std::optional<PaneCommand> commandFor(Workspace::SettingsPane pane) {
    using Pane = Workspace::SettingsPane;
    struct Row {
        Pane pane;
        PaneCommand command;
    };
    // Rows are tried in table order, so for battery the first listed tool found on the search path
    // wins over the later ones. A pane with no row, or whose programs are all missing, yields
    // nothing.
    static const Row rows[] = {
        {Pane::camera, {"gnome-control-center", "camera"}},
        {Pane::locationServices, {"gnome-control-center", "location"}},
        {Pane::battery, {"gnome-control-center", "power"}},
        {Pane::battery, {"systemsettings", "kcm_powerdevilprofilesconfig"}},
        {Pane::battery, {"xfce4-power-manager-settings", nullptr}},
    };
    for (const Row& row : rows) {
        if (row.pane == pane &&
            !QStandardPaths::findExecutable(QString::fromLatin1(row.command.program)).isEmpty())
            return row.command;
    }
    return std::nullopt;
}
} // namespace

bool DesktopWorkspace::openUrl(const QUrl& url) {
    if (!url.isValid())
        return false;
    if (!QDesktopServices::openUrl(url)) {
        // Only the scheme is logged, not the whole address.
        logger().error("Cannot open %{public}s", url.scheme());
        return false;
    }
    return true;
}

bool DesktopWorkspace::openSettingsPane(SettingsPane pane) {
    const auto command = commandFor(pane);
    if (!command) {
        logger().info("No settings tool for pane %d", static_cast<int>(pane));
        return false;
    }
    QStringList arguments;
    // A null argument means the tool starts with no arguments at all, not with one empty argument.
    if (command->argument)
        arguments << QString::fromLatin1(command->argument);
    return QProcess::startDetached(QString::fromLatin1(command->program), arguments);
}
