/*
 * Builds the appearance settings page: hover-bar switches, a pomodoro timer style picker, a theme
 * mode picker with custom-accent sliders, an animation speed picker and a reset button. Pickers
 * bound to a UserDefaults key come from keyPicker, which reads the key, writes it back on each
 * pick and reads it again when that key changes. Theme controls read and write ThemeManager, and
 * refreshTheme redraws all of them on any of its three change signals. Hover switches mirror
 * HoverLayoutManager, and storeHoverKeys copies its visibility into the defaults each time
 * placements change.
 */
#include "settings/AppearanceSettingsView.h"

#include "core/HoverLayoutManager.h"
#include "core/ThemeManager.h"
#include "core/ThemeMode.h"
#include "settings/SegmentedPicker.h"
#include "settings/SettingsSlider.h"
#include "settings/SettingsStyle.h"
#include "support/UserDefaults.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

constexpr int kThemeTitleWidth = 90;
constexpr int kPreviewSide = 18;
// One range shared by the hue and saturation sliders.
const SettingsSlider::Range kUnitRange{0, 1, 0.01, 2};

// The custom accent colour as a filled circle.
class ColorPreview final : public QWidget {
public:
    ColorPreview(ThemeManager* theme, QWidget* parent) : QWidget(parent), m_theme(theme) {
        setFixedSize(kPreviewSide, kPreviewSide);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // Value and alpha are fixed at 0.9 and 1, so only hue and saturation change the circle;
        // they are read again on every paint, which is why refreshTheme only has to call update().
        painter.setBrush(QColor::fromHsvF(static_cast<float>(m_theme->customAccentHue()),
                                          static_cast<float>(m_theme->customAccentSaturation()),
                                          0.9f, 1.0f));
        painter.drawEllipse(QRectF(rect()));
    }

private:
    ThemeManager* m_theme;
};

} // namespace

