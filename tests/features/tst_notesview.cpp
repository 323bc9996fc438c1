/*
 * Qt tests that drive the notes panel and its collapsed hover widget with real widget events, such
 * as key presses, clicks, drags, touchpad scrolls and context menus. Each test then checks both
 * the items held by NotesManager and what the view puts on screen. Most tests build a fresh Panel:
 * a temporary directory for the store file, a manager over that file, and an expanded view shown
 * at 526x160, so no test sees another's notes. The helpers find a row by the id of a manager item
 * through SwipeRowList, and read the shown text from ElidedLabel children. Checks on row offsets
 * and looks use the QTRY_ macros, because those values settle over animations.
 */
#include "features/notes/NotesCollapsedView.h"
#include "features/notes/NotesExpandedView.h"
#include "features/notes/NotesManager.h"
#include "support/Symbols.h"
#include "support/TestEnvironment.h"
#include "views/components/ElidedLabel.h"
#include "views/components/SwipeRow.h"
#include "views/components/SwipeRowList.h"
#include "views/components/SymbolButton.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

void sendMouseAt(QWidget* target, QEvent::Type type, const QPointF& global,
                 Qt::MouseButtons buttons) {
    // The local position is mapped back from the global point so the target sees the same spot
    // both ways. The button is always the left one; `buttons` carries the held state, which is
    // left for press and move and none for release.
    QMouseEvent event(type, target->mapFromGlobal(global), global, Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// A left-button drag that starts on `target` (a widget inside a row, which
// keeps the mouse while the row moves) and goes dx sideways on the screen.
void drag(QWidget* target, double dx) {
    const QPointF start =
        target->mapToGlobal(QPointF(target->width() / 2.0, target->height() / 2.0));
    // Starts at the centre of the target, so the press lands on the row's content rather than its
    // edge.
    sendMouseAt(target, QEvent::MouseButtonPress, start, Qt::LeftButton);
    // Four equal steps; for dx = 50 the pointer passes x + 12.5, 25, 37.5 and 50, each one pixel
    // below the start.
    for (int step = 1; step <= 4; ++step)
        sendMouseAt(target, QEvent::MouseMove, start + QPointF(dx * step / 4, 1), Qt::LeftButton);
    sendMouseAt(target, QEvent::MouseButtonRelease, start + QPointF(dx, 1), Qt::NoButton);
}

// The texts of the note rows on screen, top to bottom.
QStringList shownNotes(QWidget& view) {
    // Labels that are hidden relative to the view, or squeezed to zero height, are left out, so
    // only rows that really take space are counted.
    QList<ElidedLabel*> labels;
    for (ElidedLabel* label : view.findChildren<ElidedLabel*>()) {
        if (label->isVisibleTo(&view) && label->height() > 0)
            labels.append(label);
    }
    // Sorted by each label's top edge in view coordinates, because findChildren gives no screen
    // order.
    std::sort(labels.begin(), labels.end(), [&](ElidedLabel* a, ElidedLabel* b) {
        return a->mapTo(&view, QPoint()).y() < b->mapTo(&view, QPoint()).y();
    });
    QStringList texts;
    for (ElidedLabel* label : labels)
        texts.append(label->text());
    return texts;
}

// Exact text match on any visible QLabel under the view; the view itself need not be shown for
// isVisibleTo to pass.
bool showsText(QWidget& view, const QString& text) {
    for (QLabel* label : view.findChildren<QLabel*>()) {
        if (label->text() == text && label->isVisibleTo(&view))
            return true;
    }
    return false;
}

// Puts both a plain-text and an HTML flavour on the clipboard, so a later copy can be checked to
// replace all of it and not just the text.
void putOnClipboard(const QString& text) {
    auto* data = new QMimeData;
    data->setText(text);
    data->setHtml(QStringLiteral("<b>") + text + QStringLiteral("</b>"));
    // The clipboard takes ownership of the QMimeData, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
}

// Member order matters: dir is built before manager so the store path exists, and view is declared
// last so it is destroyed before the manager it points to.
struct Panel {
    QTemporaryDir dir;
    NotesManager manager{dir.filePath(NotesManager::fileName), {}, {}};
    std::unique_ptr<NotesExpandedView> view;

    Panel() {
        view = std::make_unique<NotesExpandedView>(&manager);
        view->resize(526, 160);
        view->show();
    }
    QLineEdit* field() const { return view->findChild<QLineEdit*>(); }
    SymbolButton* addButton() const {
        return view->findChild<SymbolButton*>(QStringLiteral("addButton"));
    }
    SwipeRowList* list() const { return view->findChild<SwipeRowList*>(); }
    // `index` is the position in manager.items(), not on screen; in these tests the newest note is
    // at index 0.
    SwipeRow* row(int index) const { return list()->row(manager.items().at(index).id); }
    ElidedLabel* rowText(int index) const { return row(index)->findChild<ElidedLabel*>(); }
    QStringList texts() const {
        QStringList out;
        for (const NoteItem& item : manager.items())
            out.append(item.text);
        return out;
    }
    // Submits through the field's Return handling, just as a user typing would.
    void type(const QString& text) const {
        QTest::keyClicks(field(), text);
        QTest::keyClick(field(), Qt::Key_Return);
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
    void contextMenuClearsAllNotes();
    void copyReplacesTheClipboard_data();
    void copyReplacesTheClipboard();
    void swipeLeftDeletes_data();
    void swipeLeftDeletes();
    void swipeBackClosesWithoutAction();
    void longNoteShowsTwoLinesCutAtTheEnd();
    void storedDuplicateIdsShowOneRow();
    void hoverWidgetCountsNotes();
};

// Return trims the surrounding spaces and clears the field. A second note, added with the button,
// goes above the first in both the manager and the screen order. Afterwards the button is disabled
// because the field is empty again.
void NotesViewTest::typingAddsTrimmedNotesAtTheTop() {
    Panel panel;
    panel.type(QStringLiteral("  first note  "));
    QCOMPARE(panel.texts(), QStringList{QStringLiteral("first note")});
    QCOMPARE(panel.field()->text(), QString());

    QTest::keyClicks(panel.field(), QStringLiteral("second"));
    QTest::mouseClick(panel.addButton(), Qt::LeftButton);
    QCOMPARE(panel.texts(), (QStringList{QStringLiteral("second"), QStringLiteral("first note")}));
    QCOMPARE(shownNotes(*panel.view),
             (QStringList{QStringLiteral("second"), QStringLiteral("first note")}));
    QVERIFY(!panel.addButton()->isEnabled());
}

void NotesViewTest::blankFieldAddsNothingButKeepsFocus() {
    Panel panel;
    // Focus only reaches a widget in the active window, so the test waits for activation before
    // the field can take it.
    QVERIFY(QTest::qWaitForWindowActive(panel.view.get()));
    // The field takes the keyboard a moment after the panel shows.
    QTRY_VERIFY(panel.field()->hasFocus());

    panel.type(QStringLiteral("    "));
    QVERIFY(panel.manager.items().isEmpty());
    // A blank entry must not create the store file at all.
    QVERIFY(!QFile::exists(panel.manager.storagePath()));
    QCOMPARE(panel.field()->text(), QString());
    QVERIFY(panel.field()->hasFocus());
}

// Each row is a field content and whether the add button should accept it. A no-break space counts
// as blank, but a lone line break counts as text.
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
    // insert() puts tabs and line breaks straight into the field, which keyClicks could not type.
    panel.field()->insert(text);
    QCOMPARE(panel.addButton()->isEnabled(), enabled);
    // The click is sent even when the button is disabled; the item count then shows that a
    // disabled button added nothing.
    QTest::mouseClick(panel.addButton(), Qt::LeftButton);
    QCOMPARE(panel.manager.items().size(), enabled ? 1 : 0);
}

// The "No notes yet" label stands in for the list while there are no items, and gives way once one
// note exists.
void NotesViewTest::emptyStateTakesTheListsPlace() {
    Panel panel;
    QVERIFY(showsText(*panel.view, QStringLiteral("No notes yet")));
    QVERIFY(!panel.list()->isVisible());

    panel.type(QStringLiteral("a note"));
    QVERIFY(!showsText(*panel.view, QStringLiteral("No notes yet")));
    QVERIFY(panel.list()->isVisible());
}

void NotesViewTest::contextMenuClearsAllNotes() {
    Panel panel;
    panel.type(QStringLiteral("only note"));

    // A right click on the row opens the list's menu.
    QWidget* onRow = panel.rowText(0);
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5),
                            onRow->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(onRow, &click);
    // The menu is looked up as a child of the view; it must offer only "Clear All Notes", and that
    // action must be enabled.
    QMenu* menu = panel.view->findChild<QMenu*>();
    QVERIFY(menu);
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("Clear All Notes"));
    QVERIFY(menu->actions().first()->isEnabled());

    // Triggering the action empties the manager, and the empty-state label returns in place of the
    // list.
    menu->actions().first()->trigger();
    QVERIFY(panel.manager.items().isEmpty());
    QVERIFY(showsText(*panel.view, QStringLiteral("No notes yet")));
    QVERIFY(!panel.list()->isVisible());
}

