/*
 * Tests that drag handlers installed on a notch drop container turn Qt drag events into notch
 * state changes and file-shelf additions. The anonymous helpers build one enter, leave or drop
 * event, deliver it with sendEvent and report what the container set on it. init builds a fresh
 * temporary directory, settings, NotchState, FileShelfManager, container and handlers for each
 * test, and cleanup destroys them in reverse order. The tests check several cases: entering with
 * local files opens the file shelf and starts a drag session, and leaving ends it. A drop adds
 * only the local files, in order, as copies. Drags without copyable local files change nothing,
 * and a container without live handlers refuses drops.
 */
#include "features/fileshelf/FileShelfManager.h"
#include "models/NotchState.h"
#include "shell/NotchDragHandlers.h"
#include "shell/NotchDropContainerView.h"
#include "support/UserDefaults.h"

#include "fakes/FakeFileTypes.h"
#include "harness/TestEnvironment.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QTemporaryDir>

#include <memory>

namespace {

// Holds what the receiver left on the event. The defaults (not accepted, IgnoreAction) are what a
// caller sees if nothing was read back.
struct DragResult {
    bool accepted = false;
    Qt::DropAction action = Qt::IgnoreAction;
};

// The position (10, 10) lies inside the 550 by 220 container built in init. By default the source
// offers both copy and move.
DragResult sendEnter(QWidget* target, const QMimeData* data,
                     Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction) {
    QDragEnterEvent event(QPoint(10, 10), actions, data, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers the event synchronously, so the event can be inspected as soon as the
    // call returns.
    QCoreApplication::sendEvent(target, &event);
    return {event.isAccepted(), event.dropAction()};
}

// A leave event carries no data. It only tells the receiver the drag has gone, so the handlers can
// end the session.
void sendLeave(QWidget* target) {
    QDragLeaveEvent event;
    QCoreApplication::sendEvent(target, &event);
}

// The source proposes a move; the container must answer with a copy.
DragResult sendDrop(QWidget* target, const QMimeData* data,
                    Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction) {
    // Unlike the enter event, the drop event is given an explicit proposed action below, so a
    // returned CopyAction can only come from the receiver.
    QDropEvent event(QPointF(10, 10), actions, data, Qt::LeftButton, Qt::NoModifier);
    // A move is proposed only when the caller offers one. With copy-only actions the proposal
    // keeps Qt's default.
    if (actions & Qt::MoveAction)
        event.setDropAction(Qt::MoveAction);
    QCoreApplication::sendEvent(target, &event);
    return {event.isAccepted(), event.dropAction()};
}

} // namespace

// Each test slot runs between init and cleanup. Data-driven slots run once per row added by their
// _data function.
class DropContainerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void dragOverTheNotchOpensTheShelf_data();
    void dragOverTheNotchOpensTheShelf();
    void dropAddsFilesInDragOrderAsCopies();
    void dragsWithoutLocalFilesAreNotTaken_data();
    void dragsWithoutLocalFilesAreNotTaken();
    void containerWithoutHandlers();

private:
    // Creates a real file in the temporary directory and returns its absolute path, for use as a
    // local-file URL in drags.
    QString sourceFile(const QString& name);

    // The members are held by pointer so that init and cleanup can rebuild and destroy them in a
    // set order around every test. m_types stays for the whole run.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<NotchState> m_state;
    FakeFileTypes m_types;
    std::unique_ptr<FileShelfManager> m_shelf;
    std::unique_ptr<NotchDropContainerView> m_container;
    std::unique_ptr<NotchDragHandlers> m_handlers;
};

// The settings path is fresh for each test, so state such as the active panel starts from its
// defaults every time.
void DropContainerTest::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_defaults = std::make_unique<UserDefaults>(testEnvironment().freshSettingsPath());
    m_state = std::make_unique<NotchState>(m_defaults.get());
    m_shelf =
        std::make_unique<FileShelfManager>(&m_types, m_dir->filePath(QStringLiteral("shelf")));
    m_container = std::make_unique<NotchDropContainerView>(QRect(0, 0, 550, 220));
    m_handlers = std::make_unique<NotchDragHandlers>(m_state.get(), m_shelf.get());
    // Installing attaches the handlers' callbacks to the container. From then on, drag events sent
    // to the container reach NotchState and the shelf.
    m_handlers->install(m_container.get());
}

