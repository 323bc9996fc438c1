/*
 * Drives the general settings page through a SettingsTestFixture and checks that its sliders,
 * switches and buttons read and write the fixture's stored settings, login item, notch state,
 * update checker and workspace. Each test builds a fresh Page, sets stored values or failures
 * first when it tests how the page opens, and then calls make() to create and show the view.
 * Widgets are then found by object name. Update-row tests run a LocalHttpServer that serves the
 * manifest at kManifestPath, and use QTRY_* to wait until the checker stops checking. Data-driven
 * slots read their rows from the matching _data tables, which list keys, ranges, texts and
 * expected outcomes.
 */
#include "features/todo/TodoManager.h"
#include "harness/LocalHttpServer.h"
#include "harness/SettingsTestFixture.h"
#include "settings/GeneralSettingsView.h"
#include "settings/SettingsSlider.h"
#include "ui/Accessibility.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>

#include <cmath>

namespace {

// Path under the local server's address at which every update test serves the manifest;
// setResponse and queueResponse both key on it.
const QString kManifestPath = QStringLiteral("/tarvelo.json");

// One page under test per instance. The fixture is built with the Page, so values can be stored on
// it, or failures set on its parts, before make() builds the view; that is how tests check what
// the page shows on opening. Every helper below uses view, so make() must come first.
struct Page {
    SettingsTestFixture f;
    std::unique_ptr<GeneralSettingsView> view;

    GeneralSettingsView& make() {
        // Replaces any earlier view. show() is needed because isVisible() reports false for
        // widgets in a window that was never shown, and the visibility checks depend on it.
        view = std::make_unique<GeneralSettingsView>(f.managers(), f.context());
        view->show();
        return *view;
    }
    template <typename T> T* child(const QString& name) const {
        // Searches all descendants by objectName. When nothing matches it logs the name and
        // returns nullptr, and the one-line helpers below use the result without a check.
        T* found = view->findChild<T*>(name);
        if (!found)
            qWarning("no child %s", qPrintable(name));
        return found;
    }
    SettingsSlider* slider(const QString& key) const { return child<SettingsSlider>(key); }
    QString valueText(const QString& key) const { return slider(key)->valueLabel()->text(); }
    // Empty when the key was never written. An empty optional compares unequal to any double, so a
    // test's page.number(key) == x also fails when the slider wrote nothing.
    std::optional<double> number(const QString& key) const { return f.defaults.numberValue(key); }
    void click(const QString& name) {
        QTest::mouseClick(child<QAbstractButton>(name), Qt::LeftButton);
    }
    // isVisible is false while the widget or any ancestor is hidden, so this tells whether that
    // part of the row is actually on screen.
    bool shown(const QString& name) const { return child<QWidget>(name)->isVisible(); }
};

// Builds the JSON by plain concatenation with no escaping, so the arguments must hold no quote or
// backslash; build is always "7". For example, manifest("2.0.0", "/f.tar.gz", "n") gives
// {"version":"2.0.0","build":"7","url":"/f.tar.gz","notes":"n"}.
QByteArray manifest(const QByteArray& version, const QByteArray& url, const QByteArray& notes) {
    return "{\"version\":\"" + version + "\",\"build\":\"7\",\"url\":\"" + url + "\",\"notes\":\"" +
           notes + "\"}";
}

// How a check of the update site goes wrong.
enum class Failure { serverError, notAManifest, notAVersion, wordedVersion, noConnection };

// The address of a site that refuses every connection, as one does offline.
QString refusingSite() {
    // Binding and then closing releases the port, so connections to the recorded address are
    // refused; if listening fails the result is an empty string.
    LocalHttpServer gone;
    if (!gone.listen())
        return {};
    const QString address = gone.baseAddress();
    gone.close();
    return address;
}

// Points the page's checker at a site whose next check fails in that way.
void failNextCheck(Page& page, LocalHttpServer& server, Failure failure) {
    // The first four cases queue one answer on the manifest path. noConnection queues nothing and
    // instead repoints the checker, so before a check that should succeed, callers must set the
    // server's address on the checker again.
    switch (failure) {
    case Failure::serverError:
        server.queueResponse(kManifestPath, LocalHttpServer::Response::json("oops", 500, 100));
        break;
    case Failure::notAManifest:
        server.queueResponse(kManifestPath,
                             LocalHttpServer::Response::json("<html>offline</html>", 200, 100));
        break;
    case Failure::notAVersion:
        // Well-formed JSON whose version field is empty.
        server.queueResponse(kManifestPath, LocalHttpServer::Response::json(
                                                manifest("", "/f.tar.gz", "n"), 200, 100));
        break;
    case Failure::wordedVersion:
        // A version made of a word and a number instead of dotted digits.
        server.queueResponse(kManifestPath, LocalHttpServer::Response::json(
                                                manifest("beta.2", "/f.tar.gz", "n"), 200, 100));
        break;
    case Failure::noConnection:
        page.f.updateChecker.setUpdateSite(refusingSite());
        break;
    }
}

// The update row's status text, and whether it shows a symbol of that colour.
QString updateStatus(const Page& page) {
    // The tests expect this text to be empty until the first check has ended.
    return page.child<QLabel>(QStringLiteral("updateStatusLabel"))->text();
}
bool showsUpdateSymbol(const Page& page, const QColor& color) {
    auto* symbol = page.child<QLabel>(QStringLiteral("updateSymbol"));
    // Both conditions must hold: a hidden symbol fails even if its colour would match.
    return symbol->isVisible() && nearColor(symbolColor(symbol), color);
}

bool reportsUnavailable(QWidget* widget) {
    // Reads the disabled flag through the accessibility interface, which is the state assistive
    // tools see. A widget without an interface counts as available.
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(widget);
    return interface && interface->state().disabled;
}

} // namespace

