/*
 * Drives the clipboard history panel through its widgets as a user would, by typing into the
 * search field, hovering and clicking rows and pressing keys. It then checks what the list shows,
 * what reaches the fake pasteboard and what a screen reader reads. Each test builds a Fixture,
 * which starts a ClipboardManager on a FakePasteboard with fresh settings, feeds it copies and
 * only then opens a ClipboardHistoryView on it. Manager and view both read the Fixture's `now`, so
 * a test moves time by assigning it. Pixel checks grab the list's viewport and either compare
 * images or find pieces of ink in them.
 */
#include "core/AppConstants.h"
#include "fakes/FakePasteboard.h"
#include "features/clipboard/ClipboardHistoryView.h"
#include "features/clipboard/ClipboardItemRow.h"
#include "features/clipboard/ClipboardListModel.h"
#include "features/clipboard/ClipboardListView.h"
#include "features/clipboard/ClipboardManager.h"
#include "harness/RowListDriver.h"
#include "harness/TestEnvironment.h"
#include "harness/WidgetProbes.h"
#include "support/UserDefaults.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

#include <memory>

namespace {

using namespace RowListDriver;

// A history on a fake clipboard and the panel showing it, on one clock the
// test moves.
struct Fixture {
    // Members are initialised in declaration order, so now, defaults and pasteboard exist before
    // the manager gets pointers to them and a clock that reads now. The copies are captured before
    // the view is made, so the view opens on a history that is already filled.
    explicit Fixture(const QStringList& copies = {})
        : defaults(testEnvironment().freshSettingsPath()),
          manager(&defaults, &pasteboard, [this] { return now; }) {
        manager.start();
        for (const QString& text : copies)
            copy(text);
        view = std::make_unique<ClipboardHistoryView>(&manager);
        // The view gets the same clock as the manager, so ages are measured from the moment the
        // test sets.
        view->setClock([this] { return now; });
        view->resize(500, 300);
        view->show();
        // Waits until the window is exposed, so that grabs, hover and click events reach a
        // laid-out, painted list.
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    }
    void copy(const QString& text) {
        // A capture takes three steps in this order: the fake takes the text, the manager polls
        // for a change, and the fake then answers the reads that poll started.
        pasteboard.copy(text);
        manager.checkForChanges();
        pasteboard.answerReads();
    }
    QLineEdit* searchField() const { return view->findChild<QLineEdit*>("searchField"); }
    QToolButton* clearButton() const { return view->findChild<QToolButton*>("clearSearch"); }
    QWidget* emptyState() const { return view->findChild<QWidget*>("emptyState"); }
    ClipboardListView* list() const { return view->list(); }
    QStringList shownPreviews() const {
        // A hidden list counts as showing nothing, so a filtered-out list and the empty state
        // compare the same.
        return list()->isVisible() ? texts(list()) : QStringList();
    }
    QString readOut(int row) const {
        return list()->model()->index(row, 0).data(Qt::AccessibleTextRole).toString();
    }
    QUuid idAt(int row) const {
        return list()->model()->index(row, 0).data(ListRoles::id).toUuid();
    }
    // True only while the placeholder shows and the list is hidden.
    bool showsEmptyState() const { return emptyState()->isVisible() && !list()->isVisible(); }
    // A click on the row's text, away from its buttons.
    void clickRow(int row) const {
        const QRect rect = rowRect(list(), row);
        // 40 pixels in and 10 down from the row's top-left corner lands on the preview text.
        const QPoint at(rect.left() + 40, rect.top() + 10);
        // Hovering comes first because the row's buttons act only on the hovered row, as
        // buttonsOnlyWhileHovering shows.
        hover(list(), at);
        click(list(), at);
    }

    // A fixed UTC moment, so texts such as "just now" never depend on the machine's clock or time
    // zone.
    QDateTime now = QDateTime(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC);
    UserDefaults defaults;
    FakePasteboard pasteboard;
    ClipboardManager manager;
    std::unique_ptr<ClipboardHistoryView> view;
};

} // namespace

class ClipboardViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyHistory();
    void rowsShowHistory();
    void typeSymbols_data();
    void typeSymbols();
    void searchFilters_data();
    void searchFilters();
    void clearButtonShowsAllAgain();
    void clickingRowCopiesAndMovesItToTop();
    void buttonsOnlyWhileHovering();
    void deleteRemovesOnlyThatEntry();
    void newCaptureAppearsOnTop();
    void previewAtMostTwoLines();
    void separatorDotSitsOnTheLowerCaseLetters();
    void agesStayCurrentWhileShown();
    void hugeItemsStayCheap();
    void keyboardReachesRows();
};

void ClipboardViewTest::emptyHistory() {
    Fixture f;
    QVERIFY(f.showsEmptyState());
    QCOMPARE(f.emptyState()->findChild<QLabel*>("emptyText")->text(),
             QStringLiteral("No clipboard history"));
    // The placeholder keeps a height of at least 80 pixels.
    QVERIFY(f.emptyState()->height() >= 80);
    QWidget* bar = f.view->findChild<QWidget*>("searchBar");
    // The search bar ends above the placeholder's top, with no overlap.
    QVERIFY(bar->geometry().bottom() < f.emptyState()->geometry().top());
    QCOMPARE(f.searchField()->placeholderText(), QStringLiteral("Search clipboard..."));
    // The clear button stays hidden while the search text is empty.
    QVERIFY(!f.clearButton()->isVisible());
    QCOMPARE(f.list()->model()->rowCount(), 0);
}

void ClipboardViewTest::rowsShowHistory() {
    Fixture f({"first", "second"});
    QVERIFY(!f.showsEmptyState());
    // Newest first: the later copy is row 0.
    QCOMPARE(f.shownPreviews(), QStringList({"second", "first"}));
    // What a screen reader reads is what the row shows.
    QCOMPARE(f.readOut(0), QStringLiteral("second, Editor \u00b7 just now"));
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(f.list());
    QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Clipboard history"));
    QStringList read;
    // Only children in the ListItem role are collected, so any other accessible child of the list
    // is skipped.
    for (int i = 0; i < list->childCount(); ++i) {
        if (list->child(i)->role() == QAccessible::ListItem)
            read.append(list->child(i)->text(QAccessible::Name));
    }
    QCOMPARE(read,
             QStringList({"second, Editor \u00b7 just now", "first, Editor \u00b7 just now"}));
}

// Each row pairs captured text with the symbol name its row icon must use. The type comes from the
// manager's classification of the content.
void ClipboardViewTest::typeSymbols_data() {
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("symbol");
    QTest::newRow("text") << "plain words"
                          << "doc.text";
    QTest::newRow("url") << "https://example.com"
                         << "link";
    QTest::newRow("email") << "me@example.com"
                           << "envelope";
    QTest::newRow("code") << "let x = 1"
                          << "chevron.left.forwardslash.chevron.right";
    QTest::newRow("number") << "3.14"
                            << "number";
}

void ClipboardViewTest::typeSymbols() {
    QFETCH(QString, content);
    QFETCH(QString, symbol);
    Fixture f({content});
    // The model gives the type as an int under contentTypeRole, so it is cast back to the enum
    // before symbolName maps it.
    const auto type = static_cast<ClipboardContentType>(
        f.list()->model()->index(0, 0).data(ClipboardListModel::contentTypeRole).toInt());
    QCOMPARE(ClipboardItemRow::symbolName(type), symbol);
}

void ClipboardViewTest::searchFilters_data() {
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("expected");
    // Expected lists are in display order, newest first. "Green apple" is copied last, so it
    // leads.
    QTest::newRow("other case") << "APPLE" << QStringList({"Green apple", "apple pie"});
    QTest::newRow("inside a word") << "ana" << QStringList({"banana"});
    // The preview keeps 100 x's followed by "...", so "needle" can only be found in the full text
    // beyond the preview.
    QTest::newRow("beyond the preview") << "needle" << QStringList({QString(100, 'x') + "..."});
    // A space is not trimmed. Every entry that contains a space matches, and only banana has none.
    QTest::newRow("a space looks for spaces")
        << " " << QStringList({"Green apple", QString(100, 'x') + "...", "apple pie"});
    QTest::newRow("no match") << "cherry" << QStringList();
}

