#pragma once

#include "core/AppConstants.h"
#include "models/HoverWidgetPlacement.h"
#include "models/NotchEnums.h"
#include "shell/HoverWidgetViews.h"
#include "shell/Managers.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <functional>

class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;

// The hover bar: the content of the notch while the pointer rests on it.
// It draws nothing unless the state is hovering; then it lays the hover
// widgets out in the band beside the camera notch (left and right wing) and
// in a row below it. A tap that lands on no widget expands the panel. Which
// widgets show and how wide the bar is follow the hover layout's one rule
// (HoverLayoutManager::hoverBarLayout), fed with the widths its views
// measure: a widget that has no room gives way and is hidden.
class NotchCollapsedView final : public QWidget {
    Q_OBJECT

public:
    using WidgetFilter = std::function<bool(const QString& id)>;

    struct BottomRowEntry {
        QString id;
        // A separator stands in the gap after the entry (every entry but the last).
        bool hasSeparator = false;

        bool operator==(const BottomRowEntry&) const = default;
    };

    static constexpr double sidePadding = AppConstants::HoverBar::sidePadding;
    static constexpr double bandTopPadding = 4;
    static constexpr double wingMaximumHeight = 20;
    static constexpr double leftWingSpacing = AppConstants::HoverBar::leftWingSpacing;
    static constexpr double rightWingSpacing = AppConstants::HoverBar::rightWingSpacing;
    static constexpr double rightWingTrailingPadding =
        AppConstants::HoverBar::rightWingTrailingPadding;
    static constexpr double notchGapExtra = AppConstants::HoverBar::notchGapExtra;
    static constexpr double bottomRowSpacing = AppConstants::HoverBar::bottomRowSpacing;
    static constexpr double bottomRowBottomPadding = 5;
    static constexpr double separatorWidth = 1;
    static constexpr double separatorHeight = 10;
    static constexpr double separatorOpacity = 0.15;
    // From the entry's trailing edge into the gap before the next entry.
    static constexpr double separatorOffset = 6;

    // `shouldShowWidget` defaults to the visible-widget rule
    // (HoverWidgetVisibility); a widget is shown only when it passes and
    // `widgets` has a view for it.
    explicit NotchCollapsedView(const Managers& managers,
                                HoverWidgetViews widgets = HoverWidgetViews::production(),
                                WidgetFilter shouldShowWidget = {}, QWidget* parent = nullptr);

    // The ids of a zone's placements (in the order widgetsFor gives them)
    // that pass the filter; an id given twice counts once.
    static QStringList shownWidgetIDs(const QList<HoverWidgetPlacement>& placements,
                                      const WidgetFilter& shouldShow);
    // The bottom row: filtered first, then numbered, so separators stand only
    // between shown entries.
    static QList<BottomRowEntry> bottomRowEntries(const QList<HoverWidgetPlacement>& placements,
                                                  const WidgetFilter& shouldShow);
    // The clear gap over the camera notch.
    static double notchGapWidth(double notchWidth);

    bool shouldShowWidget(const QString& id) const;

    // The hovering layout and its parts; nullptr unless hovering.
    QWidget* hoveringLayout() const { return m_bar.root; }
    QWidget* leftWing() const { return m_bar.leftWing; }
    QWidget* notchGap() const { return m_bar.gap; }
    QWidget* rightWing() const { return m_bar.rightWing; }
    // Hidden while no bottom-row widget is shown.
    QWidget* bottomRow() const { return m_bar.bottomRow; }
    // The shown view of a widget id (its tap target when wrapped); nullptr
    // when the widget is not shown or has given way.
    QWidget* widgetView(const QString& id) const;

    // Steps the fades of the hovering layout (their timers do this on screen).
    void advanceAnimations(double seconds);

    // How a hovering layout fades: in (to 1) when it is made, out (to 0, then
    // deleted) when it goes. By default each fades with a spring of its own;
    // the notch view has them follow its outline instead.
    using LayoutFade = std::function<void(QWidget* layout, bool in)>;
    void setLayoutFade(LayoutFade fade);

public Q_SLOTS:
    // Computes the three zones afresh from the placements and the rule.
    void updateZones();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct HoverBar {
        QPointer<QWidget> root;
        QVBoxLayout* column = nullptr;
        QWidget* leftWing = nullptr;
        QHBoxLayout* leftLayout = nullptr;
        QWidget* gap = nullptr;
        QWidget* rightWing = nullptr;
        QHBoxLayout* rightLayout = nullptr;
        QWidget* bottomRow = nullptr;
        QHBoxLayout* bottomLayout = nullptr;
    };

    void buildHoveringLayout();
    void removeHoveringLayout();
    void fillZones();
    // Puts the texts of both wings on one baseline.
    void alignWingTexts();
    // Hands the hover layout what each view asks for across.
    void measureViews();
    QWidget* viewFor(const QString& id, QWidget* parent);

    Managers m_managers;
    HoverWidgetViews m_widgets;
    WidgetFilter m_shouldShowWidget;
    HoverBar m_bar;
    QMap<QString, QPointer<QWidget>> m_views;
    QList<QPointer<QWidget>> m_leavingLayouts;
    // The views laid out in the zones; the others have given way.
    QSet<QString> m_placed;
    bool m_filling = false;
    LayoutFade m_layoutFade;
    bool m_pressed = false;
};
