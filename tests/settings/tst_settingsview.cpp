#include "harness/FileSizeLimit.h"
#include "harness/SettingsTestFixture.h"
#include "harness/WheelInput.h"
#include "settings/GeneralSettingsView.h"
#include "settings/SettingsSlider.h"
#include "settings/SettingsView.h"
#include "settings/SettingsWheelGuard.h"
#include "support/StoreWriter.h"
#include "ui/ElidedLabel.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

// What a control shows: a slider's position, a picker's choice, a spin box's value.
QVariant controlValue(const QWidget* control) {
    if (const auto* slider = qobject_cast<const QAbstractSlider*>(control))
        return slider->value();
    if (const auto* combo = qobject_cast<const QComboBox*>(control))
        return combo->currentIndex();
    if (const auto* spin = qobject_cast<const QSpinBox*>(control))
        return spin->value();
    return {};
}

QScrollArea* pageArea(QWidget* control) {
    for (QWidget* w = control->parentWidget(); w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(w))
            return area;
    }
    return nullptr;
}

// A notch over the control in a direction its page can still scroll; returns
// the page's scroll position before it.
int notchOverControl(QWidget* control, QScrollArea* area) {
    area->ensureWidgetVisible(control);
    QCoreApplication::processEvents();
    const QScrollBar* bar = area->verticalScrollBar();
    const int before = bar->value();
    WheelInput::turn(control, before < bar->maximum() ? -1 : 1);
    return before;
}

} // namespace

class SettingsViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tabsInOrderWithSymbols();
    void startsOnGeneralAndKeepsItsSize();
    void changeTakesEffectWhileOpen();
    void wheelScrollsPagesPastControls_data();
    void wheelScrollsPagesPastControls();
    void wheelTakenOnlyByFocusedControl_data();
    void wheelTakenOnlyByFocusedControl();
    void unsavedSettingsShowAQuietLineUntilSaved();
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

void SettingsViewTest::wheelScrollsPagesPastControls_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("control");
    QTest::newRow("General: scroll sensitivity slider") << 0 << "scrollSensitivity"
                                                        << "";
    QTest::newRow("Hover Bar: zone picker") << 3 << "time"
                                            << "zonePicker";
}

// Scrolling a page over its controls scrolls the page and stores nothing;
// once the user has put the focus on a control, the wheel changes it.
void SettingsViewTest::wheelScrollsPagesPastControls() {
    QFETCH(int, tab);
    QFETCH(QString, row);
    QFETCH(QString, control);
    SettingsTestFixture f;
    SettingsView view(f.managers(), f.context());
    if (tab == 3) {
        // The Hover Bar page fits the window at the usual text size; larger
        // text makes it scroll.
        QFont larger = view.font();
        larger.setPointSizeF(larger.pointSizeF() * 1.5);
        view.setFont(larger);
    }
    view.setCurrentIndex(tab);
    view.show();
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    QWidget* rowWidget = view.currentWidget()->findChild<QWidget*>(row);
    QVERIFY(rowWidget);
    QWidget* target = control.isEmpty() ? qobject_cast<SettingsSlider*>(rowWidget)->slider()
                                        : rowWidget->findChild<QWidget*>(control);
    QVERIFY(target && target->isVisible());
    QScrollArea* area = pageArea(target);
    QVERIFY(area);
    QTRY_VERIFY(area->verticalScrollBar()->maximum() > 0);
    QSignalSpy stored(&f.defaults, &UserDefaults::changed);
    QSignalSpy layout(&f.hoverLayoutManager, &HoverLayoutManager::placementsChanged);
    const QVariant shown = controlValue(target);

    const int before = notchOverControl(target, area);
    QVERIFY(area->verticalScrollBar()->value() != before);
    QCOMPARE(controlValue(target), shown);
    QVERIFY(!target->hasFocus());
    QCOMPARE(stored.count(), 0);
    QCOMPARE(layout.count(), 0);

    target->setFocus(Qt::TabFocusReason);
    QVERIFY(target->hasFocus());
    const int scrolled = area->verticalScrollBar()->value();
    // Towards the middle of its range, whichever end it is at.
    const bool atStart = controlValue(target).toInt() == 0;
    WheelInput::turn(target, atStart ? -1 : 1);
    QVERIFY(controlValue(target) != shown);
    QCOMPARE(area->verticalScrollBar()->value(), scrolled);
    QVERIFY(stored.count() + layout.count() > 0);
}