// The four ways a note can be copied: the copy button, the revealed Copy action, a full right
// drag, and a touchpad scroll.
void NotesViewTest::copyReplacesTheClipboard_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("copy button") << QStringLiteral("button");
    QTest::newRow("revealed Copy action") << QStringLiteral("reveal");
    QTest::newRow("full swipe right") << QStringLiteral("full");
    QTest::newRow("horizontal scroll") << QStringLiteral("scroll");
}

void NotesViewTest::copyReplacesTheClipboard() {
    QFETCH(QString, way);
    Panel panel;
    panel.type(QStringLiteral("older"));
    // The markup in the note checks that it is copied as plain text; being newest, it is row 0.
    panel.type(QStringLiteral("copy me <b>plain</b>"));
    putOnClipboard(QStringLiteral("something else"));
    SwipeRow* row = panel.row(0);

    if (way == QLatin1String("button")) {
        QTest::mouseClick(row->findChild<SymbolButton*>(QStringLiteral("copyButton")),
                          Qt::LeftButton);
    } else if (way == QLatin1String("reveal")) {
        drag(panel.rowText(0), 50);
        QTRY_COMPARE(row->offset(), SwipeRow::actionWidth);
        QCOMPARE(row->leadingButton()->text(), QStringLiteral("Copy"));
        QVERIFY(row->leadingButton()->isVisible());
        // Only opening the action must not copy anything yet.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("something else"));
        QTest::mouseClick(row->leadingButton(), Qt::LeftButton);
    } else if (way == QLatin1String("full")) {
        // 400 pixels goes far past actionWidth, so the row acts without a second click.
        drag(panel.rowText(0), 400);
    } else {
        // A touchpad swipe, as it arrives at the row.
        const QPointF at(10, 5);
        // Two horizontal updates of 150 pixels each, then the scroll end, all sent to the row
        // itself.
        for (const auto& [delta, phase] :
             {std::pair{QPoint(150, 4), Qt::ScrollUpdate},
              std::pair{QPoint(150, 0), Qt::ScrollUpdate}, std::pair{QPoint(), Qt::ScrollEnd}}) {
            QWheelEvent scroll(at, row->mapToGlobal(at), delta, QPoint(), Qt::NoButton,
                               Qt::NoModifier, phase, false);
            QApplication::sendEvent(row, &scroll);
        }
    }

    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QCOMPARE(data->text(), QStringLiteral("copy me <b>plain</b>"));
    // The HTML flavour set earlier must be gone, proving that the whole clipboard content was
    // replaced.
    QVERIFY(!data->hasHtml());
    // Copying keeps both notes, and the row slides back closed whichever way was used.
    QCOMPARE(panel.manager.items().size(), 2);
    QTRY_COMPARE(row->offset(), 0.0);
}