// The handlers go first because they hold pointers to the state, the shelf and the container. The
// temporary directory goes last, removing every source and shelf file.
void DropContainerTest::cleanup() {
    m_handlers.reset();
    m_container.reset();
    m_shelf.reset();
    m_state.reset();
    m_defaults.reset();
    m_dir.reset();
}

// The file's contents are its own name, so it is not empty. If the file cannot be opened, the path
// is still returned, and no file exists at it.
QString DropContainerTest::sourceFile(const QString& name) {
    const QString path = m_dir->filePath(name);
    QFile file(path);
    // toUtf8 turns the name into the bytes written, for example "a.txt" becomes five bytes.
    if (file.open(QIODevice::WriteOnly))
        file.write(name.toUtf8());
    return path;
}

// Each row gives the notch state and panel before the drag, whether the drag itself must expand
// the notch, and the state expected after the drag leaves.
void DropContainerTest::dragOverTheNotchOpensTheShelf_data() {
    QTest::addColumn<NotchExpandedState>("before");
    QTest::addColumn<ActivePanel>("panelBefore");
    QTest::addColumn<bool>("opensThePanel");
    QTest::addColumn<NotchExpandedState>("afterLeaving");
    // Collapsed and hovering notches are opened by the drag, so expandedByDrag is true. Leaving
    // returns both to collapsed, not to hovering.
    QTest::newRow("collapsed") << NotchExpandedState::collapsed << ActivePanel::media << true
                               << NotchExpandedState::collapsed;
    QTest::newRow("hovering") << NotchExpandedState::hovering << ActivePanel::weather << true
                              << NotchExpandedState::collapsed;
    // An already expanded notch is only switched to the file shelf. The drag did not expand it, so
    // leaving keeps it expanded.
    QTest::newRow("expanded on media") << NotchExpandedState::expanded << ActivePanel::media
                                       << false << NotchExpandedState::expanded;
}

// The panel is not restored on leave: in every row it stays on the file shelf. Only the expanded
// state depends on whether the drag opened the notch.
void DropContainerTest::dragOverTheNotchOpensTheShelf() {
    QFETCH(NotchExpandedState, before);
    QFETCH(ActivePanel, panelBefore);
    QFETCH(bool, opensThePanel);
    QFETCH(NotchExpandedState, afterLeaving);
    m_state->setExpandedState(before);
    m_state->setActivePanel(panelBefore);

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(sourceFile(QStringLiteral("a.txt")))});
    // One real local file, offered for copy or move, is the minimal drag the container takes.
    const DragResult entered = sendEnter(m_container.get(), &data);
    QVERIFY(entered.accepted);
    QCOMPARE(entered.action, Qt::CopyAction);
    QCOMPARE(m_state->expandedState(), NotchExpandedState::expanded);
    QCOMPARE(m_state->activePanel(), ActivePanel::fileShelf);
    QVERIFY(m_state->isDragSessionActive());
    // This flag is what lets the leave step tell a drag-opened notch from one the user had already
    // expanded.
    QCOMPARE(m_handlers->expandedByDrag(), opensThePanel);

    // Leaving without a drop ends the session and clears the flag. As the last check shows,
    // nothing is put on the shelf.
    sendLeave(m_container.get());
    QCOMPARE(m_state->expandedState(), afterLeaving);
    QCOMPARE(m_state->activePanel(), ActivePanel::fileShelf);
    QVERIFY(!m_state->isDragSessionActive());
    QVERIFY(!m_handlers->expandedByDrag());
    QVERIFY(m_shelf->items().isEmpty());
}

