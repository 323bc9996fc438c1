/*
 * Drives the clipboard history panel through a real ClipboardManager fed by a fake pasteboard, and
 * checks what the widgets show and what they write back. Each test builds a Fixture. The Fixture
 * starts the manager and replays its copies, and only then creates and shows the view, so the
 * panel opens on an existing history. Rows are reached through the view and found by object name.
 * A row counts as shown only if it is visible, because filtering hides rows. The relative-time
 * cases call the row's static formatter with a fixed clock.
 */
#include "app/AppConstants.h"
#include "fakes/FakePasteboard.h"
#include "features/clipboard/ClipboardHistoryView.h"
#include "features/clipboard/ClipboardItemRow.h"
#include "features/clipboard/ClipboardManager.h"
#include "support/Symbols.h"
#include "support/TestEnvironment.h"
#include "support/UserDefaults.h"

#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>

#include <memory>

namespace {

// A history on a fake clipboard and the panel showing it.
struct Fixture {
    // Copies given here are captured before the view exists. Later calls to copy() test live
    // updates instead.
    explicit Fixture(const QStringList& copies = {})
        : defaults(testEnvironment().freshSettingsPath()), manager(&defaults, &pasteboard) {
        manager.start();
        for (const QString& text : copies)
            copy(text);
        view = std::make_unique<ClipboardHistoryView>(&manager);
        view->resize(500, 300);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    }
    // Every copy runs the same three steps: put the text on the fake pasteboard, ask the manager
    // to check for a change, then call answerReads, all before the caller looks at the history.
    void copy(const QString& text) {
        pasteboard.copy(text);
        manager.checkForChanges();
        pasteboard.answerReads();
    }
    QLineEdit* searchField() const { return view->findChild<QLineEdit*>("searchField"); }
    QToolButton* clearButton() const { return view->findChild<QToolButton*>("clearSearch"); }
    QWidget* emptyState() const { return view->findChild<QWidget*>("emptyState"); }
    // The previews shown, with the line breaks of wrapping taken out.
    QStringList shownPreviews() const {
        QStringList texts;
        // rows() also holds hidden rows. Only visible ones are kept, so filtered-out entries drop
        // out while the rows' order is kept.
        for (ClipboardItemRow* row : view->rows()) {
            if (row->isVisible())
                texts.append(row->findChild<QLabel*>("preview")->text().remove('\n'));
        }
        return texts;
    }
    // Both halves are checked, so a view that shows the placeholder while the list stays visible
    // fails.
    bool showsEmptyState() const {
        return emptyState()->isVisible() && !view->findChild<QScrollArea*>("list")->isVisible();
    }

    // Declaration order matters. defaults and pasteboard exist before the manager that takes their
    // addresses. The view is declared last, so it is destroyed first, before the manager it points
    // at.
    UserDefaults defaults;
    FakePasteboard pasteboard;
    ClipboardManager manager;
    std::unique_ptr<ClipboardHistoryView> view;
};

// Events go straight to the row instead of moving the real cursor, so hover does not depend on
// where the pointer sits. The point (5, 5) is in row coordinates and is mapped to global for the
// event.
void hover(QWidget* row, bool inside) {
    if (inside) {
        const QPointF local(5, 5);
        QEnterEvent enter(local, local, row->mapToGlobal(local));
        QApplication::sendEvent(row, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(row, &leave);
    }
}

// A click on the row's text, away from its buttons.
void clickRow(ClipboardItemRow* row) {
    QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, QPoint(40, row->height() / 2));
}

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
    void relativeTime_data();
    void relativeTime();
};

void ClipboardViewTest::emptyHistory() {
    Fixture f;
    QVERIFY(f.showsEmptyState());
    QCOMPARE(f.emptyState()->findChild<QLabel*>("emptyText")->text(),
             QStringLiteral("No clipboard history"));
    // The placeholder must be at least 80 pixels tall, and the search bar must end above its top
    // edge.
    QVERIFY(f.emptyState()->height() >= 80);
    QWidget* bar = f.view->findChild<QWidget*>("searchBar");
    QVERIFY(bar->geometry().bottom() < f.emptyState()->geometry().top());
    QCOMPARE(f.searchField()->placeholderText(), QStringLiteral("Search clipboard..."));
    QVERIFY(!f.clearButton()->isVisible());
    QVERIFY(f.view->rows().isEmpty());
}

