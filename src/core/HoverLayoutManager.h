#pragma once

#include "models/HoverWidgetPlacement.h"
#include "models/NotchEnums.h"
#include "protocols/PluginProtocol.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

class UserDefaults;

// The hover bar's layout: for every hover widget its zone, its place in the
// zone and whether it is shown. Loaded once at creation from
// "hoverWidgetPlacements", stored after every edit, and used to estimate how
// wide the wings of the hover panel must be.
class HoverLayoutManager final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<HoverWidgetPlacement> placements READ placements NOTIFY placementsChanged)

public:
    static inline const QString storeKey = QStringLiteral("hoverWidgetPlacements");

    struct WidgetDefinition {
        QString id;
        QString name;
        QString icon;
        ActivePanel panel;

        bool operator==(const WidgetDefinition&) const = default;
    };

    explicit HoverLayoutManager(UserDefaults* defaults, QObject* parent = nullptr);

    // The catalogue of hover widgets, and one default placement per entry in
    // the same order.
    static const QList<WidgetDefinition>& widgetDefinitions();
    static const QList<HoverWidgetPlacement>& defaultPlacements();

    // One entry per hover widget, in stored order (sortOrder gives the display order).
    const QList<HoverWidgetPlacement>& placements() const { return m_placements; }

    // The shown placements of a zone by ascending sortOrder; ties keep list order.
    QList<HoverWidgetPlacement> widgetsFor(HoverWidgetPosition zone) const;
    // Every placement of a zone, shown or hidden, ordered the same way.
    QList<HoverWidgetPlacement> allWidgetsFor(HoverWidgetPosition zone) const;

    // Moves entries within a zone; offsets count in allWidgetsFor(zone), the
    // destination before the move. The zone is renumbered from 0 and stored.
    void reorderWidgets(HoverWidgetPosition zone, const QList<int>& sourceOffsets, int destination);
    // Shows or hides a widget; an unknown identifier changes nothing.
    void toggleVisibility(const QString& id);
    void setVisible(const QString& id, bool visible);
    // Whether the widget is shown; false for an unknown identifier.
    bool isVisible(const QString& id) const;
    // Moves a widget to the end of another zone and renumbers the zone it
    // left; the same zone or an unknown identifier changes nothing.
    void changeZone(const QString& id, HoverWidgetPosition zone);
    void resetToDefaults();

    // The catalogue's symbol ("questionmark" when unknown) and name (the
    // identifier itself when unknown).
    static QString iconName(const QString& id);
    static QString widgetName(const QString& id);

    // Width in points of each wing of the hover panel for the shown widgets of
    // visibleWidgetIDs. Never negative; a notch width that is not finite
    // counts as the default notch width.
    double estimatedHoverWidth(double notchWidth, const QSet<QString>& visibleWidgetIDs) const;

Q_SIGNALS:
    void placementsChanged();

private:
    void loadPlacements();
    void savePlacements();
    void renumberZone(HoverWidgetPosition zone);
    HoverWidgetPlacement* firstPlacement(const QString& id);
    double widgetWidth(const QString& id) const;

    UserDefaults* m_defaults;
    QList<HoverWidgetPlacement> m_placements;
};
