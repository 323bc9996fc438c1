/*
 * Tests the hover ticker (StockTickerCycleView) and the expanded panel (StockTickerExpandedView)
 * against a StockTickerManager whose quote requests go to a local HTTP server. The Stocks fixture
 * gives each test its own manager with its own storage file. Its add() registers a chart reply for
 * every symbol before adding it, then waits until every quote has arrived. The views then read
 * text, timers, animations and model rows from that manager, and the anonymous helpers check
 * grabbed images for colours and for bands of drawn rows.
 */
#include "extensions/NotchColors.h"
#include "features/stockticker/StockTickerCycleView.h"
#include "features/stockticker/StockTickerExpandedView.h"
#include "features/stockticker/StockTickerListModel.h"
#include "features/stockticker/StockTickerManager.h"
#include "harness/FileSizeLimit.h"
#include "harness/NotchViewFixture.h"
#include "harness/RowListDriver.h"
#include "harness/WebTestFixture.h"
#include "harness/WidgetProbes.h"
#include "models/NotchState.h"
#include "shell/HoverWidgetViews.h"
#include "shell/HoverWidgetVisibility.h"
#include "shell/Managers.h"
#include "shell/NotchCollapsedView.h"
#include "support/StoreWriter.h"
#include "ui/AddFieldRow.h"
#include "ui/ElidedLabel.h"
#include "ui/EmptyState.h"
#include "ui/SwipeListView.h"
#include "ui/SymbolButton.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QVariantAnimation>

#include <memory>

namespace {

using namespace RowListDriver;
using namespace WidgetProbes;

// Builds a reply body in the shape the manager reads, chart.result[0].meta with the price and
// previous close; chart(101, 100) yields a regularMarketPrice of 101 against a chartPreviousClose
// of 100, which the ticker shows as up 1.0%.
QByteArray chart(double price, double previousClose) {
    return "{\"chart\":{\"result\":[{\"meta\":{\"regularMarketPrice\":" +
           QByteArray::number(price) +
           ",\"chartPreviousClose\":" + QByteArray::number(previousClose) + "}}]}}";
}

// The fixture f is declared before manager, so its services exist when manager is constructed with
// a pointer to them. The storage file name is a fresh UUID under the test root, so no two tests
// share a stored list.
struct Stocks {
    WebTestFixture f;
    StockTickerManager manager{
        &f.services,
        QDir(testEnvironment().root())
            .filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".json")),
        {},
        {}};

    // Adds symbols, each answered with its price against the previous close.
    void add(const QList<std::pair<QString, double>>& symbols, double previousClose = 100) {
        // Each reply is registered before its symbol is added, so the quote request made for that
        // symbol finds an answer.
        for (const auto& [symbol, price] : symbols) {
            f.server.setResponse("/v8/finance/chart/" + symbol,
                                 LocalHttpServer::Response::json(chart(price, previousClose)));
            manager.addTicker(symbol);
        }
        // Assumes the manager starts with no quotes. qWaitFor spins the event loop until there is
        // one quote per symbol, and a timeout records a failure.
        QVERIFY(QTest::qWaitFor([&] { return manager.quotes().size() == symbols.size(); }));
    }
};

// Whether some pixel of the image is clearly drawn in a colour close to `color`.
bool showsColour(const QImage& image, const QColor& color) {
    // Returns at the first match. A pixel matches when it is mostly opaque (alpha above 150) and
    // each channel is within 39 of the target; for example (230, 240, 250) matches white.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() > 150 && std::abs(pixel.red() - color.red()) < 40 &&
                std::abs(pixel.green() - color.green()) < 40 &&
                std::abs(pixel.blue() - color.blue()) < 40)
                return true;
        }
    }
    // Also false for an empty image.
    return false;
}

// The runs of image rows that hold some clearly drawn pixel, as [first, last].
QList<std::pair<int, int>> inkedBands(const QImage& image) {
    // Bands are built top to bottom, so they come out ordered and never overlap.
    QList<std::pair<int, int>> bands;
    for (int y = 0; y < image.height(); ++y) {
        bool inked = false;
        // A row counts as inked at its first pixel with alpha above 40. This is lower than the
        // threshold in showsColour, so lines faded part way through a slide still count.
        for (int x = 0; x < image.width() && !inked; ++x)
            inked = image.pixelColor(x, y).alpha() > 40;
        if (!inked)
            continue;
        // A row directly below the last band extends that band, and any other row opens a new one;
        // inked rows 3, 4, 5 and 9 give [3, 5] and [9, 9].
        if (!bands.isEmpty() && bands.last().second == y - 1)
            bands.last().second = y;
        else
            bands.append({y, y});
    }
    return bands;
}