void ClipboardViewTest::searchFilters() {
    QFETCH(QString, search);
    QFETCH(QStringList, expected);
    Fixture f({"apple pie", QString(100, 'x') + " needle", "banana", "Green apple"});

    // The search is typed one key at a time into the field, as a user would.
    QTest::keyClicks(f.searchField(), search);
    QCOMPARE(f.view->searchText(), search);
    QCOMPARE(f.shownPreviews(), expected);
    // An empty result shows the empty state rather than an empty list.
    QCOMPARE(f.showsEmptyState(), expected.isEmpty());
    // The clear button shows for any non-empty search, even a single space.
    QVERIFY(f.clearButton()->isVisible());
}

void ClipboardViewTest::clearButtonShowsAllAgain() {
    Fixture f({"one", "two"});
    QTest::keyClicks(f.searchField(), "zzz");
    QVERIFY(f.showsEmptyState());

    // One click empties both the view's search text and the field, hides the button and brings
    // back every row in history order.
    QTest::mouseClick(f.clearButton(), Qt::LeftButton);
    QCOMPARE(f.view->searchText(), QString());
    QCOMPARE(f.searchField()->text(), QString());
    QVERIFY(!f.clearButton()->isVisible());
    QCOMPARE(f.shownPreviews(), QStringList({"two", "one"}));
}

void ClipboardViewTest::clickingRowCopiesAndMovesItToTop() {
    // Rows start as three (0), two (1) and one (2). Clicking row 2 writes "one" to the pasteboard,
    // and the manager moves that entry to the top instead of adding a new one.
    Fixture f({"one", "two", "three"});
    const QUuid third = f.idAt(2);
    f.clickRow(2);

    QCOMPARE(f.pasteboard.writes, QStringList({"one"}));
    QCOMPARE(f.shownPreviews(), QStringList({"one", "three", "two"}));
    // Polling again after the view's own write must not capture "one" a second time, so the count
    // stays 3.
    f.manager.checkForChanges();
    QCOMPARE(f.manager.items().size(), 3);

    // The pointer has not moved: it is over the row now third, and the row
    // that went to the top is no longer highlighted.
    QCOMPARE(f.list()->hoveredId(), f.idAt(2));
    QVERIFY(f.list()->hoveredId() != third);
    // QTRY_ waits for the highlight animations to settle at 0 and 1.
    QTRY_COMPARE(f.list()->highlight(third), 0.0);
    QTRY_COMPARE(f.list()->highlight(f.idAt(2)), 1.0);
}

void ClipboardViewTest::buttonsOnlyWhileHovering() {
    Fixture f({"one", "two"});
    ClipboardListView* list = f.list();
    // Row 1 is "one", the older entry.
    const QRect row = rowRect(list, 1);
    const auto drawn = [list](const QRect& area) {
        return list->viewport()->grab().toImage().copy(area);
    };
    // Reference images are taken before any hover: the copy button's area, and a 3 by 3 patch just
    // inside the row's corner.
    const QImage bareCopy = drawn(ClipboardItemRow::copyButtonRect(row));
    const QImage bareBody = drawn(QRect(row.left() + 2, row.top() + 2, 3, 3));

    hover(list, row.topLeft() + QPoint(40, 10));
    // The hover sets hoveredId straight away, without waiting.
    QCOMPARE(list->hoveredId(), f.idAt(1));
    // The buttons are drawn, and the highlight fades in behind the row.
    QVERIFY(drawn(ClipboardItemRow::copyButtonRect(row)) != bareCopy);
    // QTRY_ is used because the highlight fades in over time, while the copy button is compared at
    // once.
    QTRY_VERIFY(drawn(QRect(row.left() + 2, row.top() + 2, 3, 3)) != bareBody);
    // Row 0 is not hovered, so its button area still matches the bare image.
    QCOMPARE(drawn(ClipboardItemRow::copyButtonRect(rowRect(list, 0))), bareCopy);

    // Its copy button copies it back.
    const QPoint copyButton = ClipboardItemRow::copyButtonRect(row).center();
    hover(list, copyButton);
    // Copying "one" moves it to the top, so row 1 under the pointer now holds "two".
    click(list, copyButton);
    QCOMPARE(f.pasteboard.writes, QStringList({"one"}));
    QCOMPARE(f.shownPreviews(), QStringList({"one", "two"}));

    leave(list);
    QVERIFY(list->hoveredId().isNull());
    // Waits for the fade-out to finish before the pixels are compared.
    QTRY_COMPARE(drawn(ClipboardItemRow::copyButtonRect(row)), bareCopy);
    // Without the pointer over the row, the place of its button is just the row.
    click(list, copyButton);
    // With no row hovered, the click lands on row 1's body, which now holds "two", and so copies
    // "two".
    QCOMPARE(f.pasteboard.writes, QStringList({"one", "two"}));
}

