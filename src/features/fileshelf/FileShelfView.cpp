/*
 * Builds the shelf panel from the manager's item list and rebuilds it whole each time the manager
 * emits itemsChanged. An empty list gets a dashed drop zone; otherwise a scroll area holds a grid
 * with one ShelfItemCell per item, above a "Share All" button. Cells hand open, reveal, copy and
 * share to this view, and removal goes straight to the manager, whose itemsChanged then triggers
 * the rebuild. Thumbnails arrive later and are matched to cells by item id. Resizing re-places the
 * cells only when the column count changes, and dropped local files go to the manager unless an
 * ancestor already takes drops.
 */
#include "features/fileshelf/FileShelfView.h"

#include "extensions/NotchColors.h"
#include "features/fileshelf/AirDropHelper.h"
#include "features/fileshelf/FileShelfManager.h"
#include "features/fileshelf/ShelfItemCell.h"
#include "features/fileshelf/ShelfThumbnails.h"
#include "platform/SharingServices.h"
#include "platform/Workspace.h"
#include "support/Symbols.h"
#include "ui/Accessibility.h"
#include "ui/ScrollBarStyle.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int captionPixels = 12;
constexpr int title3Pixels = 20;
// A cell's full width is its name width plus padding on both sides; columnsForWidth uses the
// larger of this and minimumColumnWidth.
constexpr int cellWidth = ShelfItemCell::nameWidth + 2 * ShelfItemCell::padding;

// The dashed outline of the empty shelf, with its symbol and hint centred.
class DropZone final : public QWidget {
public:
    explicit DropZone(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("shelfDropZone"));
        setFixedHeight(FileShelfView::emptyStateHeight);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        // The stretches above and below centre the symbol and hint vertically inside the fixed
        // height.
        column->addStretch(1);
        auto* symbol = new QLabel(this);
        symbol->setObjectName(QStringLiteral("shelfDropSymbol"));
        // The pixmap is drawn at the widget's device pixel ratio so it stays sharp on high-density
        // screens.
        symbol->setPixmap(Symbols::pixmap(QStringLiteral("arrow.down.doc"),
                                          QSize(title3Pixels, title3Pixels),
                                          NotchColors::tertiary(), devicePixelRatioF()));
        column->addWidget(symbol, 0, Qt::AlignHCenter);
        auto* hint = new QLabel(FileShelfView::dropHintText, this);
        hint->setObjectName(QStringLiteral("shelfDropHint"));
        hint->setTextFormat(Qt::PlainText);
        QFont font = hint->font();
        font.setPixelSize(captionPixels);
        hint->setFont(font);
        QPalette palette = hint->palette();
        palette.setColor(QPalette::WindowText, NotchColors::tertiary());
        hint->setPalette(palette);
        column->addWidget(hint, 0, Qt::AlignHCenter);
        column->addStretch(1);
        // Assistive tools read the whole zone as static text carrying the hint.
        Accessibility::describe(this, {.role = QAccessible::StaticText, .name = [] {
                                           return QString(FileShelfView::dropHintText);
                                       }});
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(NotchColors::tertiary(), 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        // Dash lengths are in pen widths; with a width of 1 this gives 6 pixels drawn and 6 left
        // blank.
        pen.setDashPattern({6, 6});
        pen.setDashOffset(0);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The stroke lies inside the edge.
        const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawRoundedRect(outline, 8, 8);
    }
};

} // namespace

FileShelfView::FileShelfView(FileShelfManager* manager, Workspace* workspace,
                             SharingServices* sharing, QWidget* parent)
    : QWidget(parent), m_manager(manager), m_workspace(workspace), m_sharing(sharing),
      m_thumbnails(new ShelfThumbnails({}, this)) {
    setObjectName(QStringLiteral("fileShelfView"));
    // A picture for an item that no longer has a cell matches nothing and is dropped.
    connect(m_thumbnails, &ShelfThumbnails::ready, this,
            [this](const QUuid& id, const QImage& picture) {
                for (ShelfItemCell* cell : std::as_const(m_cells)) {
                    if (cell->item().id == id)
                        cell->setThumbnail(picture);
                }
            });
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // Every change to the list, including one made from a cell's own menu, rebuilds the whole
    // content.
    connect(m_manager, &FileShelfManager::itemsChanged, this, &FileShelfView::rebuild);
    rebuild();
    // Checked at once, because the view may be built inside a parent that already accepts drops.
    updateDropTarget();
}

