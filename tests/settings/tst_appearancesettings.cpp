/*
 * Widget tests for the appearance settings page, run on a settings fixture that supplies the
 * defaults store and the managers behind the view. Page holds one fixture and builds the view on
 * demand, so a test can change stored values or manager state either before make or while the view
 * is showing. Helpers find child widgets by object name, which is the settings key or widget id.
 * Tests drive the page with mouse clicks, key presses and accessibility actions. Each result is
 * checked in three places: the defaults store, the managers, and the widgets. Some tests also open
 * the hover layout page on the same fixture to check that the two pages stay in step.
 */
#include "harness/SettingsTestFixture.h"
#include "settings/AppearanceSettingsView.h"
#include "settings/HoverLayoutSettingsView.h"
#include "settings/SegmentedPicker.h"
#include "settings/SettingsSlider.h"

#include <QAccessible>
#include <QCheckBox>
#include <QSlider>

namespace {

// f is declared before view, so the view is destroyed first, before the fixture it was built from.
struct Page {
    SettingsTestFixture f;
    std::unique_ptr<AppearanceSettingsView> view;

    // Calling make again replaces the previous view; the view is shown so that isVisible and grab
    // give real results.
    AppearanceSettingsView& make() {
        view = std::make_unique<AppearanceSettingsView>(f.managers(), f.context());
        view->show();
        return *view;
    }
    // Lookup is by object name; the result is null when no picker has that key.
    SegmentedPicker* picker(const QString& key) const {
        return view->findChild<SegmentedPicker*>(key);
    }
    void pick(const QString& key, const QString& value) {
        QTest::mouseClick(picker(key)->button(value), Qt::LeftButton);
    }
    SettingsSlider* slider(const QString& key) const {
        return view->findChild<SettingsSlider*>(key);
    }
    // isVisible is true only when the widget and all its ancestors are shown, which is why make
    // shows the view.
    bool shown(const QString& name) const { return view->findChild<QWidget*>(name)->isVisible(); }
    // Renders the accentPreview widget and samples its centre pixel as the swatch colour.
    QColor previewColor() const {
        QWidget* preview = view->findChild<QWidget*>(QStringLiteral("accentPreview"));
        const QImage image = preview->grab().toImage();
        return image.pixelColor(image.width() / 2, image.height() / 2);
    }
};

// Allows ±1 per channel for rounding between float HSV and 8-bit channels; alpha is not compared.
bool near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1 &&
           std::abs(a.blue() - b.blue()) <= 1;
}

} // namespace

class AppearanceSettingsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void modePickerShowsTheMatchingRows_data();
    void modePickerShowsTheMatchingRows();
    void hueAndSaturationWriteThroughThemeManager();
    void timerStyleAndSpeedWriteTheirKeys_data();
    void timerStyleAndSpeedWriteTheirKeys();
    void selectedSegmentStandsOut();
    void resetRestoresDefaultsOnly();
    void hoverSwitchesShowAndHideTheirWidgets_data();
    void hoverSwitchesShowAndHideTheirWidgets();
    void hoverSwitchesAndHoverBarPageAgree();
    void freshInstallAndBothResetsShowOneLayout();
    void segmentedPickersAreRadioGroups();
};

void AppearanceSettingsTest::modePickerShowsTheMatchingRows_data() {
    // Each row gives the mode to pick, whether the hue and saturation sliders should show, and
    // whether the multicolor caption should show.
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("sliders");
    QTest::addColumn<bool>("caption");
    QTest::newRow("system") << "system" << false << false;
    QTest::newRow("custom") << "custom" << true << false;
    QTest::newRow("multicolor") << "multicolor" << false << true;
}

