#pragma once

#include <QWidget>

class BatteryManager;
class QLabel;

// The battery's hover-bar widget: the battery symbol in the battery's colour
// and the level ("57%", monospaced), or "AC" on a machine without a battery.
class BatteryHoverIndicator final : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 3;
    static constexpr int pointSize = 11;

    explicit BatteryHoverIndicator(BatteryManager* manager, QWidget* parent = nullptr);

    QString text() const;
    QString symbolName() const { return m_symbolName; }

private:
    void refresh();

    BatteryManager* m_manager;
    QLabel* m_symbol = nullptr;
    QLabel* m_text = nullptr;
    QString m_symbolName;
    QColor m_symbolColor;
};
