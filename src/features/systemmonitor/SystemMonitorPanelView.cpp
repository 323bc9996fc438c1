/*
 * Builds the system panel from Tile widgets. The constructor stacks an empty state above two rows
 * of tiles, then shows the switched-on modules and the manager's current metrics. After that it
 * follows metricsChanged and changes to module keys in the defaults. ShownWatch attaches the panel
 * to the manager's watchers. Tile::display refreshes a tile's value, colour, symbol and accessible
 * name, doing the costly parts only on change. scrolling wraps a new panel in a frameless,
 * transparent scroll area.
 */
#include "features/systemmonitor/SystemMonitorPanelView.h"

#include "extensions/NotchColors.h"
#include "features/systemmonitor/SystemMonitorManager.h"
#include "support/LocaleText.h"
#include "support/Symbols.h"
#include "support/UserDefaults.h"
#include "ui/Accessibility.h"
#include "ui/EmptyState.h"
#include "ui/Fonts.h"
#include "ui/GlassBackground.h"
#include "ui/Labels.h"
#include "ui/ScrollBarStyle.h"
#include "ui/ShownWatch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

using Fonts::systemFont;

// The caller adds tiles through layout(), which relies on it being this QHBoxLayout with no
// margins.
QWidget* row(const QString& name, QWidget* parent) {
    auto* widget = new QWidget(parent);
    widget->setObjectName(name);
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(SystemMonitorPanelView::spacing);
    return widget;
}

} // namespace

// One reading: its symbol in its colour, the label over the value, on a
// glass rounded rectangle that takes its share of the row.
class SystemMonitorPanelView::Tile final : public QWidget {
public:
    // Expanding horizontally but fixed vertically, so the tiles of a row share its width and keep
    // their own height.
    Tile(const QString& name, const QString& label, const QString& symbol, QWidget* parent)
        : QWidget(parent), m_symbolName(symbol), m_title(label) {
        setObjectName(QStringLiteral("tile.") + name);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(tilePadding, tilePadding, tilePadding, tilePadding);
        layout->setSpacing(tileSpacing);

        m_symbol = new QLabel(this);
        m_symbol->setObjectName(QStringLiteral("symbol"));
        // The fixed width keeps every tile's texts at the same offset whatever the symbol's drawn
        // width.
        m_symbol->setFixedWidth(symbolFrameWidth);
        m_symbol->setAlignment(Qt::AlignCenter);
        layout->addWidget(m_symbol, 0, Qt::AlignVCenter);

        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(Labels::text(QStringLiteral("label"), systemFont(labelSize),
                                      NotchColors::tertiary(), this));
        // Labels::text gets no text, so the label just added is fetched back as item 0 of texts;
        // this depends on it being added first.
        static_cast<QLabel*>(texts->itemAt(0)->widget())->setText(label);
        m_value = Labels::text(QStringLiteral("value"), systemFont(valueSize, QFont::Medium),
                               Qt::white, this);
        texts->addWidget(m_value);
        layout->addLayout(texts);
        // The stretch holds the symbol and texts at the tile's left edge.
        layout->addStretch(1);
    }

    // Runs on every sample; the value is set only when it changed, but the colour is set each
    // time.
    void display(const QString& value, const QColor& accent) {
        if (m_value->text() != value)
            m_value->setText(value);
        Labels::setColour(m_value, accent);
        // The symbol is rendered again only for a new accent or on first display, at the current
        // device pixel ratio. A ratio change alone does not redraw it.
        if (accent != m_accent || m_symbol->pixmap().isNull()) {
            m_accent = accent;
            m_symbol->setPixmap(Symbols::pixmap(m_symbolName, QSize(symbolSize, symbolSize), accent,
                                                devicePixelRatioF()));
        }
        // For example "CPU: 42.5%", so the label is read together with the value.
        const QString name = m_title + QStringLiteral(": ") + value;
        if (name != accessibleName())
            Accessibility::setName(this, name);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Only the glass background is painted here; the child labels draw on top.
        GlassBackground::paint(painter, rect(), tileCornerRadius, false);
    }

private:
    QString m_symbolName;
    QString m_title;
    QLabel* m_symbol;
    QLabel* m_value;
    QColor m_accent;
};