void AppearanceSettingsTest::modePickerShowsTheMatchingRows() {
    QFETCH(QString, mode);
    QFETCH(bool, sliders);
    QFETCH(bool, caption);

    Page page;
    page.make();
    // With nothing stored, the picker shows system.
    QCOMPARE(page.picker(QStringLiteral("themeMode"))->selection(), QStringLiteral("system"));
    // Start from another mode, so that each row is a change.
    page.f.themeManager.setThemeMode(mode == QStringLiteral("custom") ? QStringLiteral("multicolor")
                                                                      : QStringLiteral("custom"));
    // The pick must update the theme manager and the stored themeMode key.
    page.pick(QStringLiteral("themeMode"), mode);
    QCOMPARE(page.f.themeManager.themeMode(), mode);
    QCOMPARE(page.f.defaults.stringValue(QStringLiteral("themeMode")), std::optional(mode));
    QCOMPARE(page.shown(QStringLiteral("customAccentHue")), sliders);
    QCOMPARE(page.shown(QStringLiteral("customAccentSaturation")), sliders);
    QCOMPARE(page.shown(QStringLiteral("multicolorCaption")), caption);
    if (sliders)
        QVERIFY(near(page.previewColor(), QColor::fromHsvF(0.6f, 0.8f, 0.9f)));

    // A stored mode that is none of the three shows neither, and checks nothing.
    page.f.defaults.setString(QStringLiteral("themeMode"), QStringLiteral("neon"));
    QVERIFY(!page.shown(QStringLiteral("customAccentHue")));
    QVERIFY(!page.shown(QStringLiteral("multicolorCaption")));
    // An unknown mode leaves no option selected, so the selection is an empty string.
    QCOMPARE(page.picker(QStringLiteral("themeMode"))->selection(), QString());
}

void AppearanceSettingsTest::hueAndSaturationWriteThroughThemeManager() {
    Page page;
    // Custom is set before make, so the sliders are visible from the start.
    page.f.themeManager.setThemeMode(QStringLiteral("custom"));
    page.make();
    QSlider* hue = page.slider(QStringLiteral("customAccentHue"))->slider();
    QSlider* saturation = page.slider(QStringLiteral("customAccentSaturation"))->slider();
    // The range spans 100 steps, so a slider value is the fraction × 100: hue 0.6 gives 60 and
    // saturation 0.8 gives 80.
    QCOMPARE(hue->maximum() - hue->minimum(), 100);
    QCOMPARE(hue->value(), 60);
    QCOMPARE(saturation->value(), 80);
    // The hue's colour circle does not shorten its track alone.
    QTRY_COMPARE(trackEnds(page.view.get()).size(), 1);

    // One Right step moves 60 to 61, which stores hue 0.61 exactly.
    QTest::keyClick(hue, Qt::Key_Right);
    QVERIFY(page.f.themeManager.customAccentHue() == 0.61);
    QVERIFY(near(page.previewColor(), QColor::fromHsvF(0.61f, 0.8f, 0.9f)));
    // Home moves saturation to its minimum, 0.0; End then moves hue to 100, which is 1.0.
    QTest::keyClick(saturation, Qt::Key_Home);
    QVERIFY(page.f.themeManager.customAccentSaturation() == 0.0);
    QVERIFY(near(page.previewColor(), QColor::fromHsvF(0.61f, 0.0f, 0.9f)));
    QTest::keyClick(hue, Qt::Key_End);
    QVERIFY(page.f.defaults.numberValue(QStringLiteral("customAccentHue")) == 1.0);
    QCOMPARE(page.f.themeManager.accentColor(), QColor::fromHsvF(1.0f, 0.0f, 0.9f));

    // Changed elsewhere, the sliders and the circle follow.
    page.f.themeManager.setCustomAccentHue(0.25);
    QCOMPARE(hue->value(), 25);
    QVERIFY(near(page.previewColor(), QColor::fromHsvF(0.25f, 0.0f, 0.9f)));
}

void AppearanceSettingsTest::timerStyleAndSpeedWriteTheirKeys_data() {
    // Each row gives the key, the option shown when nothing is stored, and every option in display
    // order.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QStringList>("values");
    QTest::newRow("timer style") << "pomodoroTimerStyle"
                                 << "ring" << QStringList{"digital", "ring", "analog", "minimal"};
    QTest::newRow("speed") << "animationSpeed"
                           << "normal" << QStringList{"slow", "normal", "fast"};
}

void AppearanceSettingsTest::timerStyleAndSpeedWriteTheirKeys() {
    QFETCH(QString, key);
    QFETCH(QString, initial);
    QFETCH(QStringList, values);

    Page page;
    page.make();
    QCOMPARE(page.picker(key)->selection(), initial);
    // The key is absent before the first pick, so the initial selection is only a display default.
    QVERIFY(!page.f.defaults.contains(key));
    // Every option is picked in turn, including the one already selected, and each pick must write
    // the key.
    for (const QString& value : values) {
        page.pick(key, value);
        QCOMPARE(page.f.defaults.stringValue(key), std::optional(value));
        QCOMPARE(page.picker(key)->selection(), value);
    }
}