// Each slot ending in _data fills a QTest table. QtTest runs the partner slot once per row, and
// that slot fetches the columns with QFETCH.
class GeneralSettingsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void slidersWriteSteppedValuesWithinRange_data();
    void slidersWriteSteppedValuesWithinRange();
    void sliderTracksEndTogether();
    void sliderShowsStoredValue_data();
    void sliderShowsStoredValue();
    void switchesWriteTheirKeys_data();
    void switchesWriteTheirKeys();
    void realNotchIsNotOffered();
    void todoSwipeSwitchReachesTheTodoList();
    void clickWidgetSwitchGoesThroughNotchState();
    void launchAtLoginRegisters();
    void failedLoginItemCallPutsSwitchBackOnce_data();
    void failedLoginItemCallPutsSwitchBackOnce();
    void updateRowFollowsTheChecker_data();
    void updateRowFollowsTheChecker();
    void updateRowSaysHowTheLastCheckEnded_data();
    void updateRowSaysHowTheLastCheckEnded();
    void checkNowKeepsTheFocusWhileChecking_data();
    void checkNowKeepsTheFocusWhileChecking();
    void resetRestoresThisPagesKeys();
    void resetWithFailingUnregisterLeavesSwitchOn();
    void bugReportAndVersionLine();
};

void GeneralSettingsTest::slidersWriteSteppedValuesWithinRange_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("title");
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");
    QTest::addColumn<int>("steps");
    QTest::addColumn<double>("oneUp"); // lower plus one step
    QTest::addColumn<QString>("defaultText");
    QTest::addColumn<QString>("lowerText");
    QTest::addColumn<QString>("upperText");

    // Step size is (upper - lower) / steps. Here (0.5 - 0) / 10 = 0.05, so oneUp is 0.05. For
    // scroll, (30 - 2) / 28 = 1 gives 3, and for cooldown, (1.0 - 0.1) / 9 = 0.1 gives 0.2.
    // defaultText is what the row shows with nothing stored.
    QTest::newRow("hover delay") << "hoverActivationDelay"
                                 << "Hover Delay" << 0.0 << 0.5 << 10 << 0.05 << "0.00s"
                                 << "0.00s"
                                 << "0.50s";
    QTest::newRow("scroll") << "scrollSensitivity"
                            << "Scroll Sensitivity" << 2.0 << 30.0 << 28 << 3.0 << "5"
                            << "2"
                            << "30";
    QTest::newRow("swipe") << "horizontalSwipeSensitivity"
                           << "Swipe Sensitivity" << 5.0 << 40.0 << 35 << 6.0 << "15"
                           << "5"
                           << "40";
    QTest::newRow("collapse") << "collapseDebounceInterval"
                              << "Collapse Delay" << 0.05 << 0.5 << 9 << 0.1 << "0.15s"
                              << "0.05s"
                              << "0.50s";
    // The two delay rows show two decimals and cooldown shows one, each with an "s"; the
    // sensitivities show whole numbers without a unit.
    QTest::newRow("cooldown") << "swipeCooldown"
                              << "Swipe Cooldown" << 0.1 << 1.0 << 9 << 0.2 << "0.4s"
                              << "0.1s"
                              << "1.0s";
}