void ClipboardViewTest::deleteRemovesOnlyThatEntry() {
    Fixture f({"apple pie", "banana", "apple juice"});
    QTest::keyClicks(f.searchField(), "apple");
    // History order is apple juice, banana, apple pie, and the filter keeps two of them.
    QCOMPARE(f.shownPreviews(), QStringList({"apple juice", "apple pie"}));

    // Row 0 of the filtered list is "apple juice".
    const QPoint trash = ClipboardItemRow::deleteButtonRect(rowRect(f.list(), 0)).center();
    hover(f.list(), trash);
    click(f.list(), trash);

    // The manager's items stay newest first, and deleting never writes to the pasteboard.
    QCOMPARE(f.manager.items().size(), 2);
    QCOMPARE(f.manager.items().at(0).content, QStringLiteral("banana"));
    QCOMPARE(f.manager.items().at(1).content, QStringLiteral("apple pie"));
    QCOMPARE(f.shownPreviews(), QStringList({"apple pie"}));
    QVERIFY(f.pasteboard.writes.isEmpty());

    // Clearing the search shows that the deletion lasted beyond the filtered view.
    QTest::mouseClick(f.clearButton(), Qt::LeftButton);
    QCOMPARE(f.shownPreviews(), QStringList({"banana", "apple pie"}));
}

void ClipboardViewTest::newCaptureAppearsOnTop() {
    // Captures made while the panel is open show without reopening it, newest on top, and they
    // replace the empty state.
    Fixture f;
    QVERIFY(f.showsEmptyState());
    f.copy(QStringLiteral("fresh"));
    QVERIFY(!f.showsEmptyState());
    QCOMPARE(f.shownPreviews(), QStringList({"fresh"}));
    f.copy(QStringLiteral("fresher"));
    QCOMPARE(f.shownPreviews(), QStringList({"fresher", "fresh"}));
}

void ClipboardViewTest::previewAtMostTwoLines() {
    // The later copy is one long line of nineteen "word " and "end", which only wraps. The earlier
    // copy has three short lines.
    Fixture f({"line one\nline two\nline three",
               QStringLiteral("word ").repeated(19) + QStringLiteral("end")});
    // The list's delegate is the row painter, which also lays out the preview lines.
    auto* rows = qobject_cast<ClipboardItemRow*>(f.list()->itemDelegate());
    QVERIFY(rows);
    for (int row = 0; row < 2; ++row) {
        // At 220 pixels both previews are cut to two lines, the second ending in an ellipsis
        // (U+2026).
        const QStringList lines = rows->previewLines(texts(f.list()).at(row), 220);
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.last().endsWith(QChar(0x2026)), qPrintable(lines.join('|')));
    }
    // Text with line breaks is split at them, and the third line is dropped into the ellipsis.
    QCOMPARE(rows->previewLines(texts(f.list()).at(1), 220),
             QStringList({"line one", QStringLiteral("line two") + QChar(0x2026)}));
    // At 900 pixels the long text fits on one line, equal to the item's whole preview.
    QCOMPARE(rows->previewLines(texts(f.list()).at(0), 900),
             QStringList{f.manager.items().first().preview()});

    // A row is as high as its lines at the list's width.
    const int twoLines = rowRect(f.list(), 0).height();
    f.view->resize(900, 300);
    // QTRY_ waits for the layout after the resize to reach the row heights.
    QTRY_VERIFY(rowRect(f.list(), 0).height() < twoLines);
}

