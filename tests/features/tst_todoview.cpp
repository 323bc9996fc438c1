#include "extensions/NotchColors.h"
#include "features/todo/TodoExpandedView.h"
#include "features/todo/TodoManager.h"
#include "support/TestEnvironment.h"
#include "views/components/ElidedLabel.h"
#include "views/components/SwipeRow.h"
#include "views/components/SwipeRowList.h"
#include "views/components/SymbolButton.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <memory>

namespace {

void sendMouseAt(QWidget* target, QEvent::Type type, const QPointF& global,
                 Qt::MouseButtons buttons) {
    // The local position is mapped from the global point; `buttons` is left while pressed or
    // moving and none on release.
    QMouseEvent event(type, target->mapFromGlobal(global), global, Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// A left-button drag that starts on `target` (a widget inside a row, which
// keeps the mouse while the row moves) and goes dx sideways on the screen.
void drag(QWidget* target, double dx) {
    const QPointF start =
        target->mapToGlobal(QPointF(target->width() / 2.0, target->height() / 2.0));
    sendMouseAt(target, QEvent::MouseButtonPress, start, Qt::LeftButton);
    // Four equal steps of dx/4, one pixel below the start, ending at the full dx.
    for (int step = 1; step <= 4; ++step)
        sendMouseAt(target, QEvent::MouseMove, start + QPointF(dx * step / 4, 1), Qt::LeftButton);
    sendMouseAt(target, QEvent::MouseButtonRelease, start + QPointF(dx, 1), Qt::NoButton);
}

bool showsText(QWidget& view, const QString& text) {
    for (QLabel* label : view.findChildren<QLabel*>()) {
        if (label->text() == text && label->isVisibleTo(&view))
            return true;
    }
    return false;
}

// The colour that fills most of a widget as drawn.
QColor fillOf(QWidget* widget) {
    // Samples pixel (2, 2) of the grabbed image, just inside the corner, so the result stands for
    // the fill only if that spot carries it.
    const QImage image = widget->grab().toImage();
    return image.pixelColor(2, 2);
}

// dir comes before manager so the store path exists, and view is last so it is destroyed before
// the manager.
struct Panel {
    QTemporaryDir dir;
    TodoManager manager{dir.filePath(TodoManager::fileName), {}, {}};
    std::unique_ptr<TodoExpandedView> view;

    Panel() {
        view = std::make_unique<TodoExpandedView>(&manager);
        view->resize(526, 160);
        view->show();
    }
    QLineEdit* field() const { return view->findChild<QLineEdit*>(); }
    SymbolButton* addButton() const {
        return view->findChild<SymbolButton*>(QStringLiteral("addButton"));
    }
    SwipeRowList* list() const { return view->findChild<SwipeRowList*>(); }
    // `index` follows manager.items(); here index 0 is the oldest task, at the top.
    SwipeRow* row(int index) const { return list()->row(manager.items().at(index).id); }
    ElidedLabel* title(int index) const { return row(index)->findChild<ElidedLabel*>(); }
    SymbolButton* check(int index) const {
        return row(index)->findChild<SymbolButton*>(QStringLiteral("checkButton"));
    }
    void type(const QString& text) const {
        QTest::keyClicks(field(), text);
        QTest::keyClick(field(), Qt::Key_Return);
    }
    // "title" for an open task, "title+" for a done one.
    QStringList marks() const {
        QStringList out;
        for (const TodoItem& item : manager.items())
            out.append(item.title + (item.isCompleted ? QStringLiteral("+") : QString()));
        return out;
    }
    QMenu* openContextMenu() const {
        // The event goes to the list's viewport; the last QMenu found under the view is returned,
        // or null when there is none.
        QWidget* onList = list()->viewport();
        const QPoint at(5, 5);
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, onList->mapToGlobal(at));
        QApplication::sendEvent(onList, &click);
        const QList<QMenu*> menus = view->findChildren<QMenu*>();
        return menus.isEmpty() ? nullptr : menus.last();
    }
};

} // namespace

class TodoViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void typedTaskShowsOpenAtTheBottom();
    void blankFieldAddsNothingButKeepsFocus();
    void addButtonFollowsTheTrimmedText_data();
    void addButtonFollowsTheTrimmedText();
    void emptyStateTakesTheListsPlace();
    void checkButtonTicksAndUnticks();
    void clearCompletedFollowsTheDoneTasks();
    void leadingSwipeMarksDoneAndUndoes();
    void fullSwipes_data();
    void fullSwipes();
    void longTitleShowsOneLineCutAtTheEnd();
};