void FileShelfView::rebuild() {
    // Where the keyboard is in the grid: it stays on the same file, or goes
    // to the one that takes the removed file's place (the one before it when
    // the last went), rather than on along the Tab chain as the old grid goes.
    QWidget* focus = QApplication::focusWidget();
    // Focus is restored only when it sat inside the old content, so a rebuild never pulls focus in
    // from elsewhere.
    const bool hadKeyboard = m_content && focus && m_content->isAncestorOf(focus);
    qsizetype focusedAt = -1;
    QUuid focusedId;
    // Records both the index and the id, so the same file can be found even when its position
    // shifts.
    for (qsizetype i = 0; hadKeyboard && i < m_cells.size(); ++i) {
        if (m_cells[i] == focus || m_cells[i]->isAncestorOf(focus)) {
            focusedAt = i;
            focusedId = m_cells[i]->item().id;
        }
    }

    QWidget* old = m_content;
    // The old content leaves the layout before the new content is added in its place; it is
    // deleted only at the end.
    if (old)
        layout()->removeWidget(old);
    buildContent();
    // A child added to an already visible widget is not shown automatically.
    if (isVisible())
        m_content->show();
    if (hadKeyboard) {
        QWidget* next = m_emptyState;
        // With cells A, B, C and focus on C (index 2), removing C leaves A, B; the id is not
        // found, so min(2, 1) = 1 picks B. Removing B instead puts C at index 1. A file that is
        // still present is found by id. Focus that was not on a cell goes to Share All, and with
        // no cells left it goes to the drop zone.
        if (focusedAt >= 0 && !m_cells.isEmpty()) {
            next = m_cells.at(std::min(focusedAt, m_cells.size() - 1));
            for (ShelfItemCell* cell : std::as_const(m_cells)) {
                if (cell->item().id == focusedId)
                    next = cell;
            }
        } else if (m_shareAll) {
            next = m_shareAll;
        }
        if (next)
            next->setFocus(Qt::OtherFocusReason);
    }
    if (old) {
        // The cell whose menu removed an item may still be on the stack.
        old->hide();
        // Deleting now could destroy a cell whose signal handler is still running; hiding takes it
        // off screen at once.
        old->deleteLater();
    }
}

void FileShelfView::buildContent() {
    m_content = new QWidget(this);
    // The pointers are reset so none of them points into the old content; m_emptyState being
    // non-null is what marks the empty state.
    m_emptyState = nullptr;
    m_scrollArea = nullptr;
    m_grid = nullptr;
    m_shareAll = nullptr;
    m_cells.clear();
    layout()->addWidget(m_content);

    auto* column = new QVBoxLayout(m_content);
    const QList<ShelfItem>& items = m_manager->items();
    // The thumbnail store drops pictures for items no longer on the shelf.
    m_thumbnails->keepOnly(items);
    if (items.isEmpty()) {
        column->setContentsMargins(emptyStateSidePadding, 0, emptyStateSidePadding, 0);
        column->addStretch(1);
        m_emptyState = new DropZone(m_content);
        column->addWidget(m_emptyState);
        column->addStretch(1);
        return;
    }

    column->setContentsMargins(0, 0, 0, 4);
    column->setSpacing(8);
    m_scrollArea = new QScrollArea(m_content);
    m_scrollArea->setObjectName(QStringLiteral("shelfGrid"));
    m_scrollArea->setAccessibleName(QStringLiteral("File Shelf"));
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Resizing the inner widget with the viewport, with horizontal scrolling off, means the grid
    // only ever scrolls vertically.
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->viewport()->setAutoFillBackground(false);
    ScrollBarStyle::apply(m_scrollArea);
    auto* gridHost = new QWidget(m_scrollArea);
    gridHost->setAutoFillBackground(false);
    Accessibility::describe(gridHost, {.role = QAccessible::List,
                                       .name = [] { return QStringLiteral("Files"); },
                                       .hasChildren = true});
    m_grid = new QGridLayout(gridHost);
    m_grid->setContentsMargins(gridSidePadding, 0, gridSidePadding, 0);
    m_grid->setHorizontalSpacing(columnSpacing);
    m_grid->setVerticalSpacing(rowSpacing);
    m_grid->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    for (const ShelfItem& item : items) {
        auto* cell = new ShelfItemCell(item, gridHost);
        cell->setFixedWidth(cellWidth);
        cell->setThumbnail(m_thumbnails->thumbnail(item));
        connect(cell, &ShelfItemCell::openRequested, this, &FileShelfView::openItem);
        connect(cell, &ShelfItemCell::revealRequested, this, &FileShelfView::revealItem);
        connect(cell, &ShelfItemCell::copyRequested, this, &FileShelfView::copyItem);
        connect(cell, &ShelfItemCell::shareRequested, this, &FileShelfView::shareItem);
        // Removal is not handled here: the manager deletes the copy and its itemsChanged rebuilds
        // the view.
        connect(cell, &ShelfItemCell::removeRequested, m_manager, &FileShelfManager::removeFile);
        m_cells.append(cell);
    }
    m_scrollArea->setWidget(gridHost);
    gridHost->setAutoFillBackground(false); // setWidget() turns it on
    column->addWidget(m_scrollArea, 1);

    auto* shareAll = new QToolButton(m_content);
    shareAll->setObjectName(QStringLiteral("shareAllButton"));
    shareAll->setAutoRaise(true);
    shareAll->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    shareAll->setIcon(
        Symbols::icon(QStringLiteral("square.and.arrow.up"), NotchColors::secondary()));
    shareAll->setIconSize(QSize(captionPixels, captionPixels));
    shareAll->setText(shareAllText);
    QFont font = shareAll->font();
    font.setPixelSize(captionPixels);
    shareAll->setFont(font);
    QPalette palette = shareAll->palette();
    palette.setColor(QPalette::ButtonText, NotchColors::secondary());
    shareAll->setPalette(palette);
    shareAll->setCursor(Qt::PointingHandCursor);
    connect(shareAll, &QToolButton::clicked, this, [this, shareAll] {
        // The item list is read at click time, so the button shares whatever is on the shelf then.
        AirDropHelper::share(m_sharing.data(), m_manager->items(), shareAll);
    });
    m_shareAll = shareAll;
    column->addWidget(shareAll, 0, Qt::AlignHCenter);

    // The new grid is empty, and a stale count would make placeCells return without adding
    // anything.
    m_columns = 0; // place the cells afresh
    placeCells();
}

