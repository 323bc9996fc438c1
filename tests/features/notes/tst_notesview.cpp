/*
 * Drives the notes page and the collapsed hover widget through real input: typing, clicks, drags,
 * wheel scrolls, keys, context menus and the clipboard. Each test checks what the manager holds,
 * what the list shows and what is on disk. Panel builds a NotesManager on a temporary file with
 * empty id and clock arguments, puts an expanded view on it and shows it, optionally inside
 * PanelHost, which stands in for the keyboard scope the page lives in. RowListDriver and
 * WidgetProbes supply row geometry, drags and list texts. Write failures come from FileSizeLimit
 * and ReadOnlyFolder, and the tests that need them skip where the platform cannot provide them.
 */
#include "features/notes/NoteRowContent.h"
#include "features/notes/NotesCollapsedView.h"
#include "features/notes/NotesExpandedView.h"
#include "features/notes/NotesListModel.h"
#include "features/notes/NotesManager.h"
#include "harness/FileSizeLimit.h"
#include "harness/ReadOnlyFolder.h"
#include "harness/RowListDriver.h"
#include "harness/TestEnvironment.h"
#include "harness/WidgetProbes.h"
#include "support/StoreWriter.h"
#include "support/Symbols.h"
#include "ui/ElidedLabel.h"
#include "ui/KeyboardFocus.h"
#include "ui/SwipeListView.h"
#include "ui/SymbolButton.h"

#include <QAccessible>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

using namespace RowListDriver;
using namespace WidgetProbes;

// True when any label under view has exactly this text and would be visible with view shown;
// hidden labels do not count.
bool showsText(QWidget& view, const QString& text) {
    for (QLabel* label : view.findChildren<QLabel*>()) {
        if (label->text() == text && label->isVisibleTo(&view))
            return true;
    }
    return false;
}

// Puts both plain text and HTML on the clipboard, so the copy tests can see that copying replaces
// the whole content: no HTML may remain afterwards. The clipboard takes ownership of data.
void putOnClipboard(const QString& text) {
    auto* data = new QMimeData;
    data->setText(text);
    data->setHtml(QStringLiteral("<b>") + text + QStringLiteral("</b>"));
    QGuiApplication::clipboard()->setMimeData(data);
}

// First action of the menu whose text matches exactly, or null when none does.
QAction* menuAction(const QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// A notes file of `count` notes, written the way the store writes it: most
// of them short, every seventh long enough to take two lines.
void writeNotes(const QString& path, int count) {
    QByteArray json = "[";
    // About 90 bytes a note is only an estimate; the array grows past it if needed.
    json.reserve(count * 90);
    for (int i = 0; i < count; ++i) {
        // A comma before every note but the first.
        if (i)
            json += ',';
        // Each note gets a random upper-case id, as the store writes them. i % 7 == 0 picks the
        // long text, so notes 0, 7, 14 and so on are long, and note 0, the first row shown, is
        // long.
        json += R"({"id":")" +
                QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toLatin1() +
                R"(","text":")" +
                (i % 7 ? "note number " + QByteArray::number(i)
                       : "a longer note about errands that wraps onto a second line " +
                             QByteArray::number(i)) +
                R"(","createdAt":1})";
    }
    json += ']';
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(json);
}

// What the page sits in on the notch: the panel's keyboard scope, in which
// Return presses the button holding the keyboard, and its Esc, which closes
// the panel (counted here).
class PanelHost final : public QWidget {
public:
    PanelHost() {
        KeyboardFocus::install(this);
        // Same size as the page, so the page fills the host.
        resize(526, 160);
    }
    // Escape presses that reached the host, that is, ones the page did not take.
    int escapes = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Adds 1 for Escape and 0 for any other key, then passes every key on so the base handling
        // still runs.
        escapes += event->key() == Qt::Key_Escape;
        QWidget::keyPressEvent(event);
    }
};

// A page on its own temporary notes file. dir is declared before manager so the folder exists when
// the manager is built, and view, declared last, is destroyed first while its manager is still
// alive.
struct Panel {
    QTemporaryDir dir;
    // No file exists yet in the new folder.
    NotesManager manager{dir.filePath(NotesManager::fileName), {}, {}};
    std::unique_ptr<NotesExpandedView> view;

