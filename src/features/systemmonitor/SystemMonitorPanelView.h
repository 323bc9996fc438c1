#pragma once

#include "features/systemmonitor/SystemMonitorDisplay.h"

#include <QColor>
#include <QWidget>

class QLabel;
class QScrollArea;
class QVBoxLayout;
class SystemMonitorManager;
class UserDefaults;
struct SystemMetrics;

// The system panel: the latest sample as up to five tiles in two rows, the
// processor, memory and temperature in the first, upload and download in
// the second, each row shown while one of its modules is switched on. With
// every module off it shows "No modules enabled". It follows every sample
// and every change of the module switches; it does not look at whether the
// monitor runs (stopped, it shows the last sample).
//
// Tiles are named "tile.cpu", "tile.memory", "tile.temperature",
// "tile.upload" and "tile.download", each holding "symbol", "label" and
// "value"; the rows "firstRow" and "secondRow" (in "tiles"); the empty state
// "emptyState".
class SystemMonitorPanelView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 10;
    static constexpr int tilePadding = 8;
    static constexpr int tileSpacing = 6;
    static constexpr double tileCornerRadius = 8;
    static constexpr int symbolSize = 12;
    static constexpr int symbolFrameWidth = 16;
    static constexpr int labelSize = 10;
    static constexpr int valueSize = 13;

    SystemMonitorPanelView(SystemMonitorManager* manager, UserDefaults* defaults,
                           QWidget* parent = nullptr);

    // The panel as the expanded notch shows it: in a vertical scroll area
    // that draws no scroll bar.
    static QScrollArea* scrolling(SystemMonitorManager* manager, UserDefaults* defaults,
                                  QWidget* parent = nullptr);

    // The temperature tile's text: "48°C", "--" without a reading.
    static QString temperatureText(std::optional<double> degrees);

private:
    class Tile;

    void showModules();
    void showMetrics(const SystemMetrics& metrics);

    SystemMonitorManager* m_manager;
    UserDefaults* m_defaults;
    QWidget* m_emptyState = nullptr;
    QWidget* m_tiles = nullptr;
    QWidget* m_firstRow = nullptr;
    QWidget* m_secondRow = nullptr;
    Tile* m_cpu = nullptr;
    Tile* m_memory = nullptr;
    Tile* m_temperature = nullptr;
    Tile* m_upload = nullptr;
    Tile* m_download = nullptr;
};