void NotesViewTest::swipeLeftDeletes_data() {
    QTest::addColumn<bool>("fullSwipe");
    QTest::newRow("revealed Delete action") << false;
    QTest::newRow("full swipe left") << true;
}

void NotesViewTest::swipeLeftDeletes() {
    QFETCH(bool, fullSwipe);
    Panel panel;
    panel.type(QStringLiteral("keep"));
    panel.type(QStringLiteral("delete me"));
    panel.type(QStringLiteral("keep too"));
    // With newest first the items are "keep too", "delete me" and "keep", so index 1 is "delete
    // me".
    SwipeRow* row = panel.row(1);

    if (fullSwipe) {
        drag(panel.rowText(1), -400);
    } else {
        drag(panel.rowText(1), -50);
        QTRY_COMPARE(row->offset(), -SwipeRow::actionWidth);
        QCOMPARE(row->trailingButton()->text(), QStringLiteral("Delete"));
        // A revealed Delete button deletes nothing until it is clicked.
        QCOMPARE(panel.manager.items().size(), 3);
        QTest::mouseClick(row->trailingButton(), Qt::LeftButton);
    }

    QCOMPARE(panel.texts(), (QStringList{QStringLiteral("keep too"), QStringLiteral("keep")}));
    // Polled because the removed row may leave the screen only after its animation.
    QTRY_COMPARE(shownNotes(*panel.view),
                 (QStringList{QStringLiteral("keep too"), QStringLiteral("keep")}));
}

void NotesViewTest::swipeBackClosesWithoutAction() {
    Panel panel;
    panel.type(QStringLiteral("note"));
    putOnClipboard(QStringLiteral("untouched"));
    SwipeRow* row = panel.row(0);

    // Too short a drag slides back.
    drag(panel.rowText(0), 20);
    QTRY_COMPARE(row->offset(), 0.0);
    // An open row closes on a click on its content.
    drag(panel.rowText(0), -50);
    QTRY_COMPARE(row->offset(), -SwipeRow::actionWidth);
    QTest::mouseClick(panel.rowText(0), Qt::LeftButton);
    QTRY_COMPARE(row->offset(), 0.0);

    // After both drags the note still exists and the clipboard is unchanged.
    QCOMPARE(panel.manager.items().size(), 1);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));
}

