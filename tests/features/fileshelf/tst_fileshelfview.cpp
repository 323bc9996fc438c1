/*
 * Qt Test cases for the file shelf's widgets. Each case builds a fresh FileShelfManager in a
 * temporary directory, adds real files, and drives a FileShelfView (or the hover indicator) with
 * synthetic mouse, drag, drop and context-menu events. The fake workspace and fake sharing
 * services record what the view hands to the desktop, so the tests can compare opened URLs and
 * shared file lists. The last case runs the real DesktopSharingServices against shell scripts put
 * on PATH. The helpers in the anonymous namespace read menus and labels back as plain strings, and
 * write files, images and cached thumbnails.
 */
#include "extensions/NotchColors.h"
#include "features/fileshelf/AirDropHelper.h"
#include "features/fileshelf/FileShelfHoverIndicator.h"
#include "features/fileshelf/FileShelfManager.h"
#include "features/fileshelf/FileShelfView.h"
#include "features/fileshelf/ShelfItemCell.h"
#include "features/fileshelf/ShelfThumbnails.h"
#include "platform/linux/DesktopSharingServices.h"
#include "shell/NotchDropContainerView.h"

#include "fakes/FakeFileTypes.h"
#include "fakes/FakePlatform.h"
#include "fakes/FakeSharingServices.h"
#include "harness/TestEnvironment.h"
#include "harness/TestFiles.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QCryptographicHash>
#include <QDir>
#include <QDrag>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>

#include <memory>

namespace {

// Flattens a menu into its action texts, with "-" for each separator, so a whole menu layout can
// be compared as one list.
QStringList actionTexts(const QMenu* menu) {
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// Returns the first action whose text matches exactly, or null. Callers trigger the result
// directly, so a missing entry fails by crashing rather than by a comparison.
QAction* action(const QMenu* menu, const QString& text) {
    for (QAction* candidate : menu->actions()) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

// Collects only labels visible relative to `root` that have text, in findChildren order. Hidden or
// blank labels are left out, so an empty state with one hint yields a one-item list.
QStringList labelTexts(const QWidget* root) {
    QStringList texts;
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        if (label->isVisibleTo(root) && !label->text().isEmpty())
            texts << label->text();
    }
    return texts;
}

// An unreadable or missing file gives an empty list, which lets QTRY_COMPARE keep polling until a
// script has written its output. The final newline's empty piece is dropped, so "a\nb\n" reads as
// two lines.
QStringList readLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void writeScript(const QString& path, const QByteArray& body) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The shebang is prepended, so callers pass only the script body.
    file.write("#!/bin/sh\n" + body);
    file.close();
    // Without the owner-execute bit, a PATH lookup would not run the script.
    QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                QFileDevice::ExeOwner));
}

// An image file of one colour.
void writeImage(const QString& path, const QSize& size, const QColor& colour) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QVERIFY(image.save(path, "PNG"));
}

// The thumbnail a file manager leaves in the desktop's cache for the file at
// `path`, made when the file was last modified at `modified`.
void writeCachedThumbnail(const QString& path, qint64 modified, const QColor& colour) {
    // The cache file is named by the hex MD5 of the encoded file URI, with ".png" appended, under
    // $XDG_CACHE_HOME/thumbnails/normal. The Thumb::URI and Thumb::MTime text entries record which
    // file the picture belongs to, and that file's modification time in seconds.
    const QByteArray uri = QUrl::fromLocalFile(path).toEncoded();
    const QString name = QString::fromLatin1(
        QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex() + ".png");
    const QDir folder(qEnvironmentVariable("XDG_CACHE_HOME") +
                      QStringLiteral("/thumbnails/normal"));
    QVERIFY(folder.mkpath(QStringLiteral(".")));
    QImage image(128, 96, QImage::Format_ARGB32);
    image.fill(colour);
    image.setText(QStringLiteral("Thumb::URI"), QString::fromLatin1(uri));
    image.setText(QStringLiteral("Thumb::MTime"), QString::number(modified));
    QVERIFY(image.save(folder.filePath(name), "PNG"));
}