void GeneralSettingsTest::slidersWriteSteppedValuesWithinRange() {
    QFETCH(QString, key);
    QFETCH(QString, title);
    QFETCH(double, lower);
    QFETCH(double, upper);
    QFETCH(int, steps);
    QFETCH(double, oneUp);
    QFETCH(QString, defaultText);
    QFETCH(QString, lowerText);
    QFETCH(QString, upperText);

    Page page;
    page.make();
    SettingsSlider* row = page.slider(key);
    QVERIFY(row);
    QCOMPARE(row->findChild<QLabel*>(QStringLiteral("titleLabel"))->text(), title);
    QCOMPARE(page.valueText(key), defaultText);
    // The key must still be absent after make(): the default text comes from the page's own
    // default, not from a value it stored.
    QVERIFY2(!page.f.defaults.contains(key), "showing the page writes nothing");
    // The slider's integer range counts steps, not values; for example, the hover delay has 10
    // steps between its ends.
    QCOMPARE(row->slider()->maximum() - row->slider()->minimum(), steps);

    // End and Home jump to the slider's ends. Each move writes at once, so the stored value can be
    // read straight after the key press.
    QTest::keyClick(row->slider(), Qt::Key_End);
    QVERIFY(page.number(key) == upper);
    QCOMPARE(page.valueText(key), upperText);
    QTest::keyClick(row->slider(), Qt::Key_Home);
    QVERIFY(page.number(key) == lower);
    QCOMPARE(page.valueText(key), lowerText);
    // Written exactly: the step's multiple, not an accumulated sum.
    QTest::keyClick(row->slider(), Qt::Key_Right);
    // Compared with == and not with a tolerance. On failure the message prints the stored value to
    // 17 significant digits, so any rounding residue is visible.
    QVERIFY2(page.number(key) == oneUp, qPrintable(QString::number(*page.number(key), 'g', 17)));
    QTest::keyClick(row->slider(), Qt::Key_Left);
    // Two Left presses from one step up would go past the lower end; the stored value must stay at
    // lower.
    QTest::keyClick(row->slider(), Qt::Key_Left);
    QVERIFY(page.number(key) == lower);
}

void GeneralSettingsTest::sliderTracksEndTogether() {
    // Values of two to five characters ("30", "0.50s") in columns of one width.
    Page page;
    page.make();
    // Five sliders, one for each row of the range table above.
    QCOMPARE(page.view->findChildren<SettingsSlider*>().size(), 5);
    // Polled, since the layout can settle only after show; the test takes a single entry from
    // trackEnds across all rows as the tracks ending together.
    QTRY_COMPARE(trackEnds(page.view.get()).size(), 1);
    // The widest value still fits.
    SettingsSlider* delay = page.slider(GeneralSettingsView::hoverActivationDelayKey);
    QTest::keyClick(delay->slider(), Qt::Key_End);
    QCOMPARE(page.valueText(GeneralSettingsView::hoverActivationDelayKey), QString("0.50s"));
    // Compares the widest text the hover row can show with the label's current width, so a value
    // label sized for a shorter text would fail here.
    QVERIFY(delay->valueLabel()->fontMetrics().horizontalAdvance("0.50s") <=
            delay->valueLabel()->width());
}

void GeneralSettingsTest::sliderShowsStoredValue_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<double>("stored");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");

    // Positions count steps from the lower end: (0.25 - 0) / 0.05 = 5, (0.7 - 0.1) / 0.1 = 6 and
    // 12 - 2 = 10.
    QTest::newRow("hover 0.25") << "hoverActivationDelay" << 0.25 << "0.25s" << 5;
    QTest::newRow("cooldown 0.7") << "swipeCooldown" << 0.7 << "0.7s" << 6;
    QTest::newRow("scroll 12") << "scrollSensitivity" << 12.0 << "12" << 10;
    // 12.9 shows as 12 because the text truncates, but the slider sits at 11 because 10.9 steps
    // round to the nearest position.
    QTest::newRow("scroll truncates") << "scrollSensitivity" << 12.9 << "12" << 11;
    // Out-of-range values are shown as stored, but the slider is clamped: 100 pins to the top
    // position 28, and -1 pins to 0.
    QTest::newRow("above range") << "scrollSensitivity" << 100.0 << "100" << 28;
    QTest::newRow("below range") << "collapseDebounceInterval" << -1.0 << "-1.00s" << 0;
    // A value this large shows a dash instead of digits, and the slider pins to its top position
    // 35.
    QTest::newRow("too large") << "horizontalSwipeSensitivity" << 1e300 << "—" << 35;
}

void GeneralSettingsTest::sliderShowsStoredValue() {
    QFETCH(QString, key);
    QFETCH(double, stored);
    QFETCH(QString, text);
    QFETCH(int, position);

    Page page;
    page.make();
    // Written elsewhere while the page is open.
    page.f.defaults.setDouble(key, stored);
    QCOMPARE(page.valueText(key), text);
    QCOMPARE(page.slider(key)->slider()->value(), position);
    // Opening a page on it is not an edit.
    Page again;
    again.f.defaults.setDouble(key, stored);
    // The spy is attached before make(), so any write the page made while opening on a stored
    // value would be counted.
    QSignalSpy writes(&again.f.defaults, &UserDefaults::changed);
    again.make();
    QCOMPARE(again.valueText(key), text);
    QCOMPARE(writes.count(), 0);
}