    // With a host, the view is its child and the host is shown; without one, the view is shown as
    // its own window.
    explicit Panel(QWidget* host = nullptr) {
        view = std::make_unique<NotesExpandedView>(&manager, host);
        view->resize(526, 160);
        (host ? host : view.get())->show();
    }
    QLineEdit* field() const { return view->findChild<QLineEdit*>(); }
    SymbolButton* addButton() const {
        return view->findChild<SymbolButton*>(QStringLiteral("addButton"));
    }
    SwipeListView* list() const { return view->list(); }
    QModelIndex index(int row) const { return list()->model()->index(row, 0); }
    double offset(int row) const { return list()->offset(index(row)); }
    // Centre of the row's button as the delegate lays it out inside the row's content area, for a
    // click there.
    QPoint copyButton(int row) const {
        return view->rowDelegate()
            ->buttonRect(SwipeRowDelegate::contentRect(rowRect(list(), row)), index(row))
            .center();
    }
    QStringList texts() const {
        QStringList out;
        for (const NoteItem& item : manager.items())
            out.append(item.text);
        return out;
    }
    // Types the text as key presses and ends with Return, as a user submitting the field would.
    void type(const QString& text) const {
        QTest::keyClicks(field(), text);
        QTest::keyClick(field(), Qt::Key_Return);
    }
    // Sends a mouse context-menu event at the row's centre straight to the viewport, then returns
    // the newest QMenu under the view, or null if none was made.
    QMenu* openMenuOnRow(int row) const {
        const QPoint at = rowRect(list(), row).center();
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, list()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list()->viewport(), &click);
        const QList<QMenu*> menus = view->findChildren<QMenu*>();
        return menus.isEmpty() ? nullptr : menus.last();
    }
};

} // namespace

class NotesViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void typingAddsTrimmedNotesAtTheTop();
    void blankFieldAddsNothingButKeepsFocus();
    void addButtonFollowsTheTrimmedText_data();
    void addButtonFollowsTheTrimmedText();
    void emptyStateTakesTheListsPlace();
    void clearAllNotesAsksFirst_data();
    void clearAllNotesAsksFirst();
    void copyReplacesTheClipboard_data();
    void copyReplacesTheClipboard();
    void swipeLeftDeletes_data();
    void swipeLeftDeletes();
    void swipeBackClosesWithoutAction();
    void longNoteShowsTwoLinesCutAtTheEnd();
    void storedDuplicateIdsShowOneRow();
    void manyNotesOpenAtOnce();
    void pastedLongNoteStaysWhole();
    void screenReaderReadsRows();
    void hoverWidgetCountsNotes();
    void unsavedNotesShowAQuietLineUntilTheyReachTheDisk();
    void unsavedNotesSayTheOldFileWaitsToBeMovedAside();
};

// Return and the add button both add. The field is emptied after each add, the rows are shown
// newest first without overlap, and the add button is disabled while the field is empty.
void NotesViewTest::typingAddsTrimmedNotesAtTheTop() {
    Panel panel;
    panel.type(QStringLiteral("  first note  "));
    QCOMPARE(panel.texts(), QStringList{QStringLiteral("first note")});
    QCOMPARE(panel.field()->text(), QString());

    QTest::keyClicks(panel.field(), QStringLiteral("second"));
    QTest::mouseClick(panel.addButton(), Qt::LeftButton);
    QCOMPARE(panel.texts(), (QStringList{QStringLiteral("second"), QStringLiteral("first note")}));
    QCOMPARE(texts(panel.list()),
             (QStringList{QStringLiteral("second"), QStringLiteral("first note")}));
    QVERIFY(rowRect(panel.list(), 0).bottom() < rowRect(panel.list(), 1).top());
    QVERIFY(!panel.addButton()->isEnabled());
}

// Submitting only spaces stores nothing and creates no file; the field is cleared and keeps focus.
void NotesViewTest::blankFieldAddsNothingButKeepsFocus() {
    Panel panel;
    QVERIFY(QTest::qWaitForWindowActive(panel.view.get()));
    // The field takes the keyboard a moment after the panel shows.
    QTRY_VERIFY(panel.field()->hasFocus());

    panel.type(QStringLiteral("    "));
    QVERIFY(panel.manager.items().isEmpty());
    QVERIFY(!QFile::exists(panel.manager.storagePath()));
    QCOMPARE(panel.field()->text(), QString());
    QVERIFY(panel.field()->hasFocus());
}

