#include "settings/GeneralSettingsView.h"
#include "settings/SettingsTestFixture.h"
#include "settings/SettingsView.h"

#include <QCheckBox>
#include <QTabBar>

class SettingsViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tabsInOrderWithSymbols();
    void startsOnGeneralAndKeepsItsSize();
    void changeTakesEffectWhileOpen();
};

void SettingsViewTest::tabsInOrderWithSymbols() {
    SettingsTestFixture f;
    SettingsView view(f.managers(), f.context());
    const QStringList titles = {"General", "Appearance", "Features", "Hover Bar", "Panels"};
    QCOMPARE(view.count(), titles.size());
    for (int i = 0; i < titles.size(); ++i) {
        QCOMPARE(view.tabText(i), titles[i]);
        QVERIFY2(!view.tabIcon(i).pixmap(16, 16).isNull(), qPrintable(titles[i]));
    }
    QVERIFY(qobject_cast<GeneralSettingsView*>(view.widget(0)));
}

void SettingsViewTest::startsOnGeneralAndKeepsItsSize() {
    SettingsTestFixture f;
    {
        SettingsView first(f.managers(), f.context());
        first.show();
        QCOMPARE(first.size(), QSize(500, 500));
        for (int i = first.count() - 1; i >= 0; --i) {
            first.tabBar()->setCurrentIndex(i);
            QCOMPARE(first.size(), QSize(500, 500));
            QVERIFY(first.widget(i)->isVisible());
        }
        first.setCurrentIndex(4);
    }
    // A new window does not remember the tab the last one was on.
    SettingsView second(f.managers(), f.context());
    QCOMPARE(second.currentIndex(), 0);
    QCOMPARE(second.tabText(second.currentIndex()), QStringLiteral("General"));
}

void SettingsViewTest::changeTakesEffectWhileOpen() {
    SettingsTestFixture f;
    SettingsView view(f.managers(), f.context());
    view.show();
    QStringList written;
    connect(&f.defaults, &UserDefaults::changed, this,
            [&written](const QString& key) { written.append(key); });

    auto* reverse = view.findChild<QCheckBox*>(QStringLiteral("reverseScrollDirection"));
    QVERIFY(reverse);
    clickSwitch(reverse);
    QCOMPARE(written, QStringList{"reverseScrollDirection"});
    QCOMPARE(f.defaults.boolValue(QStringLiteral("reverseScrollDirection")),
             std::optional<bool>(true));

    auto* clickWidget = view.findChild<QCheckBox*>(QStringLiteral("clickWidgetNavigatesToPanel"));
    clickSwitch(clickWidget);
    QCOMPARE(f.notchState.clickWidgetNavigatesToPanel(), false);
    QVERIFY(view.isVisible());
}

TARVELO_TEST_MAIN(SettingsViewTest)
#include "tst_settingsview.moc"