void ClipboardViewTest::rowsShowHistory() {
    Fixture f({"first", "second"});
    QVERIFY(!f.showsEmptyState());
    // Rows run newest first: "second" was copied last, so it is on top.
    QCOMPARE(f.shownPreviews(), QStringList({"second", "first"}));

    ClipboardItemRow* row = f.view->rows().first();
    QCOMPARE(row->findChild<QLabel*>("sourceApp")->text(), QStringLiteral("Editor"));
    QCOMPARE(row->findChild<QLabel*>("separator")->text(), QString(QChar(0x00B7)));
    // A zero age uses the "in" form, as the "now" case of relativeTime also expects.
    QCOMPARE(row->findChild<QLabel*>("time")->text(), QStringLiteral("in 0 sec."));
    // Plain text format means copied content that looks like markup is shown as written, not
    // rendered.
    QCOMPARE(row->findChild<QLabel*>("preview")->textFormat(), Qt::PlainText);
    QCOMPARE(row->findChild<QLabel*>("sourceApp")->textFormat(), Qt::PlainText);
}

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
    auto* label = f.view->rows().first()->findChild<QLabel*>("typeSymbol");
    // The expected image is rendered with the same name, size, colour and device pixel ratio as
    // the label. The comparison is therefore pixel for pixel and fails on a wrong symbol or tint.
    const QImage expected =
        Symbols::pixmap(symbol, QSize(12, 12), AppConstants::Theme::secondaryTextColor(),
                        label->devicePixelRatioF())
            .toImage();
    QCOMPARE(label->pixmap().toImage(), expected);
}

void ClipboardViewTest::searchFilters_data() {
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("expected");
    // Newest first, the copies are "Green apple", the x's with " needle", "banana" and "apple
    // pie". Matching ignores case, so "APPLE" keeps both apple entries in that order.
    QTest::newRow("other case") << "APPLE" << QStringList({"Green apple", "apple pie"});
    QTest::newRow("inside a word") << "ana" << QStringList({"banana"});
    // The preview shows only the 100 x's and "...". "needle" lies beyond them, so this row matches
    // only if the search runs over the full content.
    QTest::newRow("beyond the preview") << "needle" << QStringList({QString(100, 'x') + "..."});
    // The search is not trimmed: " " matches every entry containing a space, which leaves out only
    // "banana".
    QTest::newRow("a space looks for spaces")
        << " " << QStringList({"Green apple", QString(100, 'x') + "...", "apple pie"});
    QTest::newRow("no match") << "cherry" << QStringList();
}

void ClipboardViewTest::searchFilters() {
    QFETCH(QString, search);
    QFETCH(QStringList, expected);
    Fixture f({"apple pie", QString(100, 'x') + " needle", "banana", "Green apple"});

    QTest::keyClicks(f.searchField(), search);
    QCOMPARE(f.view->searchText(), search);
    QCOMPARE(f.shownPreviews(), expected);
    // With no match the placeholder replaces the list. The clear button stays visible whenever
    // text is typed, even with no hits.
    QCOMPARE(f.showsEmptyState(), expected.isEmpty());
    QVERIFY(f.clearButton()->isVisible());
}

void ClipboardViewTest::clearButtonShowsAllAgain() {
    Fixture f({"one", "two"});
    QTest::keyClicks(f.searchField(), "zzz");
    QVERIFY(f.showsEmptyState());

    QTest::mouseClick(f.clearButton(), Qt::LeftButton);
    QCOMPARE(f.view->searchText(), QString());
    QCOMPARE(f.searchField()->text(), QString());
    QVERIFY(!f.clearButton()->isVisible());
    QCOMPARE(f.shownPreviews(), QStringList({"two", "one"}));
}

void ClipboardViewTest::clickingRowCopiesAndMovesItToTop() {
    Fixture f({"one", "two", "three"});
    // Newest first, index 2 is "one", the oldest entry.
    ClipboardItemRow* third = f.view->rows().at(2);
    clickRow(third);

    // The click writes just that entry back and moves it up: three, two, one becomes one, three,
    // two. The same row widget is reused on top.
    QCOMPARE(f.pasteboard.writes, QStringList({"one"}));
    QCOMPARE(f.shownPreviews(), QStringList({"one", "three", "two"}));
    QCOMPARE(f.view->rows().first(), third);
    // Checking again after that write must not add the written text as a fourth entry.
    f.manager.checkForChanges();
    QCOMPARE(f.manager.items().size(), 3);
}

void ClipboardViewTest::buttonsOnlyWhileHovering() {
    Fixture f({"one", "two"});
    // Index 1 is "one". Only this row is hovered, so the other row's buttons must stay hidden.
    ClipboardItemRow* row = f.view->rows().at(1);
    auto* copyButton = row->findChild<QToolButton*>("copy");
    auto* deleteButton = row->findChild<QToolButton*>("delete");
    QVERIFY(!copyButton->isVisible() && !deleteButton->isVisible());

    hover(row, true);
    QVERIFY(row->isHovering());
    QVERIFY(copyButton->isVisible() && deleteButton->isVisible());
    QVERIFY(!f.view->rows().at(0)->findChild<QToolButton*>("copy")->isVisible());

    // The highlight fades in behind the hovered row.
    const QRgb before = f.view->grab().toImage().pixel(row->mapTo(f.view.get(), QPoint(3, 10)));
    // The highlight animates in, so the same pixel is polled until it differs from the sample
    // taken before.
    QTRY_VERIFY(f.view->grab().toImage().pixel(row->mapTo(f.view.get(), QPoint(3, 10))) != before);

    // The copy button acts like clicking the row: "one" is written and its row moves to the top.
    QTest::mouseClick(copyButton, Qt::LeftButton);
    QCOMPARE(f.pasteboard.writes, QStringList({"one"}));
    QCOMPARE(f.view->rows().first(), row);

    hover(row, false);
    QVERIFY(!row->isHovering());
    QVERIFY(!copyButton->isVisible() && !deleteButton->isVisible());
}