// The button is enabled exactly when trimming leaves something; a lone line break counts as
// content, as it does in the store's trimming.
void NotesViewTest::addButtonFollowsTheTrimmedText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("spaces") << QStringLiteral("   ") << false;
    QTest::newRow("spaces and tabs") << QStringLiteral(" \t \t") << false;
    QTest::newRow("no-break space") << QStringLiteral("\u00a0") << false;
    QTest::newRow("one letter among spaces") << QStringLiteral(" \tx ") << true;
    QTest::newRow("line break") << QStringLiteral("\n") << true;
}

void NotesViewTest::addButtonFollowsTheTrimmedText() {
    QFETCH(QString, text);
    QFETCH(bool, enabled);
    Panel panel;
    // insert sets the text without key presses; clicking a disabled button must add nothing.
    panel.field()->insert(text);
    QCOMPARE(panel.addButton()->isEnabled(), enabled);
    QTest::mouseClick(panel.addButton(), Qt::LeftButton);
    QCOMPARE(panel.manager.items().size(), enabled ? 1 : 0);
}

// The "No notes yet" label and the list take turns, so only one of them is visible at a time.
void NotesViewTest::emptyStateTakesTheListsPlace() {
    Panel panel;
    QVERIFY(showsText(*panel.view, QStringLiteral("No notes yet")));
    QVERIFY(!panel.list()->isVisible());

    panel.type(QStringLiteral("a note"));
    QVERIFY(!showsText(*panel.view, QStringLiteral("No notes yet")));
    QVERIFY(panel.list()->isVisible());
}

// answer names how the question is answered. Only the two ways that reach Clear All clear, and
// Return at once lands on Cancel, which holds the focus first.
void NotesViewTest::clearAllNotesAsksFirst_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("cleared");
    QTest::newRow("Esc") << QStringLiteral("esc") << false;
    QTest::newRow("click on Cancel") << QStringLiteral("cancel") << false;
    QTest::newRow("Return at once") << QStringLiteral("return") << false;
    QTest::newRow("Tab to Clear All, Return") << QStringLiteral("tab") << true;
    QTest::newRow("click on Clear All") << QStringLiteral("clear") << true;
    QTest::newRow("page goes while asking") << QStringLiteral("gone") << false;
}

// The list's menu offers "Clear All Notes", which asks first over the page:
// only "Clear All" clears. A user after the notch's status menu presses Up
// and Return there and meets the question, not an empty list.
void NotesViewTest::clearAllNotesAsksFirst() {
    QFETCH(QString, answer);
    QFETCH(bool, cleared);
    PanelHost host;
    Panel panel(&host);
    panel.type(QStringLiteral("first"));
    panel.type(QStringLiteral("second"));
    QVERIFY(QTest::qWaitForWindowActive(&host));
    QTRY_VERIFY(panel.field()->hasFocus());
    // Input goes through the window so it is routed as a user's would be, reaching the popup and
    // the host's key handling.
    QWindow* window = host.windowHandle();

    // A right-click on a row, through the window: its own actions, then the list's.
    const QPoint at = panel.list()->viewport()->mapTo(&host, rowRect(panel.list(), 0).center());
    QTest::mouseClick(window, Qt::RightButton, {}, at);
    QPointer<QMenu> menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QCOMPARE(menuTexts(menu),
             (QStringList{QStringLiteral("Copy"), QStringLiteral("Delete"), QStringLiteral("-"),
                          QStringLiteral("Clear All Notes")}));
    // Up then Return choose Clear All Notes, the menu's last entry.
    QTest::keyClick(menu, Qt::Key_Up);
    QTest::keyClick(menu, Qt::Key_Return);
    // The QPointer goes null once the menu is deleted, so this waits for the menu to close and be
    // destroyed.
    QTRY_VERIFY(!menu);

    QPointer<QWidget> question =
        panel.view->findChild<QWidget*>(QStringLiteral("clearAllQuestion"));
    QVERIFY(question);
    QVERIFY(question->isVisible());
    // The question covers the whole page.
    QCOMPARE(question->geometry(), panel.view->rect());
    const QList<QPushButton*> buttons = question->findChildren<QPushButton*>();
    QCOMPARE(buttons.size(), 2);
    QPushButton* cancel = buttons.at(0);
    QPushButton* clearAll = buttons.at(1);
    QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
    QCOMPARE(clearAll->text(), QStringLiteral("Clear All"));
    // Cancel holds the keyboard first, so a bare Return cancels.
    QVERIFY(cancel->hasFocus());
    QCOMPARE(panel.manager.items().size(), 2);

    if (answer == QLatin1String("esc")) {
        QTest::keyClick(window, Qt::Key_Escape);
    } else if (answer == QLatin1String("cancel")) {
        QTest::mouseClick(cancel, Qt::LeftButton);
    } else if (answer == QLatin1String("return")) {
        QTest::keyClick(window, Qt::Key_Return);
    } else if (answer == QLatin1String("tab")) {
        QTest::keyClick(window, Qt::Key_Tab);
        QVERIFY(clearAll->hasFocus());
        QTest::keyClick(window, Qt::Key_Return);
    } else if (answer == QLatin1String("clear")) {
        QTest::mouseClick(clearAll, Qt::LeftButton);
    } else {
        // The panel rebuilds its pages: the old one is deleted later.
        QPointer<NotesExpandedView> page = panel.view.release();
        page->deleteLater();
        QTRY_VERIFY(!page);
    }

    // Every answer, including the page's deletion, must remove the question.
    QTRY_VERIFY(!question);
    const QStringList kept{QStringLiteral("second"), QStringLiteral("first")};
    QCOMPARE(panel.texts(), cleared ? QStringList() : kept);
    // Esc answered the question and did not close the panel.
    QCOMPARE(host.escapes, 0);
    // In the "gone" row the page was deleted and released from panel.view, so the checks on the
    // view are skipped.
    if (!panel.view)
        return;
    QCOMPARE(panel.list()->isVisible(), !cleared);
    QCOMPARE(showsText(*panel.view, QStringLiteral("No notes yet")), cleared);
    // The keyboard stays in the page.
    QVERIFY(panel.view->isAncestorOf(QApplication::focusWidget()));
}