// Finds a cell by the item's stored name, not by its shortened shown name. Returns null when no
// cell matches.
ShelfItemCell* cellNamed(const FileShelfView& view, const QString& name) {
    for (ShelfItemCell* cell : view.cells()) {
        if (cell->item().name == name)
            return cell;
    }
    return nullptr;
}

} // namespace

// init and cleanup run around every test, so each case starts with an empty shelf and fresh fakes.
class FileShelfViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void emptyStateGridAndBack();
    void cellActionsReachTheDesktop();
    void shareMenuListsOnlyPresentTargets();
    void shareAllSharesEveryCopyInGridOrder();
    void longNamesAreCutInTheMiddle_data();
    void longNamesAreCutInTheMiddle();
    void imagesShowAPicture_data();
    void imagesShowAPicture();
    void pictureOfARemovedFileIsDropped();
    void gridFitsColumnsToTheWidth();
    void dragOutOffersTheCopy();
    void dropTargetDefersToAnEnclosingContainer();
    void hoverIndicatorShowsTheCount();
    void desktopSharingStartsOnlyInstalledTools();

private:
    void addFiles(const QStringList& names);
    std::unique_ptr<FileShelfView> makeView(int width = 526);

    // Owns the temporary directory. It holds "sources" for the originals and "shelf" for the
    // manager's stored copies.
    std::unique_ptr<QTemporaryDir> m_dir;
    FakeFileTypes m_types;
    std::unique_ptr<FileShelfManager> m_shelf;
    std::unique_ptr<FakeWorkspace> m_workspace;
    std::unique_ptr<FakeSharingServices> m_sharing;
};

void FileShelfViewTest::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    // The shelf keeps a pointer to m_types and stores its copies under the temporary directory, so
    // both must outlive it.
    m_shelf =
        std::make_unique<FileShelfManager>(&m_types, m_dir->filePath(QStringLiteral("shelf")));
    m_workspace = std::make_unique<FakeWorkspace>();
    m_sharing = std::make_unique<FakeSharingServices>();
}

void FileShelfViewTest::cleanup() {
    // Objects are destroyed in reverse order of creation, with the temporary directory last, so
    // the shelf is gone before its storage folder is deleted.
    m_sharing.reset();
    m_workspace.reset();
    m_shelf.reset();
    m_dir.reset();
}

void FileShelfViewTest::addFiles(const QStringList& names) {
    for (const QString& name : names) {
        // Each file's content is its own name, which keeps the files distinct.
        const QString path = m_dir->filePath(QStringLiteral("sources/") + name);
        writeFile(path, name.toUtf8());
        m_shelf->addFile(QUrl::fromLocalFile(path));
    }
    // Copies into the shelf finish later, so the helper waits until none are pending before the
    // view is built.
    QTRY_COMPARE(m_shelf->pendingCopies(), 0);
}

std::unique_ptr<FileShelfView> FileShelfViewTest::makeView(int width) {
    auto view = std::make_unique<FileShelfView>(m_shelf.get(), m_workspace.get(), m_sharing.get());
    // The default width of 526 gives six columns in gridFitsColumnsToTheWidth.
    view->resize(width, 170);
    view->show();
    return view;
}

