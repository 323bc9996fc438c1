/*
 * Tests ThemeManager's accent colour as read from UserDefaults, along with the ThemeModes
 * raw-string mapping and NotchColors::adaptiveAccent. Settings are written to a fresh settings
 * file before a ThemeManager is built on it, or written while one watches. The resulting accent,
 * hue and saturation ranges, and change signals are then compared. initTestCase first fixes the
 * palette's Highlight to kSystemAccent, so each system case has a known colour to match. The test
 * that changes the palette restores it afterwards.
 */
#include "core/ThemeManager.h"
#include "core/ThemeMode.h"
#include "extensions/NotchColors.h"
#include "harness/TestEnvironment.h"
#include "support/UserDefaults.h"

#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QScreen>
#include <QSignalSpy>

#include <limits>

namespace {

// A system accent no custom setting in these tests produces.
const QColor kSystemAccent(12, 200, 34);

// Writes a QVariant through the setter for its type: text as a string, a Boolean as a bool, and
// any other valid value as a double. An invalid QVariant writes nothing, so the key stays absent.
void store(UserDefaults& defaults, const QString& key, const QVariant& value) {
    if (value.typeId() == QMetaType::QString)
        defaults.setString(key, value.toString());
    else if (value.typeId() == QMetaType::Bool)
        defaults.setBool(key, value.toBool());
    else if (value.isValid())
        defaults.setDouble(key, value.toDouble());
}

} // namespace

class ThemeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void accentColor_data();
    void accentColor();
    void settersKeepHueAndSaturationInRange_data();
    void settersKeepHueAndSaturationInRange();
    void writesByOthersAreAnnounced();
    void systemChangeRenewsAccent_data();
    void systemChangeRenewsAccent();
    void themeModeRawValues_data();
    void themeModeRawValues();
    void adaptiveAccent_data();
    void adaptiveAccent();
};

void ThemeTest::initTestCase() {
    QPalette palette = QGuiApplication::palette();
    palette.setColor(QPalette::Highlight, kSystemAccent);
    QGuiApplication::setPalette(palette);
}

void ThemeTest::accentColor_data() {
    QTest::addColumn<QVariant>("mode"); // invalid: key absent
    QTest::addColumn<QVariant>("hue");
    QTest::addColumn<QVariant>("saturation");
    QTest::addColumn<QColor>("expected"); // invalid: the system accent

    const QVariant absent;
    const QColor system;
    const QString custom = QStringLiteral("custom");
    // Any mode other than the exact text "custom" falls back to the system accent, whatever hue
    // and saturation are stored.
    QTest::newRow("no mode stored") << absent << absent << absent << system;
    QTest::newRow("system") << QVariant("system") << QVariant(0.1) << QVariant(0.5) << system;
    QTest::newRow("multicolor") << QVariant("multicolor") << absent << absent << system;
    QTest::newRow("wrong letter case") << QVariant("Custom") << absent << absent << system;
    QTest::newRow("unknown text") << QVariant("neon") << absent << absent << system;
    QTest::newRow("mode stored as a Boolean") << QVariant(true) << absent << absent << system;
    // With nothing stored, custom uses hue 0.6 and saturation 0.8. Every custom row expects a
    // value of 0.9 and an alpha of 1.
    QTest::newRow("custom with defaults")
        << QVariant(custom) << absent << absent << QColor::fromHsvF(0.6f, 0.8f, 0.9f, 1.0f);
    QTest::newRow("custom hue and saturation") << QVariant(custom) << QVariant(0.1) << QVariant(0.5)
                                               << QColor::fromHsvF(0.1f, 0.5f, 0.9f, 1.0f);
    // Out-of-range numbers are clamped to [0, 1]: 1.7 becomes hue 1.0 and -0.3 becomes 0.0.
    QTest::newRow("hue above 1 clamped")
        << QVariant(custom) << QVariant(1.7) << absent << QColor::fromHsvF(1.0f, 0.8f, 0.9f, 1.0f);
    QTest::newRow("negative hue clamped")
        << QVariant(custom) << QVariant(-0.3) << absent << QColor::fromHsvF(0.0f, 0.8f, 0.9f, 1.0f);
    QTest::newRow("saturation above 1 clamped")
        << QVariant(custom) << absent << QVariant(2.0) << QColor::fromHsvF(0.6f, 1.0f, 0.9f, 1.0f);
    // A hue stored as the text "0.3" is not converted, so it reads as absent and gives the default
    // 0.6.
    QTest::newRow("hue stored as text reads as the default")
        << QVariant(custom) << QVariant("0.3") << absent
        << QColor::fromHsvF(0.6f, 0.8f, 0.9f, 1.0f);
}