void NotesViewTest::copyReplacesTheClipboard_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("copy button") << QStringLiteral("button");
    QTest::newRow("revealed Copy action") << QStringLiteral("reveal");
    QTest::newRow("full swipe right") << QStringLiteral("full");
    QTest::newRow("horizontal scroll") << QStringLiteral("scroll");
    QTest::newRow("Return on the current row") << QStringLiteral("key");
    QTest::newRow("row menu") << QStringLiteral("menu");
}

// The note looks like HTML. After copying, the clipboard must hold it as plain text only, with the
// earlier content gone. Whatever the way, both notes remain and the row closes.
void NotesViewTest::copyReplacesTheClipboard() {
    QFETCH(QString, way);
    Panel panel;
    panel.type(QStringLiteral("older"));
    panel.type(QStringLiteral("copy me <b>plain</b>"));
    putOnClipboard(QStringLiteral("something else"));
    SwipeListView* list = panel.list();

    if (way == QLatin1String("button")) {
        click(list, panel.copyButton(0));
        // The field keeps the keyboard.
        QCOMPARE(list->offset(panel.index(0)), 0.0);
    } else if (way == QLatin1String("reveal")) {
        // A short rightward drag of row 0 opens it by one action width, revealing Copy without
        // copying yet.
        drag(list, 0, 50);
        QTRY_COMPARE(panel.offset(0), SwipeListView::actionWidth);
        QCOMPARE(list->action(panel.index(0), SwipeListView::Edge::leading)->label,
                 QStringLiteral("Copy"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("something else"));
        // The revealed action is painted in blue at the row's leading edge.
        const QRect revealed = list->revealedActionRect();
        QCOMPARE(revealed.width(), int(SwipeListView::actionWidth));
        const QColor shown =
            list->viewport()->grab().toImage().pixelColor(revealed.topLeft() + QPoint(3, 3));
        // Checks 3 pixels in from the action's top-left corner: blue high, red low.
        QVERIFY2(shown.blue() > 200 && shown.red() < 100, qPrintable(shown.name()));
        click(list, revealed.center());
    } else if (way == QLatin1String("full")) {
        // A drag far past the action width copies at once.
        drag(list, 0, 400);
    } else if (way == QLatin1String("scroll")) {
        // A touchpad swipe, as it arrives at the list.
        const QPoint at = rowRect(list, 0).center();
        // Two scroll updates of 150 horizontal pixels, then the end of the scroll; the small
        // vertical part of the first still lets the gesture count as a horizontal swipe.
        wheel(list, at, QPoint(150, 4), QPoint(), Qt::ScrollUpdate);
        wheel(list, at, QPoint(150, 0), QPoint(), Qt::ScrollUpdate);
        wheel(list, at, QPoint(), QPoint(), Qt::ScrollEnd);
    } else if (way == QLatin1String("key")) {
        // The list needs the keyboard and a current row for Return to copy that row.
        list->setFocus();
        list->setCurrentIndex(panel.index(0));
        QTest::keyClick(list, Qt::Key_Return);
    } else {
        QMenu* menu = panel.openMenuOnRow(0);
        QVERIFY(menu);
        menuAction(menu, QStringLiteral("Copy"))->trigger();
    }

    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QCOMPARE(data->text(), QStringLiteral("copy me <b>plain</b>"));
    QVERIFY(!data->hasHtml());
    QCOMPARE(panel.manager.items().size(), 2);
    // Whatever the way, the row slides back shut.
    QTRY_COMPARE(panel.offset(0), 0.0);
}

void NotesViewTest::swipeLeftDeletes_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("revealed Delete action") << QStringLiteral("reveal");
    QTest::newRow("full swipe left") << QStringLiteral("full");
    QTest::newRow("Delete key") << QStringLiteral("key");
}

