#pragma once

#include "settings/SettingsContext.h"
#include "shell/Managers.h"

#include <QString>
#include <QWidget>

class SegmentedPicker;
class SettingsSlider;
class QLabel;

// The "Appearance" settings page: six hover-bar switches, the focus timer's
// face, the colour theme
// (system accent, a custom hue and saturation with a preview of the colour,
// or per-feature colours), the animation speed, and "Reset Appearance". The
// theme is edited through ThemeManager, the other settings are plain keys.
//
// The hover-bar switches show and hide their widgets in the hover layout, the
// one place the hover bar and the Hover Bar page read too, so the pages never
// disagree; each switch also keeps its own key ("showMediaInHover", ...) in
// step with the layout. "Reset Appearance" gives each of these widgets the
// visibility of the default layout, the same the Hover Bar page's reset and a
// fresh install give it.
//
// Child widgets carry object names: the switches after their keys, the
// pickers "pomodoroTimerStyle",
// "themeMode" and "animationSpeed" (their buttons are named after their raw
// values), the sliders "customAccentHue" and "customAccentSaturation", the
// colour preview "accentPreview", the caption "multicolorCaption" and the
// button "resetButton".
class AppearanceSettingsView final : public QWidget {
    Q_OBJECT
public:
    static inline const QString animationSpeedKey = QStringLiteral("animationSpeed");
    static inline const QString pomodoroTimerStyleKey = QStringLiteral("pomodoroTimerStyle");

    // A hover-bar switch: its key, its title and the hover widget it shows.
    struct HoverSwitch {
        QString key;
        QString title;
        QString widgetID;
    };
    static const QList<HoverSwitch>& hoverSwitches();

    AppearanceSettingsView(const Managers& managers, const SettingsContext& context,
                           QWidget* parent = nullptr);

private:
    // A picker bound to a text key; an absent key reads as the fallback.
    SegmentedPicker* keyPicker(const QString& key, const QString& label, const QString& fallback,
                               const QList<QPair<QString, QString>>& options, QWidget* parent);
    QWidget* buildHoverSection(QWidget* parent);
    // Writes each switch's key from the hover layout where they differ, after
    // a change of the layout.
    void storeHoverKeys();
    void refreshTheme();
    void resetDefaults();

    Managers m_managers;
    SegmentedPicker* m_modePicker = nullptr;
    SettingsSlider* m_hueRow = nullptr;
    SettingsSlider* m_saturationRow = nullptr;
    QWidget* m_preview = nullptr;
    QLabel* m_multicolorCaption = nullptr;
};
