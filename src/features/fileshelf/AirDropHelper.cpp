/*
 * Builds a popup menu of the sharing targets that the services report and shows it at the middle
 * of an anchor widget. The menu is filled once at once and again whenever the services announce
 * new targets. Each entry hands the URL list captured at build time to the target it names. The
 * menu deletes itself when it closes, which also ends its connection to the services.
 */
#include "features/fileshelf/AirDropHelper.h"

#include "platform/SharingServices.h"

#include <QApplication>
#include <QMenu>
#include <QPointer>

namespace {
void fillPicker(QMenu* menu, SharingServices* services, const QList<QUrl>& urls) {
    // Each refill starts empty, so a targetsChanged answer replaces the entries instead of adding
    // to them.
    menu->clear();
    const QList<SharingServices::Target> targets = services->targets();
    if (targets.isEmpty()) {
        menu->addAction(AirDropHelper::noServicesText)->setEnabled(false);
        return;
    }
    // Entries can outlive the services object while the menu stays open; the guard turns a late
    // choice into nothing.
    QPointer<SharingServices> guarded(services);
    for (const SharingServices::Target& target : targets) {
        const QString id = target.id;
        QObject::connect(menu->addAction(target.title), &QAction::triggered, menu,
                         [guarded, id, urls] {
                             if (guarded)
                                 guarded->share(id, urls);
                         });
    }
}
} // namespace

QMenu* AirDropHelper::share(SharingServices* services, const QList<QUrl>& urls, QWidget* anchor) {
    if (urls.isEmpty() || !services)
        return nullptr;
    if (!anchor)
        anchor = QApplication::activeWindow();
    if (!anchor)
        return nullptr;

    auto* menu = new QMenu(anchor);
    menu->setObjectName(QStringLiteral("sharePicker"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    fillPicker(menu, services, urls);
    // The menu is the context object, so refilling stops once the menu is gone.
    QObject::connect(services, &SharingServices::targetsChanged, menu,
                     [menu, services, urls] { fillPicker(menu, services, urls); });
    // Connected first, so an answer sent during refresh is not missed.
    services->refresh();
    // A 2 × 2 point spot at the anchor's centre.
    const QPoint centre = anchor->rect().center();
    menu->popup(anchor->mapToGlobal(centre - QPoint(1, 1)));
    return menu;
}

QMenu* AirDropHelper::share(SharingServices* services, const QList<ShelfItem>& items,
                            QWidget* anchor) {
    QList<QUrl> urls;
    urls.reserve(items.size());
    for (const ShelfItem& item : items)
        urls.append(item.url);
    // An empty item list gives an empty URL list, so nothing is shown and nullptr comes back.
    return share(services, urls, anchor);
}