// Row 1 is the middle note, "delete me". Each way deletes it and leaves the other two in order
// with row 0 closed.
void NotesViewTest::swipeLeftDeletes() {
    QFETCH(QString, way);
    Panel panel;
    panel.type(QStringLiteral("keep"));
    panel.type(QStringLiteral("delete me"));
    panel.type(QStringLiteral("keep too"));
    SwipeListView* list = panel.list();

    if (way == QLatin1String("full")) {
        // A negative distance drags leftwards, past the action width.
        drag(list, 1, -400);
    } else if (way == QLatin1String("reveal")) {
        drag(list, 1, -50);
        QTRY_COMPARE(panel.offset(1), -SwipeListView::actionWidth);
        QCOMPARE(list->action(panel.index(1), SwipeListView::Edge::trailing)->label,
                 QStringLiteral("Delete"));
        QCOMPARE(panel.manager.items().size(), 3);
        const QRect revealed = list->revealedActionRect();
        // The Delete action sits at the row's trailing, right-hand edge.
        QCOMPARE(revealed.right(), rowRect(list, 1).right());
        click(list, revealed.center());
    } else {
        list->setFocus();
        list->setCurrentIndex(panel.index(1));
        QTest::keyClick(list, Qt::Key_Delete);
    }

    QCOMPARE(panel.texts(), (QStringList{QStringLiteral("keep too"), QStringLiteral("keep")}));
    QCOMPARE(texts(list), (QStringList{QStringLiteral("keep too"), QStringLiteral("keep")}));
    QCOMPARE(panel.offset(0), 0.0);
}

// A drag that is too short, a click on an open row's content and a press on another row all close
// the row without copying or deleting.
void NotesViewTest::swipeBackClosesWithoutAction() {
    Panel panel;
    panel.type(QStringLiteral("other"));
    panel.type(QStringLiteral("note"));
    putOnClipboard(QStringLiteral("untouched"));
    SwipeListView* list = panel.list();

    // Too short a drag slides back.
    drag(list, 0, 20);
    QTRY_COMPARE(panel.offset(0), 0.0);
    // An open row closes on a click on its content...
    drag(list, 0, -50);
    QTRY_COMPARE(panel.offset(0), -SwipeListView::actionWidth);
    click(list, rowRect(list, 0).topLeft() + QPoint(30, 8));
    QTRY_COMPARE(panel.offset(0), 0.0);
    // ...and when another row is pressed.
    drag(list, 0, 50);
    QTRY_COMPARE(panel.offset(0), SwipeListView::actionWidth);
    click(list, rowRect(list, 1).topLeft() + QPoint(30, 8));
    QTRY_COMPARE(panel.offset(0), 0.0);

    QCOMPARE(panel.manager.items().size(), 2);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));
}