// Both ends are inclusive, so [3, 5] is 3 rows high.
int bandHeight(const std::pair<int, int>& band) {
    return band.second - band.first + 1;
}

} // namespace

class StockViewsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyTickerShowsTheChartSymbol();
    void tickerTurnsEveryThreeSecondsFromBelow();
    void oneSymbolStandsStill();
    void slideMovesWholeLinesThroughTheRow();
    void shrinkingListGoesBackToTheFirst();
    void tickerTexts_data();
    void tickerTexts();
    void hoverWidgetFollowsTheSwitchAndOpensThePanel();
    void panelAddsTypedSymbols();
    void symbolAddedOnAFullDiskShowsItIsNotSaved();
    void panelShowsQuotesAndLoading();
    void unknownSymbolReadsNotFoundAndLeavesTheTicker();
    void swipeDeletesARow();
    void contextMenuRefreshesEveryQuote();
};

// With no tickers the view shows no text, is named "Stocks", runs no timer and paints a white
// chart symbol in a 10 by 14 size hint. No quote is fetched, so the server is not checked here.
void StockViewsTest::emptyTickerShowsTheChartSymbol() {
    Stocks s;
    StockTickerCycleView ticker(&s.manager);
    ticker.resize(ticker.sizeHint());
    ticker.show();
    QCOMPARE(ticker.shownText(), QString());
    QCOMPARE(ticker.accessibleName(), QString("Stocks"));
    QCOMPARE(ticker.cycleTimer(), nullptr);
    QCOMPARE(ticker.sizeHint(), QSize(10, 14));
    QVERIFY(showsColour(painted(ticker), QColor(255, 255, 255))); // the chart symbol
}

// Each entry reads symbol, price to two decimals, an arrow and the change from the previous close
// of 100: 101 gives ▲ 1.0%, 99 gives ▼ 1.0% with no minus sign, and an unchanged 100 counts as up.
void StockViewsTest::tickerTurnsEveryThreeSecondsFromBelow() {
    Stocks s;
    QVERIFY(s.f.listening);
    s.add({{"AAPL", 101}, {"MSFT", 99}, {"IBM", 100}});
    StockTickerCycleView ticker(&s.manager);
    ticker.resize(ticker.sizeHint());
    ticker.show();
    QVERIFY(ticker.cycleTimer());
    QCOMPARE(ticker.cycleTimer()->interval(), 3000);
    QVERIFY(ticker.cycleTimer()->isActive());
    QCOMPARE(ticker.shownText(), QString("AAPL $101.00 ▲ 1.0%"));

    // advance() switches shownText at once while the slide animates, and a positive enteringOffset
    // places the incoming line below its resting position.
    ticker.advance();
    QVERIFY(ticker.isSliding());
    QVERIFY(ticker.enteringOffset() > 0); // rising in from below
    QCOMPARE(ticker.shownText(), QString("MSFT $99.00 ▼ 1.0%"));
    // Polls until the slide ends, after which the offset is back to exactly zero.
    QTRY_VERIFY(!ticker.isSliding());
    QCOMPARE(ticker.enteringOffset(), 0.0);
    ticker.advance();
    QCOMPARE(ticker.shownText(), QString("IBM $100.00 ▲ 0.0%"));
    // From the last of three entries it wraps round to index 0, and the accessible name follows
    // the shown entry.
    ticker.advance();
    QCOMPARE(ticker.currentIndex(), 0);
    QCOMPARE(ticker.accessibleName(), QString("AAPL $101.00 ▲ 1.0%"));

    // The timer itself turns it.
    const_cast<QTimer*>(ticker.cycleTimer())->start(1);
    QTRY_COMPARE(ticker.currentIndex(), 1);

    // Off screen it stops; shown again, it starts over its timer.
    ticker.hide();
    // While hidden the view holds no cycle timer at all.
    QCOMPARE(ticker.cycleTimer(), nullptr);
    ticker.show();
    QVERIFY(ticker.cycleTimer() && ticker.cycleTimer()->isActive());
    // The width is the widest entry's, so it does not change as it turns.
    QCOMPARE(ticker.sizeHint().width(), ticker.width());
}