SystemMonitorPanelView::SystemMonitorPanelView(SystemMonitorManager* manager,
                                               UserDefaults* defaults, QWidget* parent)
    : QWidget(parent), m_manager(manager), m_defaults(defaults) {
    setObjectName(QStringLiteral("systemMonitorPanel"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(spacing);

    // The empty state and the tiles each get stretch 1 in the stack; showModules keeps exactly one
    // of them visible.
    m_emptyState = new EmptyState(QStringLiteral("gauge.with.dots.needle.0percent"),
                                  QStringLiteral("No modules enabled"), this);
    m_emptyState->setObjectName(QStringLiteral("emptyState"));
    stack->addWidget(m_emptyState, 1);

    // The rows stand at the top of the panel.
    m_tiles = new QWidget(this);
    m_tiles->setObjectName(QStringLiteral("tiles"));
    auto* rows = new QVBoxLayout(m_tiles);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(spacing);
    m_firstRow = row(QStringLiteral("firstRow"), m_tiles);
    m_cpu =
        new Tile(QStringLiteral("cpu"), QStringLiteral("CPU"), QStringLiteral("cpu"), m_firstRow);
    m_memory = new Tile(QStringLiteral("memory"), QStringLiteral("Memory"),
                        QStringLiteral("memorychip"), m_firstRow);
    m_temperature = new Tile(QStringLiteral("temperature"), QStringLiteral("Temp"),
                             QStringLiteral("thermometer.medium"), m_firstRow);
    // The order of this list is the order in the row.
    for (Tile* tile : {m_cpu, m_memory, m_temperature})
        m_firstRow->layout()->addWidget(tile);
    rows->addWidget(m_firstRow);

    m_secondRow = row(QStringLiteral("secondRow"), m_tiles);
    m_upload = new Tile(QStringLiteral("upload"), QStringLiteral("Upload"),
                        QStringLiteral("arrow.up"), m_secondRow);
    m_download = new Tile(QStringLiteral("download"), QStringLiteral("Download"),
                          QStringLiteral("arrow.down"), m_secondRow);
    for (Tile* tile : {m_upload, m_download})
        m_secondRow->layout()->addWidget(tile);
    rows->addWidget(m_secondRow);
    // The final stretch keeps the rows at the top when the panel is taller than they are.
    rows->addStretch(1);
    stack->addWidget(m_tiles, 1);

    // Shown once from the current state before connecting, so the panel is complete without
    // waiting for a sample or a defaults change.
    showModules();
    showMetrics(m_manager->metrics());
    connect(m_manager, &SystemMonitorManager::metricsChanged, this,
            &SystemMonitorPanelView::showMetrics);
    // Changes to any other default are ignored.
    connect(m_defaults, &UserDefaults::changed, this, [this](const QString& key) {
        if (SystemMonitorDisplay::isModuleKey(key))
            showModules();
    });
    ShownWatch::attach(this, m_manager->watchers());
}

QScrollArea* SystemMonitorPanelView::scrolling(SystemMonitorManager* manager,
                                               UserDefaults* defaults, QWidget* parent) {
    auto* area = new QScrollArea(parent);
    area->setObjectName(QStringLiteral("systemMonitorScroll"));
    // Tab stops here, so the arrow keys scroll the tiles: read by what it holds.
    area->setAccessibleName(QStringLiteral("System Monitor"));
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBarStyle::apply(area);
    area->setWidgetResizable(true);
    // The panel is created without a parent; setWidget reparents it to the area, which then owns
    // it.
    area->setWidget(new SystemMonitorPanelView(manager, defaults));
    // The notch's black shows through.
    area->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    area->widget()->setAutoFillBackground(false);
    return area;
}

QString SystemMonitorPanelView::temperatureText(std::optional<double> degrees) {
    return degrees ? LocaleText::number(*degrees, 0) + QStringLiteral("°C") : QStringLiteral("--");
}

void SystemMonitorPanelView::showModules() {
    const SystemMonitorDisplay::Modules on = SystemMonitorDisplay::modules(m_defaults);
    m_cpu->setVisible(on.cpu);
    m_memory->setVisible(on.memory);
    m_temperature->setVisible(on.temperature);
    // A row hides when none of its tiles is on; within a visible row, a hidden tile leaves its
    // width to the others.
    m_firstRow->setVisible(on.cpu || on.memory || on.temperature);
    m_secondRow->setVisible(on.network);
    const bool any = on.cpu || on.memory || on.temperature || on.network;
    m_tiles->setVisible(any);
    m_emptyState->setVisible(!any);
}

void SystemMonitorPanelView::showMetrics(const SystemMetrics& metrics) {
    using namespace SystemMonitorDisplay;
    // All five tiles update even while hidden, so a module switched on shows the latest sample at
    // once.
    m_cpu->display(percentText(metrics.cpuUsage), loadColor(metrics.cpuUsage));
    m_memory->display(percentText(metrics.memoryUsage), loadColor(metrics.memoryUsage));
    m_temperature->display(temperatureText(metrics.cpuTemperature),
                           temperatureColor(metrics.cpuTemperature));
    // Rates always use fixed colours, orange for upload and cyan for download, whatever their
    // size.
    m_upload->display(rateText(metrics.networkUpload), NotchColors::systemOrange());
    m_download->display(rateText(metrics.networkDownload), NotchColors::systemCyan());
}