// Rows show at most two lines and cut the last one with an ellipsis, and a text with line breaks
// shows its first two lines. Newest first, row 0 is "short", row 1 the three-line note and row 2
// the long typed text.
void NotesViewTest::longNoteShowsTwoLinesCutAtTheEnd() {
    Panel panel;
    QString longText;
    for (int i = 0; i < 60; ++i)
        longText += QStringLiteral("word%1 ").arg(i);
    panel.type(longText);
    // A line break cannot be typed into the one-line field; the store can hold one.
    panel.manager.addItem(QStringLiteral("line one\nline two\nline three"));
    panel.type(QStringLiteral("short"));

    SwipeListView* list = panel.list();
    const int contentWidth = SwipeRowDelegate::contentRect(rowRect(list, 0)).width();
    // The width must be large enough for the line checks to mean something.
    QVERIFY(contentWidth > 100);
    const QStringList lines =
        panel.view->rowDelegate()->visibleLines(panel.index(2).data().toString(), contentWidth);
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.first().startsWith(QStringLiteral("word0 word1")));
    QVERIFY(lines.last().endsWith(QChar(0x2026)));
    QVERIFY(!lines.last().contains(QStringLiteral("word59")));

    const QStringList broken =
        panel.view->rowDelegate()->visibleLines(panel.index(1).data().toString(), contentWidth);
    // The ellipsis is U+2026 and stands for the dropped third line.
    QCOMPARE(broken, (QStringList{QStringLiteral("line one"), QStringLiteral("line two…")}));
    // Two-line rows are two lines high, not more; a short note one line.
    const int lineHeight = QFontMetrics(panel.view->rowDelegate()->font()).lineSpacing();
    // A two-line row is at least two line spacings tall and less than 20 pixels more.
    QVERIFY(rowRect(list, 2).height() < 2 * lineHeight + 20);
    QVERIFY(rowRect(list, 2).height() >= 2 * lineHeight);
    QCOMPARE(rowRect(list, 1).height(), rowRect(list, 2).height());
    QVERIFY(rowRect(list, 0).height() < rowRect(list, 2).height());
}

// The file holds one id twice. The list shows one row per id, the first, while the manager keeps
// all three, and removing by that id takes both twins from both.
void NotesViewTest::storedDuplicateIdsShowOneRow() {
    QTemporaryDir dir;
    QFile file(dir.filePath(NotesManager::fileName));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E01","text":"twin","createdAt":1},)"
               R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E02","text":"single","createdAt":1},)"
               R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E01","text":"twin","createdAt":1}])");
    file.close();
    NotesManager manager(file.fileName(), {}, {});
    QCOMPARE(manager.items().size(), 3);
    NotesExpandedView view(&manager);
    view.resize(526, 160);
    view.show();

    QCOMPARE(texts(view.list()), (QStringList{QStringLiteral("twin"), QStringLiteral("single")}));
    manager.removeItem(manager.items().first());
    QCOMPARE(texts(view.list()), QStringList{QStringLiteral("single")});
}

// Loads 100000 notes and checks that opening stays cheap, that the first rows, the last row and a
// newly added note show correctly, and that the model grows by one.
void NotesViewTest::manyNotesOpenAtOnce() {
    constexpr int count = 100000;
    QTemporaryDir dir;
    writeNotes(dir.filePath(NotesManager::fileName), count);
    NotesManager manager(dir.filePath(NotesManager::fileName), {}, {});
    QCOMPARE(manager.items().size(), count);

    // Opening the tab: the view is made and shown, at first narrower than its
    // place in the panel (as a new page is), and drawn.
    NotesExpandedView view(&manager);
    // Shown narrower first and then resized, as a new page is; the repaints force drawing at both
    // sizes.
    view.resize(250, 190);
    view.show();
    QCoreApplication::processEvents();
    view.list()->viewport()->repaint();
    view.resize(526, 160);
    QCoreApplication::processEvents();
    view.list()->viewport()->repaint();
    // The rows are drawn, not made of widgets, so the cost of opening does
    // not grow with the number of notes.
    QVERIFY2(view.findChildren<QWidget*>().size() < 60,
             qPrintable(QString::number(view.findChildren<QWidget*>().size())));
    // Point (20, 5) falls in row 0, note 0, which is one of the long notes.
    QVERIFY(view.list()
                ->indexAt(QPoint(20, 5))
                .data()
                .toString()
                .startsWith(QStringLiteral("a longer note")));
    QCOMPARE(view.list()->indexAt(QPoint(20, rowRect(view.list(), 0).bottom() + 5)).data(),
             QStringLiteral("note number 1"));

    // Every note can be scrolled to; a note added goes on top at once.
    view.list()->scrollToBottom();
    const QRect viewport = view.list()->viewport()->rect();
    // QTRY because the scroll may settle only after later events; the last note, number 99999,
    // must sit at the viewport's bottom.
    QTRY_COMPARE(view.list()->indexAt(QPoint(20, viewport.bottom() - 3)).data().toString(),
                 QStringLiteral("note number %1").arg(count - 1));
    manager.addItem(QStringLiteral("newest"));
    QCOMPARE(view.list()->model()->rowCount(), count + 1);
    QCOMPARE(view.list()->model()->index(0, 0).data().toString(), QStringLiteral("newest"));
}

