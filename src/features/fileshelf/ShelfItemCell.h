#pragma once

#include "models/ShelfItem.h"

#include <QImage>
#include <QMenu>
#include <QPoint>
#include <QPointer>
#include <QWidget>

class QDrag;
class QLabel;

// One file of the shelf grid: its icon (40 × 40), or a picture of it once one
// is handed in, over its name on one line, cut in the middle when longer than
// 60 points. The whole padded cell can be dragged out (the copy's file,
// offered for copying only), double-clicked to open, and has a context menu:
// "Open", "Show in Folder", "Copy", "Share...", a separator and "Remove";
// Delete or Backspace on the focused cell removes it as "Remove" does. The
// cell reports what was asked; the shelf view acts.
class ShelfItemCell final : public QWidget {
    Q_OBJECT
public:
    static constexpr int padding = 4;
    static constexpr int spacing = 4;
    static constexpr int nameWidth = 60;

    explicit ShelfItemCell(const ShelfItem& item, QWidget* parent = nullptr);

    const ShelfItem& item() const { return m_item; }
    // `name` cut in the middle to fit `width` in `font`, with one "…"
    // where the cut is.
    static QString elidedName(const QString& name, const QFont& font, int width);

    // The name as shown (cut in the middle when too long).
    QString shownName() const;
    // Shows the picture in place of the icon, fitted into the icon's square.
    // A null image changes nothing.
    void setThumbnail(const QImage& image);
    bool hasThumbnail() const { return m_hasThumbnail; }
    // The drag a drag-out starts: the copy's file URL.
    QDrag* makeDrag();
    // The context menu currently open, if any.
    QMenu* contextMenu() const { return m_menu; }

Q_SIGNALS:
    void openRequested(const ShelfItem& item);
    void revealRequested(const ShelfItem& item);
    void copyRequested(const ShelfItem& item);
    void shareRequested(const ShelfItem& item, QWidget* anchor);
    void removeRequested(const ShelfItem& item);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    ShelfItem m_item;
    QLabel* m_icon = nullptr;
    QLabel* m_name = nullptr;
    bool m_hasThumbnail = false;
    QPointer<QMenu> m_menu;
    QPoint m_pressPosition;
    bool m_pressed = false;
};