void TodoViewTest::typedTaskShowsOpenAtTheBottom() {
    Panel panel;
    panel.type(QStringLiteral("first"));
    // The leading spaces and trailing tab are trimmed, and the new task lands after the first.
    panel.type(QStringLiteral("  second\t"));
    QCOMPARE(panel.marks(), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    QCOMPARE(panel.field()->text(), QString());

    SwipeRow* last = panel.row(1);
    QVERIFY(last->isVisible());
    // The later task sits lower on screen than the earlier one.
    QVERIFY(last->mapTo(panel.view.get(), QPoint()).y() >
            panel.row(0)->mapTo(panel.view.get(), QPoint()).y());
    QCOMPARE(panel.title(1)->text(), QStringLiteral("second"));
    // An open task shows the "circle" symbol, a white title and a fully transparent strike line.
    QCOMPARE(panel.check(1)->symbol(), QStringLiteral("circle"));
    QCOMPARE(panel.title(1)->color().rgba(), QColor(Qt::white).rgba());
    QCOMPARE(panel.title(1)->strikeColor().alpha(), 0);
}

void TodoViewTest::blankFieldAddsNothingButKeepsFocus() {
    Panel panel;
    QVERIFY(QTest::qWaitForWindowActive(panel.view.get()));
    QTRY_VERIFY(panel.field()->hasFocus());

    panel.type(QStringLiteral("   "));
    QVERIFY(panel.manager.items().isEmpty());
    QVERIFY(!QFile::exists(panel.manager.storagePath()));
    QCOMPARE(panel.field()->text(), QString());
    QVERIFY(panel.field()->hasFocus());
}

void TodoViewTest::addButtonFollowsTheTrimmedText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("spaces and tabs") << QStringLiteral("\t  \t") << false;
    QTest::newRow("a letter after spaces") << QStringLiteral("   a") << true;
}

void TodoViewTest::addButtonFollowsTheTrimmedText() {
    QFETCH(QString, text);
    QFETCH(bool, enabled);
    Panel panel;
    panel.field()->insert(text);
    QCOMPARE(panel.addButton()->isEnabled(), enabled);
    QTest::mouseClick(panel.addButton(), Qt::LeftButton);
    QCOMPARE(panel.manager.items().size(), enabled ? 1 : 0);
    // When nothing is added, the field keeps what was typed.
    QCOMPARE(panel.field()->text(), enabled ? QString() : text);
}

void TodoViewTest::emptyStateTakesTheListsPlace() {
    Panel panel;
    QVERIFY(showsText(*panel.view, QStringLiteral("No tasks yet")));
    QVERIFY(!panel.list()->isVisible());

    panel.type(QStringLiteral("task"));
    QVERIFY(!showsText(*panel.view, QStringLiteral("No tasks yet")));
    QVERIFY(panel.list()->isVisible());

    // Removing the only task brings the empty-state label back.
    panel.manager.removeItem(panel.manager.items().first());
    QVERIFY(showsText(*panel.view, QStringLiteral("No tasks yet")));
    QVERIFY(!panel.list()->isVisible());
}

void TodoViewTest::checkButtonTicksAndUnticks() {
    Panel panel;
    panel.type(QStringLiteral("water plants"));
    panel.type(QStringLiteral("other"));

    // One click toggles the item at once, while its look follows through the fade.
    QTest::mouseClick(panel.check(0), Qt::LeftButton);
    QCOMPARE(panel.marks(),
             (QStringList{QStringLiteral("water plants+"), QStringLiteral("other")}));
    // The look follows within the short fade.
    QTRY_COMPARE(panel.check(0)->symbol(), QStringLiteral("checkmark.circle.fill"));
    QTRY_COMPARE(panel.title(0)->color().rgba(), NotchColors::tertiary().rgba());
    QTRY_COMPARE(panel.title(0)->strikeColor().alpha(), 255);
    const QImage drawn = panel.check(0)->grab().toImage();
    // Sampled three pixels above the centre, where the filled check is expected to show green.
    const QColor centre = drawn.pixelColor(drawn.width() / 2, drawn.height() / 2 - 3);
    QVERIFY2(centre.green() > 150 && centre.red() < 120, qPrintable(centre.name()));

    // A second click reopens the task and restores the open look.
    QTest::mouseClick(panel.check(0), Qt::LeftButton);
    QCOMPARE(panel.marks(), (QStringList{QStringLiteral("water plants"), QStringLiteral("other")}));
    QTRY_COMPARE(panel.check(0)->symbol(), QStringLiteral("circle"));
    QTRY_COMPARE(panel.title(0)->strikeColor().alpha(), 0);
    QCOMPARE(panel.title(0)->color().rgba(), QColor(Qt::white).rgba());
}