void GeneralSettingsTest::switchesWriteTheirKeys_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("defaultValue");
    // defaultValue is the switch's state when nothing is stored.
    QTest::newRow("todo swipe") << "todoSwipeActionsEnabled"
                                << "Todo Swipe Actions" << true;
    QTest::newRow("reverse scroll") << "reverseScrollDirection"
                                    << "Reverse Scroll Direction" << false;
    QTest::newRow("tray icon") << "showInMenuBar"
                               << "Show Tray Icon" << true;
}

void GeneralSettingsTest::switchesWriteTheirKeys() {
    QFETCH(QString, key);
    QFETCH(QString, title);
    QFETCH(bool, defaultValue);

    Page page;
    page.make();
    auto* toggle = page.child<QCheckBox>(key);
    QCOMPARE(toggle->text(), title);
    QCOMPARE(toggle->isChecked(), defaultValue);
    // After two clicks the key holds the default again as a stored value; it is not removed.
    clickSwitch(toggle);
    QCOMPARE(page.f.defaults.boolValue(key), std::optional<bool>(!defaultValue));
    clickSwitch(toggle);
    QCOMPARE(page.f.defaults.boolValue(key), std::optional<bool>(defaultValue));
    // A write from elsewhere shows at once.
    page.f.defaults.setBool(key, !defaultValue);
    QCOMPARE(toggle->isChecked(), !defaultValue);
}

void GeneralSettingsTest::realNotchIsNotOffered() {
    // Linux cannot detect a physical notch: a switch asking for one would
    // only hide the panel for good.
    Page page;
    page.make();
    // Checked by object name and by visible wording, so no switch, label or button may mention it.
    QVERIFY(!page.view->findChild<QCheckBox*>(QStringLiteral("requireRealNotch")));
    for (const QLabel* label : page.view->findChildren<QLabel*>())
        QVERIFY2(!label->text().contains(QStringLiteral("Real Notch")), qPrintable(label->text()));
    for (const QAbstractButton* button : page.view->findChildren<QAbstractButton*>())
        QVERIFY2(!button->text().contains(QStringLiteral("Real Notch")),
                 qPrintable(button->text()));
}

void GeneralSettingsTest::todoSwipeSwitchReachesTheTodoList() {
    Page page;
    TodoManager todos(&page.f.defaults);
    QVERIFY(todos.swipeActionsEnabled()); // nothing stored
    page.make();
    auto* toggle = page.child<QCheckBox>(QStringLiteral("todoSwipeActionsEnabled"));
    clickSwitch(toggle);
    QVERIFY(!todos.swipeActionsEnabled());
    clickSwitch(toggle);
    QVERIFY(todos.swipeActionsEnabled());
    // A value that is no Boolean reads as the default.
    page.f.defaults.setString(QStringLiteral("todoSwipeActionsEnabled"), QStringLiteral("off"));
    QVERIFY(todos.swipeActionsEnabled());
}

void GeneralSettingsTest::clickWidgetSwitchGoesThroughNotchState() {
    Page page;
    page.make();
    auto* toggle = page.child<QCheckBox>(QStringLiteral("clickWidgetNavigatesToPanel"));
    QCOMPARE(toggle->text(), QStringLiteral("Click Widget Opens Its Panel"));
    // On by default with nothing stored.
    QVERIFY(toggle->isChecked());
    // The click goes through the notch state, which must both change its own value and store the
    // key.
    clickSwitch(toggle);
    QCOMPARE(page.f.notchState.clickWidgetNavigatesToPanel(), false);
    QCOMPARE(page.f.defaults.boolValue(QStringLiteral("clickWidgetNavigatesToPanel")),
             std::optional<bool>(false));
    // Changed on the notch state directly; the switch must follow.
    page.f.notchState.setClickWidgetNavigatesToPanel(true);
    QVERIFY(toggle->isChecked());
}

void GeneralSettingsTest::launchAtLoginRegisters() {
    Page page;
    page.make();
    auto* toggle = page.child<QCheckBox>(QStringLiteral("launchAtLogin"));
    QCOMPARE(toggle->text(), QStringLiteral("Launch at Login"));
    // Off by default; each click must call the login item and then store the new value.
    QVERIFY(!toggle->isChecked());
    clickSwitch(toggle);
    QVERIFY(page.f.loginItem.isRegistered());
    QCOMPARE(page.f.defaults.boolValue(QStringLiteral("launchAtLogin")), std::optional<bool>(true));
    clickSwitch(toggle);
    QVERIFY(!page.f.loginItem.isRegistered());
    // Exactly one call per click, in click order.
    QCOMPARE(page.f.loginItem.calls(), (QStringList{"register", "unregister"}));
    QCOMPARE(page.f.defaults.boolValue(QStringLiteral("launchAtLogin")),
             std::optional<bool>(false));

    // Written by the onboarding: the switch follows, and asks for nothing.
    page.f.defaults.setBool(QStringLiteral("launchAtLogin"), true);
    QVERIFY(toggle->isChecked());
    // Still two calls: a value stored elsewhere updates the switch only and must not call the
    // login item again.
    QCOMPARE(page.f.loginItem.calls().size(), 2);
}

