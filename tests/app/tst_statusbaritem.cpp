#include "app/AppDelegate.h"
#include "harness/FakeDesktop.h"
#include "harness/TestEnvironment.h"

#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>

#include <memory>

Q_DECLARE_METATYPE(QColor)

namespace {
struct Fixture : FakeDesktop {
    std::unique_ptr<AppDelegate> delegate = std::make_unique<AppDelegate>(&defaults, platform());
};

// How far the icon, laid over a tray of this colour, stands out from it at most.
int strongestContrast(const QPixmap& icon, const QColor& tray) {
    QImage shown(icon.size(), QImage::Format_ARGB32);
    shown.fill(tray);
    QPainter(&shown).drawPixmap(0, 0, icon);
    int strongest = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x)
            strongest = std::max(strongest, std::abs(qGray(shown.pixel(x, y)) - qGray(tray.rgb())));
    }
    return strongest;
}
} // namespace

class StatusBarItemTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shownBeforeAnyTrayRuns();
    void trayIconSwitchShowsAndHidesIt();
    void iconReadsOnEveryTray_data();
    void iconReadsOnEveryTray();
    void menuShowsOnlyKeysItAnswersWhileOpen();
};

void StatusBarItemTest::shownBeforeAnyTrayRuns() {
    // No tray here (as at login, before the desktop's panel is up): the icon
    // is shown all the same, so that it docks once a tray appears.
    QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
    LogCapture log;
    Fixture f;
    f.delegate->setupStatusBar();
    QVERIFY(f.delegate->statusBarItem());
    QVERIFY(f.delegate->statusBarItem()->isVisible());
    QCOMPARE(f.delegate->statusBarItem()->contextMenu(), f.delegate->statusMenu());
    QVERIFY(log.contains("No system tray available — tray icon will be invisible"));
    QVERIFY(!log.contains("Tray icon set"));
}

void StatusBarItemTest::trayIconSwitchShowsAndHidesIt() {
    Fixture f;
    f.defaults.setBool(QStringLiteral("showInMenuBar"), false);
    f.delegate->setupStatusBar();
    // Off from the start: the menu exists (the notch's own menu leads to
    // Settings), the icon is not shown.
    QVERIFY(f.delegate->statusBarItem());
    QVERIFY(!f.delegate->statusBarItem()->isVisible());
    // The General page's switch acts at once, both ways.
    f.defaults.setBool(QStringLiteral("showInMenuBar"), true);
    QVERIFY(f.delegate->statusBarItem()->isVisible());
    f.defaults.setBool(QStringLiteral("showInMenuBar"), false);
    QVERIFY(!f.delegate->statusBarItem()->isVisible());
}

void StatusBarItemTest::iconReadsOnEveryTray_data() {
    QTest::addColumn<QColor>("tray");
    QTest::addColumn<int>("size");
    QTest::newRow("dark, 16") << QColor(Qt::black) << 16;
    QTest::newRow("dark, 22") << QColor(40, 40, 40) << 22;
    QTest::newRow("light, 22") << QColor(Qt::white) << 22;
    QTest::newRow("light, 32") << QColor(235, 235, 235) << 32;
}

void StatusBarItemTest::iconReadsOnEveryTray() {
    QFETCH(QColor, tray);
    QFETCH(int, size);
    Fixture f;
    f.delegate->setupStatusBar();
    const QIcon icon = f.delegate->statusBarItem()->icon();
    // A tray looks a named icon up in the icon theme, which has none of ours:
    // it must take the pixmaps.
    QCOMPARE(icon.name(), QString());
    const QPixmap pixmap = icon.pixmap(QSize(size, size));
    QCOMPARE(pixmap.size(), QSize(size, size));
    QVERIFY2(strongestContrast(pixmap, tray) > 180, qPrintable(tray.name()));
}

void StatusBarItemTest::menuShowsOnlyKeysItAnswersWhileOpen() {
    Fixture f;
    f.delegate->setTerminate([] {});
    f.delegate->setupStatusBar();
    QMenu* menu = f.delegate->statusMenu();
    QList<QAction*> actions = menu->actions();
    for (qsizetype i = 0; i < actions.size(); ++i) {
        if (QMenu* submenu = actions.at(i)->menu())
            actions.append(submenu->actions());
    }
    QStringList ran;
    for (QAction* action : std::as_const(actions))
        connect(action, &QAction::triggered, menu, [&ran, action] { ran << action->text(); });

    // The keys such menus are known for, and any key an item shows: pressed
    // with the menu open, a key an item shows runs that item, any other
    // runs nothing.
    QList<QKeySequence> keys{QKeySequence(QStringLiteral("Ctrl+N")),
                             QKeySequence(QStringLiteral("Ctrl+,")),
                             QKeySequence(QStringLiteral("Ctrl+Q"))};
    for (const QAction* action : std::as_const(actions)) {
        if (!action->shortcut().isEmpty() && !keys.contains(action->shortcut()))
            keys.append(action->shortcut());
    }
    for (const QKeySequence& key : std::as_const(keys)) {
        QStringList expected;
        for (const QAction* action : std::as_const(actions)) {
            if (action->shortcut() == key)
                expected << action->text();
        }
        ran.clear();
        menu->popup(QPoint(10, 10));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QTest::keySequence(menu, key);
        QCOMPARE(ran, expected);
        menu->hide();
    }
}

TARVELO_TEST_MAIN(StatusBarItemTest)
#include "tst_statusbaritem.moc"