// Runs the ticker inside the real collapsed bar, where the bottom row's height can differ from the
// ticker's own line.
void StockViewsTest::slideMovesWholeLinesThroughTheRow() {
    Stocks s;
    QVERIFY(s.f.listening);
    s.add({{"AAPL", 101}, {"MSFT", 99}});
    NotchViewFixture n;
    // Starts from the fixture's managers and swaps in this test's ticker manager so the bar's
    // ticker reads these quotes.
    Managers managers = n.managers();
    managers.stockTickerManager = &s.manager;
    n.hoverLayout.setVisible("stockTicker", true);
    // A taller neighbour in the bottom row makes the row taller than the
    // ticker's own padded line.
    HoverWidgetViews views = HoverWidgetViews::production();
    // The 26-pixel-high block is the neighbour that makes the bottom row taller than
    // StockTickerCycleView::lineHeight, which the check below relies on.
    views.add("mirror", {[](const Managers&, QWidget* parent) {
                             auto* block = new QWidget(parent);
                             block->setFixedSize(20, 26);
                             return block;
                         },
                         ActivePanel::mirror});
    // The filter admits just the ticker and the mirror block, so the bottom row holds these two
    // views only.
    NotchCollapsedView bar(managers, views, [](const QString& id) {
        return id == QLatin1String("stockTicker") || id == QLatin1String("mirror");
    });
    bar.resize(420, 80);
    bar.show();
    n.state.setExpandedState(NotchExpandedState::hovering);
    // Moving the bar into hovering and advancing its animations builds the hover widgets before
    // they are looked up.
    bar.advanceAnimations(10);
    QVERIFY(bar.widgetView("stockTicker") && bar.widgetView("mirror"));
    auto* ticker = bar.widgetView("stockTicker")->findChild<StockTickerCycleView*>();
    QVERIFY(ticker);

    // The ticker draws over its row's full height.
    QVERIFY(bar.bottomRow()->height() > StockTickerCycleView::lineHeight);
    QCOMPARE(ticker->height(), bar.bottomRow()->height());
    // At rest exactly one line is drawn, as a single band.
    const QList<std::pair<int, int>> first = inkedBands(painted(*ticker));
    QCOMPARE(first.size(), 1);

    // Half way through the slide, both lines are drawn whole, one above the other.
    ticker->advance();
    // The slide is a QVariantAnimation child of the ticker. Setting its current time directly
    // gives a fixed frame without waiting on the event loop.
    auto* slide = ticker->findChild<QVariantAnimation*>();
    QVERIFY(slide && ticker->isSliding());
    slide->setCurrentTime(StockTickerCycleView::slideMs / 2);
    const QList<std::pair<int, int>> sliding = inkedBands(painted(*ticker));
    // Jumping to slideMs ends the slide at once, which isSliding then reports.
    slide->setCurrentTime(StockTickerCycleView::slideMs);
    QVERIFY(!ticker->isSliding());
    const QList<std::pair<int, int>> second = inkedBands(painted(*ticker));
    QCOMPARE(second.size(), 1);
    // Two separate bands halfway through mean the leaving and entering lines do not overlap.
    QCOMPARE(sliding.size(), 2);
    // Faded to half, a line loses at most its faintest edge rows.
    QVERIFY2(bandHeight(sliding[0]) >= bandHeight(first[0]) - 2 &&
                 bandHeight(sliding[1]) >= bandHeight(second[0]) - 2,
             qPrintable(QString("%1 and %2 rows high halfway; %3 and %4 at rest")
                            .arg(bandHeight(sliding[0]))
                            .arg(bandHeight(sliding[1]))
                            .arg(bandHeight(first[0]))
                            .arg(bandHeight(second[0]))));
    // The leaving line's top sits above where the first line rested, and the entering line's
    // bottom sits below where the second comes to rest.
    QVERIFY(sliding[0].first < first[0].first);    // leaving upwards
    QVERIFY(sliding[1].second > second[0].second); // rising from below
}

// With one symbol there is nothing to turn to, so no cycle timer exists even while shown.
void StockViewsTest::oneSymbolStandsStill() {
    Stocks s;
    QVERIFY(s.f.listening);
    s.add({{"AAPL", 100}});
    StockTickerCycleView ticker(&s.manager);
    ticker.show();
    QCOMPARE(ticker.cycleTimer(), nullptr);
    QCOMPARE(ticker.shownText(), QString("AAPL $100.00 ▲ 0.0%"));
}

