#pragma once

#include "models/ShelfItem.h"

#include <QList>
#include <QUrl>

class QMenu;
class QWidget;
class SharingServices;

// Hands files to the share picker: a menu of the sharing targets present on
// the machine, shown at the centre of an anchor widget. Choosing a target
// sends the files there; the outcome is not followed.
class AirDropHelper {
public:
    static inline const QString noServicesText = QStringLiteral("No sharing services available");

    // Shows the picker for `urls` and returns it (it deletes itself when
    // closed). Nothing is shown, and nullptr returned, for an empty list or
    // when there is no anchor: without `anchor` the application's active
    // window is used. The picker asks the services to look for targets again
    // and follows their answer while it is open; with no target at all it
    // says so in a disabled entry.
    static QMenu* share(SharingServices* services, const QList<QUrl>& urls,
                        QWidget* anchor = nullptr);
    // The copies of `items`, in list order.
    static QMenu* share(SharingServices* services, const QList<ShelfItem>& items,
                        QWidget* anchor = nullptr);
};