namespace {

// The pieces of ink in an image: 8-connected pixels brighter than the black
// ground, each by its bounding box, left to right.
QList<QRect> inkPieces(const QImage& image) {
    // A gray level above 48 counts as ink against the black ground.
    const auto ink = [&image](int x, int y) { return qGray(image.pixel(x, y)) > 48; };
    QList<QRect> pieces;
    QList<bool> seen(qsizetype(image.width()) * image.height(), false);
    // Scanning column by column makes the pieces come out ordered by their leftmost pixel.
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (seen[y * image.width() + x] || !ink(x, y))
                continue;
            QRect box(x, y, 1, 1);
            // The flood fill uses an explicit stack, so the size of a piece does not deepen the
            // call stack.
            QList<QPoint> stack{{x, y}};
            // Pixels are marked seen when pushed, so none enters the stack twice.
            seen[y * image.width() + x] = true;
            while (!stack.isEmpty()) {
                const QPoint p = stack.takeLast();
                box = box.united(QRect(p, QSize(1, 1)));
                // All eight neighbours are visited, so diagonal strokes of one glyph join one
                // piece.
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const QPoint q(p.x() + dx, p.y() + dy);
                        if (!image.rect().contains(q) || seen[q.y() * image.width() + q.x()] ||
                            !ink(q.x(), q.y()))
                            continue;
                        seen[q.y() * image.width() + q.x()] = true;
                        stack.append(q);
                    }
                }
            }
            pieces.append(box);
        }
    }
    return pieces;
}

} // namespace

void ClipboardViewTest::separatorDotSitsOnTheLowerCaseLetters() {
    // A source of lower-case letters without ascenders, and an age without
    // dotted letters: the dot is the only small piece of ink on its line.
    Fixture f;
    // The capture records the frontmost app as its source, shown by the name "nano".
    f.pasteboard.frontmost = {QStringLiteral("org.example.nano"), QStringLiteral("nano")};
    f.copy(QStringLiteral("text"));
    // Three hours later the age reads "3 h ago".
    f.now = f.now.addSecs(3 * 3600);
    // Asks for a repaint so the new age is drawn before the viewport is captured.
    f.list()->viewport()->update();
    const QRect row = rowRect(f.list(), 0);
    // Right of the type symbol, over black.
    const QImage image = WidgetProbes::painted(*f.list()->viewport(), Qt::black)
                             .copy(row.adjusted(30, 0, 0, 0))
                             .convertToFormat(QImage::Format_RGB32);
    QList<QRect> pieces = inkPieces(image);
    // The source and age line is the lowest: its pieces start below the
    // preview's.
    int lineTop = 0;
    for (const QRect& piece : pieces)
        lineTop = std::max(lineTop, piece.top());
    lineTop -= 4; // the letters' tops differ by an ascender at most
    // Pieces that end above that line belong to the preview and are dropped.
    pieces.removeIf([lineTop](const QRect& piece) { return piece.bottom() < lineTop; });
    // More than five pieces means at least the four letters of "nano", the dot and some of the
    // age.
    QVERIFY(pieces.size() > 5);

    const QRect letter = pieces.first(); // the "n" of "nano"
    // At most 4 by 4 pixels: anything larger is a letter.
    const auto dot = std::find_if(pieces.begin(), pieces.end(), [](const QRect& piece) {
        return piece.width() <= 4 && piece.height() <= 4;
    });
    QVERIFY(dot != pieces.end());
    // The dot comes after the first letter of the source name.
    QVERIFY(dot->left() > letter.right());
    // "n" has no ascender or descender, so its box spans the x-height and its middle is the centre
    // of the lower-case letters. The two centres must be within one pixel.
    const double letterCentre = (letter.top() + letter.bottom()) / 2.0;
    const double dotCentre = (dot->top() + dot->bottom()) / 2.0;
    QVERIFY2(
        std::abs(dotCentre - letterCentre) <= 1.0,
        qPrintable(
            QStringLiteral("dot centre %1, x-height centre %2").arg(dotCentre).arg(letterCentre)));
    QCOMPARE(f.readOut(0), QStringLiteral("text, nano \u00b7 3 h ago"));
}