void StockViewsTest::shrinkingListGoesBackToTheFirst() {
    Stocks s;
    QVERIFY(s.f.listening);
    s.add({{"AAPL", 101}, {"MSFT", 99}, {"IBM", 100}});
    StockTickerCycleView ticker(&s.manager);
    ticker.show();
    ticker.advance();
    ticker.advance();
    QCOMPARE(ticker.currentIndex(), 2);
    // Removing the middle entry while index 2 is shown sends the ticker back to index 0 rather
    // than keeping a position.
    s.manager.removeTicker(s.manager.tickers().at(1));
    QCOMPARE(ticker.currentIndex(), 0);
    QCOMPARE(ticker.shownText(), QString("AAPL $101.00 ▲ 1.0%"));
}

// Each row gives the one symbol "X" a price and a previous close, with the expected text and the
// colour its arrow must be drawn in.
void StockViewsTest::tickerTexts_data() {
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("previousClose");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("direction");
    QTest::newRow("unchanged is up")
        << 100.0 << 100.0 << "X $100.00 ▲ 0.0%" << NotchColors::systemGreen();
    // 87.7 against 100 is a change of -12.3%, shown as ▼ 12.3% in red with no minus sign.
    QTest::newRow("falling, no minus")
        << 87.7 << 100.0 << "X $87.70 ▼ 12.3%" << NotchColors::systemRed();
    // A previous close of 1e-320 is too small to give a percentage that can be shown, so the text
    // reads -- in its place and the arrow stays up.
    QTest::newRow("no percent from a vanishing close")
        << 5.0 << 1e-320 << "X $5.00 ▲ --" << NotchColors::systemGreen();
}

// The direction colour only has to appear somewhere in the painted image.
void StockViewsTest::tickerTexts() {
    QFETCH(double, price);
    QFETCH(double, previousClose);
    QFETCH(QString, text);
    QFETCH(QColor, direction);
    Stocks s;
    QVERIFY(s.f.listening);
    s.add({{"X", price}}, previousClose);
    StockTickerCycleView ticker(&s.manager);
    ticker.resize(ticker.sizeHint());
    ticker.show();
    QCOMPARE(ticker.shownText(), text);
    QVERIFY(showsColour(painted(ticker), direction));
}

// Visibility follows the manager's switch. makeWidget still builds the ticker with the switch off,
// and a left click on it expands the notch onto the stock ticker panel.
void StockViewsTest::hoverWidgetFollowsTheSwitchAndOpensThePanel() {
    Stocks s;
    NotchState state(&s.f.defaults);
    Managers managers;
    managers.defaults = &s.f.defaults;
    managers.notchState = &state;
    managers.stockTickerManager = &s.manager;
    QVERIFY(HoverWidgetVisibility::isVisible(managers, "stockTicker"));
    s.manager.setIsEnabled(false);
    QVERIFY(!HoverWidgetVisibility::isVisible(managers, "stockTicker"));

    QWidget bar;
    QWidget* widget = HoverWidgetViews::production().makeWidget("stockTicker", managers, &bar);
    QVERIFY(widget && widget->findChild<StockTickerCycleView*>());
    // The parent is shown so that the child can receive the synthetic click.
    bar.show();
    QTest::mouseClick(widget, Qt::LeftButton);
    QCOMPARE(state.expandedState(), NotchExpandedState::expanded);
    QCOMPARE(state.activePanel(), ActivePanel::stockTicker);
}