void AppearanceSettingsTest::selectedSegmentStandsOut() {
    Page page;
    page.make();
    // Grabbing needs an exposed window so the buttons have their final size and style.
    QVERIFY(QTest::qWaitForWindowExposed(page.view.get()));
    page.pick(QStringLiteral("animationSpeed"), QStringLiteral("fast"));
    // The fill beside the title, away from the frame and the letters.
    const auto fill = [&page](const QString& value) {
        QAbstractButton* button = page.picker(QStringLiteral("animationSpeed"))->button(value);
        const QImage image = button->grab().toImage();
        // x = 4 at mid-height lands in the button's fill, clear of the label.
        return image.pixelColor(4, image.height() / 2);
    };
    const QColor selected = fill(QStringLiteral("fast"));
    for (const QString& other : {QStringLiteral("slow"), QStringLiteral("normal")}) {
        const QColor unselected = fill(other);
        const int difference = std::abs(selected.red() - unselected.red()) +
                               std::abs(selected.green() - unselected.green()) +
                               std::abs(selected.blue() - unselected.blue());
        // The channel differences must add up to at least 120, so the selected option is clearly
        // distinct from each other option.
        QVERIFY2(difference >= 120, qPrintable(selected.name() + " against " + unselected.name()));
    }
    // The selected fill is exactly the view palette's Highlight colour.
    QCOMPARE(selected, page.view->palette().color(QPalette::Highlight));
}

void AppearanceSettingsTest::resetRestoresDefaultsOnly() {
    Page page;
    UserDefaults& d = page.f.defaults;
    // Every appearance setting is moved off its default, along with settings owned by other pages
    // or managers, so the reset can be checked to change only its own keys.
    d.setString(QStringLiteral("animationSpeed"), QStringLiteral("fast"));
    d.setString(QStringLiteral("pomodoroTimerStyle"), QStringLiteral("analog"));
    page.f.themeManager.setThemeMode(QStringLiteral("custom"));
    page.f.themeManager.setCustomAccentHue(0.1);
    page.f.themeManager.setCustomAccentSaturation(0.2);
    d.setDouble(QStringLiteral("scrollSensitivity"), 20);
    HoverLayoutManager& hover = page.f.hoverLayoutManager;
    hover.toggleVisibility(QStringLiteral("media"));
    hover.toggleVisibility(QStringLiteral("notes"));
    hover.changeZone(QStringLiteral("time"), HoverWidgetPosition::leftWing);
    page.f.panelOrderManager.toggleVisibility(QStringLiteral("media"));
    // Records the panel order bytes before the view exists, for comparison after the reset.
    const QByteArray panels = *d.dataValue(QStringLiteral("panelTabBarOrder"));
    page.make();

    QTest::mouseClick(page.view->findChild<QAbstractButton*>(QStringLiteral("resetButton")),
                      Qt::LeftButton);
    QCOMPARE(d.stringValue(QStringLiteral("animationSpeed")), std::optional<QString>("normal"));
    QCOMPARE(d.stringValue(QStringLiteral("pomodoroTimerStyle")), std::optional<QString>("ring"));
    QCOMPARE(d.stringValue(QStringLiteral("themeMode")), std::optional<QString>("system"));
    // 0.6 and 0.8 are the custom accent defaults, and they are written back even though the mode
    // returns to system.
    QVERIFY(d.numberValue(QStringLiteral("customAccentHue")) == 0.6);
    QVERIFY(d.numberValue(QStringLiteral("customAccentSaturation")) == 0.8);
    QCOMPARE(page.picker(QStringLiteral("animationSpeed"))->selection(), QStringLiteral("normal"));
    QCOMPARE(page.picker(QStringLiteral("pomodoroTimerStyle"))->selection(),
             QStringLiteral("ring"));
    QCOMPARE(page.picker(QStringLiteral("themeMode"))->selection(), QStringLiteral("system"));
    QVERIFY(!page.shown(QStringLiteral("customAccentHue")));
    // The hover switches: five on, "System Stats" off, in their keys and in
    // the hover layout they show and hide.
    for (const auto& row : AppearanceSettingsView::hoverSwitches()) {
        const bool on = row.key != QStringLiteral("showSystemStatsInHover");
        QCOMPARE(d.boolValue(row.key), std::optional(on));
        QCOMPARE(hover.isVisible(row.widgetID), on);
        QCOMPARE(page.view->findChild<QCheckBox*>(row.key)->isChecked(), on);
    }
    // Other pages' settings are left alone, and so are the other widgets of
    // the hover layout and where each widget sits.
    QVERIFY(d.numberValue(QStringLiteral("scrollSensitivity")) == 20.0);
    // Notes keeps the visibility its toggle gave it, and time stays last in the left wing where
    // changeZone put it.
    QVERIFY(hover.isVisible(QStringLiteral("notes")));
    QCOMPARE(hover.allWidgetsFor(HoverWidgetPosition::leftWing).last().id, QStringLiteral("time"));
    QCOMPARE(d.dataValue(QStringLiteral("panelTabBarOrder")), std::optional(panels));
}

