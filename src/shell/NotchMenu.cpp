/*
 * Opens either the menu supplied by statusMenu or a new self-deleting menu with a single Settings
 * item, at a global position, and returns whichever menu it opened.
 */
#include "shell/NotchMenu.h"

#include <QMenu>
#include <QWidget>

namespace NotchMenu {

QMenu* popup(QWidget* owner, const QPoint& globalPosition, std::function<void()> openSettings,
             const std::function<QMenu*()>& statusMenu) {
    if (QMenu* status = statusMenu ? statusMenu() : nullptr) {
        status->popup(globalPosition);
        return status;
    }
    auto* menu = new QMenu(owner);
    menu->setObjectName(QLatin1String(objectName));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* settings = menu->addAction(QStringLiteral("Settings..."));
    // The callback is moved into the lambda, and the menu is the connection's context, so the
    // connection ends with the menu.
    QObject::connect(settings, &QAction::triggered, menu, [openSettings = std::move(openSettings)] {
        if (openSettings)
            openSettings();
    });
    menu->popup(globalPosition);
    return menu;
}

} // namespace NotchMenu
