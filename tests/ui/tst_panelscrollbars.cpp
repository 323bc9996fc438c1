/*
 * Builds each of five panels over real managers fed by fakes and a temporary directory, fills it
 * with more rows than a 400 by 150 view can show, and checks the vertical scroll bar it ends up
 * with. The data function names one panel per row, and the test body branches on that name to fill
 * the matching manager before the view is built on it. The bar must be visible, be
 * ScrollBarStyle::thickness wide, and render dark except for a handle shorter than the bar.
 */
#include "fakes/FakeCalendarStore.h"
#include "fakes/FakeFileTypes.h"
#include "fakes/FakePasteboard.h"
#include "fakes/FakeSharingServices.h"
#include "fakes/FakeWorkspace.h"
#include "features/calendar/CalendarExpandedView.h"
#include "features/calendar/CalendarManager.h"
#include "features/clipboard/ClipboardHistoryView.h"
#include "features/clipboard/ClipboardManager.h"
#include "features/fileshelf/FileShelfManager.h"
#include "features/fileshelf/FileShelfView.h"
#include "features/notes/NotesExpandedView.h"
#include "features/notes/NotesManager.h"
#include "features/todo/TodoExpandedView.h"
#include "features/todo/TodoManager.h"
#include "harness/TestEnvironment.h"
#include "support/UserDefaults.h"
#include "ui/ScrollBarStyle.h"

#include <QAbstractScrollArea>
#include <QDir>
#include <QScrollBar>
#include <QTemporaryDir>

#include <memory>

// Every scrolling list or grid of the panels wears the one thin scroll bar.
class PanelScrollBarsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void thinBarOnEveryPanel_data();
    void thinBarOnEveryPanel();
};

void PanelScrollBarsTest::thinBarOnEveryPanel_data() {
    QTest::addColumn<QString>("panel");
    QTest::newRow("notes") << QStringLiteral("notes");
    QTest::newRow("to-dos") << QStringLiteral("todo");
    QTest::newRow("clipboard") << QStringLiteral("clipboard");
    QTest::newRow("shelf") << QStringLiteral("shelf");
    QTest::newRow("calendar") << QStringLiteral("calendar");
}

void PanelScrollBarsTest::thinBarOnEveryPanel() {
    QFETCH(QString, panel);
    QTemporaryDir dir;
    UserDefaults defaults(testEnvironment().freshSettingsPath());
    FakePasteboard pasteboard;
    FakeFileTypes types;
    FakeWorkspace workspace;
    FakeSharingServices sharing;
    NotesManager notes(dir.filePath(NotesManager::fileName), {}, {});
    TodoManager todos(dir.filePath(TodoManager::fileName), {}, {});
    ClipboardManager clipboard(&defaults, &pasteboard);
    FileShelfManager shelf(&types, dir.filePath(QStringLiteral("shelf")));
    FakeCalendarStore calendarStore;
    CalendarManager calendar(&calendarStore);

    std::unique_ptr<QWidget> view;
    if (panel == QLatin1String("notes")) {
        for (int i = 0; i < 40; ++i)
            notes.addItem(QStringLiteral("note %1").arg(i));
        view = std::make_unique<NotesExpandedView>(&notes);
    } else if (panel == QLatin1String("todo")) {
        for (int i = 0; i < 40; ++i)
            todos.addItem(QStringLiteral("task %1").arg(i));
        view = std::make_unique<TodoExpandedView>(&todos, &defaults);
    } else if (panel == QLatin1String("clipboard")) {
        clipboard.start();
        for (int i = 0; i < 30; ++i) {
            pasteboard.copy(QStringLiteral("copied %1").arg(i));
            // Polling after each copy, rather than once at the end, gives the manager the chance
            // to see each of the 30 copies.
            clipboard.checkForChanges();
            pasteboard.answerReads();
        }
        view = std::make_unique<ClipboardHistoryView>(&clipboard);
    } else if (panel == QLatin1String("calendar")) {
        // Events in progress and to come, more than the panel's height holds.
        const QDateTime now = QDateTime::currentDateTime();
        QList<CalendarStore::Event> events;
        for (int i = 0; i < 12; ++i) {
            CalendarStore::Event event;
            event.identifier = event.title = QStringLiteral("event %1").arg(i);
            // The first six events start ten minutes ago and last an hour, so they are in
            // progress; the rest start 600 * i seconds ahead, from 3600 s for i = 6 to 6600 s for
            // i = 11.
            event.startDate = now.addSecs(i < 6 ? -600 : 600 * i);
            event.endDate = event.startDate.addSecs(3600);
            events.append(event);
        }
        calendarStore.setStatus(CalendarStore::AuthorizationStatus::fullAccess);
        calendarStore.setEvents(events);
        calendar.start();
        // Waits until the manager has taken up all 12 events from the fake store, so the view
        // opens on a full list.
        QTRY_COMPARE(calendar.events().size(), events.size());
        view = std::make_unique<CalendarExpandedView>(&calendar, nullptr);
    } else {
        QDir().mkpath(dir.filePath(QStringLiteral("sources")));
        for (int i = 0; i < 12; ++i) {
            const QString path = dir.filePath(QStringLiteral("sources/%1.txt").arg(i));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("x");
            file.close();
            shelf.addFile(QUrl::fromLocalFile(path));
        }
        // Waits for the shelf's copies of the 12 files to finish before the view is built.
        QTRY_COMPARE(shelf.pendingCopies(), 0);
        view = std::make_unique<FileShelfView>(&shelf, &workspace, &sharing);
    }
    view->resize(400, 150);
    view->show();

    QAbstractScrollArea* area = nullptr;
    // When several visible scroll areas exist, the last one found is the one tested.
    for (QAbstractScrollArea* candidate : view->findChildren<QAbstractScrollArea*>()) {
        if (candidate->isVisible())
            area = candidate;
    }
    QVERIFY(area);
    QScrollBar* bar = area->verticalScrollBar();
    // Retried, because the bar may show only after the shown view has laid out its contents.
    QTRY_VERIFY(bar->isVisible());
    QCOMPARE(bar->width(), ScrollBarStyle::thickness);

    // No light track, no arrows: on the panel's black, nothing brighter than
    // the handle's white at low opacity.
    QImage drawn(bar->size(), QImage::Format_ARGB32_Premultiplied);
    // Black stands in for the panel's background, which the bar is rendered over.
    drawn.fill(Qt::black);
    bar->render(&drawn);
    int brightest = 0;
    int handleRows = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        int rowMost = 0;
        for (int x = 0; x < drawn.width(); ++x)
            rowMost = std::max(rowMost, qGray(drawn.pixel(x, y)));
        brightest = std::max(brightest, rowMost);
        // A row counts toward the handle when its brightest pixel's gray exceeds 40 on the 0 to
        // 255 scale.
        handleRows += rowMost > 40;
    }
    QVERIFY2(brightest <= 100, qPrintable(QString::number(brightest)));
    // At least 20 handle rows shows that a handle is drawn; fewer rows than the bar's height shows
    // that the content overflows, so the handle does not fill the track.
    QVERIFY(handleRows >= 20);
    QVERIFY(handleRows < drawn.height());
}

TARVELO_TEST_MAIN(PanelScrollBarsTest)
#include "tst_panelscrollbars.moc"
