#pragma once

#include <QStyledItemDelegate>

class SwipeListView;

// Draws the rows of a SwipeListView: the row background (white at 0.06) with
// the content inset by 2 points above and below and 4 at the sides, slid by
// the row's swipe offset, and the revealed action beside it (its colour with
// the symbol over the label, in white). A subclass draws the content and may
// name one button inside it.
class SwipeRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int topInset = 2;
    static constexpr int sideInset = 4;
    static constexpr double backgroundOpacity = 0.06;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The content's area inside a row at rest.
    static QRect contentRect(const QRect& rowRect);
    // The button inside the content (none: an empty rect), for a row at rest.
    virtual QRect buttonRect(const QRect& contentRect, const QModelIndex& index) const;
    // The tooltip of that button.
    virtual QString buttonToolTip(const QModelIndex& index) const;

protected:
    // Draws the content of `index` into `rect` (already slid).
    virtual void paintContent(QPainter* painter, const QRect& rect, const QModelIndex& index,
                              const QStyleOptionViewItem& option) const = 0;
    // The content's height at a width.
    virtual int contentHeight(int width, const QModelIndex& index) const = 0;
    // The width rows are laid out at (ScrollBarStyle::rowWidth).
    static int rowWidth(const QStyleOptionViewItem& option);
};