void TodoViewTest::clearCompletedFollowsTheDoneTasks() {
    Panel panel;
    panel.type(QStringLiteral("a"));
    panel.type(QStringLiteral("b"));
    panel.type(QStringLiteral("c"));

    QMenu* menu = panel.openContextMenu();
    QVERIFY(menu);
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("Clear Completed"));
    // The menu's single action is disabled while no task is done.
    QVERIFY(!menu->actions().first()->isEnabled());
    // Closed before the menu is opened again.
    menu->close();

    // Ticks "b"; clearing then removes only that task, and the list drops its row id to match.
    QTest::mouseClick(panel.check(1), Qt::LeftButton);
    menu = panel.openContextMenu();
    QVERIFY(menu->actions().first()->isEnabled());
    menu->actions().first()->trigger();
    QCOMPARE(panel.marks(), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
    QCOMPARE(panel.list()->ids().size(), 2);
}

void TodoViewTest::leadingSwipeMarksDoneAndUndoes() {
    Panel panel;
    panel.type(QStringLiteral("task"));
    SwipeRow* row = panel.row(0);

    drag(panel.title(0), 50);
    QTRY_COMPARE(row->offset(), SwipeRow::actionWidth);
    QCOMPARE(row->leadingButton()->text(), QStringLiteral("Done"));
    // The Done action's fill must fall in a mostly green range.
    const QColor done = fillOf(row->leadingButton());
    QVERIFY2(done.green() > 180 && done.red() < 100 && done.blue() < 120, qPrintable(done.name()));
    QTest::mouseClick(row->leadingButton(), Qt::LeftButton);
    QCOMPARE(panel.marks(), QStringList{QStringLiteral("task+")});
    QTRY_COMPARE(row->offset(), 0.0);

    drag(panel.title(0), 50);
    QTRY_COMPARE(row->offset(), SwipeRow::actionWidth);
    // Once the task is done, the same leading action becomes Undo, with a different fill range,
    // and clicking it reopens the task.
    QCOMPARE(row->leadingButton()->text(), QStringLiteral("Undo"));
    const QColor undo = fillOf(row->leadingButton());
    QVERIFY2(undo.red() > 230 && undo.green() > 130 && undo.green() < 180 && undo.blue() < 40,
             qPrintable(undo.name()));
    QTest::mouseClick(row->leadingButton(), Qt::LeftButton);
    QCOMPARE(panel.marks(), QStringList{QStringLiteral("task")});
}

void TodoViewTest::fullSwipes_data() {
    QTest::addColumn<double>("dx");
    QTest::addColumn<QStringList>("after");
    QTest::newRow("right marks done")
        << 400.0 << QStringList{QStringLiteral("a+"), QStringLiteral("b")};
    QTest::newRow("left deletes") << -400.0 << QStringList{QStringLiteral("b")};
}

void TodoViewTest::fullSwipes() {
    QFETCH(double, dx);
    QFETCH(QStringList, after);
    Panel panel;
    panel.type(QStringLiteral("a"));
    panel.type(QStringLiteral("b"));

    drag(panel.title(0), dx);
    QCOMPARE(panel.marks(), after);
    // Polled until both the list's ids and the SwipeRow widgets shrink to the manager's count.
    QTRY_COMPARE(panel.list()->ids().size(), after.size());
    QTRY_COMPARE(panel.view->findChildren<SwipeRow*>().size(), after.size());
}

void TodoViewTest::longTitleShowsOneLineCutAtTheEnd() {
    Panel panel;
    QString longTitle;
    // Forty words, far more than fits one line.
    for (int i = 0; i < 40; ++i)
        longTitle += QStringLiteral("step%1 ").arg(i);
    panel.type(longTitle);
    panel.type(QStringLiteral("short"));

    QTRY_VERIFY(panel.title(0)->width() > 100);
    const QStringList lines = panel.title(0)->visibleLines();
    // A task title is cut to a single line ending in an ellipsis, so its row is as tall as a short
    // task's row.
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines.first().startsWith(QStringLiteral("step0 step1")));
    QVERIFY(lines.first().endsWith(QChar(0x2026)));
    QCOMPARE(panel.row(0)->height(), panel.row(1)->height());
}

TARVELO_TEST_MAIN(TodoViewTest)
#include "tst_todoview.moc"