AppearanceSettingsView::AppearanceSettingsView(const Managers& managers,
                                               const SettingsContext& context, QWidget* parent)
    : QWidget(parent), m_managers(managers) {
    // The settings context is not used by this page.
    Q_UNUSED(context);
    ThemeManager* theme = m_managers.themeManager;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* content = nullptr;
    QVBoxLayout* rows = nullptr;
    // form hands back the inner content widget and its row layout through the two out pointers;
    // both are used right away, so every section below depends on form filling them.
    layout->addWidget(SettingsStyle::form(this, &content, &rows));

    rows->addWidget(buildHoverSection(content));

    QGroupBox* timer = SettingsStyle::section(QStringLiteral("Pomodoro Timer Style"), content);
    SettingsStyle::sectionLayout(timer)->addWidget(
        keyPicker(pomodoroTimerStyleKey, QStringLiteral("Display"), QStringLiteral("ring"),
                  {{QStringLiteral("Digital"), QStringLiteral("digital")},
                   {QStringLiteral("Ring"), QStringLiteral("ring")},
                   {QStringLiteral("Analog"), QStringLiteral("analog")},
                   {QStringLiteral("Minimal"), QStringLiteral("minimal")}},
                  timer));
    rows->addWidget(timer);

    QGroupBox* colors = SettingsStyle::section(QStringLiteral("Color Theme"), content);
    QVBoxLayout* colorRows = SettingsStyle::sectionLayout(colors);
    // Option values are ThemeModes raw values, so a picked string goes straight to setThemeMode
    // and refreshTheme can select by the stored themeMode().
    m_modePicker = new SegmentedPicker(
        QStringLiteral("Mode"),
        {{QStringLiteral("System"), ThemeModes::rawValue(ThemeMode::system)},
         {QStringLiteral("Custom"), ThemeModes::rawValue(ThemeMode::custom)},
         {QStringLiteral("Multicolor"), ThemeModes::rawValue(ThemeMode::multicolor)}},
        colors);
    m_modePicker->setObjectName(ThemeManager::themeModeKey);
    connect(m_modePicker, &SegmentedPicker::picked, theme, &ThemeManager::setThemeMode);
    colorRows->addWidget(m_modePicker);

    m_hueRow = new SettingsSlider(
        QStringLiteral("Hue"), kThemeTitleWidth, kUnitRange, ThemeManager::defaultHue, {}, 0,
        [theme] { return theme->customAccentHue(); },
        [theme](double hue) { theme->setCustomAccentHue(hue); }, colors);
    m_hueRow->setObjectName(ThemeManager::customAccentHueKey);
    // The preview is a child of the hue row, so it is hidden whenever that row is.
    m_preview = new ColorPreview(theme, m_hueRow);
    m_preview->setObjectName(QStringLiteral("accentPreview"));
    m_hueRow->addTrailingWidget(m_preview);
    colorRows->addWidget(m_hueRow);

    m_saturationRow = new SettingsSlider(
        QStringLiteral("Saturation"), kThemeTitleWidth, kUnitRange, ThemeManager::defaultSaturation,
        {}, 0, [theme] { return theme->customAccentSaturation(); },
        [theme](double saturation) { theme->setCustomAccentSaturation(saturation); }, colors);
    m_saturationRow->setObjectName(ThemeManager::customAccentSaturationKey);
    // Room as wide as the hue's circle, so both tracks end at the same x.
    auto* besidePreview = new QWidget(m_saturationRow);
    besidePreview->setFixedSize(kPreviewSide, kPreviewSide);
    m_saturationRow->addTrailingWidget(besidePreview);
    colorRows->addWidget(m_saturationRow);

    m_multicolorCaption = SettingsStyle::footer(
        QStringLiteral(
            "Colors adapt to each feature — artwork for media, phase for pomodoro, and more."),
        colors);
    m_multicolorCaption->setObjectName(QStringLiteral("multicolorCaption"));
    colorRows->addWidget(m_multicolorCaption);
    rows->addWidget(colors);

    QGroupBox* animation = SettingsStyle::section(QStringLiteral("Animation"), content);
    SettingsStyle::sectionLayout(animation)->addWidget(
        keyPicker(animationSpeedKey, QStringLiteral("Speed"), QStringLiteral("normal"),
                  {{QStringLiteral("Slow"), QStringLiteral("slow")},
                   {QStringLiteral("Normal"), QStringLiteral("normal")},
                   {QStringLiteral("Fast"), QStringLiteral("fast")}},
                  animation));
    rows->addWidget(animation);

    QGroupBox* reset = SettingsStyle::section(QString(), content);
    auto* resetButton = new QPushButton(QStringLiteral("Reset Appearance"), reset);
    resetButton->setObjectName(QStringLiteral("resetButton"));
    resetButton->setAutoDefault(false);
    connect(resetButton, &QPushButton::clicked, this, &AppearanceSettingsView::resetDefaults);
    SettingsStyle::sectionLayout(reset)->addWidget(resetButton);
    rows->addWidget(reset);
    rows->addStretch(1);

    // All three theme signals lead to one full refresh rather than one handler per control.
    connect(theme, &ThemeManager::themeModeChanged, this, &AppearanceSettingsView::refreshTheme);
    connect(theme, &ThemeManager::customAccentHueChanged, this,
            &AppearanceSettingsView::refreshTheme);
    connect(theme, &ThemeManager::customAccentSaturationChanged, this,
            &AppearanceSettingsView::refreshTheme);
    // The first refresh sets the picker's selection and which rows show before the page is first
    // shown.
    refreshTheme();
}

// Each entry gives the defaults key (also the checkbox's object name), the checkbox title and the
// widget ID used by HoverLayoutManager; the list is built once and shared by building, storing and
// resetting.
const QList<AppearanceSettingsView::HoverSwitch>& AppearanceSettingsView::hoverSwitches() {
    static const QList<HoverSwitch> switches = {
        {QStringLiteral("showMediaInHover"), QStringLiteral("Now Playing"),
         QStringLiteral("media")},
        {QStringLiteral("showBatteryInHover"), QStringLiteral("Battery"),
         QStringLiteral("battery")},
        {QStringLiteral("showWeatherInHover"), QStringLiteral("Weather"),
         QStringLiteral("weather")},
        {QStringLiteral("showCalendarInHover"), QStringLiteral("Calendar"),
         QStringLiteral("calendar")},
        {QStringLiteral("showPomodoroInHover"), QStringLiteral("Pomodoro"),
         QStringLiteral("pomodoro")},
        {QStringLiteral("showSystemStatsInHover"), QStringLiteral("System Stats"),
         QStringLiteral("systemStats")},
    };
    return switches;
}