void GeneralSettingsTest::failedLoginItemCallPutsSwitchBackOnce_data() {
    // startsOn sets both the stored value and the registration, so the click asks for the opposite
    // call, which then fails.
    QTest::addColumn<bool>("startsOn");
    QTest::newRow("register fails") << false;
    QTest::newRow("unregister fails") << true;
}

void GeneralSettingsTest::failedLoginItemCallPutsSwitchBackOnce() {
    QFETCH(bool, startsOn);
    Page page;
    page.f.defaults.setBool(QStringLiteral("launchAtLogin"), startsOn);
    page.f.loginItem.setRegistered(startsOn);
    // Sets the login item to fail, so the call made by the click does not take effect.
    page.f.loginItem.setFailure(QStringLiteral("read-only autostart folder"));
    page.make();
    auto* toggle = page.child<QCheckBox>(QStringLiteral("launchAtLogin"));
    QCOMPARE(toggle->isChecked(), startsOn);

    clickSwitch(toggle);
    // After the failure the switch shows its starting state again, and the stored value is
    // unchanged.
    QCOMPARE(toggle->isChecked(), startsOn);
    QCOMPARE(page.f.defaults.boolValue(QStringLiteral("launchAtLogin")),
             std::optional<bool>(startsOn));
    // One call, not a see-saw of opposite calls.
    QCOMPARE(page.f.loginItem.calls(),
             QStringList{startsOn ? QStringLiteral("unregister") : QStringLiteral("register")});
    // Registration is unchanged by the failed call as well.
    QCOMPARE(page.f.loginItem.isRegistered(), startsOn);
}

void GeneralSettingsTest::updateRowFollowsTheChecker_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("notes"); // empty: no notes line
    QTest::addColumn<bool>("download");

    // 1.0.6 is the version the page reports (see versionLabel), so 2.0.0 is newer and 1.0.6 is
    // not. A relative URL resolves against the server, while one on another host gives no download
    // button. Notes keep their markup as text.
    QTest::newRow("update with link and notes")
        << manifest("2.0.0", "files/tarvelo.tar.gz", "Faster <b>hover</b>")
        << "Update available: v2.0.0"
        << "Faster <b>hover</b>" << true;
    QTest::newRow("update without usable link")
        << manifest("2.0.0", "https://elsewhere.example/t.tar.gz", "Fixes")
        << "Update available: v2.0.0"
        << "Fixes" << false;
    QTest::newRow("update with empty notes")
        << manifest("2.0.0", "files/tarvelo.tar.gz", "") << "Update available: v2.0.0"
        << "" << true;
    // A leading v in the manifest is not doubled in the status.
    QTest::newRow("update with a leading v")
        << manifest("v2.0.0", "files/tarvelo.tar.gz", "Fixes") << "Update available: v2.0.0"
        << "Fixes" << true;
    QTest::newRow("same version") << manifest("1.0.6", "files/tarvelo.tar.gz", "Fixes")
                                  << "Up to date"
                                  << "" << false;
}

void GeneralSettingsTest::updateRowFollowsTheChecker() {
    QFETCH(QByteArray, body);
    QFETCH(QString, status);
    QFETCH(QString, notes);
    QFETCH(bool, download);

    LocalHttpServer server;
    QVERIFY(server.listen());
    server.setResponse(kManifestPath, LocalHttpServer::Response::json(body));
    Page page;
    page.f.updateChecker.setUpdateSite(server.baseAddress());
    page.make();

    // No check has ended yet: nothing is said of the outcome.
    QCOMPARE(updateStatus(page), QString());
    QVERIFY(!page.shown(QStringLiteral("updateSymbol")));
    QVERIFY(!page.shown(QStringLiteral("downloadButton")));
    QVERIFY(!page.shown(QStringLiteral("releaseNotesLabel")));
    QVERIFY(page.shown(QStringLiteral("checkNowButton")));

    page.click(QStringLiteral("checkNowButton"));
    // The check runs asynchronously. QTRY_VERIFY keeps processing events until the checker is no
    // longer checking, and fails on timeout.
    QTRY_VERIFY(!page.f.updateChecker.isChecking());

    auto* statusLabel = page.child<QLabel>(QStringLiteral("updateStatusLabel"));
    QCOMPARE(statusLabel->text(), status);
    // Plain text keeps markup from being rendered, so "<b>" in the notes appears literally, as the
    // expected text requires.
    QCOMPARE(statusLabel->textFormat(), Qt::PlainText);
    auto* notesLabel = page.child<QLabel>(QStringLiteral("releaseNotesLabel"));
    QCOMPARE(notesLabel->isVisible(), !notes.isEmpty());
    if (!notes.isEmpty()) {
        QCOMPARE(notesLabel->text(), notes);
        QCOMPARE(notesLabel->textFormat(), Qt::PlainText);
    }
    QCOMPARE(page.shown(QStringLiteral("downloadButton")), download);
    // While an update is shown there is no "Check Now".
    QCOMPARE(page.shown(QStringLiteral("checkNowButton")), status == QStringLiteral("Up to date"));
    // Up to date and update found each need their own symbol colour; the failure colour is checked
    // in the next test.
    QVERIFY(nearColor(symbolColor(page.child<QLabel>(QStringLiteral("updateSymbol"))),
                      status == QStringLiteral("Up to date") ? QColor(52, 199, 89)
                                                             : QColor(255, 149, 0)));

    if (download) {
        page.click(QStringLiteral("downloadButton"));
        // files/tarvelo.tar.gz resolves to /files/tarvelo.tar.gz on the local server, and Download
        // opens that one URL through the workspace.
        QCOMPARE(page.f.workspace.openedUrls(), QList<QUrl>{server.url("/files/tarvelo.tar.gz")});
    }
}

