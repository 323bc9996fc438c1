#pragma once

#include "models/ShelfItem.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class FileShelfManager;
class QAbstractButton;
class QGridLayout;
class QScrollArea;
class SharingServices;
class ShelfItemCell;
class ShelfThumbnails;
class Workspace;

// The file-shelf panel. Without items it shows a dashed drop target saying
// "Drop files here"; otherwise a scrolling grid of the kept files (columns of
// at least 60 points, as many as fit; an image shows a picture of itself once
// one is made) over a "Share All" button. Local files dropped on the panel go
// to the shelf, unless an enclosing widget already takes file drops for the
// whole area. A file removed from the keyboard hands it to the file after it
// (the one before when it was the last), the last one to the drop target.
class FileShelfView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int minimumColumnWidth = 60;
    static constexpr int columnSpacing = 8;
    static constexpr int rowSpacing = 12;
    static constexpr int gridSidePadding = 8;
    static constexpr int emptyStateSidePadding = 12;
    static constexpr int emptyStateHeight = 80;
    static inline const QString dropHintText = QStringLiteral("Drop files here");
    static inline const QString shareAllText = QStringLiteral("Share All");

    FileShelfView(FileShelfManager* manager, Workspace* workspace, SharingServices* sharing,
                  QWidget* parent = nullptr);

    bool isShowingEmptyState() const { return m_emptyState != nullptr; }
    // The cells of the grid in item order; empty while the empty state shows.
    QList<ShelfItemCell*> cells() const { return m_cells; }
    QAbstractButton* shareAllButton() const { return m_shareAll; }
    int columnCount() const { return m_columns; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void rebuild();
    void buildContent();
    void placeCells();
    int columnsForWidth(int width) const;
    void updateDropTarget();

    void openItem(const ShelfItem& item);
    void revealItem(const ShelfItem& item);
    void copyItem(const ShelfItem& item);
    void shareItem(const ShelfItem& item, QWidget* anchor);

    FileShelfManager* m_manager;
    QPointer<Workspace> m_workspace;
    QPointer<SharingServices> m_sharing;
    QWidget* m_content = nullptr;
    QWidget* m_emptyState = nullptr;
    QScrollArea* m_scrollArea = nullptr;
    QGridLayout* m_grid = nullptr;
    QAbstractButton* m_shareAll = nullptr;
    ShelfThumbnails* m_thumbnails;
    QList<ShelfItemCell*> m_cells;
    int m_columns = 1;
};