void DropContainerTest::dropAddsFilesInDragOrderAsCopies() {
    QMimeData data;
    const QStringList names = {"c.txt", "a.txt", "b.txt"};
    QList<QUrl> urls;
    for (const QString& name : names)
        urls << QUrl::fromLocalFile(sourceFile(name));
    // The web address sits between local files, so the check below proves it is skipped without
    // breaking or reordering the files around it.
    urls.insert(1, QUrl(QStringLiteral("https://example.com/page.html")));
    data.setUrls(urls);

    // A drop follows an accepted enter, as in a real drag. The enter is what opens the shelf and
    // starts the session.
    QVERIFY(sendEnter(m_container.get(), &data).accepted);
    // The drop ends the drag session and clears expandedByDrag. The notch stays expanded on the
    // shelf so the added files can be seen.
    const DragResult dropped = sendDrop(m_container.get(), &data);
    QVERIFY(dropped.accepted);
    QCOMPARE(dropped.action, Qt::CopyAction);
    QCOMPARE(m_state->expandedState(), NotchExpandedState::expanded);
    QCOMPARE(m_state->activePanel(), ActivePanel::fileShelf);
    QVERIFY(!m_state->isDragSessionActive());
    QVERIFY(!m_handlers->expandedByDrag());

    // Copies finish asynchronously. QTRY_COMPARE spins the event loop until no copy is pending or
    // the default timeout ends.
    QTRY_COMPARE(m_shelf->pendingCopies(), 0);
    QStringList kept;
    for (const ShelfItem& item : m_shelf->items())
        kept << item.name;
    // Expected shelf names: c.txt, a.txt, b.txt. This is the drag order with the web address
    // dropped.
    QCOMPARE(kept, names);
    // The source files still exist after the copies, which shows the shelf copied them rather than
    // moving them.
    for (const QString& name : names)
        QVERIFY(QFileInfo::exists(m_dir->filePath(name)));
}

// Each row is one drag the container must refuse. The rows are a text path that is not a URL, a
// remote URL, and a local file the source allows only to be moved.
void DropContainerTest::dragsWithoutLocalFilesAreNotTaken_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("plain text") << "text";
    QTest::newRow("web address") << "web";
    QTest::newRow("file offered for moving only") << "moveOnly";
}

// The state checks at the end rely on the defaults of a fresh settings file: a collapsed notch on
// the media panel.
void DropContainerTest::dragsWithoutLocalFilesAreNotTaken() {
    QFETCH(QString, kind);
    QMimeData data;
    Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    if (kind == u"text") {
        // The text is a real-looking path, but it is set as text, not as a file URL, so it does
        // not count as a local file.
        data.setText(m_dir->filePath(QStringLiteral("a.txt")));
    } else if (kind == u"web") {
        data.setUrls({QUrl(QStringLiteral("https://example.com/a.txt"))});
    } else {
        data.setUrls({QUrl::fromLocalFile(sourceFile(QStringLiteral("a.txt")))});
        // The file is real and local, but the shelf only copies. A source that offers only
        // MoveAction is refused.
        actions = Qt::MoveAction;
    }

    // Enter, leave and drop are all sent, so a refused enter followed by a drop still cannot add
    // anything or change the state.
    QVERIFY(!sendEnter(m_container.get(), &data, actions).accepted);
    sendLeave(m_container.get());
    QVERIFY(!sendDrop(m_container.get(), &data, actions).accepted);
    QCOMPARE(m_state->expandedState(), NotchExpandedState::collapsed);
    QCOMPARE(m_state->activePanel(), ActivePanel::media);
    QVERIFY(!m_state->isDragSessionActive());
    QCOMPARE(m_shelf->pendingCopies(), 0);
    QVERIFY(m_shelf->items().isEmpty());
}

// A bare container is checked first, then the fixture's container after its handlers are
// destroyed.
void DropContainerTest::containerWithoutHandlers() {
    NotchDropContainerView bare;
    // The container accepts drops on its own, with no handlers installed.
    QVERIFY(bare.acceptDrops());
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(sourceFile(QStringLiteral("a.txt")))});
    // On its own the container still accepts a local-file enter with a copy action. It refuses the
    // drop, because nothing handles it.
    const DragResult entered = sendEnter(&bare, &data);
    QVERIFY(entered.accepted);
    QCOMPARE(entered.action, Qt::CopyAction);
    QVERIFY(!sendDrop(&bare, &data).accepted);

    // Callbacks outliving their handlers do nothing.
    m_handlers.reset();
    // The container still answers the enter. The drop is refused, and neither the state nor the
    // shelf changes after the handlers are gone.
    QVERIFY(sendEnter(m_container.get(), &data).accepted);
    QVERIFY(!sendDrop(m_container.get(), &data).accepted);
    QCOMPARE(m_state->expandedState(), NotchExpandedState::collapsed);
    QCOMPARE(m_shelf->pendingCopies(), 0);
}

TARVELO_TEST_MAIN(DropContainerTest)
#include "tst_dropcontainer.moc"
