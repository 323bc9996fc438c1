#include "extensions/NotchColors.h"
#include "features/todo/TodoExpandedView.h"
#include "features/todo/TodoListModel.h"
#include "features/todo/TodoManager.h"
#include "features/todo/TodoRowContent.h"
#include "harness/FileSizeLimit.h"
#include "harness/RowListDriver.h"
#include "harness/TestEnvironment.h"
#include "support/StoreWriter.h"
#include "support/UserDefaults.h"
#include "ui/ElidedLabel.h"
#include "ui/SwipeListView.h"
#include "ui/SymbolButton.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>

#include <memory>

namespace {

using namespace RowListDriver;

// Counts only labels that would be visible if the view were shown, so hidden placeholder labels
// with the same text do not match.
bool showsText(QWidget& view, const QString& text) {
    for (QLabel* label : view.findChildren<QLabel*>()) {
        if (label->text() == text && label->isVisibleTo(&view))
            return true;
    }
    return false;
}

// Returns null when the menu has no action with this text.
QAction* menuAction(const QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Members are built in the order declared: the folder exists before the manager uses its path, and
// the view, declared last, is destroyed before the manager and settings it refers to.
struct Panel {
    QTemporaryDir dir;
    UserDefaults defaults{testEnvironment().freshSettingsPath()};
    // Passes empty id and date functions.
    TodoManager manager{dir.filePath(TodoManager::fileName), {}, {}};
    std::unique_ptr<TodoExpandedView> view;

    Panel() {
        view = std::make_unique<TodoExpandedView>(&manager, &defaults);
        view->resize(526, 160);
        view->show();
    }
    QLineEdit* field() const { return view->findChild<QLineEdit*>(); }
    SymbolButton* addButton() const {
        return view->findChild<SymbolButton*>(QStringLiteral("addButton"));
    }
    SwipeListView* list() const { return view->list(); }
    QModelIndex index(int row) const { return list()->model()->index(row, 0); }
    double offset(int row) const { return list()->offset(index(row)); }
    // The check button's rectangle in viewport coordinates, worked out the way the delegate lays
    // out a row: from the row's rectangle to its content area, then to the button within it.
    QRect check(int row) const {
        return view->rowDelegate()->buttonRect(SwipeRowDelegate::contentRect(rowRect(list(), row)),
                                               index(row));
    }
    // How done the row looks, from 0 for open to 1 for done; it moves between them over a short
    // fade.
    double done(int row) const { return view->rowDelegate()->doneAmount(index(row)); }
    // The most colourful pixel of the check symbol as drawn.
    QColor checkColour(int row) const {
        const QImage shown = list()->viewport()->grab().toImage();
        const QRect box = check(row);
        // Black scores zero, so a symbol with no pixel greener than it is red comes back as black.
        QColor most(Qt::black);
        for (int y = box.top(); y <= box.bottom(); ++y) {
            for (int x = box.left(); x <= box.right(); ++x) {
                const QColor c = shown.pixelColor(x, y);
                if (c.green() - c.red() > most.green() - most.red())
                    most = c;
            }
        }
        return most;
    }
    // Types the text and commits it with Return, the same way a user adds a task.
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
    // Sends a mouse context-menu event at a viewport point and returns the last QMenu found under
    // the view, or null if the view made none.
    QMenu* openContextMenu(const QPoint& at) const {
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, list()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list()->viewport(), &click);
        const QList<QMenu*> menus = view->findChildren<QMenu*>();
        return menus.isEmpty() ? nullptr : menus.last();
    }
};

// The thresholds accept the done check's green and reject white, grey and black.
bool isGreen(const QColor& c) {
    return c.green() > 150 && c.red() < 120;
}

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
    void swipeSwitchReadAtEachSwipe();
    void keyboardAndScreenReaderReachTasks();
    void manyTasksOpenAtOnce();
    void tickOnAFullDiskShowsItIsNotSaved();
};