void AppearanceSettingsTest::hoverSwitchesShowAndHideTheirWidgets_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("widget");
    // One row per hover switch, named by its title.
    for (const auto& row : AppearanceSettingsView::hoverSwitches())
        QTest::newRow(qPrintable(row.title)) << row.key << row.widgetID;
}

void AppearanceSettingsTest::hoverSwitchesShowAndHideTheirWidgets() {
    QFETCH(QString, key);
    QFETCH(QString, widget);
    Page page;
    HoverLayoutManager& hover = page.f.hoverLayoutManager;
    page.make();
    auto* toggle = page.view->findChild<QCheckBox*>(key);
    QVERIFY(toggle);
    // The checkbox must start in step with the hover layout; two clicks flip and then restore both
    // the layout and the key.
    const bool before = hover.isVisible(widget);
    QCOMPARE(toggle->isChecked(), before);

    clickSwitch(toggle);
    QCOMPARE(hover.isVisible(widget), !before);
    QCOMPARE(page.f.defaults.boolValue(key), std::optional(!before));
    clickSwitch(toggle);
    QCOMPARE(hover.isVisible(widget), before);
    QCOMPARE(page.f.defaults.boolValue(key), std::optional(before));
}

void AppearanceSettingsTest::hoverSwitchesAndHoverBarPageAgree() {
    Page page;
    page.make();
    // Built on the same fixture, so both pages share the same managers and defaults.
    HoverLayoutSettingsView hoverPage(page.f.managers(), page.f.context());
    hoverPage.show();
    // Finds a widget on the hover page named by the id that has a visibilitySwitch child.
    const auto rowSwitch = [&](const QString& id) {
        for (QWidget* row : hoverPage.findChildren<QWidget*>(id)) {
            if (auto* toggle = row->findChild<QCheckBox*>(QStringLiteral("visibilitySwitch")))
                return toggle;
        }
        // The cast gives both returns the type QCheckBox*, as the lambda's return type deduction
        // requires.
        return static_cast<QCheckBox*>(nullptr);
    };
    QCheckBox* calendar = page.view->findChild<QCheckBox*>(QStringLiteral("showCalendarInHover"));
    QVERIFY(rowSwitch(QStringLiteral("calendar")));

    // Either page's switch moves the other's.
    clickSwitch(calendar);
    QCOMPARE(rowSwitch(QStringLiteral("calendar"))->isChecked(), calendar->isChecked());
    clickSwitch(rowSwitch(QStringLiteral("calendar")));
    QCOMPARE(calendar->isChecked(), rowSwitch(QStringLiteral("calendar"))->isChecked());
    QCOMPARE(page.f.defaults.boolValue(QStringLiteral("showCalendarInHover")),
             std::optional(calendar->isChecked()));
}

// A fresh install's switches show the default hover layout, and both
// pages' resets put back that same layout.
void AppearanceSettingsTest::freshInstallAndBothResetsShowOneLayout() {
    Page page;
    page.make();
    HoverLayoutManager& hover = page.f.hoverLayoutManager;
    // Collects the titles of the checked switches, in hoverSwitches order, on a fresh fixture.
    QStringList on;
    for (const auto& row : AppearanceSettingsView::hoverSwitches()) {
        if (page.view->findChild<QCheckBox*>(row.key)->isChecked())
            on.append(row.title);
    }
    QCOMPARE(on, (QStringList{"Now Playing", "Battery", "Weather", "Calendar", "Pomodoro"}));
    QCOMPARE(hover.placements(), HoverLayoutManager::defaultPlacements());

    HoverLayoutSettingsView hoverPage(page.f.managers(), page.f.context());
    hoverPage.show();
    const auto flipEverySwitch = [&page] {
        for (const auto& row : AppearanceSettingsView::hoverSwitches())
            clickSwitch(page.view->findChild<QCheckBox*>(row.key));
    };
    // The hover layout's stored bytes, or an empty array when nothing is stored.
    const auto stored = [&page] {
        return page.f.defaults.dataValue(HoverLayoutManager::storeKey).value_or(QByteArray());
    };

    flipEverySwitch();
    QTest::mouseClick(page.view->findChild<QAbstractButton*>(QStringLiteral("resetButton")),
                      Qt::LeftButton);
    // The layout after the appearance reset is kept as bytes, so the hover page's reset can be
    // compared with it exactly.
    const QByteArray afterAppearance = stored();
    QCOMPARE(hover.placements(), HoverLayoutManager::defaultPlacements());

    flipEverySwitch();
    // Flipping every switch must change the stored layout; otherwise the next comparison would
    // prove nothing.
    QVERIFY(stored() != afterAppearance);
    QTest::mouseClick(hoverPage.findChild<QAbstractButton*>(QStringLiteral("resetButton")),
                      Qt::LeftButton);
    QCOMPARE(stored(), afterAppearance);
    // After both resets, exactly the fresh-install switches are checked again.
    for (const auto& row : AppearanceSettingsView::hoverSwitches())
        QCOMPARE(page.view->findChild<QCheckBox*>(row.key)->isChecked(), on.contains(row.title));
}