void StockViewsTest::panelAddsTypedSymbols() {
    Stocks s;
    QVERIFY(s.f.listening);
    StockTickerExpandedView panel(&s.manager);
    panel.resize(542, 130);
    panel.show();
    // Waiting for the window to become active lets focus and the key clicks reach the field.
    QVERIFY(QTest::qWaitForWindowActive(&panel));
    QLineEdit* field = panel.input()->field();
    QVERIFY(panel.emptyState()->isVisible());
    QVERIFY(!panel.list()->isVisible());
    QCOMPARE(field->placeholderText(), QString("Add symbol (e.g. AAPL)..."));

    // Blank input disables the add button. Return on it adds nothing but still empties the field.
    QTest::keyClicks(field, "   ");
    QVERIFY(!panel.input()->addButton()->isEnabled());
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(s.manager.tickers().isEmpty());
    QCOMPARE(field->text(), QString());

    field->setFocus();
    // The leading space is trimmed and the symbol is upper-cased to AAPL. The field keeps focus
    // for the next entry, and the empty state gives way to the list.
    QTest::keyClicks(field, " aapl");
    QVERIFY(panel.input()->addButton()->isEnabled());
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(s.manager.tickers().size(), 1);
    QCOMPARE(s.manager.tickers().first().symbol, QString("AAPL"));
    QCOMPARE(field->text(), QString());
    QVERIFY(field->hasFocus());
    QVERIFY(!panel.emptyState()->isVisible());
    QCOMPARE(texts(panel.list()), QStringList{"AAPL"});

    // Listed already: the field empties, nothing is added.
    QTest::keyClicks(field, "AAPL");
    QTest::mouseClick(panel.input()->addButton(), Qt::LeftButton);
    QCOMPARE(s.manager.tickers().size(), 1);
    QCOMPARE(field->text(), QString());
}

// The list is not loaded from the server here, so the listening check is not needed.
void StockViewsTest::symbolAddedOnAFullDiskShowsItIsNotSaved() {
    Stocks s;
    StockTickerExpandedView panel(&s.manager);
    panel.resize(542, 130);
    panel.show();
    QLineEdit* field = panel.input()->field();
    // isVisibleTo checks visibility relative to the panel, apart from whether the panel is on
    // screen.
    QVERIFY(!panel.saveStatus()->isVisibleTo(&panel));

    // A limit of 0 makes the store write fail. The test is skipped where the platform cannot set
    // such a limit.
    FileSizeLimit disk;
    if (!disk.limit(0))
        QSKIP("file sizes cannot be limited here");
    QTest::keyClicks(field, "msft");
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(texts(panel.list()), QStringList{"MSFT"});
    QVERIFY(panel.saveStatus()->isVisibleTo(&panel));
    QCOMPARE(panel.saveStatus()->text(), QStringLiteral("Not saved: File too large"));
    // The symbol is listed and the status shows the failure, yet no storage file exists.
    QVERIFY(!QFile::exists(s.manager.storagePath()));

    disk.lift();
    // After the limit is lifted, retry() writes the list and the status hides again.
    QVERIFY(s.manager.storeWriter()->retry());
    QVERIFY(!panel.saveStatus()->isVisibleTo(&panel));
    QFile file(s.manager.storagePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("\"MSFT\""));
}

void StockViewsTest::panelShowsQuotesAndLoading() {
    Stocks s;
    QVERIFY(s.f.listening);
    s.add({{"AAPL", 101.5}});
    s.f.server.setResponse("/v8/finance/chart/SLOW",
                           LocalHttpServer::Response::json("{}", 200, 60000));
    // The symbol is added in lower case and requested as SLOW, the same upper-casing the panel
    // applies to typed input.
    s.manager.addTicker("slow");
    StockTickerExpandedView panel(&s.manager);
    panel.resize(542, 130);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    StockTickerListModel* model = panel.model();
    QCOMPARE(model->rowCount(), 2);
    // The accessible text is symbol, price, signed change and percentage: 101.5 against 100 gives
    // +1.50 and 1.50%.
    QCOMPARE(model->index(0).data(Qt::AccessibleTextRole).toString(),
             QString("AAPL, $101.50, +1.50 (1.50%)"));
    QCOMPARE(model->index(1).data(Qt::AccessibleTextRole).toString(), QString("SLOW, loading"));
    // The rising quote's change is drawn in green.
    const QImage rows = panel.list()->viewport()->grab().toImage();
    QVERIFY(showsColour(rows, NotchColors::systemGreen()));
    // The loading row's sign turns while the panel shows, and stops when it hides.
    const QList<QTimer*> timers = panel.findChildren<QTimer*>();
    // The loading sign's timer has no accessor, so it is found among the panel's timers by its 100
    // ms interval.
    const auto frames = std::find_if(timers.begin(), timers.end(),
                                     [](const QTimer* t) { return t->interval() == 100; });
    QVERIFY(frames != timers.end() && (*frames)->isActive());
    panel.hide();
    QVERIFY(!(*frames)->isActive());
}