void ClipboardViewTest::agesStayCurrentWhileShown() {
    Fixture f;
    f.copy(QStringLiteral("older"));
    // "older" was captured 50 seconds before "newer".
    f.now = f.now.addSecs(50);
    f.copy(QStringLiteral("newer"));
    QCOMPARE(f.readOut(0), QStringLiteral("newer, Editor \u00b7 just now"));

    // Time passes with the panel open: every row is told against the same now,
    // so the newer row never reads older than the one below it.
    f.now = f.now.addSecs(50);
    // Each read-out uses the view's current now, without a repaint. At 50 seconds "newer" reads 1
    // min, and at 100 seconds "older" reads 2 min.
    QCOMPARE(f.readOut(0), QStringLiteral("newer, Editor \u00b7 1 min ago"));
    QCOMPARE(f.readOut(1), QStringLiteral("older, Editor \u00b7 2 min ago"));

    // The rows are drawn again every second while the panel shows, and not
    // while it is hidden.
    auto* ages = f.view->findChild<QTimer*>(QStringLiteral("ageTimer"));
    QVERIFY(ages);
    QVERIFY(ages->isActive());
    QCOMPARE(ages->interval(), 1000);
    // Counts paint events on the viewport and never consumes them.
    struct PaintCounter : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            count += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    f.list()->viewport()->installEventFilter(&counter);
    // Fires the timer's signal by hand rather than waiting a second.
    QMetaObject::invokeMethod(ages, "timeout");
    QTRY_VERIFY(counter.count > 0);
    f.view->hide();
    // Hiding the view stops the timer, and showing it starts the timer again.
    QVERIFY(!ages->isActive());
    f.view->show();
    QVERIFY(ages->isActive());
}

void ClipboardViewTest::hugeItemsStayCheap() {
    // Three texts as large as the history keeps (a million characters), one
    // with a word at its very end.
    Fixture f;
    // The first text is all x. The second has a space at index 4000, which makes two words. The
    // third replaces the last seven characters with " needle", so it is still a million long.
    QString huge(1'000'000, QLatin1Char('x'));
    f.copy(huge);
    huge[4'000] = QLatin1Char(' ');
    f.copy(huge);
    huge.chop(7);
    f.copy(huge + QStringLiteral(" needle"));
    QCOMPARE(f.manager.items().size(), 3);

    QElapsedTimer clock;
    clock.start();
    // A second view on the same manager, so its building and first layout fall inside the timed
    // span.
    ClipboardHistoryView view(&f.manager);
    view.resize(500, 300);
    view.show();
    QCoreApplication::processEvents();
    // Each width forces a fresh layout and an immediate repaint of the rows.
    for (int width : {300, 700, 420, 520, 380}) {
        view.resize(width, 300);
        QCoreApplication::processEvents();
        view.list()->viewport()->repaint();
    }
    const qint64 spent = clock.elapsed();
    // The budget is 1.5 seconds for building the view, five resizes and repaints.
    QVERIFY2(spent < 1500, qPrintable(QStringLiteral("%1 ms").arg(spent)));
    // One bounded preview per entry, whatever the resizes.
    QCOMPARE(view.model()->previewsMade(), 3);
    for (const QString& preview : texts(view.list()))
        QVERIFY(preview.size() <= ClipboardItem::previewLength + 3);

    // The search still looks through the whole texts.
    QTest::keyClicks(view.findChild<QLineEdit*>("searchField"), QStringLiteral("needle"));
    // Only the third item contains "needle". Finding it builds no new preview.
    QCOMPARE(view.list()->model()->rowCount(), 1);
    QCOMPARE(view.model()->previewsMade(), 3);
}

void ClipboardViewTest::keyboardReachesRows() {
    Fixture f({"one", "two", "three"});
    f.list()->setFocus(Qt::TabFocusReason);
    // Row 2 is "one". Return copies it and moves it to the top.
    f.list()->setCurrentIndex(f.list()->model()->index(2, 0));
    QTest::keyClick(f.list(), Qt::Key_Return);
    QCOMPARE(f.pasteboard.writes, QStringList({"one"}));
    QCOMPARE(f.shownPreviews(), QStringList({"one", "three", "two"}));

    f.list()->setCurrentIndex(f.list()->model()->index(1, 0));
    // Row 1 is now "three", and Delete removes it from the history.
    QTest::keyClick(f.list(), Qt::Key_Delete);
    QCOMPARE(f.shownPreviews(), QStringList({"one", "two"}));
}

TARVELO_TEST_MAIN(ClipboardViewTest)
#include "tst_clipboardview.moc"