// The options of a picker read as radio buttons; Tab stops at the checked
// one, and the arrow keys pick the option before or after it.
void AppearanceSettingsTest::segmentedPickersAreRadioGroups() {
    Page page;
    page.make();
    // Focus changes and key clicks need the window to be active.
    page.view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(page.view.get()));
    SegmentedPicker* speed = page.picker(QStringLiteral("animationSpeed"));
    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(speed);
    QCOMPARE(group->role(), QAccessible::Grouping);
    QCOMPARE(group->text(QAccessible::Name), QStringLiteral("Speed"));

    const QStringList values = {"slow", "normal", "fast"};
    // Lists each option's accessible name, marked when checked. It returns a single error entry as
    // soon as an option is not a checkable radio button, so the comparison fails with that
    // message.
    const auto read = [speed, &values] {
        QStringList states;
        for (const QString& value : values) {
            QAccessibleInterface* option =
                QAccessible::queryAccessibleInterface(speed->button(value));
            if (option->role() != QAccessible::RadioButton || !option->state().checkable)
                return QStringList{"not a radio button: " + value};
            states.append(option->text(QAccessible::Name) +
                          (option->state().checked ? QStringLiteral(" (checked)") : QString()));
        }
        return states;
    };
    QCOMPARE(read(), (QStringList{"Slow", "Normal (checked)", "Fast"}));
    // An option is a tab stop when its focus policy includes the TabFocus bit.
    const auto tabStop = [speed](const char* value) {
        return (speed->button(QString::fromLatin1(value))->focusPolicy() & Qt::TabFocus) != 0;
    };
    // Only the checked option is a tab stop.
    QVERIFY(tabStop("normal"));
    QVERIFY(!tabStop("slow") && !tabStop("fast"));

    speed->button("normal")->setFocus(Qt::TabFocusReason);
    // Right moves both the selection and the focus from normal to fast, and the choice is stored.
    QTest::keyClick(speed->button("normal"), Qt::Key_Right);
    QCOMPARE(page.f.defaults.stringValue("animationSpeed"), std::optional<QString>("fast"));
    QVERIFY(speed->button("fast")->hasFocus());
    QCOMPARE(read(), (QStringList{"Slow", "Normal", "Fast (checked)"}));
    // At the end the arrow stays, and does not leave the group.
    QTest::keyClick(speed->button("fast"), Qt::Key_Down);
    QVERIFY(speed->button("fast")->hasFocus());
    QCOMPARE(page.f.defaults.stringValue("animationSpeed"), std::optional<QString>("fast"));
    // Left then Up moves fast to normal to slow, so Up steps backward like Left.
    QTest::keyClick(speed->button("fast"), Qt::Key_Left);
    QTest::keyClick(speed->button("normal"), Qt::Key_Up);
    QCOMPARE(page.f.defaults.stringValue("animationSpeed"), std::optional<QString>("slow"));
    QCOMPARE(read(), (QStringList{"Slow (checked)", "Normal", "Fast"}));
    // The single tab stop follows the checked option.
    QVERIFY(tabStop("slow"));
    QVERIFY(!tabStop("normal") && !tabStop("fast"));

    // A press by a screen reader picks it as a click does.
    QAccessibleInterface* fast = QAccessible::queryAccessibleInterface(speed->button("fast"));
    // The accessible press action must store the choice just as a mouse click does.
    fast->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(page.f.defaults.stringValue("animationSpeed"), std::optional<QString>("fast"));
}

TARVELO_TEST_MAIN(AppearanceSettingsTest)
#include "tst_appearancesettings.moc"