void StockViewsTest::unknownSymbolReadsNotFoundAndLeavesTheTicker() {
    Stocks s;
    QVERIFY(s.f.listening);
    s.add({{"AAPL", 101}, {"MSFT", 99}});
    // A 404 reply for XYZQ is what makes the manager mark the symbol as not found.
    s.f.server.setResponse("/v8/finance/chart/XYZQ", LocalHttpServer::Response::json("{}", 404));
    StockTickerExpandedView panel(&s.manager);
    panel.resize(542, 160);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    StockTickerCycleView ticker(&s.manager);
    ticker.resize(ticker.sizeHint());
    ticker.show();
    QTest::keyClicks(panel.input()->field(), "xyzq");
    QTest::keyClick(panel.input()->field(), Qt::Key_Return);
    QTRY_VERIFY(s.manager.isNotFound("XYZQ"));

    // The row says so, in place of a progress sign that would turn forever.
    StockTickerListModel* model = panel.model();
    // The unknown symbol keeps its row, the third one. The not-found role is set on it, and it
    // does not count as a missing quote, so every 100 ms timer is stopped.
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->index(2).data(Qt::AccessibleTextRole).toString(), QString("XYZQ, not found"));
    QVERIFY(model->index(2).data(StockTickerListModel::notFoundRole).toBool());
    QVERIFY(!model->hasMissingQuote());
    const QList<QTimer*> timers = panel.findChildren<QTimer*>();
    for (const QTimer* timer : timers) {
        if (timer->interval() == 100)
            QVERIFY(!timer->isActive());
    }

    // The hover ticker goes round the symbols it has quotes for.
    QCOMPARE(ticker.shownText(), QString("AAPL $101.00 ▲ 1.0%"));
    ticker.advance();
    QCOMPARE(ticker.shownText(), QString("MSFT $99.00 ▼ 1.0%"));
    ticker.advance();
    QCOMPARE(ticker.shownText(), QString("AAPL $101.00 ▲ 1.0%"));
    QVERIFY(!ticker.showsLoading());

    // With only the unknown symbol left, the ticker shows the empty chart.
    s.manager.removeTicker(s.manager.tickers().at(0));
    s.manager.removeTicker(s.manager.tickers().at(0));
    QCOMPARE(ticker.shownText(), QString());
    QVERIFY(!ticker.showsLoading());
}

void StockViewsTest::swipeDeletesARow() {
    Stocks s;
    QVERIFY(s.f.listening);
    s.add({{"AAPL", 1}, {"MSFT", 2}, {"IBM", 3}});
    StockTickerExpandedView panel(&s.manager);
    panel.resize(542, 160);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    SwipeListView* list = panel.list();
    // Rows offer no leading action, and their trailing action is Delete.
    QVERIFY(!list->action(list->model()->index(0, 0), SwipeListView::Edge::leading));
    QCOMPARE(list->action(list->model()->index(0, 0), SwipeListView::Edge::trailing)->label,
             QString("Delete"));
    // A drag of -400 on row 1 goes far enough to carry out its trailing Delete. MSFT then leaves
    // the list, the manager's quotes and the stored file.
    drag(list, 1, -400);
    QCOMPARE(texts(list), (QStringList{"AAPL", "IBM"}));
    QVERIFY(!s.manager.quote("MSFT"));
    QFile stored(s.manager.storagePath());
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QVERIFY(!stored.readAll().contains("MSFT"));
}

void StockViewsTest::contextMenuRefreshesEveryQuote() {
    Stocks s;
    QVERIFY(s.f.listening);
    s.add({{"AAPL", 1}, {"MSFT", 2}});
    s.manager.setIsEnabled(false); // refreshing by hand works with the switch off
    StockTickerExpandedView panel(&s.manager);
    panel.resize(542, 160);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    // The menu is opened over the centre of the first row. The event carries the position both in
    // viewport coordinates and on screen.
    const QPoint at = rowRect(panel.list(), 0).center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at,
                            panel.list()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(panel.list()->viewport(), &click);
    // The newest menu is the last QMenu child of the panel.
    QMenu* menu = panel.findChildren<QMenu*>().last();
    // "-" stands for the separator between Delete and Refresh Quotes.
    QCOMPARE(menuTexts(menu), (QStringList{"Delete", "-", "Refresh Quotes"}));
    // Clearing first means only requests made by the refresh are counted, one per ticker, so two.
    s.f.server.clearRequests();
    menu->actions().last()->trigger();
    QTRY_COMPARE(s.f.server.requests().size(), 2);
}

TARVELO_TEST_MAIN(StockViewsTest)
#include "tst_stockviews.moc"
