#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QUuid>

class UserDefaults;

// The theme settings and the accent colour the feature views tint their
// controls with. The settings live only in the user defaults, so a write by
// anyone shows here at once. A change of the system palette or of the screens
// renews the refresh token and announces accentColorChanged(), so that views
// following the system accent pick up the new colour.
class ThemeManager final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString themeMode READ themeMode WRITE setThemeMode NOTIFY themeModeChanged)
    Q_PROPERTY(double customAccentHue READ customAccentHue WRITE setCustomAccentHue NOTIFY
                   customAccentHueChanged)
    Q_PROPERTY(double customAccentSaturation READ customAccentSaturation WRITE
                   setCustomAccentSaturation NOTIFY customAccentSaturationChanged)
    Q_PROPERTY(QColor accentColor READ accentColor NOTIFY accentColorChanged)
    Q_PROPERTY(QUuid systemAccentRefresh READ systemAccentRefresh NOTIFY accentColorChanged)

public:
    static inline const QString themeModeKey = QStringLiteral("themeMode");
    static inline const QString customAccentHueKey = QStringLiteral("customAccentHue");
    static inline const QString customAccentSaturationKey =
        QStringLiteral("customAccentSaturation");
    static constexpr double defaultHue = 0.6;
    static constexpr double defaultSaturation = 0.8;

    explicit ThemeManager(UserDefaults* defaults, QObject* parent = nullptr);
    ~ThemeManager() override;

    // The raw value of a ThemeMode, or whatever text is stored; "system" when absent.
    QString themeMode() const;
    void setThemeMode(const QString& mode);

    // Kept within 0...1; a value that is not a number reads (and is written) as the default.
    double customAccentHue() const;
    void setCustomAccentHue(double hue);
    double customAccentSaturation() const;
    void setCustomAccentSaturation(double saturation);

    // "custom": the custom hue and saturation at brightness 0.9; any other mode:
    // the system accent, the application palette's highlight colour.
    QColor accentColor() const;

    // Renewed on every system palette or screen change.
    QUuid systemAccentRefresh() const { return m_systemAccentRefresh; }

Q_SIGNALS:
    void themeModeChanged();
    void customAccentHueChanged();
    void customAccentSaturationChanged();
    void accentColorChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void observeSystemAccentChanges();
    void scheduleSystemAccentRefresh();
    void onDefaultsChanged(const QString& key);
    double unitSetting(const QString& key, double fallback) const;

    UserDefaults* m_defaults;
    QUuid m_systemAccentRefresh;
};