void FileShelfViewTest::emptyStateGridAndBack() {
    auto view = makeView();
    QVERIFY(view->isShowingEmptyState());
    // An empty shelf shows only the drop hint and has no Share All button.
    QCOMPARE(labelTexts(view.get()), QStringList{FileShelfView::dropHintText});
    QVERIFY(!view->shareAllButton());

    // The dashed outline: along its top edge some pixels are drawn, some are gaps.
    QWidget* zone = view->findChild<QWidget*>(QStringLiteral("shelfDropZone"));
    QVERIFY(zone);
    QTRY_VERIFY(zone->width() > 100);
    const QImage outline = zone->grab().toImage();
    // The background is sampled just inside the left edge at mid-height, away from the outline.
    const QRgb background = outline.pixel(4, outline.height() / 2);
    int drawn = 0;
    // The 20-pixel margins skip the rounded corners. A solid line would count every pixel, and no
    // outline would count none, so the check needs a count strictly between.
    for (int x = 20; x < outline.width() - 20; ++x)
        drawn += outline.pixel(x, 0) != background ? 1 : 0;
    QVERIFY2(drawn > 0 && drawn < outline.width() - 40, qPrintable(QString::number(drawn)));

    // A file dropped on the empty shelf fills the grid.
    const QString path = m_dir->filePath(QStringLiteral("photo.png"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("png");
    file.close();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(view.get(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                    Qt::NoModifier);
    // The drop proposes Move, but the view answers Copy and leaves the source file in place
    // (checked below).
    drop.setDropAction(Qt::MoveAction);
    QCoreApplication::sendEvent(view.get(), &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(drop.dropAction(), Qt::CopyAction);
    QTRY_COMPARE(m_shelf->pendingCopies(), 0);

    QVERIFY(!view->isShowingEmptyState());
    QCOMPARE(view->cells().size(), 1);
    QCOMPARE(view->cells().first()->shownName(), QStringLiteral("photo.png"));
    QVERIFY(view->shareAllButton());
    QCOMPARE(view->shareAllButton()->text(), FileShelfView::shareAllText);
    QVERIFY(QFileInfo::exists(path));

    // Removing the last item through the menu shows the empty state again.
    ShelfItemCell* cell = view->cells().first();
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5),
                                cell->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(cell, &menuEvent);
    QVERIFY(cell->contextMenu());
    // Remove also deletes the stored copy from the shelf's directory, not just the grid entry.
    action(cell->contextMenu(), QStringLiteral("Remove"))->trigger();
    QVERIFY(m_shelf->items().isEmpty());
    QVERIFY(!QFileInfo::exists(
        QDir(m_shelf->storageDirectory()).filePath(QStringLiteral("photo.png"))));
    QVERIFY(view->isShowingEmptyState());
    QTRY_COMPARE(labelTexts(view.get()), QStringList{FileShelfView::dropHintText});
}

void FileShelfViewTest::cellActionsReachTheDesktop() {
    addFiles({QStringLiteral("notes.txt")});
    auto view = makeView();
    ShelfItemCell* cell = view->cells().first();
    const QUrl copy = m_shelf->items().first().url;

    // A double click opens the shelf's copy, not the original in "sources".
    QTest::mouseDClick(cell, Qt::LeftButton);
    QCOMPARE(m_workspace->openedUrls(), QList<QUrl>{copy});

    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5),
                                cell->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(cell, &menuEvent);
    QMenu* menu = cell->contextMenu();
    QVERIFY(menu);
    QCOMPARE(actionTexts(menu),
             QStringList({"Open", "Show in Folder", "Copy", "Share...", "-", "Remove"}));

    m_workspace->clear();
    action(menu, QStringLiteral("Open"))->trigger();
    action(menu, QStringLiteral("Show in Folder"))->trigger();
    // Show in Folder opens the storage directory itself, after Open has opened the file.
    QCOMPARE(m_workspace->openedUrls(),
             QList<QUrl>({copy, QUrl::fromLocalFile(m_shelf->storageDirectory())}));

    // The clipboard is preset so the test can tell that Copy replaced both its URLs and its text.
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    action(menu, QStringLiteral("Copy"))->trigger();
    const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
    QVERIFY(clip);
    QCOMPARE(clip->urls(), QList<QUrl>{copy});
    QVERIFY(clip->text() != QStringLiteral("something else"));
}

void FileShelfViewTest::shareMenuListsOnlyPresentTargets() {
    addFiles({QStringLiteral("a.txt")});
    auto view = makeView();
    ShelfItemCell* cell = view->cells().first();
    const QUrl copy = m_shelf->items().first().url;
    // Opens the cell's menu, triggers Share..., and returns the picker, which is looked up by
    // object name as a child of the cell.
    auto openShare = [cell]() -> QMenu* {
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5),
                                    cell->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(cell, &menuEvent);
        action(cell->contextMenu(), QStringLiteral("Share..."))->trigger();
        return cell->findChild<QMenu*>(QStringLiteral("sharePicker"));
    };

    // Nothing installed: the picker says so and offers nothing.
    QMenu* picker = openShare();
    QVERIFY(picker);
    QCOMPARE(actionTexts(picker), QStringList{AirDropHelper::noServicesText});
    QVERIFY(!picker->actions().first()->isEnabled());
    // Opening the picker asks the sharing service for a fresh target list exactly once.
    QCOMPARE(m_sharing->refreshes, 1);

    // A lookup that finishes while the picker is open fills it.
    m_sharing->setTargets(
        {{QStringLiteral("mail"), QStringLiteral("Mail")},
         {QStringLiteral("kdeconnect:p7"), QStringLiteral("KDE Connect: Pixel")}});
    QCOMPARE(actionTexts(picker), QStringList({"Mail", "KDE Connect: Pixel"}));
    action(picker, QStringLiteral("KDE Connect: Pixel"))->trigger();
    QCOMPARE(m_sharing->shares.size(), 1);
    QCOMPARE(m_sharing->shares.first().targetID, QStringLiteral("kdeconnect:p7"));
    QCOMPARE(m_sharing->shares.first().files, QList<QUrl>{copy});
    picker->close();

    // Nothing to share, or nowhere to show the picker: no picker.
    QVERIFY(!AirDropHelper::share(m_sharing.get(), QList<QUrl>{}, view.get()));
    // With no active window, a null parent leaves nowhere to show the picker.
    QVERIFY(!QApplication::activeWindow());
    QVERIFY(!AirDropHelper::share(m_sharing.get(), QList<QUrl>{copy}, nullptr));
}

void FileShelfViewTest::shareAllSharesEveryCopyInGridOrder() {
    // The files are added out of alphabetical order, so the check below shows that the grid keeps
    // insertion order and that sharing follows it.
    addFiles({QStringLiteral("z.txt"), QStringLiteral("a.txt"), QStringLiteral("m.txt")});
    m_sharing->available = {{QStringLiteral("bluetooth"), QStringLiteral("Bluetooth")}};
    auto view = makeView();
    QList<QUrl> inGrid;
    for (const ShelfItemCell* cell : view->cells())
        inGrid << cell->item().url;

    QTest::mouseClick(view->shareAllButton(), Qt::LeftButton);
    QMenu* picker = view->shareAllButton()->findChild<QMenu*>(QStringLiteral("sharePicker"));
    QVERIFY(picker);
    QCOMPARE(actionTexts(picker), QStringList{"Bluetooth"});
    picker->actions().first()->trigger();
    QCOMPARE(m_sharing->shares.size(), 1);
    QCOMPARE(m_sharing->shares.first().files, inGrid);
    QCOMPARE(inGrid.size(), 3);
    QVERIFY(inGrid.first().toLocalFile().endsWith(QStringLiteral("/z.txt")));
}

void FileShelfViewTest::longNamesAreCutInTheMiddle_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("long") << "quarterly-report-final-version-2024.txt";
    // Cut evenly, the extension's dot would follow the ellipsis: "Quar….pdf".
    QTest::newRow("dot after the cut") << "Quarterly-report-final.pdf";
    QTest::newRow("dots inside") << "a.b.c.d.e.f.g.h.i.j.k.l.m.n.o.p.q.r.s";
    QTest::newRow("beyond the basic plane") << "夜に駆ける 🎧🎧🎧🎧🎧🎧 mix.flac";
}

