#pragma once

#include "settings/SettingsContext.h"
#include "shell/Managers.h"

#include <QString>
#include <QWidget>

class SegmentedPicker;
class SettingsSlider;
class QLabel;

// The "Appearance" settings page: the focus timer's face, the colour theme
// (system accent, a custom hue and saturation with a preview of the colour,
// or per-feature colours), the animation speed, and "Reset Appearance". The
// theme is edited through ThemeManager, the other settings are plain keys.
//
// Child widgets carry object names: the pickers "pomodoroTimerStyle",
// "themeMode" and "animationSpeed" (their buttons are named after their raw
// values), the sliders "customAccentHue" and "customAccentSaturation", the
// colour preview "accentPreview", the caption "multicolorCaption" and the
// button "resetButton".
class AppearanceSettingsView final : public QWidget {
    Q_OBJECT
public:
    static inline const QString animationSpeedKey = QStringLiteral("animationSpeed");
    static inline const QString pomodoroTimerStyleKey = QStringLiteral("pomodoroTimerStyle");

    AppearanceSettingsView(const Managers& managers, const SettingsContext& context,
                           QWidget* parent = nullptr);

private:
    // A picker bound to a text key; an absent key reads as the fallback.
    SegmentedPicker* keyPicker(const QString& key, const QString& label, const QString& fallback,
                               const QList<QPair<QString, QString>>& options, QWidget* parent);
    void refreshTheme();
    void resetDefaults();

    Managers m_managers;
    SegmentedPicker* m_modePicker = nullptr;
    SettingsSlider* m_hueRow = nullptr;
    SettingsSlider* m_saturationRow = nullptr;
    QWidget* m_preview = nullptr;
    QLabel* m_multicolorCaption = nullptr;
};
