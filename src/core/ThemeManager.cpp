/*
 * Reads and writes the theme settings straight through the user defaults, keeping no copy. Each
 * changed key turns into its own signal plus accentColorChanged(). The accent colour is worked out
 * on every read: from the stored hue and saturation in custom mode, otherwise from the application
 * palette. Palette and screen changes on the application object renew the refresh token one
 * event-loop turn later and announce accentColorChanged() as well.
 */
#include "core/ThemeManager.h"

#include "core/ThemeMode.h"
#include "support/SafeNumber.h"
#include "support/UserDefaults.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>

ThemeManager::ThemeManager(UserDefaults* defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_systemAccentRefresh(QUuid::createUuid()) {
    // Setters emit nothing themselves; their writes come back through this signal like anyone
    // else's.
    connect(m_defaults, &UserDefaults::changed, this, &ThemeManager::onDefaultsChanged);
    observeSystemAccentChanges();
}

ThemeManager::~ThemeManager() {
    // The application object may already be gone when this manager is destroyed after it.
    if (qGuiApp)
        qGuiApp->removeEventFilter(this);
}

QString ThemeManager::themeMode() const {
    return m_defaults->stringForKey(themeModeKey, ThemeModes::rawValue(ThemeMode::system));
}

void ThemeManager::setThemeMode(const QString& mode) {
    m_defaults->setString(themeModeKey, mode);
}

double ThemeManager::unitSetting(const QString& key, double fallback) const {
    // Clamped on every read as well as on write, so a value put into the defaults by other code
    // still reads within 0...1.
    return SafeNumber::clamp(m_defaults->doubleForKey(key, fallback), 0, 1, fallback);
}

double ThemeManager::customAccentHue() const {
    return unitSetting(customAccentHueKey, defaultHue);
}

void ThemeManager::setCustomAccentHue(double hue) {
    m_defaults->setDouble(customAccentHueKey, SafeNumber::clamp(hue, 0, 1, defaultHue));
}

double ThemeManager::customAccentSaturation() const {
    return unitSetting(customAccentSaturationKey, defaultSaturation);
}

void ThemeManager::setCustomAccentSaturation(double saturation) {
    m_defaults->setDouble(customAccentSaturationKey,
                          SafeNumber::clamp(saturation, 0, 1, defaultSaturation));
}

QColor ThemeManager::accentColor() const {
    // Only the exact text "custom" uses the stored hue. "multicolor", "system" and unknown text
    // all take the palette highlight.
    if (themeMode() == ThemeModes::rawValue(ThemeMode::custom)) {
        return QColor::fromHsvF(static_cast<float>(customAccentHue()),
                                static_cast<float>(customAccentSaturation()), 0.9f, 1.0f);
    }
    return QGuiApplication::palette().color(QPalette::Highlight);
}

void ThemeManager::onDefaultsChanged(const QString& key) {
    // Any other key returns before accentColorChanged(), so unrelated settings do not make views
    // recolour. A theme mode change does reach it, because the mode chooses the source of the
    // colour.
    if (key == themeModeKey)
        Q_EMIT themeModeChanged();
    else if (key == customAccentHueKey)
        Q_EMIT customAccentHueChanged();
    else if (key == customAccentSaturationKey)
        Q_EMIT customAccentSaturationChanged();
    else
        return;
    Q_EMIT accentColorChanged();
}

void ThemeManager::observeSystemAccentChanges() {
    if (!qGuiApp)
        return;
    // The palette change is sent to the application object itself.
    qGuiApp->installEventFilter(this);
    connect(qGuiApp, &QGuiApplication::screenAdded, this,
            &ThemeManager::scheduleSystemAccentRefresh);
    connect(qGuiApp, &QGuiApplication::screenRemoved, this,
            &ThemeManager::scheduleSystemAccentRefresh);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this,
            &ThemeManager::scheduleSystemAccentRefresh);
}

bool ThemeManager::eventFilter(QObject* watched, QEvent* event) {
    if (watched == qGuiApp && event->type() == QEvent::ApplicationPaletteChange)
        scheduleSystemAccentRefresh();
    // The event is never consumed; the application and other filters still receive the palette
    // change.
    return QObject::eventFilter(watched, event);
}

void ThemeManager::scheduleSystemAccentRefresh() {
    // Renewed in a task of its own, after the change has settled.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_systemAccentRefresh = QUuid::createUuid();
            Q_EMIT accentColorChanged();
        },
        Qt::QueuedConnection);
}