void FileShelfViewTest::longNamesAreCutInTheMiddle() {
    QFETCH(QString, name);
    // The short second name checks that names which fit are shown unchanged.
    addFiles({name, QStringLiteral("a.txt")});
    auto view = makeView();
    const QString shown = view->cells().first()->shownName();
    const QChar ellipsis(0x2026);
    QCOMPARE(shown.count(ellipsis), 1);
    // The emoji row is made of surrogate pairs, so a cut between the two halves of a pair would
    // give invalid UTF-16.
    QVERIFY(shown.isValidUtf16());
    const qsizetype cut = shown.indexOf(ellipsis);
    const QString head = shown.left(cut);
    const QString tail = shown.mid(cut + 1);
    QVERIFY(!head.isEmpty() && !tail.isEmpty());
    QVERIFY(name.startsWith(head));
    QVERIFY(name.endsWith(tail));
    // No dot beside the ellipsis, where it reads as four dots.
    QVERIFY2(!head.endsWith(u'.') && !tail.startsWith(u'.'), qPrintable(shown));
    QVERIFY(!shown.contains(QStringLiteral("...")));
    // The shortened name must fit within the name label's width, measured in that label's own
    // font.
    QVERIFY(QFontMetrics(
                view->cells().first()->findChild<QLabel*>(QStringLiteral("shelfItemName"))->font())
                .horizontalAdvance(shown) <= ShelfItemCell::nameWidth);
    QCOMPARE(view->cells().last()->shownName(), QStringLiteral("a.txt"));
}

