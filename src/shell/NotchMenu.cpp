#include "shell/NotchMenu.h"

#include <QMenu>
#include <QWidget>

namespace NotchMenu {

QMenu* popup(QWidget* owner, const QPoint& globalPosition, std::function<void()> openSettings) {
    auto* menu = new QMenu(owner);
    menu->setObjectName(QLatin1String(objectName));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* settings = menu->addAction(QStringLiteral("Settings..."));
    QObject::connect(settings, &QAction::triggered, menu, [openSettings = std::move(openSettings)] {
        if (openSettings)
            openSettings();
    });
    menu->popup(globalPosition);
    return menu;
}

} // namespace NotchMenu