void ClipboardViewTest::deleteRemovesOnlyThatEntry() {
    Fixture f({"apple pie", "banana", "apple juice"});
    QTest::keyClicks(f.searchField(), "apple");
    // The filter leaves the two apple entries, newest first, so the first row is "apple juice".
    QCOMPARE(f.shownPreviews(), QStringList({"apple juice", "apple pie"}));

    ClipboardItemRow* row = f.view->rows().first();
    hover(row, true);
    QTest::mouseClick(row->findChild<QToolButton*>("delete"), Qt::LeftButton);

    // Only "apple juice" is removed. "banana" survives although the filter hides it, and nothing
    // is written to the pasteboard.
    QCOMPARE(f.manager.items().size(), 2);
    QCOMPARE(f.manager.items().at(0).content, QStringLiteral("banana"));
    QCOMPARE(f.manager.items().at(1).content, QStringLiteral("apple pie"));
    QCOMPARE(f.shownPreviews(), QStringList({"apple pie"}));
    QVERIFY(f.pasteboard.writes.isEmpty());

    // The deleted row collapses and is then gone.
    QTRY_COMPARE(f.view->findChildren<ClipboardItemRow*>().size(), 1);

    QTest::mouseClick(f.clearButton(), Qt::LeftButton);
    // Clearing the search brings "banana" back above "apple pie".
    QCOMPARE(f.shownPreviews(), QStringList({"banana", "apple pie"}));
}

void ClipboardViewTest::newCaptureAppearsOnTop() {
    Fixture f;
    QVERIFY(f.showsEmptyState());
    f.copy(QStringLiteral("fresh"));
    QVERIFY(!f.showsEmptyState());
    QCOMPARE(f.shownPreviews(), QStringList({"fresh"}));
    f.copy(QStringLiteral("fresher"));
    QCOMPARE(f.shownPreviews(), QStringList({"fresher", "fresh"}));
}

void ClipboardViewTest::previewAtMostTwoLines() {
    Fixture f({"line one\nline two\nline three",
               QStringLiteral("word ").repeated(19) + QStringLiteral("end")});
    // At 220 pixels both previews must wrap. Polling until the label is under 200 wide waits for
    // the layout to apply the new size.
    f.view->resize(220, 300);
    QTRY_VERIFY(f.view->rows().first()->findChild<QLabel*>("preview")->width() < 200);

    for (ClipboardItemRow* row : f.view->rows()) {
        const QString shown = row->findChild<QLabel*>("preview")->text();
        // Each preview is cut to two lines: exactly one line break and a closing marker character.
        QCOMPARE(shown.count('\n'), 1);
        QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
    }
    // The oldest row holds the three-line copy. Its first two lines are kept and the third gives
    // way to the marker.
    QCOMPARE(f.view->rows().last()->findChild<QLabel*>("preview")->text(),
             QStringLiteral("line one\nline two") + QChar(0x2026));

    f.view->resize(900, 300);
    // Once the view is wide, the label equals the item's preview() again, so the cut follows width
    // and is undone on resize.
    QTRY_COMPARE(f.view->rows().first()->findChild<QLabel*>("preview")->text(),
                 f.manager.items().first().preview());
}

void ClipboardViewTest::relativeTime_data() {
    QTest::addColumn<qint64>("secondsAgo");
    QTest::addColumn<QString>("expected");
    // Ages are in seconds, and each unit is taken whole, rounding down: 3599 s gives 59 min., and
    // 7300 s (2 h 1 min 40 s) gives 2 hr. Zero and negative ages use the "in" form, so -300 s
    // reads "in 5 min.".
    QTest::newRow("now") << qint64(0) << "in 0 sec.";
    QTest::newRow("seconds") << qint64(59) << "59 sec. ago";
    QTest::newRow("a minute") << qint64(60) << "1 min. ago";
    QTest::newRow("minutes") << qint64(3599) << "59 min. ago";
    QTest::newRow("hours") << qint64(7300) << "2 hr. ago";
    QTest::newRow("a day") << qint64(86400) << "1 day ago";
    QTest::newRow("days") << qint64(3 * 86400) << "3 days ago";
    QTest::newRow("weeks") << qint64(15 * 86400) << "2 wk. ago";
    QTest::newRow("months") << qint64(65 * 86400) << "2 mo. ago";
    QTest::newRow("years") << qint64(800 * 86400) << "2 yr. ago";
    QTest::newRow("ahead") << qint64(-300) << "in 5 min.";
}

void ClipboardViewTest::relativeTime() {
    QFETCH(qint64, secondsAgo);
    QFETCH(QString, expected);
    // A fixed moment keeps results independent of the clock. The item time is now minus
    // secondsAgo, so a negative value lies in the future.
    const QDateTime now(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC);
    QCOMPARE(ClipboardItemRow::relativeTimeText(now.addSecs(-secondsAgo), now), expected);
}

TARVELO_TEST_MAIN(ClipboardViewTest)
#include "tst_clipboardview.moc"