void NotesViewTest::longNoteShowsTwoLinesCutAtTheEnd() {
    Panel panel;
    QString longText;
    // Sixty words, "word0 " to "word59 ", far more than two lines at this width.
    for (int i = 0; i < 60; ++i)
        longText += QStringLiteral("word%1 ").arg(i);
    panel.type(longText);
    // A line break cannot be typed into the one-line field; the store can hold one.
    panel.manager.addItem(QStringLiteral("line one\nline two\nline three"));

    // Waits for layout to give the label a real width before its lines are measured.
    QTRY_VERIFY(panel.rowText(1)->width() > 100);
    const QStringList lines = panel.rowText(1)->visibleLines();
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.first().startsWith(QStringLiteral("word0 word1")));
    QVERIFY(lines.last().endsWith(QChar(0x2026)));
    QVERIFY(!lines.last().contains(QStringLiteral("word59")));

    const QStringList broken = panel.rowText(0)->visibleLines();
    // Line breaks in the text are kept as line ends; the third line is dropped and the ellipsis
    // goes on the second.
    QCOMPARE(broken, (QStringList{QStringLiteral("line one"), QStringLiteral("line two…")}));
    // The row is two lines high, not more.
    const int lineHeight = QFontMetrics(panel.rowText(0)->font()).lineSpacing();
    QVERIFY(panel.rowText(1)->height() < 3 * lineHeight);
}

void NotesViewTest::storedDuplicateIdsShowOneRow() {
    QTemporaryDir dir;
    QFile file(dir.filePath(NotesManager::fileName));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Three stored entries where the first and third share one id.
    file.write(R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E01","text":"twin","createdAt":1},)"
               R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E02","text":"single","createdAt":1},)"
               R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E01","text":"twin","createdAt":1}])");
    file.close();
    NotesManager manager(file.fileName(), {}, {});
    // The manager keeps all three entries, but the view shows one row per id: "twin" first, then
    // "single".
    QCOMPARE(manager.items().size(), 3);
    NotesExpandedView view(&manager);
    view.resize(526, 160);
    view.show();

    QTRY_COMPARE(shownNotes(view), (QStringList{QStringLiteral("twin"), QStringLiteral("single")}));
    // After the first item is removed, only "single" stays on screen.
    manager.removeItem(manager.items().first());
    QTRY_COMPARE(shownNotes(view), QStringList{QStringLiteral("single")});
}

// The collapsed widget shows a count label only while notes exist, and its size hint widens while
// the label is shown. The label uses plain text in a fixed-pitch font.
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
    QVERIFY(QFontInfo(count->font()).fixedPitch());

    for (int i = 0; i < 11; ++i)
        manager.addItem(QStringLiteral("more"));
    QCOMPARE(count->text(), QStringLiteral("12"));

    // Clearing hides the count again and returns the size hint to its bare width.
    manager.clearAll();
    QVERIFY(!count->isVisible());
    QCOMPARE(widget.sizeHint().width(), bare);

    // The symbol is drawn in white at 0.7: its brightest pixel is 0.7 of the
    // brightest pixel of the same symbol in full white.
    // (Grey: every pixel has equal red and blue.)
    const auto brightest = [](const QImage& image) {
        // Returns -1 as soon as any pixel has red unequal to blue, so a tinted symbol fails the
        // later check; otherwise it returns the highest red value.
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
    // The widget is drawn over black so that only its own light pixels raise the brightness.
    QImage shown(widget.size(), QImage::Format_ARGB32_Premultiplied);
    shown.fill(Qt::black);
    widget.render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
    // The same symbol drawn in full white at 10x10 gives the reference brightness.
    QImage reference(QSize(10, 10), QImage::Format_ARGB32_Premultiplied);
    reference.fill(Qt::black);
    QPainter painter(&reference);
    painter.drawPixmap(0, 0,
                       Symbols::pixmap(QStringLiteral("note.text"), QSize(10, 10), Qt::white));
    painter.end();
    const int full = brightest(reference);
    QVERIFY(full > 100);
    // For example, with full = 255 the widget's brightest pixel must lie between 176 and 181,
    // since 0.7 × 255 = 178.5 with 3 allowed either way.
    QVERIFY(std::abs(brightest(shown) - 0.7 * full) <= 3);
}

TARVELO_TEST_MAIN(NotesViewTest)
#include "tst_notesview.moc"
