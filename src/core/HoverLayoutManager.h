#pragma once

#include "models/HoverWidgetPlacement.h"
#include "models/NotchEnums.h"
#include "protocols/PluginProtocol.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class UserDefaults;

// The hover bar's layout: for every hover widget its zone, its place in the
// zone and whether it is shown. Loaded once at creation from
// "hoverWidgetPlacements" and stored after every edit. It also holds the one
// rule that sizes the hover bar (hoverBarLayout).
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

    // What a widget's view asks for across, in points: its natural width
    // and the least its layout can give it.
    struct MeasuredWidth {
        double natural = 0;
        double minimum = 0;

        bool operator==(const MeasuredWidth&) const = default;
    };

    // The hover bar as the rule lays it out.
    struct HoverBarLayout {
        // The widgets shown in each zone, in order; a widget placed in two
        // zones shows in the first (left, right, bottom).
        QStringList leftWing;
        QStringList rightWing;
        QStringList bottomRow;
        // The width each shown widget is given at least.
        QHash<QString, double> widths;
        // The width of each wing beside the notch.
        double wing = 0;

        bool operator==(const HoverBarLayout&) const = default;
    };

    explicit HoverLayoutManager(UserDefaults* defaults, QObject* parent = nullptr);

    // The catalogue of hover widgets, and one default placement per entry in
    // the same order.
    static const QList<WidgetDefinition>& widgetDefinitions();
    static const QList<HoverWidgetPlacement>& defaultPlacements();
    // Whether the default layout shows the widget; false for an unknown identifier.
    static bool isVisibleByDefault(const QString& id);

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

    // The one rule of the hover bar's width, used by the window that holds
    // it, the view that draws it and the view that lays its zones out.
    //
    // Each shown widget (placed, switched on and in visibleWidgetIDs) needs
    // its least width (a fixed estimate plus its tap padding) or, once its
    // view has been measured, what the view needs if more: its natural width,
    // but a text widget's text may shrink to its readable width. The wings
    // are equally wide (the notch stays centred) and hold the wider wing's
    // widgets; the bottom row spans both wings and the notch. The hover bar
    // stays within screenWidth: a zone that cannot hold its widgets drops
    // them from the end of its order until it can. A notch width that is not
    // finite counts as the default; a screen width that is not a positive
    // finite number counts as the expanded panel's. The wing is never
    // negative.
    HoverBarLayout hoverBarLayout(double notchWidth, double screenWidth,
                                  const QSet<QString>& visibleWidgetIDs) const;

    // The width a text widget's text keeps at least (the track title, the
    // event name); 0 for the widgets without such a text.
    static double readableTextWidth(const QString& id);
    // The width a widget needs, as the rule counts it.
    double neededWidth(const QString& id) const;
    // What a widget's view measured last; zeros when it has not been.
    MeasuredWidth measuredWidth(const QString& id) const { return m_measured.value(id); }
    // Takes the widths the hover bar's views have measured; a widget not
    // listed keeps what it had. Emits widgetWidthsChanged when any changed.
    void setMeasuredWidths(const QHash<QString, MeasuredWidth>& widths);

Q_SIGNALS:
    void placementsChanged();
    // A measured width changed, and with it perhaps the hover bar.
    void widgetWidthsChanged();

private:
    void loadPlacements();
    void savePlacements();
    void renumberZone(HoverWidgetPosition zone);
    HoverWidgetPlacement* firstPlacement(const QString& id);
    double leastWidth(const QString& id) const;

    UserDefaults* m_defaults;
    QList<HoverWidgetPlacement> m_placements;
    QHash<QString, MeasuredWidth> m_measured;
};