void FileShelfViewTest::imagesShowAPicture_data() {
    QTest::addColumn<QString>("cache");
    QTest::addColumn<QColor>("shown");
    // The photo is red, the desktop's thumbnail of it blue.
    QTest::newRow("thumbnail in the cache") << "current" << QColor(Qt::blue);
    QTest::newRow("thumbnail of an older state") << "stale" << QColor(Qt::red);
    QTest::newRow("no thumbnail") << "none" << QColor(Qt::red);
}

void FileShelfViewTest::imagesShowAPicture() {
    QFETCH(QString, cache);
    QFETCH(QColor, shown);
    const QString photoName = QStringLiteral("holiday photo.png");
    writeImage(m_dir->filePath(QStringLiteral("sources/") + photoName), QSize(1600, 1200), Qt::red);
    // The photo is added without waiting. addFiles then waits for all pending copies, so the photo
    // is the first item and its copy exists.
    m_shelf->addFile(QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("sources/") + photoName)));
    addFiles({QStringLiteral("notes.txt")});
    const QString copy = m_shelf->items().first().url.toLocalFile();
    // The cache's modification time is in whole seconds. A "stale" entry records 60 seconds
    // earlier, so it no longer matches, and the red picture is expected, made from the file
    // itself.
    const qint64 modified = QFileInfo(copy).lastModified().toSecsSinceEpoch();
    if (cache == QLatin1String("current"))
        writeCachedThumbnail(copy, modified, Qt::blue);
    else if (cache == QLatin1String("stale"))
        writeCachedThumbnail(copy, modified - 60, Qt::blue);

    auto view = makeView();
    ShelfItemCell* photo = cellNamed(*view, photoName);
    ShelfItemCell* notes = cellNamed(*view, QStringLiteral("notes.txt"));
    QVERIFY(photo && notes);
    // Made on a worker thread and handed back later: the type's icon meanwhile.
    QVERIFY(!photo->hasThumbnail());
    QTRY_VERIFY(photo->hasThumbnail());
    const QPixmap picture = photo->findChild<QLabel*>(QStringLiteral("shelfItemIcon"))->pixmap();
    // The 1600×1200 source keeps its 4:3 shape, giving 40×30 device-independent pixels, while the
    // pixmap's real pixels stay within pixelSide.
    QVERIFY(picture.width() <= ShelfThumbnails::pixelSide &&
            picture.height() <= ShelfThumbnails::pixelSide);
    QCOMPARE(picture.deviceIndependentSize().toSize(), QSize(40, 30));
    QCOMPARE(picture.toImage().pixelColor(picture.width() / 2, picture.height() / 2), shown);

    // A text file has none.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QVERIFY(!notes->hasThumbnail());
}