void ThemeTest::accentColor() {
    QFETCH(QVariant, mode);
    QFETCH(QVariant, hue);
    QFETCH(QVariant, saturation);
    QFETCH(QColor, expected);

    // Each row gets its own settings file, so no row sees keys left by another.
    UserDefaults defaults(testEnvironment().freshSettingsPath());
    store(defaults, "themeMode", mode);
    store(defaults, "customAccentHue", hue);
    store(defaults, "customAccentSaturation", saturation);
    ThemeManager theme(&defaults);

    QCOMPARE(theme.accentColor(), expected.isValid() ? expected : kSystemAccent);
    // Whatever was stored, the getters must report values within [0, 1].
    QVERIFY(theme.customAccentHue() >= 0 && theme.customAccentHue() <= 1);
    QVERIFY(theme.customAccentSaturation() >= 0 && theme.customAccentSaturation() <= 1);
}

void ThemeTest::settersKeepHueAndSaturationInRange_data() {
    QTest::addColumn<double>("written");
    QTest::addColumn<double>("hue");
    QTest::addColumn<double>("saturation");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each row's value goes to both setters. NaN falls back to each default (hue 0.6, saturation
    // 0.8), and the infinities clamp to the nearer end.
    QTest::newRow("in range") << 0.25 << 0.25 << 0.25;
    QTest::newRow("NaN gives the defaults") << nan << 0.6 << 0.8;
    QTest::newRow("infinity") << inf << 1.0 << 1.0;
    QTest::newRow("negative infinity") << -inf << 0.0 << 0.0;
    QTest::newRow("above 1") << 3.5 << 1.0 << 1.0;
}

void ThemeTest::settersKeepHueAndSaturationInRange() {
    QFETCH(double, written);
    QFETCH(double, hue);
    QFETCH(double, saturation);

    const QString path = testEnvironment().freshSettingsPath();
    {
        UserDefaults defaults(path);
        ThemeManager theme(&defaults);
        theme.setCustomAccentHue(written);
        theme.setCustomAccentSaturation(written);
        QCOMPARE(theme.customAccentHue(), hue);
        QCOMPARE(theme.customAccentSaturation(), saturation);
    }
    // What was stored is the value in range, not the one given.
    UserDefaults reread(path);
    QCOMPARE(reread.numberValue("customAccentHue"), std::optional(hue));
    QCOMPARE(reread.numberValue("customAccentSaturation"), std::optional(saturation));
}

void ThemeTest::writesByOthersAreAnnounced() {
    UserDefaults defaults(testEnvironment().freshSettingsPath());
    ThemeManager theme(&defaults);
    QSignalSpy modeSpy(&theme, &ThemeManager::themeModeChanged);
    QSignalSpy hueSpy(&theme, &ThemeManager::customAccentHueChanged);
    QSignalSpy saturationSpy(&theme, &ThemeManager::customAccentSaturationChanged);
    QSignalSpy accentSpy(&theme, &ThemeManager::accentColorChanged);

    // These writes go to defaults directly, not through the manager, yet they must still reach it
    // and raise the matching signals.
    defaults.setString("themeMode", "custom");
    QCOMPARE(modeSpy.count(), 1);
    QCOMPARE(accentSpy.count(), 1);
    QCOMPARE(theme.themeMode(), QStringLiteral("custom"));

    defaults.setDouble("customAccentHue", 0.2);
    defaults.setDouble("customAccentSaturation", 0.4);
    QCOMPARE(hueSpy.count(), 1);
    QCOMPARE(saturationSpy.count(), 1);
    // Three accent changes have occurred by now: the mode write, then one each for hue and
    // saturation.
    QCOMPARE(accentSpy.count(), 3);
    QCOMPARE(theme.accentColor(), QColor::fromHsvF(0.2f, 0.4f, 0.9f, 1.0f));

    defaults.remove("themeMode");
    // Removing the key counts as a mode change back to system, and the accent returns to the
    // palette's.
    QCOMPARE(modeSpy.count(), 2);
    QCOMPARE(theme.themeMode(), QStringLiteral("system"));
    QCOMPARE(theme.accentColor(), kSystemAccent);

    defaults.setBool("mediaEnabled", false);
    QCOMPARE(accentSpy.count(), 4);
}

// Each of three system events must renew the accent: a palette change, an added screen, or a
// change of primary screen.
void ThemeTest::systemChangeRenewsAccent_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("palette") << "palette";
    QTest::newRow("screen added") << "screenAdded";
    QTest::newRow("primary screen changed") << "primaryScreenChanged";
}

