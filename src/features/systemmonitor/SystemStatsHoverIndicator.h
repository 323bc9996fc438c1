#pragma once

#include <QWidget>

#include <optional>

class QLabel;
class SystemMonitorManager;
class UserDefaults;
struct SystemMetrics;

// The system monitor's hover-bar widget: up to four short texts of the
// latest sample, each while its module is switched on: the processor load in
// whole percent ("42%"), the memory in use in gibibytes ("12.0G"), the
// network as upload/download ("1K/12K") and the temperature ("48°", "--"
// without a reading). Every text is 10 pt, medium, monospaced and never cut.
// With every module off it shows nothing and has no size of its own.
class SystemStatsHoverIndicator final : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 5;
    static constexpr int pointSize = 10;
    static constexpr double memoryOpacity = 0.8;
    static constexpr double networkOpacity = 0.6;

    SystemStatsHoverIndicator(SystemMonitorManager* manager, UserDefaults* defaults,
                              QWidget* parent = nullptr);

    static QString cpuText(double percent);
    static QString memoryText(std::uint64_t bytes);
    static QString temperatureText(std::optional<double> degrees);

private:
    void showModules();
    void showMetrics(const SystemMetrics& metrics);

    SystemMonitorManager* m_manager;
    UserDefaults* m_defaults;
    QLabel* m_cpu;
    QLabel* m_memory;
    QLabel* m_network;
    QLabel* m_temperature;
};