void FileShelfViewTest::pictureOfARemovedFileIsDropped() {
    writeImage(m_dir->filePath(QStringLiteral("sources/photo.png")), QSize(300, 200), Qt::red);
    m_shelf->addFile(QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("sources/photo.png"))));
    QTRY_COMPARE(m_shelf->pendingCopies(), 0);
    auto view = makeView();
    auto* thumbnails = view->findChild<ShelfThumbnails*>();
    QVERIFY(thumbnails);
    QSignalSpy ready(thumbnails, &ShelfThumbnails::ready);
    // The picture is made and on its way back when the file leaves the shelf.
    QThreadPool::globalInstance()->waitForDone();
    m_shelf->removeFile(m_shelf->items().first());
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(ready.count(), 0);
    QVERIFY(view->isShowingEmptyState());
}

void FileShelfViewTest::gridFitsColumnsToTheWidth() {
    // Seven cells fill the six columns of the first row and spill one cell onto a second row.
    addFiles({"1.txt", "2.txt", "3.txt", "4.txt", "5.txt", "6.txt", "7.txt"});
    auto view = makeView(526);
    QCOMPARE(view->columnCount(), 6);
    QTRY_VERIFY(view->cells().at(5)->y() == view->cells().at(0)->y());
    QVERIFY(view->cells().at(6)->y() > view->cells().at(0)->y());

    // At width 170 only two columns fit, so the third cell starts a new row.
    view->resize(170, 170);
    QCOMPARE(view->columnCount(), 2);
    QTRY_VERIFY(view->cells().at(2)->y() > view->cells().at(1)->y());
    QCOMPARE(view->cells().at(1)->y(), view->cells().at(0)->y());
}