QWidget* AppearanceSettingsView::buildHoverSection(QWidget* parent) {
    QGroupBox* box = SettingsStyle::section(QStringLiteral("Hover Bar"), parent);
    // Two to a line, read and tabbed line by line: the page then fits the
    // window at its usual text size.
    auto* grid = new QGridLayout;
    // The grid takes the section's own vertical spacing so its lines are spaced like the other
    // sections.
    grid->setVerticalSpacing(SettingsStyle::sectionLayout(box)->spacing());
    SettingsStyle::sectionLayout(box)->addLayout(grid);
    HoverLayoutManager* hoverLayout = m_managers.hoverLayoutManager;
    int index = 0;
    for (const HoverSwitch& row : hoverSwitches()) {
        auto* toggle = new QCheckBox(row.title, box);
        toggle->setObjectName(row.key);
        const QString id = row.widgetID;
        const auto show = [toggle, hoverLayout, id] {
            // Blocking the checkbox keeps setChecked from emitting toggled, which would otherwise
            // call setVisible on the layout manager while it is still reporting a change.
            const QSignalBlocker blocker(toggle);
            toggle->setChecked(hoverLayout->isVisible(id));
        };
        show();
        connect(toggle, &QCheckBox::toggled, hoverLayout,
                [hoverLayout, id](bool on) { hoverLayout->setVisible(id, on); });
        // Any placement change re-reads every checkbox, not only the one whose widget changed.
        connect(hoverLayout, &HoverLayoutManager::placementsChanged, toggle, show);
        // Fills two columns line by line: index 3 goes to row 1, column 1, so the six switches
        // take three lines.
        grid->addWidget(toggle, index / 2, index % 2);
        ++index;
    }
    // Connected once, after the loop, so one placement change stores all keys in a single pass.
    connect(hoverLayout, &HoverLayoutManager::placementsChanged, this,
            &AppearanceSettingsView::storeHoverKeys);
    return box;
}

void AppearanceSettingsView::storeHoverKeys() {
    UserDefaults* defaults = m_managers.defaults;
    for (const HoverSwitch& row : hoverSwitches()) {
        const bool shown = m_managers.hoverLayoutManager->isVisible(row.widgetID);
        // Only keys whose stored value differs are written, so a placement change that leaves a
        // switch alone causes no write for it.
        if (defaults->boolValue(row.key) != shown)
            defaults->setBool(row.key, shown);
    }
}

SegmentedPicker* AppearanceSettingsView::keyPicker(const QString& key, const QString& label,
                                                   const QString& fallback,
                                                   const QList<QPair<QString, QString>>& options,
                                                   QWidget* parent) {
    UserDefaults* defaults = m_managers.defaults;
    auto* picker = new SegmentedPicker(label, options, parent);
    picker->setObjectName(key);
    const auto show = [picker, defaults, key, fallback] {
        // A key with no stored string shows the fallback given by the caller.
        picker->setSelection(defaults->stringValue(key).value_or(fallback));
    };
    show();
    connect(picker, &SegmentedPicker::picked, defaults,
            [defaults, key](const QString& value) { defaults->setString(key, value); });
    // changed carries the name of the key that changed; only this picker's own key makes it read
    // again.
    connect(defaults, &UserDefaults::changed, picker, [show, key](const QString& changed) {
        if (changed == key)
            show();
    });
    return picker;
}

void AppearanceSettingsView::refreshTheme() {
    const ThemeManager* theme = m_managers.themeManager;
    const QString mode = theme->themeMode();
    // The picker is set from the stored mode even when the change came from this picker.
    m_modePicker->setSelection(mode);
    // Any other stored text shows neither the sliders nor the caption.
    const bool custom = mode == ThemeModes::rawValue(ThemeMode::custom);
    m_hueRow->setVisible(custom);
    m_saturationRow->setVisible(custom);
    m_multicolorCaption->setVisible(mode == ThemeModes::rawValue(ThemeMode::multicolor));
    // Both sliders read their values again through the getter lambdas given when they were built.
    m_hueRow->refresh();
    m_saturationRow->refresh();
    m_preview->update();
}

void AppearanceSettingsView::resetDefaults() {
    UserDefaults* defaults = m_managers.defaults;
    ThemeManager* theme = m_managers.themeManager;
    defaults->setString(animationSpeedKey, QStringLiteral("normal"));
    // Each switch goes back to the layout manager's own default, and its key is written directly
    // as well.
    for (const HoverSwitch& row : hoverSwitches()) {
        const bool shown = HoverLayoutManager::isVisibleByDefault(row.widgetID);
        m_managers.hoverLayoutManager->setVisible(row.widgetID, shown);
        defaults->setBool(row.key, shown);
    }
    // Mode, hue and saturation are set one at a time through ThemeManager, each with its own
    // setter.
    theme->setThemeMode(ThemeModes::rawValue(ThemeMode::system));
    theme->setCustomAccentHue(ThemeManager::defaultHue);
    theme->setCustomAccentSaturation(ThemeManager::defaultSaturation);
    defaults->setString(pomodoroTimerStyleKey, QStringLiteral("ring"));
}
