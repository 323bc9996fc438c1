#pragma once

#include <QMenu>
#include <QPointer>
#include <QWidget>

class AnimatedSlider;
class BatteryManager;
class QLabel;
class QMenu;
class SystemActions;

// The battery panel: the battery symbol, the level in percent over the power
// status, the time left over "remaining", and a level bar in the battery's
// colour; on a machine without a battery one "AC Power" card instead. It
// shows what the manager last published, switched on or not. Its context
// menu offers "Lock Screen", "Power Settings..." and "Sleep Display".
class BatteryPanelView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 12;
    static constexpr int symbolSize = 28;
    static constexpr int levelSize = 22;
    static constexpr int statusSize = 12;
    static constexpr int timeSize = 13;
    static constexpr int remainingSize = 11;
    static constexpr int barHeight = 6;

    BatteryPanelView(BatteryManager* manager, SystemActions* actions, QWidget* parent = nullptr);

    // The battery rows, or the card without a battery.
    QWidget* batteryContent() const { return m_battery; }
    QWidget* acContent() const { return m_ac; }
    AnimatedSlider* levelBar() const { return m_bar; }
    QString symbolName() const { return m_symbolName; }
    QColor symbolColor() const { return m_symbolColor; }
    // The menu while it is open.
    QMenu* contextMenu() const { return m_menu; }

    // Steps the level bar's spring (its timer does this on screen).
    void advanceAnimations(double seconds);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void refresh();

    BatteryManager* m_manager;
    SystemActions* m_actions;
    QWidget* m_battery = nullptr;
    QWidget* m_ac = nullptr;
    QLabel* m_symbol = nullptr;
    QLabel* m_level = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_time = nullptr;
    AnimatedSlider* m_bar = nullptr;
    QString m_symbolName;
    QColor m_symbolColor;
    QPointer<QMenu> m_menu;
};