// Adds numbers and spaces until the text reaches 100000 characters, cuts it to exactly that and
// ends it with z, so its end is known. Pasting and typing "!" gives 100001 characters, which the
// field, the store and the file must all keep.
void NotesViewTest::pastedLongNoteStaysWhole() {
    Panel panel;
    QString text;
    for (int i = 0; text.size() < 100000; ++i)
        text += QStringLiteral("%1 ").arg(i);
    text.truncate(100000);
    text.back() = u'z';
    QGuiApplication::clipboard()->setText(text);

    panel.field()->setFocus();
    QTest::keyClick(panel.field(), Qt::Key_V, Qt::ControlModifier);
    QTest::keyClicks(panel.field(), QStringLiteral("!"));
    QTest::keyClick(panel.field(), Qt::Key_Return);
    QCOMPARE(panel.manager.items().first().text.size(), 100001);

    // Read back from the file, as at the next start.
    NotesManager reloaded(panel.manager.storagePath(), {}, {});
    QCOMPARE(reloaded.items().size(), 1);
    QCOMPARE(reloaded.items().first().text, text + QStringLiteral("!"));
    // The row shows the beginning of it.
    QVERIFY(panel.index(0).data().toString().startsWith(QStringLiteral("0 1 2 3")));
}

// The list is named "Notes" for accessibility, and its list-item children give each note's text in
// row order, newest first; children of other roles are skipped.
void NotesViewTest::screenReaderReadsRows() {
    Panel panel;
    panel.type(QStringLiteral("first"));
    panel.type(QStringLiteral("second note"));

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(panel.list());
    QVERIFY(list);
    QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Notes"));
    QStringList read;
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface* row = list->child(i);
        if (row && row->role() == QAccessible::ListItem)
            read.append(row->text(QAccessible::Name));
    }
    QCOMPARE(read, (QStringList{QStringLiteral("second note"), QStringLiteral("first")}));
}

// The count label hides at zero notes and otherwise shows the number as plain text, widening the
// size hint; clearing brings the width back exactly.
void NotesViewTest::hoverWidgetCountsNotes() {
    QTemporaryDir dir;
    NotesManager manager(dir.filePath(NotesManager::fileName), {}, {});
    NotesCollapsedView widget(&manager);
    widget.show();
    auto* count = widget.findChild<QLabel*>(QStringLiteral("count"));
    QVERIFY(!count->isVisible());
    const int bare = widget.sizeHint().width();

    manager.addItem(QStringLiteral("a"));
    QVERIFY(count->isVisible());
    QCOMPARE(count->text(), QStringLiteral("1"));
    QVERIFY(widget.sizeHint().width() > bare);
    QCOMPARE(count->textFormat(), Qt::PlainText);
    QVERIFY(WidgetProbes::figuresKeepTheirWidth(count->font()));

    for (int i = 0; i < 11; ++i)
        manager.addItem(QStringLiteral("more"));
    QCOMPARE(count->text(), QStringLiteral("12"));

    manager.clearAll();
    QVERIFY(!count->isVisible());
    QCOMPARE(widget.sizeHint().width(), bare);

    // The symbol is drawn in white at 0.7: its brightest pixel is 0.7 of the
    // brightest pixel of the same symbol in full white.
    // (Grey: every pixel has equal red and blue.)
    const auto brightest = [](const QImage& image) {
        int most = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                if (qRed(pixel) != qBlue(pixel))
                    return -1;
                most = std::max(most, qRed(pixel));
            }
        }
        return most;
    };
    // Rendered over black, so the symbol's brightness is its white scaled by its opacity.
    QImage shown(widget.size(), QImage::Format_ARGB32_Premultiplied);
    shown.fill(Qt::black);
    widget.render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
    QImage reference(QSize(10, 10), QImage::Format_ARGB32_Premultiplied);
    reference.fill(Qt::black);
    QPainter painter(&reference);
    painter.drawPixmap(0, 0,
                       Symbols::pixmap(QStringLiteral("note.text"), QSize(10, 10), Qt::white));
    painter.end();
    const int full = brightest(reference);
    QVERIFY(full > 100);
    // Within 3 of 0.7 times full: for a full of 255 the shown symbol must read 176 to 181.
    QVERIFY(std::abs(brightest(shown) - 0.7 * full) <= 3);
}