int FileShelfView::columnsForWidth(int width) const {
    // n columns need n·w + (n−1)·8 pixels, so n = (available + 8) / (w + 8). With w = 60, a width
    // of 300 leaves 284 and gives 292 / 68 = 4. Even very narrow widths get one column.
    const int available = width - 2 * gridSidePadding;
    return std::max(1, (available + columnSpacing) /
                           (std::max(minimumColumnWidth, cellWidth) + columnSpacing));
}

void FileShelfView::placeCells() {
    if (!m_grid)
        return;
    const int columns = columnsForWidth(width());
    // Resizes that keep the same column count leave the grid untouched.
    if (columns == m_columns)
        return;
    m_columns = columns;
    for (ShelfItemCell* cell : std::as_const(m_cells))
        m_grid->removeWidget(cell);
    // Cells are placed row by row: with 5 cells in 2 columns, index 4 goes to row 2, column 0.
    for (qsizetype i = 0; i < m_cells.size(); ++i)
        m_grid->addWidget(m_cells[i], static_cast<int>(i / columns), static_cast<int>(i % columns),
                          Qt::AlignHCenter | Qt::AlignTop);
}

void FileShelfView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeCells();
}

void FileShelfView::openItem(const ShelfItem& item) {
    if (m_workspace)
        m_workspace->openUrl(QUrl::fromLocalFile(item.url.toLocalFile()));
}

void FileShelfView::revealItem(const ShelfItem& item) {
    // The folder that holds the copy, in the desktop's file manager.
    if (m_workspace)
        m_workspace->openUrl(QUrl::fromLocalFile(QFileInfo(item.url.toLocalFile()).absolutePath()));
}

void FileShelfView::copyItem(const ShelfItem& item) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    auto* data = new QMimeData;
    data->setUrls({item.url});
    // The clipboard takes ownership of the mime data.
    clipboard->setMimeData(data);
}

void FileShelfView::shareItem(const ShelfItem& item, QWidget* anchor) {
    AirDropHelper::share(m_sharing.data(), QList<QUrl>{item.url}, anchor);
}

void FileShelfView::updateDropTarget() {
    bool enclosed = false;
    // If any ancestor accepts drops, this view refuses them so that the enclosing widget handles
    // the whole area. This is checked again on show and on reparenting because the ancestors can
    // change.
    for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (ancestor->acceptDrops()) {
            enclosed = true;
            break;
        }
    }
    setAcceptDrops(!enclosed);
}

void FileShelfView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateDropTarget();
}

bool FileShelfView::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange)
        updateDropTarget();
    return QWidget::event(event);
}

void FileShelfView::dragEnterEvent(QDragEnterEvent* event) {
    // Only drags that carry addresses and allow copying are taken; the action is forced to copy so
    // the source never moves its original.
    if (!event->mimeData()->hasUrls() || !(event->possibleActions() & Qt::CopyAction)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void FileShelfView::dragMoveEvent(QDragMoveEvent* event) {
    // Each move event must be accepted again, or the drop is refused partway through the drag.
    if (!event->mimeData()->hasUrls() || !(event->possibleActions() & Qt::CopyAction)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void FileShelfView::dropEvent(QDropEvent* event) {
    if (!event->mimeData()->hasUrls() || !(event->possibleActions() & Qt::CopyAction)) {
        event->ignore();
        return;
    }
    // The shelf keeps copies: the original is never moved.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    for (const QUrl& url : event->mimeData()->urls()) {
        // Only local files reach the manager, in drop order; it may still ignore some, for example
        // when the shelf is full.
        if (url.isLocalFile())
            m_manager->addFile(url);
    }
}