void TodoViewTest::typedTaskShowsOpenAtTheBottom() {
    Panel panel;
    panel.type(QStringLiteral("first"));
    // The spaces and tab around "second" are trimmed before it is stored, and the field is empty
    // again after each task.
    panel.type(QStringLiteral("  second\t"));
    QCOMPARE(panel.marks(), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    QCOMPARE(panel.field()->text(), QString());

    QCOMPARE(texts(panel.list()), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    // The second task's row lies wholly below the first.
    QVERIFY(rowRect(panel.list(), 1).top() > rowRect(panel.list(), 0).bottom());
    QCOMPARE(panel.done(1), 0.0);
    // An open task: an empty circle, a white title and a fully transparent strike-through.
    const TodoRowContent::Look open = TodoRowContent::look(panel.done(1));
    QCOMPARE(open.symbol, QStringLiteral("circle"));
    QCOMPARE(open.titleColor.rgba(), QColor(Qt::white).rgba());
    QCOMPARE(open.strikeColor.alpha(), 0);
    QVERIFY(!isGreen(panel.checkColour(1)));
}

void TodoViewTest::blankFieldAddsNothingButKeepsFocus() {
    Panel panel;
    // Focus can only be checked once the window is active; the field takes it after the view
    // shows.
    QVERIFY(QTest::qWaitForWindowActive(panel.view.get()));
    QTRY_VERIFY(panel.field()->hasFocus());

    panel.type(QStringLiteral("   "));
    // A blank entry adds no task and creates no file, and focus stays in the field.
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
    // Inserts the text without pressing Return, so only the button can add it.
    panel.field()->insert(text);
    QCOMPARE(panel.addButton()->isEnabled(), enabled);
    // Clicking a disabled button adds nothing and leaves the typed text in the field.
    QTest::mouseClick(panel.addButton(), Qt::LeftButton);
    QCOMPARE(panel.manager.items().size(), enabled ? 1 : 0);
    QCOMPARE(panel.field()->text(), enabled ? QString() : text);
}

void TodoViewTest::emptyStateTakesTheListsPlace() {
    Panel panel;
    // With no tasks a placeholder text replaces the list.
    QVERIFY(showsText(*panel.view, QStringLiteral("No tasks yet")));
    QVERIFY(!panel.list()->isVisible());

    panel.type(QStringLiteral("task"));
    QVERIFY(!showsText(*panel.view, QStringLiteral("No tasks yet")));
    QVERIFY(panel.list()->isVisible());

    // Removing the last task through the manager brings the placeholder back.
    panel.manager.removeItem(panel.manager.items().first());
    QVERIFY(showsText(*panel.view, QStringLiteral("No tasks yet")));
    QVERIFY(!panel.list()->isVisible());
}

void TodoViewTest::checkButtonTicksAndUnticks() {
    Panel panel;
    panel.type(QStringLiteral("water plants"));
    panel.type(QStringLiteral("other"));

    // One click on the check ticks the task in the manager at once.
    click(panel.list(), panel.check(0).center());
    QCOMPARE(panel.marks(),
             (QStringList{QStringLiteral("water plants+"), QStringLiteral("other")}));
    // The look follows within the short fade.
    QVERIFY(panel.done(0) < 1.0);
    QTRY_COMPARE(panel.done(0), 1.0);
    const TodoRowContent::Look done = TodoRowContent::look(panel.done(0));
    QCOMPARE(done.symbol, QStringLiteral("checkmark.circle.fill"));
    QCOMPARE(done.titleColor.rgba(), NotchColors::tertiary().rgba());
    QCOMPARE(done.strikeColor.alpha(), 255);
    // The drawn check of the done row is green, that of the open row is not.
    QVERIFY2(isGreen(panel.checkColour(0)), qPrintable(panel.checkColour(0).name()));
    QVERIFY(!isGreen(panel.checkColour(1)));

    // A second click unticks, and the look fades back to open.
    click(panel.list(), panel.check(0).center());
    QCOMPARE(panel.marks(), (QStringList{QStringLiteral("water plants"), QStringLiteral("other")}));
    QTRY_COMPARE(panel.done(0), 0.0);
    QVERIFY(!isGreen(panel.checkColour(0)));
}

void TodoViewTest::clearCompletedFollowsTheDoneTasks() {
    Panel panel;
    panel.type(QStringLiteral("a"));
    panel.type(QStringLiteral("b"));
    panel.type(QStringLiteral("c"));

    // Below the rows: the list's own item alone.
    const QPoint belowRows(20, rowRect(panel.list(), 2).bottom() + 10);
    // With no task done the one action is there but off.
    QMenu* menu = panel.openContextMenu(belowRows);
    QVERIFY(menu);
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("Clear Completed"));
    QVERIFY(!menu->actions().first()->isEnabled());
    menu->close();

    // Ticks "b", so the list now has a done task.
    click(panel.list(), panel.check(1).center());
    // On a row: the row's actions first.
    menu = panel.openContextMenu(rowRect(panel.list(), 0).center());
    // The two row actions come first on the menu.
    QCOMPARE(menu->actions().size(), 4);
    QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("Done"));
    QCOMPARE(menu->actions().at(1)->text(), QStringLiteral("Delete"));
    QAction* clear = menuAction(menu, QStringLiteral("Clear Completed"));
    // Enabled because "b" is done, though the row clicked on, "a", is open.
    QVERIFY(clear->isEnabled());
    clear->trigger();
    QCOMPARE(panel.marks(), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
    QCOMPARE(texts(panel.list()), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
}

void TodoViewTest::leadingSwipeMarksDoneAndUndoes() {
    Panel panel;
    panel.type(QStringLiteral("task"));
    SwipeListView* list = panel.list();
    const auto revealedColour = [list] {
        return list->viewport()->grab().toImage().pixelColor(list->revealedActionRect().topLeft() +
                                                             QPoint(2, 2));
    };

    // A 50 px drag settles with the row open by exactly one action's width.
    drag(list, 0, 50);
    QTRY_COMPARE(panel.offset(0), SwipeListView::actionWidth);
    QCOMPARE(list->action(panel.index(0), SwipeListView::Edge::leading)->label,
             QStringLiteral("Done"));
    const QColor done = revealedColour();
    // The revealed Done action is drawn green.
    QVERIFY2(done.green() > 180 && done.red() < 100 && done.blue() < 120, qPrintable(done.name()));
    // Tapping the revealed action runs it and closes the row.
    click(list, list->revealedActionRect().center());
    QCOMPARE(panel.marks(), QStringList{QStringLiteral("task+")});
    QTRY_COMPARE(panel.offset(0), 0.0);

    drag(list, 0, 50);
    // The same swipe on a done task offers Undo in place of Done.
    QTRY_COMPARE(panel.offset(0), SwipeListView::actionWidth);
    QCOMPARE(list->action(panel.index(0), SwipeListView::Edge::leading)->label,
             QStringLiteral("Undo"));
    const QColor undo = revealedColour();
    // Undo is drawn with strong red, medium green and little blue, unlike Done.
    QVERIFY2(undo.red() > 230 && undo.green() > 130 && undo.green() < 180 && undo.blue() < 40,
             qPrintable(undo.name()));
    click(list, list->revealedActionRect().center());
    QCOMPARE(panel.marks(), QStringList{QStringLiteral("task")});
}

void TodoViewTest::fullSwipes_data() {
    QTest::addColumn<double>("dx");
    QTest::addColumn<QStringList>("after");
    QTest::newRow("right marks done")
        << 400.0 << QStringList{QStringLiteral("a+"), QStringLiteral("b")};
    // A long drag to the left deletes the task.
    QTest::newRow("left deletes") << -400.0 << QStringList{QStringLiteral("b")};
}

void TodoViewTest::fullSwipes() {
    QFETCH(double, dx);
    QFETCH(QStringList, after);
    Panel panel;
    panel.type(QStringLiteral("a"));
    panel.type(QStringLiteral("b"));

    drag(panel.list(), 0, dx);
    QCOMPARE(panel.marks(), after);
    // The model loses the deleted row as well as the manager.
    QCOMPARE(panel.list()->model()->rowCount(), after.size());
    QTRY_COMPARE(panel.offset(0), 0.0);
}

void TodoViewTest::longTitleShowsOneLineCutAtTheEnd() {
    Panel panel;
    QString longTitle;
    // Forty words of the form "stepN ", far more than one row can show.
    for (int i = 0; i < 40; ++i)
        longTitle += QStringLiteral("step%1 ").arg(i);
    panel.type(longTitle);
    panel.type(QStringLiteral("short"));

    const int contentWidth = SwipeRowDelegate::contentRect(rowRect(panel.list(), 0)).width();
    // Asks the delegate for the title text it would draw at the row's content width.
    const QString shown =
        panel.view->rowDelegate()->visibleTitle(panel.index(0).data().toString(), contentWidth);
    QVERIFY(shown.startsWith(QStringLiteral("step0 step1")));
    QVERIFY(shown.endsWith(QChar(0x2026)));
    // The long title stays on one line, so both rows have the same height.
    QCOMPARE(rowRect(panel.list(), 0).height(), rowRect(panel.list(), 1).height());
}

void TodoViewTest::swipeSwitchReadAtEachSwipe() {
    Panel panel;
    panel.type(QStringLiteral("a"));
    panel.type(QStringLiteral("b"));

    // Switched off after the panel opened: swipes do nothing.
    panel.defaults.setBool(TodoExpandedView::swipeActionsKey, false);
    drag(panel.list(), 0, 400);
    drag(panel.list(), 1, -400);
    // A horizontal wheel scroll, the other way a row can be swiped, is ignored as well.
    wheel(panel.list(), rowRect(panel.list(), 0).center(), QPoint(), QPoint(-240, 0),
          Qt::NoScrollPhase);
    // No row moved and no task changed.
    QCOMPARE(panel.offset(0), 0.0);
    QCOMPARE(panel.marks(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // The check button still works.
    click(panel.list(), panel.check(0).center());
    QCOMPARE(panel.marks(), (QStringList{QStringLiteral("a+"), QStringLiteral("b")}));

    // And back on: the next swipe works.
    panel.defaults.setBool(TodoExpandedView::swipeActionsKey, true);
    // Turned back on, the very next swipe deletes "b".
    drag(panel.list(), 1, -400);
    QCOMPARE(panel.marks(), QStringList{QStringLiteral("a+")});
}

void TodoViewTest::keyboardAndScreenReaderReachTasks() {
    Panel panel;
    panel.type(QStringLiteral("call Ada"));
    panel.type(QStringLiteral("post letter"));

    // Tab leaves the field for the list (the add button is off while the field is empty).
    QVERIFY(QTest::qWaitForWindowActive(panel.view.get()));
    QTRY_VERIFY(panel.field()->hasFocus());
    QTest::keyClick(panel.field(), Qt::Key_Tab);
    // The list has focus once Tab leaves the field.
    QVERIFY(panel.list()->hasFocus());
    QTest::keyClick(panel.list(), Qt::Key_Down);
    QTest::keyClick(panel.list(), Qt::Key_Down);
    // After two Down presses the second task is current.
    QCOMPARE(panel.list()->currentIndex(), panel.index(1));
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(panel.list());
    QVERIFY(list);
    QAccessibleInterface* row = nullptr;
    // Looks up the accessible row by its name, the task's title.
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface* child = list->child(i);
        if (child && child->text(QAccessible::Name) == QStringLiteral("post letter"))
            row = child;
    }
    QVERIFY(row);
    // Screen readers see the row as a checkbox that is not checked yet.
    QVERIFY(row->state().checkable);
    QVERIFY(!row->state().checked);

    // Space ticks the current task, Return (its leading action) unticks it.
    QTest::keyClick(panel.list(), Qt::Key_Space);
    QCOMPARE(panel.marks(),
             (QStringList{QStringLiteral("call Ada"), QStringLiteral("post letter+")}));
    // The accessible state follows the tick.
    QVERIFY(row->state().checked);
    QTest::keyClick(panel.list(), Qt::Key_Return);
    QCOMPARE(panel.marks(),
             (QStringList{QStringLiteral("call Ada"), QStringLiteral("post letter")}));
    // Delete removes it.
    QTest::keyClick(panel.list(), Qt::Key_Delete);
    QCOMPARE(panel.marks(), QStringList{QStringLiteral("call Ada")});
}

void TodoViewTest::manyTasksOpenAtOnce() {
    // One hundred thousand tasks, every third one done, written by hand as the store's file.
    constexpr int count = 100000;
    QTemporaryDir dir;
    QByteArray json = "[";
    for (int i = 0; i < count; ++i) {
        if (i)
            json += ',';
        json += R"({"id":")" +
                QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toLatin1() +
                R"(","title":"task )" + QByteArray::number(i) + R"(","isCompleted":)" +
                (i % 3 ? "false" : "true") + R"(,"createdAt":1})";
    }
    json += ']';
    QFile file(dir.filePath(TodoManager::fileName));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(json);
    file.close();
    TodoManager manager(file.fileName(), {}, {});
    // All of them load into the manager.
    QCOMPARE(manager.items().size(), count);

    QElapsedTimer clock;
    clock.start();
    // Timing covers building the view through its first full paint of the list.
    TodoExpandedView view(&manager);
    view.resize(526, 160);
    view.show();
    QCoreApplication::processEvents();
    view.list()->viewport()->repaint();
    const qint64 opened = clock.elapsed();
    QVERIFY2(opened < 500, qPrintable(QStringLiteral("%1 ms").arg(opened)));
    // Fewer than 60 widgets for 100000 tasks: rows are painted, not built as widgets.
    QVERIFY(view.findChildren<QWidget*>().size() < 60);
    // The top row of the list shows the first task.
    QCOMPARE(view.list()->indexAt(QPoint(30, 5)).data().toString(), QStringLiteral("task 0"));

    // Ticking one task among them shows at once.
    view.list()->scrollToBottom();
    // After scrolling to the bottom, the last row is within the viewport.
    const QModelIndex last = view.list()->model()->index(count - 1, 0);
    QVERIFY(view.list()->viewport()->rect().intersects(view.list()->visualRect(last)));
    const bool wasDone = manager.items().last().isCompleted;
    manager.toggleItem(manager.items().last());
    // The model's check state for the last row flips at once after the toggle.
    QCOMPARE(last.data(Qt::CheckStateRole).toInt(), int(wasDone ? Qt::Unchecked : Qt::Checked));
}

void TodoViewTest::tickOnAFullDiskShowsItIsNotSaved() {
    Panel panel;
    panel.type(QStringLiteral("water plants"));
    QFile file(panel.manager.storagePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The size of the saved one-task file sets the limit below.
    const QByteArray saved = file.readAll();
    file.close();
    ElidedLabel* status = panel.view->saveStatus();
    QVERIFY(!status->isVisibleTo(panel.view.get()));

    FileSizeLimit disk;
    // Half the saved size is too small for the file rewritten after the tick.
    if (!disk.limit(saved.size() / 2))
        QSKIP("file sizes cannot be limited here");
    click(panel.list(), panel.check(0).center());
    // The tick is kept in memory although the write fails, and the status line says so.
    QCOMPARE(panel.marks(), QStringList{QStringLiteral("water plants+")});
    QVERIFY(status->isVisibleTo(panel.view.get()));
    QCOMPARE(status->text(), QStringLiteral("Not saved: File too large"));

    disk.lift();
    // With the limit lifted, retrying the write succeeds and the status line hides.
    QVERIFY(panel.manager.storeWriter()->retry());
    QVERIFY(!status->isVisibleTo(panel.view.get()));
    // A new manager on the same file reads the task marked done.
    TodoManager reopened(panel.manager.storagePath(), {}, {});
    QCOMPARE(reopened.items().size(), 1);
    QVERIFY(reopened.items().first().isCompleted);
}

TARVELO_TEST_MAIN(TodoViewTest)
#include "tst_todoview.moc"