void GeneralSettingsTest::updateRowSaysHowTheLastCheckEnded_data() {
    QTest::addColumn<Failure>("failure");
    QTest::newRow("server error") << Failure::serverError;
    QTest::newRow("not a manifest") << Failure::notAManifest;
    QTest::newRow("no version") << Failure::notAVersion;
    QTest::newRow("a word and a number") << Failure::wordedVersion;
    QTest::newRow("offline") << Failure::noConnection;
}

void GeneralSettingsTest::updateRowSaysHowTheLastCheckEnded() {
    QFETCH(Failure, failure);
    const QString upToDate = QStringLiteral("Up to date");
    const QString failed = QStringLiteral("Update check failed");
    LocalHttpServer server;
    QVERIFY(server.listen());
    Page page;
    page.f.updateChecker.setUpdateSite(server.baseAddress());
    page.make();
    // Kept across the steps below, to check whether it is shown as the outcomes change.
    auto* checkNow = page.child<QPushButton>(QStringLiteral("checkNowButton"));

    // Before the first check ends nothing is said of its outcome, also while it runs.
    QCOMPARE(updateStatus(page), QString());
    // Set up before the click, so the very first request meets the failure.
    failNextCheck(page, server, failure);
    page.click(QStringLiteral("checkNowButton"));
    // Still checking right after the click, so the status and symbol checks below see the running
    // state.
    QVERIFY(page.f.updateChecker.isChecking());
    QCOMPARE(updateStatus(page), QString());
    QVERIFY(!page.shown(QStringLiteral("updateSymbol")));

    // A failed check says so, never "Up to date", and offers the check again.
    QTRY_VERIFY(!page.f.updateChecker.isChecking());
    QCOMPARE(updateStatus(page), failed);
    QVERIFY(showsUpdateSymbol(page, QColor(255, 59, 48)));
    QVERIFY(checkNow->isVisible());
    QVERIFY(!page.shown(QStringLiteral("downloadButton")));

    // "Check Now" again, with the site back: up to date.
    page.f.updateChecker.setUpdateSite(server.baseAddress());
    server.queueResponse(kManifestPath, LocalHttpServer::Response::json(
                                            manifest("1.0.6", "/f.tar.gz", "n"), 200, 100));
    page.click(QStringLiteral("checkNowButton"));
    QTRY_VERIFY(!page.f.updateChecker.isChecking());
    QCOMPARE(updateStatus(page), upToDate);
    QVERIFY(showsUpdateSymbol(page, QColor(52, 199, 89)));

    // Up to date once does not hold when the next check fails.
    failNextCheck(page, server, failure);
    page.click(QStringLiteral("checkNowButton"));
    QTRY_VERIFY(!page.f.updateChecker.isChecking());
    QCOMPARE(updateStatus(page), failed);

    // A found update stays shown when a later check fails (the daily check:
    // there is no "Check Now" meanwhile); it goes only with a check that finds
    // no newer version.
    page.f.updateChecker.setUpdateSite(server.baseAddress());
    server.queueResponse(kManifestPath, LocalHttpServer::Response::json(
                                            manifest("2.0.0", "/f.tar.gz", "n"), 200, 100));
    page.click(QStringLiteral("checkNowButton"));
    // Waits for Download rather than for the end of the check, since the button appears only once
    // a check has found an update.
    QTRY_VERIFY(page.shown(QStringLiteral("downloadButton")));
    QVERIFY(!checkNow->isVisible());
    failNextCheck(page, server, failure);
    // Check Now is hidden at this point, so the check is started directly on the checker.
    page.f.updateChecker.check();
    QTRY_VERIFY(!page.f.updateChecker.isChecking());
    QCOMPARE(updateStatus(page), QStringLiteral("Update available: v2.0.0"));
    QVERIFY(page.shown(QStringLiteral("downloadButton")));
    QVERIFY(!checkNow->isVisible());
    page.f.updateChecker.setUpdateSite(server.baseAddress());
    server.queueResponse(kManifestPath, LocalHttpServer::Response::json(
                                            manifest("1.0.0", "/f.tar.gz", "n"), 200, 100));
    // 1.0.0 is older than the page's 1.0.6, so this check finds no newer version and must clear
    // the shown update.
    page.f.updateChecker.check();
    QTRY_VERIFY(!page.f.updateChecker.isChecking());
    QCOMPARE(updateStatus(page), upToDate);
    QVERIFY(checkNow->isVisible());
}