void SettingsViewTest::wheelTakenOnlyByFocusedControl_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("slider") << "slider";
    QTest::newRow("picker") << "picker";
    QTest::newRow("spin box") << "spin";
}

// Every control that a wheel changes, on any page and made at any time.
void SettingsViewTest::wheelTakenOnlyByFocusedControl() {
    QFETCH(QString, kind);
    QWidget root;
    root.resize(300, 200);
    new SettingsWheelGuard(&root);
    auto* area = new QScrollArea(&root);
    area->resize(300, 200);
    area->setWidgetResizable(true);
    auto* page = new QWidget;
    auto* rows = new QVBoxLayout(page);
    rows->addSpacing(150);
    area->setWidget(page);
    root.show();
    root.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&root));

    // Made after the window is shown, as rows that a page adds later.
    QWidget* control = nullptr;
    if (kind == QLatin1String("slider")) {
        auto* slider = new QSlider(Qt::Horizontal);
        slider->setRange(0, 10);
        slider->setValue(5);
        control = slider;
    } else if (kind == QLatin1String("picker")) {
        auto* combo = new QComboBox;
        combo->addItems({"One", "Two", "Three"});
        combo->setCurrentIndex(1);
        control = combo;
    } else {
        auto* spin = new QSpinBox;
        spin->setValue(5);
        control = spin;
    }
    rows->addWidget(control);
    rows->addSpacing(300);
    QTRY_VERIFY(control->isVisible() && area->verticalScrollBar()->maximum() > 0);

    WheelInput::turn(control, -1);
    QCOMPARE(controlValue(control), kind == QLatin1String("picker") ? QVariant(1) : QVariant(5));
    QVERIFY(!control->hasFocus());
    QVERIFY(area->verticalScrollBar()->value() > 0);

    control->setFocus(Qt::TabFocusReason);
    WheelInput::turn(control, 1);
    QVERIFY(controlValue(control) != (kind == QLatin1String("picker") ? QVariant(1) : QVariant(5)));
}

// A change the disk does not take: the window says so in one line under the
// pages, on every tab, until the retry gets it there.
void SettingsViewTest::unsavedSettingsShowAQuietLineUntilSaved() {
    SettingsTestFixture f;
    SettingsView view(f.managers(), f.context());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    ElidedLabel* status = view.saveStatus();
    QVERIFY(!status->isVisibleTo(&view));
    const int fullHeight = view.currentWidget()->height();
    // Where a page ends, in the window.
    const auto pageBottom = [&view] {
        QWidget* page = view.currentWidget();
        return page->mapTo(&view, QPoint(0, page->height())).y();
    };

    FileSizeLimit disk;
    if (!disk.limit(0))
        QSKIP("file sizes cannot be limited here");
    clickSwitch(view.findChild<QCheckBox*>(QStringLiteral("reverseScrollDirection")));
    QTRY_VERIFY(status->isVisibleTo(&view));
    QCOMPARE(status->text(), QStringLiteral("Not saved: File too large"));
    QCOMPARE(QAccessible::queryAccessibleInterface(status)->text(QAccessible::Name),
             QStringLiteral("Not saved: File too large"));
    // The line covers nothing of the page, on this tab and the next.
    QVERIFY(pageBottom() <= status->y());
    QVERIFY(status->geometry().bottom() < view.height());
    QVERIFY(status->height() > 0);
    QTest::mouseClick(view.tabBar(), Qt::LeftButton, {}, view.tabBar()->tabRect(1).center());
    QCOMPARE(view.currentIndex(), 1);
    QVERIFY(status->isVisibleTo(&view));
    QVERIFY(pageBottom() <= status->y());

    // Space again: the next retry saves the change; the line goes and the
    // pages take their room back.
    disk.lift();
    QVERIFY(f.defaults.writer()->retry());
    QVERIFY(!status->isVisibleTo(&view));
    QCOMPARE(view.currentWidget()->height(), fullHeight);
    QCOMPARE(
        UserDefaults(f.defaults.filePath()).boolValue(QStringLiteral("reverseScrollDirection")),
        std::optional<bool>(true));
}

TARVELO_TEST_MAIN(SettingsViewTest)
#include "tst_settingsview.moc"
