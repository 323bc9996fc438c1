/*
 * Builds one shelf cell from a ShelfItem, an icon label over a name label cut to fit, and turns
 * the user's gestures on it into request signals that carry the item. A left press followed by
 * enough movement starts a copy-only drag built by makeDrag. A double click, a context-menu
 * action, or Delete or Backspace emits the matching signal, and the receiver decides what happens.
 * setThumbnail may later replace the icon picture, and elidedName is static so names can be sized
 * without a cell.
 */
#include "features/fileshelf/ShelfItemCell.h"

#include "core/AppConstants.h"
#include "extensions/NotchColors.h"
#include "ui/Accessibility.h"
#include "ui/KeyboardFocus.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace {
constexpr int iconSize = static_cast<int>(AppConstants::FileShelf::iconSize);
constexpr int nameFontPixels = 11;
} // namespace

// Returns the name untouched when it fits. Otherwise it collects grapheme boundaries: for N
// graphemes, bounds holds N+1 offsets from 0 to the length, so start(n) and end(n) give the first
// or last n graphemes.
QString ShelfItemCell::elidedName(const QString& name, const QFont& font, int width) {
    const QFontMetricsF metrics(font);
    if (metrics.horizontalAdvance(name) <= width)
        return name;
    // Cut between graphemes only: a letter and its accents, or the two halves
    // of a character beyond the basic plane, stay together.
    QList<qsizetype> bounds;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    for (qsizetype at = 0; at >= 0; at = graphemes.toNextBoundary())
        bounds.append(at);
    const auto count = static_cast<int>(bounds.size()) - 1;
    const auto start = [&](int n) { return name.left(bounds[n]); };
    const auto end = [&](int n) { return name.mid(bounds[count - n]); };
    const QString ellipsis(QChar(0x2026));
    // The most of the name that fits, as much of its start as of its end
    // where it can be: never with a dot beside the ellipsis, where it would
    // read as one more dot ("Quar….pdf" looks like "Quar....pdf").
    for (int kept = count - 1; kept > 0; --kept) {
        const int half = kept / 2;
        for (const int head : std::array{half, half - 1, half + 1}) {
            const int tail = kept - head;
            if (head < 0 || tail < 0)
                continue;
            const QString first = start(head);
            const QString last = end(tail);
            if (first.endsWith(u'.') || last.startsWith(u'.'))
                continue;
            const QString shown = first + ellipsis + last;
            if (metrics.horizontalAdvance(shown) <= width)
                return shown;
        }
    }
    // Reached when no split fits, or when every split puts a dot next to the cut: only the
    // ellipsis is shown.
    return ellipsis;
}

ShelfItemCell::ShelfItemCell(const ShelfItem& item, QWidget* parent)
    : QWidget(parent), m_item(item) {
    setObjectName(QStringLiteral("shelfItemCell"));
    KeyboardFocus::opensMenu(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);

    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("shelfItemIcon"));
    m_icon->setFixedSize(iconSize, iconSize);
    m_icon->setAlignment(Qt::AlignCenter);
    m_icon->setPixmap(item.icon.pixmap(QSize(iconSize, iconSize)));
    column->addWidget(m_icon, 0, Qt::AlignHCenter);

    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("shelfItemName"));
    // Plain text, so characters in a file name are never read as rich-text markup.
    m_name->setTextFormat(Qt::PlainText);
    m_name->setAlignment(Qt::AlignHCenter);
    QFont font = m_name->font();
    font.setPixelSize(nameFontPixels);
    m_name->setFont(font);
    QPalette palette = m_name->palette();
    palette.setColor(QPalette::WindowText, NotchColors::secondary());
    m_name->setPalette(palette);
    // The label shows the cut name, at most nameWidth wide; the tooltip keeps the full name.
    m_name->setText(elidedName(item.name, font, nameWidth));
    m_name->setMaximumWidth(nameWidth);
    m_name->setToolTip(item.name);
    column->addWidget(m_name, 0, Qt::AlignHCenter);

    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Read by its whole name; pressing it opens the file, as a double click does.
    Accessibility::describe(this,
                            {.role = QAccessible::ListItem,
                             .name = [this] { return Accessibility::boundedName(m_item.name); },
                             .press = [this] { Q_EMIT openRequested(m_item); }});
}