// While writes fail, the save-status line shows with the writer's reason, in this page and in a
// page made later; it goes away after a retry succeeds once there is space again.
void NotesViewTest::unsavedNotesShowAQuietLineUntilTheyReachTheDisk() {
    Panel panel;
    const QString path = panel.manager.storagePath();
    const auto bytes = [&path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    ElidedLabel* status = panel.view->saveStatus();
    panel.type(QStringLiteral("kept"));
    const QByteArray saved = bytes();
    QVERIFY(saved.contains("kept"));
    QVERIFY(!status->isVisibleTo(panel.view.get()));

    // The disk is full: what is typed shows, and so does one line saying it is not saved.
    FileSizeLimit disk;
    // The limit equals the saved size, so any longer list fails; where limits are unavailable the
    // test is skipped.
    if (!disk.limit(saved.size()))
        QSKIP("file sizes cannot be limited here");
    panel.type(QStringLiteral("typed on a full disk"));
    panel.type(QStringLiteral("and another"));
    const QStringList shown{QStringLiteral("and another"), QStringLiteral("typed on a full disk"),
                            QStringLiteral("kept")};
    QCOMPARE(texts(panel.list()), shown);
    QVERIFY(status->isVisibleTo(panel.view.get()));
    QCOMPARE(status->text(), QStringLiteral("Not saved: File too large"));
    QCOMPARE(bytes(), saved);
    // A panel opened meanwhile says so too.
    NotesExpandedView second(&panel.manager);
    QVERIFY(second.saveStatus()->isVisibleTo(&second));

    // The retry while the disk is still full changes nothing.
    StoreWriter* writer = panel.manager.storeWriter();
    // The writer keeps a retry timer running while a save is pending. Calling retry directly
    // stands in for the timer firing, and it returns false while the write still fails.
    QVERIFY(writer->retryTimer()->isActive());
    QVERIFY(!writer->retry());
    QCOMPARE(bytes(), saved);
    QVERIFY(status->isVisibleTo(panel.view.get()));

    // Space again: the next retry saves what is shown, with nothing typed, and the line goes.
    disk.lift();
    // After lift, the retry writes all three shown notes with nothing typed and returns true.
    QVERIFY(writer->retry());
    QVERIFY(!status->isVisibleTo(panel.view.get()));
    QVERIFY(!second.saveStatus()->isVisibleTo(&second));
    NotesManager reopened(path, {}, {});
    QStringList stored;
    for (const NoteItem& item : reopened.items())
        stored.append(item.text);
    QCOMPARE(stored, shown);
}

// A notes file that cannot be read nor moved aside: the line says why a note
// typed now is not saved, until the file is moved and the note written.
void NotesViewTest::unsavedNotesSayTheOldFileWaitsToBeMovedAside() {
    QTemporaryDir dir;
    const QString path = dir.filePath(NotesManager::fileName);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Not JSON, so the file cannot be read and must be moved aside before anything is written,
        // which the read-only folder prevents.
        file.write("my important note");
    }
    auto folder = std::make_unique<ReadOnlyFolder>(dir.path());
    if (!folder->holds())
        QSKIP("the folder cannot be made read-only here");
    NotesManager manager(path, {}, {});
    NotesExpandedView view(&manager);
    view.resize(526, 160);
    view.show();
    ElidedLabel* status = view.saveStatus();
    QVERIFY(!status->isVisibleTo(&view));

    QTest::keyClicks(view.findChild<QLineEdit*>(), QStringLiteral("new note"));
    QTest::keyClick(view.findChild<QLineEdit*>(), Qt::Key_Return);
    QCOMPARE(texts(view.list()), QStringList{QStringLiteral("new note")});
    QVERIFY(status->isVisibleTo(&view));
    QVERIFY2(status->text().startsWith(
                 QStringLiteral("Not saved: The unreadable file cannot be moved aside")),
             qPrintable(status->text()));

    // Once the folder takes changes again, a retry moves the file aside, writes the note and hides
    // the line, leaving exactly one set-aside file.
    folder->lift();
    QVERIFY(manager.storeWriter()->retry());
    QVERIFY(!status->isVisibleTo(&view));
    QCOMPARE(QDir(dir.path())
                 .entryList({NotesManager::fileName + QStringLiteral(".unreadable-*")})
                 .size(),
             1);
}

TARVELO_TEST_MAIN(NotesViewTest)
#include "tst_notesview.moc"
