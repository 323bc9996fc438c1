/*
 * Shows the system monitor's latest readings as four figure labels for processor load, memory,
 * network and temperature, and keeps them in step with the monitor manager and the user's module
 * settings. The constructor lays out the labels, applies the module switches and then the current
 * metrics, and then follows metricsChanged for texts and colours and settings changes for
 * visibility. Both update paths end in updateName, which rebuilds the accessible name from the
 * labels not hidden, so visibility has to be set before the name is built. The widget is attached
 * through ShownWatch to the manager's watchers.
 */
#include "features/systemmonitor/SystemStatsHoverIndicator.h"

#include "features/systemmonitor/SystemMonitorDisplay.h"
#include "features/systemmonitor/SystemMonitorManager.h"
#include "support/LocaleText.h"
#include "support/SafeNumber.h"
#include "support/UserDefaults.h"
#include "ui/Accessibility.h"
#include "ui/IndicatorRow.h"
#include "ui/Labels.h"
#include "ui/ShownWatch.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {

// Plain white at an opacity from 0 to 1; memoryOpacity 0.8 gives an alpha of about 204 of 255.
QColor white(double opacity) {
    QColor colour(Qt::white);
    colour.setAlphaF(float(opacity));
    return colour;
}

// The text is replaced only when it differs, so an unchanged reading does not set the label again.
// The colour is passed on every call, because it is worked out from the raw value while the text
// is rounded.
void setText(QLabel* label, const QString& text, const QColor& colour) {
    if (label->text() != text)
        label->setText(text);
    Labels::setColour(label, colour);
}

} // namespace

SystemStatsHoverIndicator::SystemStatsHoverIndicator(SystemMonitorManager* manager,
                                                     UserDefaults* defaults, QWidget* parent)
    : QWidget(parent), m_manager(manager), m_defaults(defaults) {
    setObjectName(QStringLiteral("systemStatsHoverIndicator"));
    auto* row = indicatorRow(this, spacing);

    // Each label gets the given object name and pointSize. The order of the calls below fixes the
    // left-to-right order in the row.
    const auto text = [this, row](const char* name) {
        QLabel* label = Labels::figures(QString::fromLatin1(name), pointSize, this);
        row->addWidget(label, 0, Qt::AlignVCenter);
        return label;
    };
    m_cpu = text("cpu");
    m_memory = text("memory");
    m_network = text("network");
    m_temperature = text("temperature");

    // Visibility comes first; each of these two calls ends in updateName.
    showModules();
    showMetrics(m_manager->metrics());
    connect(m_manager, &SystemMonitorManager::metricsChanged, this,
            &SystemStatsHoverIndicator::showMetrics);
    // Only keys that SystemMonitorDisplay counts as module switches re-apply visibility; other
    // settings are ignored.
    connect(m_defaults, &UserDefaults::changed, this, [this](const QString& key) {
        if (SystemMonitorDisplay::isModuleKey(key))
            showModules();
    });
    ShownWatch::attach(this, m_manager->watchers());
}

QString SystemStatsHoverIndicator::cpuText(double percent) {
    // Truncated toward zero: 85.9 shows 85%.
    return LocaleText::percent(SafeNumber::toInt(percent, 0), 0);
}

QString SystemStatsHoverIndicator::memoryText(std::uint64_t bytes) {
    // Divides by 2^30 and keeps one decimal: 12884901888 bytes gives "12.0G".
    return LocaleText::number(double(bytes) / double(1ull << 30), 1) + u'G';
}

QString SystemStatsHoverIndicator::temperatureText(std::optional<double> degrees) {
    // No reading gives "--"; otherwise the value is written with no decimals and a degree sign.
    return degrees ? LocaleText::number(*degrees, 0) + QStringLiteral("°") : QStringLiteral("--");
}

// The module switches are read afresh from the defaults on each call. A hidden label takes no
// space in the row.
void SystemStatsHoverIndicator::showModules() {
    const SystemMonitorDisplay::Modules on = SystemMonitorDisplay::modules(m_defaults);
    m_cpu->setVisible(on.cpu);
    m_memory->setVisible(on.memory);
    m_network->setVisible(on.network);
    m_temperature->setVisible(on.temperature);
    updateName();
}

// The processor and temperature colours follow their values; memory and network use fixed faded
// whites.
void SystemStatsHoverIndicator::showMetrics(const SystemMetrics& metrics) {
    using namespace SystemMonitorDisplay;
    setText(m_cpu, cpuText(metrics.cpuUsage), loadColor(metrics.cpuUsage));
    setText(m_memory, memoryText(metrics.memoryUsed), white(memoryOpacity));
    setText(m_network, metrics.compactNetworkString(), white(networkOpacity));
    setText(m_temperature, temperatureText(metrics.cpuTemperature),
            temperatureColor(metrics.cpuTemperature));
    updateName();
}

void SystemStatsHoverIndicator::updateName() {
    // The readings shown, each with what it measures; the texts alone are
    // bare numbers.
    QStringList parts;
    // isHidden reads the label's own flag, so the name follows the module switches even while the
    // whole indicator is off screen.
    const auto add = [&parts](QLabel* label, const char* what) {
        if (!label->isHidden())
            parts.append(QString::fromLatin1(what) + QLatin1Char(' ') + label->text());
    };
    add(m_cpu, "CPU");
    add(m_memory, "Memory");
    add(m_network, "Network up/down");
    add(m_temperature, "Temperature");
    // Example: processor and memory on gives "System Stats: CPU 42%, Memory 12.0G"; every module
    // off gives just "System Stats".
    const QString name = parts.isEmpty()
                             ? QStringLiteral("System Stats")
                             : QStringLiteral("System Stats: ") + parts.join(QStringLiteral(", "));
    // The name is set only when it changes, so repeated metrics with equal texts leave it alone.
    if (name != Accessibility::nameOf(this))
        Accessibility::setName(this, name);
}