QString ShelfItemCell::shownName() const {
    return m_name->text();
}

void ShelfItemCell::setThumbnail(const QImage& image) {
    if (image.isNull())
        return;
    // Fitted into the icon's square; a small picture is not blown up.
    QPixmap picture = QPixmap::fromImage(image);
    // The ratio makes the picture take longest / ratio points. With an icon side of 40, an
    // 80-pixel picture gets ratio 2 and fills 40 points, while a 20-pixel one keeps ratio 1 and
    // stays 20 points.
    const int longest = std::max(image.width(), image.height());
    picture.setDevicePixelRatio(std::max(1.0, double(longest) / iconSize));
    m_icon->setPixmap(picture);
    m_hasThumbnail = true;
}

QDrag* ShelfItemCell::makeDrag() {
    auto* data = new QMimeData;
    data->setUrls({m_item.url});
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // The drag image is the item's icon even when a thumbnail is shown, with the hot spot at its
    // centre.
    drag->setPixmap(m_item.icon.pixmap(QSize(iconSize, iconSize)));
    drag->setHotSpot(QPoint(iconSize / 2, iconSize / 2));
    return drag;
}

void ShelfItemCell::mousePressEvent(QMouseEvent* event) {
    // Only a left press arms a drag; the press position is kept to measure how far the pointer
    // travels.
    m_pressed = event->button() == Qt::LeftButton;
    m_pressPosition = event->position().toPoint();
    event->accept();
}

void ShelfItemCell::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (!m_pressed || !(event->buttons() & Qt::LeftButton))
        return;
    // Manhattan distance: a move of 3 right and 2 down counts as 5, compared with the platform's
    // drag start distance.
    if ((event->position().toPoint() - m_pressPosition).manhattanLength() <
        QApplication::startDragDistance())
        return;
    // Disarmed before exec(), which runs until the drop ends, so later moves of the same press
    // start no second drag.
    m_pressed = false;
    // Offered for copying only: whoever takes it must not take the shelf's copy away.
    QDrag* drag = makeDrag();
    drag->exec(Qt::CopyAction, Qt::CopyAction);
    // The drag is a child of the cell; deleteLater frees it once control is back in the event
    // loop.
    drag->deleteLater();
}

void ShelfItemCell::mouseReleaseEvent(QMouseEvent* event) {
    m_pressed = false;
    event->accept();
}

void ShelfItemCell::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton)
        Q_EMIT openRequested(m_item);
}

void ShelfItemCell::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    // A menu still open from an earlier request is closed first. With WA_DeleteOnClose each menu
    // deletes itself on closing, and the QPointer m_menu then reads null.
    if (m_menu)
        m_menu->close();
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("shelfItemMenu"));
    m_menu->setAttribute(Qt::WA_DeleteOnClose);
    // Each action's lambda captures its own copy of the item, so the emitted argument does not
    // refer to m_item inside the cell.
    const ShelfItem item = m_item;
    connect(m_menu->addAction(QStringLiteral("Open")), &QAction::triggered, this,
            [this, item] { Q_EMIT openRequested(item); });
    connect(m_menu->addAction(QStringLiteral("Show in Folder")), &QAction::triggered, this,
            [this, item] { Q_EMIT revealRequested(item); });
    connect(m_menu->addAction(QStringLiteral("Copy")), &QAction::triggered, this,
            [this, item] { Q_EMIT copyRequested(item); });
    connect(m_menu->addAction(QStringLiteral("Share...")), &QAction::triggered, this,
            [this, item] { Q_EMIT shareRequested(item, this); });
    m_menu->addSeparator();
    connect(m_menu->addAction(QStringLiteral("Remove")), &QAction::triggered, this,
            [this, item] { Q_EMIT removeRequested(item); });
    m_menu->popup(event->globalPos());
}

void ShelfItemCell::keyPressEvent(QKeyEvent* event) {
    // Other keys go to QWidget's own handling.
    if (event->key() != Qt::Key_Delete && event->key() != Qt::Key_Backspace) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    // A held key removes one file, not the shelf. The cell goes with the
    // file: nothing here runs after.
    if (!event->isAutoRepeat())
        Q_EMIT removeRequested(m_item);
}