void GeneralSettingsTest::checkNowKeepsTheFocusWhileChecking_data() {
    QTest::addColumn<bool>("byKeyboard");   // Space on the focused button, else a click
    QTest::addColumn<QByteArray>("answer"); // empty: the check fails
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("focusAfter");
    // Focus targets are given by object name and looked up with page.child after the check.
    const QString checkNow = QStringLiteral("checkNowButton");
    QTest::newRow("Space, check fails")
        << true << QByteArray() << "Update check failed" << checkNow;
    QTest::newRow("click, check fails")
        << false << QByteArray() << "Update check failed" << checkNow;
    QTest::newRow("Space, up to date")
        << true << manifest("1.0.6", "/f.tar.gz", "n") << "Up to date" << checkNow;
    // "Check Now" goes while an update is shown: its "Download" takes the focus.
    QTest::newRow("Space, update found")
        << true << manifest("2.0.0", "/f.tar.gz", "n") << "Update available: v2.0.0"
        << "downloadButton";
    QTest::newRow("click, update found")
        << false << manifest("2.0.0", "/f.tar.gz", "n") << "Update available: v2.0.0"
        << "downloadButton";
}

void GeneralSettingsTest::checkNowKeepsTheFocusWhileChecking() {
    QFETCH(bool, byKeyboard);
    QFETCH(QByteArray, answer);
    QFETCH(QString, status);
    QFETCH(QString, focusAfter);
    LocalHttpServer server;
    QVERIFY(server.listen());
    server.setResponse(kManifestPath, answer.isEmpty()
                                          ? LocalHttpServer::Response::json("oops", 500, 150)
                                          : LocalHttpServer::Response::json(answer, 200, 150));
    Page page;
    page.f.updateChecker.setUpdateSite(server.baseAddress());
    page.make();
    // The window must be active for setFocus and focusWidget to behave as they would for a user;
    // qWaitForWindowActive returns false if it never becomes active.
    page.view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(page.view.get()));
    auto* checkNow = page.child<QPushButton>(QStringLiteral("checkNowButton"));
    // Snapshot of the idle button, compared later to show that the busy state looks different.
    const QImage idle = checkNow->grab().toImage();
    QList<QObject*> stateChanges;
    // Records every object that reports an accessibility state change during the check. The
    // observer captures a local list, so it is cleared with an empty function before the test
    // returns.
    Accessibility::setObserver([&stateChanges](QObject* object, QAccessible::Event event) {
        if (event == QAccessible::StateChanged)
            stateChanges.append(object);
    });
    // A keyboard press goes to whatever has focus, not to checkNow by name, so it lands on the
    // button only if the button kept the focus.
    const auto press = [&] {
        if (byKeyboard)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        else
            QTest::mouseClick(checkNow, Qt::LeftButton);
    };

    if (byKeyboard) {
        checkNow->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), checkNow);
    }
    QVERIFY(!reportsUnavailable(checkNow));
    press();
    QVERIFY(page.f.updateChecker.isChecking());
    // Busy, it keeps the focus: it looks and reads as unavailable, and a
    // second press starts no second check.
    QCOMPARE(QApplication::focusWidget(), checkNow);
    QVERIFY(reportsUnavailable(checkNow));
    // The change to busy must be announced to accessibility observers, not just set on the widget.
    QVERIFY(stateChanges.contains(checkNow));
    QVERIFY(checkNow->grab().toImage() != idle);
    // A second press and an accessibility press action while busy must both start no request.
    press();
    QAccessible::queryAccessibleInterface(checkNow)->actionInterface()->doAction(
        QAccessibleActionInterface::pressAction());
    // Polled so the one request can reach the server; a count above one would be a duplicate
    // check.
    QTRY_COMPARE(server.requests().size(), 1);

    QTRY_VERIFY(!page.f.updateChecker.isChecking());
    // Cleared before the list it captures goes out of scope.
    Accessibility::setObserver({});
    QCOMPARE(updateStatus(page), status);
    // Focus stays on Check Now unless an update was found; then Check Now is hidden and Download
    // holds the focus.
    QCOMPARE(QApplication::focusWidget(), page.child<QWidget>(focusAfter));
    QVERIFY(!reportsUnavailable(checkNow));
    QCOMPARE(server.requests().size(), 1);
    if (focusAfter == QStringLiteral("checkNowButton")) {
        // And it checks again.
        press();
        QVERIFY(page.f.updateChecker.isChecking());
        QTRY_VERIFY(!page.f.updateChecker.isChecking());
        QCOMPARE(server.requests().size(), 2);
        QCOMPARE(QApplication::focusWidget(), checkNow);
    }
}