void ThemeTest::systemChangeRenewsAccent() {
    QFETCH(QString, change);

    UserDefaults defaults(testEnvironment().freshSettingsPath());
    ThemeManager theme(&defaults);
    // The refresh token must change on each renewal. This tells a refresh apart even when the
    // colour stays the same, as it does for the two screen events.
    const QUuid before = theme.systemAccentRefresh();
    QSignalSpy accentSpy(&theme, &ThemeManager::accentColorChanged);

    const QPalette original = QGuiApplication::palette();
    const QColor newAccent(200, 40, 120);
    if (change == "palette") {
        QPalette palette = original;
        palette.setColor(QPalette::Highlight, newAccent);
        QGuiApplication::setPalette(palette);
    } else if (change == "screenAdded") {
        // Re-emitting the signal with the current primary screen simulates the event without any
        // real screen change.
        Q_EMIT qGuiApp->screenAdded(QGuiApplication::primaryScreen());
    } else {
        Q_EMIT qGuiApp->primaryScreenChanged(QGuiApplication::primaryScreen());
    }

    // wait() runs the event loop for up to a second, so a renewal delivered later is accepted, not
    // only one made at once.
    QVERIFY(accentSpy.wait(1000));
    QVERIFY(theme.systemAccentRefresh() != before);
    if (change == "palette") {
        QCOMPARE(theme.accentColor(), newAccent);
        // Restoring the palette keeps kSystemAccent as the system accent for the tests that
        // follow.
        QGuiApplication::setPalette(original);
    }
}

void ThemeTest::themeModeRawValues_data() {
    QTest::addColumn<QString>("raw");
    QTest::addColumn<int>("mode"); // -1: no mode

    QTest::newRow("system") << "system" << int(ThemeMode::system);
    QTest::newRow("custom") << "custom" << int(ThemeMode::custom);
    QTest::newRow("multicolor") << "multicolor" << int(ThemeMode::multicolor);
    // Parsing is exact: a change of letter case, empty text or a leading space each gives no mode.
    QTest::newRow("wrong letter case") << "Multicolor" << -1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("padded") << " custom" << -1;
}

void ThemeTest::themeModeRawValues() {
    QFETCH(QString, raw);
    QFETCH(int, mode);

    const std::optional<ThemeMode> parsed = ThemeModes::fromRawValue(raw);
    if (mode < 0) {
        QVERIFY(!parsed.has_value());
        return;
    }
    QCOMPARE(parsed, std::optional(static_cast<ThemeMode>(mode)));
    // Each parsed mode must map back to the very raw string it came from.
    QCOMPARE(ThemeModes::rawValue(*parsed), raw);
}

void ThemeTest::adaptiveAccent_data() {
    QTest::addColumn<QImage>("image");
    QTest::addColumn<bool>("noImage");
    QTest::addColumn<QColor>("expected");

    QImage single(1, 1, QImage::Format_RGB32);
    single.fill(QColor(30, 60, 90));

    // Every pixel different, so that only the centre one can match.
    QImage wide(3, 2, QImage::Format_ARGB32);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x)
            wide.setPixelColor(x, y, QColor(x * 80, y * 120, 10));
    }
    // The centre of a 3 x 2 image is (1, 1). That pixel gets a distinct colour with alpha 200, so
    // the result must keep the alpha.
    wide.setPixelColor(1, 1, QColor(250, 128, 4, 200));

    QImage indexed(4, 4, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(0, 0, 0), qRgb(9, 99, 199)});
    indexed.fill(0);
    // For an indexed image the colour comes through the table. (2, 2) is the centre of a 4 x 4
    // image and holds index 1, so the expected colour is table entry 1.
    indexed.setPixel(2, 2, 1);

    QTest::newRow("1 x 1") << single << false << QColor(30, 60, 90);
    QTest::newRow("3 x 2 takes (1, 1)") << wide << false << QColor(250, 128, 4, 200);
    QTest::newRow("4 x 4 indexed takes (2, 2)") << indexed << false << QColor(9, 99, 199);
    // A null pointer and a null QImage must both give white.
    QTest::newRow("no image") << QImage() << true << QColor(Qt::white);
    QTest::newRow("empty image") << QImage() << false << QColor(Qt::white);
}

void ThemeTest::adaptiveAccent() {
    QFETCH(QImage, image);
    QFETCH(bool, noImage);
    QFETCH(QColor, expected);

    QCOMPARE(NotchColors::adaptiveAccent(noImage ? nullptr : &image), expected);
}

TARVELO_TEST_MAIN(ThemeTest)
#include "tst_theme.moc"
