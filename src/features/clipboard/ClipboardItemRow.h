#pragma once

#include "models/ClipboardContentType.h"

#include <QDateTime>
#include <QFont>
#include <QStyledItemDelegate>

// Draws one entry of the clipboard panel: the symbol of its content type,
// its preview (at most two lines), its source application and capture time
// (told against the model's clock as the row is drawn), and, while the row
// is hovered in a ClipboardListView, a copy and a delete button on the
// highlighted row.
class ClipboardItemRow final : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int hoverAnimationMs = 150;
    static constexpr double cornerRadius = 6;
    static constexpr int rowSpacing = 4;
    static constexpr int maxPreviewLines = 2;

    explicit ClipboardItemRow(QObject* parent = nullptr);

    // The symbol shown for a content type.
    static QString symbolName(ClipboardContentType type);

    // Parts of a row drawn in `rowRect`: the row itself without the gap below it,
    // and its two buttons.
    static QRect bodyRect(const QRect& rowRect);
    static QRect copyButtonRect(const QRect& rowRect);
    static QRect deleteButtonRect(const QRect& rowRect);
    // The preview as a row `rowWidth` wide shows it.
    QStringList previewLines(const QString& preview, int rowWidth) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    static QRect innerRect(const QRect& rowRect);
    static QRect textRect(const QRect& rowRect);
    int metaHeight() const;

    QFont m_previewFont;
    QFont m_metaFont;
};