void GeneralSettingsTest::resetRestoresThisPagesKeys() {
    Page page;
    UserDefaults& d = page.f.defaults;
    // All of this page's keys get non-default values before make(), so the page opens on them and
    // the reset has something to restore.
    d.setBool(QStringLiteral("launchAtLogin"), true);
    page.f.loginItem.setRegistered(true);
    d.setDouble(QStringLiteral("hoverActivationDelay"), 0.1);
    d.setDouble(QStringLiteral("scrollSensitivity"), 20);
    d.setDouble(QStringLiteral("horizontalSwipeSensitivity"), 30);
    d.setDouble(QStringLiteral("collapseDebounceInterval"), 0.45);
    d.setDouble(QStringLiteral("swipeCooldown"), 0.9);
    d.setBool(QStringLiteral("reverseScrollDirection"), true);
    d.setBool(QStringLiteral("showInMenuBar"), false);
    d.setBool(QStringLiteral("todoSwipeActionsEnabled"), false);
    page.f.notchState.setClickWidgetNavigatesToPanel(false);
    page.make();

    // One click restores this page's keys and unregisters the login item with a single call.
    page.click(QStringLiteral("resetButton"));
    QCOMPARE(d.boolValue(QStringLiteral("launchAtLogin")), std::optional<bool>(false));
    QCOMPARE(page.f.loginItem.calls(), QStringList{"unregister"});
    QVERIFY(!page.f.loginItem.isRegistered());
    // These match the defaultText column of the slider table: 0.00s, 5, 15, 0.15s and 0.4s.
    QVERIFY(d.numberValue(QStringLiteral("hoverActivationDelay")) == 0.0);
    QVERIFY(d.numberValue(QStringLiteral("scrollSensitivity")) == 5.0);
    QVERIFY(d.numberValue(QStringLiteral("horizontalSwipeSensitivity")) == 15.0);
    QVERIFY(d.numberValue(QStringLiteral("collapseDebounceInterval")) == 0.15);
    QVERIFY(d.numberValue(QStringLiteral("swipeCooldown")) == 0.4);
    QCOMPARE(d.boolValue(QStringLiteral("reverseScrollDirection")), std::optional<bool>(false));
    QCOMPARE(d.boolValue(QStringLiteral("showInMenuBar")), std::optional<bool>(true));
    // Kept.
    QCOMPARE(d.boolValue(QStringLiteral("todoSwipeActionsEnabled")), std::optional<bool>(false));
    // The click-widget setting also stays off: the reset leaves both of these alone, although
    // their switches are on this page.
    QVERIFY(!page.f.notchState.clickWidgetNavigatesToPanel());
    // And shown.
    QCOMPARE(page.valueText(QStringLiteral("collapseDebounceInterval")), QStringLiteral("0.15s"));
    QVERIFY(!page.child<QCheckBox>(QStringLiteral("launchAtLogin"))->isChecked());
}

void GeneralSettingsTest::resetWithFailingUnregisterLeavesSwitchOn() {
    Page page;
    page.f.defaults.setBool(QStringLiteral("launchAtLogin"), true);
    page.f.loginItem.setRegistered(true);
    page.f.loginItem.setFailure(QStringLiteral("permission denied"));
    page.make();
    page.click(QStringLiteral("resetButton"));
    // Still registered, and the switch says so; nothing is retried.
    QCOMPARE(page.f.loginItem.calls(), QStringList{"unregister"});
    QCOMPARE(page.f.defaults.boolValue(QStringLiteral("launchAtLogin")), std::optional<bool>(true));
    QVERIFY(page.child<QCheckBox>(QStringLiteral("launchAtLogin"))->isChecked());
    // swipeCooldown was never stored in this test, so 0.4 here shows that the reset still wrote
    // the other keys after the failed unregister.
    QVERIFY(page.f.defaults.numberValue(QStringLiteral("swipeCooldown")) == 0.4);
}

void GeneralSettingsTest::bugReportAndVersionLine() {
    Page page;
    page.make();
    page.click(QStringLiteral("reportBugButton"));
    // One click must make exactly one bug report request.
    QCOMPARE(page.f.bugReports, 1);
    QCOMPARE(page.child<QLabel>(QStringLiteral("versionLabel"))->text(),
             QStringLiteral("Tarvelo v1.0.6"));
}

TARVELO_TEST_MAIN(GeneralSettingsTest)
#include "tst_generalsettings.moc"