void FileShelfViewTest::dragOutOffersTheCopy() {
    addFiles({QStringLiteral("a.txt")});
    auto view = makeView();
    ShelfItemCell* cell = view->cells().first();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), cell->mapToGlobal(QPointF(5, 5)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // A press followed by a move 35 pixels away starts a drag from the cell.
    QCoreApplication::sendEvent(cell, &press);
    QMouseEvent move(QEvent::MouseMove, QPointF(40, 40), cell->mapToGlobal(QPointF(40, 40)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(cell, &move);

    QDrag* drag = cell->findChild<QDrag*>();
    QVERIFY(drag);
    QCOMPARE(drag->mimeData()->urls(), QList<QUrl>{m_shelf->items().first().url});
    // Only Copy is offered, so a drop elsewhere cannot move the shelf's copy away. The copy still
    // exists afterwards.
    QCOMPARE(drag->supportedActions(), Qt::DropActions(Qt::CopyAction));
    QVERIFY(QFileInfo::exists(m_shelf->items().first().url.toLocalFile()));
}

void FileShelfViewTest::dropTargetDefersToAnEnclosingContainer() {
    auto view = makeView();
    QVERIFY(view->acceptDrops());

    // Once hosted in the container, the view stops accepting drops itself and the container takes
    // them instead.
    NotchDropContainerView container(QRect(0, 0, 550, 220));
    auto* hosted = new FileShelfView(m_shelf.get(), m_workspace.get(), m_sharing.get());
    container.setContentView(hosted);
    container.show();
    QVERIFY(!hosted->acceptDrops());
    QVERIFY(container.acceptDrops());
}

void FileShelfViewTest::hoverIndicatorShowsTheCount() {
    FileShelfHoverIndicator indicator(m_shelf.get());
    indicator.show();
    // With an empty shelf no count is shown, which is also the narrowest size hint.
    QCOMPARE(indicator.countText(), QString());
    QCOMPARE(labelTexts(&indicator), QStringList());
    const int emptyWidth = indicator.sizeHint().width();

    // The tray symbol is drawn in white at 0.7.
    const QImage symbol = indicator.findChild<QLabel*>(QStringLiteral("fileShelfSymbol"))
                              ->pixmap()
                              .toImage()
                              .convertToFormat(QImage::Format_ARGB32);
    int opaque = 0;
    for (int y = 0; y < symbol.height(); ++y) {
        for (int x = 0; x < symbol.width(); ++x) {
            const QRgb pixel = symbol.pixel(x, y);
            if (qAlpha(pixel) > 170 && qAlpha(pixel) < 190 && qRed(pixel) == 255)
                ++opaque;
        }
    }
    QVERIFY(opaque > 0);

    addFiles({QStringLiteral("a.txt")});
    QCOMPARE(indicator.countText(), QStringLiteral("1"));
    QCOMPARE(labelTexts(&indicator), QStringList{"1"});
    // Showing the count widens the indicator.
    QVERIFY(indicator.sizeHint().width() > emptyWidth);
    addFiles({QStringLiteral("b.txt")});
    QCOMPARE(indicator.countText(), QStringLiteral("2"));
    m_shelf->removeFile(m_shelf->items().first());
    m_shelf->removeFile(m_shelf->items().first());
    // Removing both items clears the count text again.
    QCOMPARE(indicator.countText(), QString());
}

void FileShelfViewTest::desktopSharingStartsOnlyInstalledTools() {
    const QString bin = m_dir->filePath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    // This script writes each argument on its own line to "<script path>.args", replacing earlier
    // output.
    writeScript(bin + QStringLiteral("/xdg-email"),
                "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n");
    // This script answers --list-available with one device line. Any other call appends its
    // arguments to "<script path>.args".
    writeScript(bin + QStringLiteral("/kdeconnect-cli"),
                "if [ \"$1\" = --list-available ]; then echo 'p7id Pixel 7'; exit 0; fi\n"
                "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"$0.args\"\n");
    const QByteArray savedPath = qgetenv("PATH");
    // PATH holds only the scripts' folder, so only these tools can be found. The scope guard
    // restores the old PATH when the test ends, even if it fails early.
    qputenv("PATH", bin.toUtf8());
    auto restorePath = qScopeGuard([&savedPath] { qputenv("PATH", savedPath); });

    // The name begins with a dash. The expected arguments show that the full path is passed as its
    // own argument after --attach, or joined to --share=.
    const QString file = m_dir->filePath(QStringLiteral("-rf.txt"));
    QFile(file).open(QIODevice::WriteOnly);

    DesktopSharingServices sharing;
    // Before any refresh, finding xdg-email alone yields the mail target.
    QCOMPARE(sharing.targets(), QList<SharingServices::Target>({{"mail", "Mail"}}));
    QSignalSpy changed(&sharing, &SharingServices::targetsChanged);
    sharing.refresh();
    QTRY_COMPARE(changed.count(), 1);
    // The device line "p7id Pixel 7" becomes the ID "kdeconnect:p7id" and the name "KDE Connect:
    // Pixel 7".
    QCOMPARE(sharing.targets(),
             QList<SharingServices::Target>(
                 {{"mail", "Mail"}, {"kdeconnect:p7id", "KDE Connect: Pixel 7"}}));

    // The https URL is not a local file and is left out of the tools' arguments below.
    const QList<QUrl> files = {QUrl::fromLocalFile(file), QUrl(QStringLiteral("https://a.b/c"))};
    QVERIFY(sharing.share(QStringLiteral("mail"), files));
    QTRY_COMPARE(readLines(bin + QStringLiteral("/xdg-email.args")),
                 QStringList({QStringLiteral("--attach"), file}));
    QVERIFY(sharing.share(QStringLiteral("kdeconnect:p7id"), files));
    QTRY_COMPARE(readLines(bin + QStringLiteral("/kdeconnect-cli.args")),
                 QStringList({QStringLiteral("--device=p7id"), QStringLiteral("--share=") + file}));

    // share fails for an unknown target, for a device that was not listed, and when no local file
    // remains to send.
    QVERIFY(!sharing.share(QStringLiteral("bluetooth"), files));
    QVERIFY(!sharing.share(QStringLiteral("kdeconnect:other"), files));
    QVERIFY(!sharing.share(QStringLiteral("mail"), {QUrl(QStringLiteral("https://a.b/c"))}));
}

TARVELO_TEST_MAIN(FileShelfViewTest)
#include "tst_fileshelfview.moc"
