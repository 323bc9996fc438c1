#include "features/fileshelf/ShelfItemCell.h"

#include "core/AppConstants.h"
#include "extensions/NotchColors.h"
#include "ui/Accessibility.h"
#include "ui/KeyboardFocus.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {
constexpr int iconSize = static_cast<int>(AppConstants::FileShelf::iconSize);
constexpr int nameFontPixels = 11;
} // namespace

ShelfItemCell::ShelfItemCell(const ShelfItem& item, QWidget* parent)
    : QWidget(parent), m_item(item) {
    setObjectName(QStringLiteral("shelfItemCell"));
    KeyboardFocus::opensMenu(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("shelfItemIcon"));
    icon->setFixedSize(iconSize, iconSize);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(item.icon.pixmap(QSize(iconSize, iconSize)));
    column->addWidget(icon, 0, Qt::AlignHCenter);

    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("shelfItemName"));
    m_name->setTextFormat(Qt::PlainText);
    m_name->setAlignment(Qt::AlignHCenter);
    QFont font = m_name->font();
    font.setPixelSize(nameFontPixels);
    m_name->setFont(font);
    QPalette palette = m_name->palette();
    palette.setColor(QPalette::WindowText, NotchColors::secondary());
    m_name->setPalette(palette);
    m_name->setText(QFontMetrics(font).elidedText(item.name, Qt::ElideMiddle, nameWidth));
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

QDrag* ShelfItemCell::makeDrag() {
    auto* data = new QMimeData;
    data->setUrls({m_item.url});
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(m_item.icon.pixmap(QSize(iconSize, iconSize)));
    drag->setHotSpot(QPoint(iconSize / 2, iconSize / 2));
    return drag;
}

void ShelfItemCell::mousePressEvent(QMouseEvent* event) {
    m_pressed = event->button() == Qt::LeftButton;
    m_pressPosition = event->position().toPoint();
    event->accept();
}

void ShelfItemCell::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (!m_pressed || !(event->buttons() & Qt::LeftButton))
        return;
    if ((event->position().toPoint() - m_pressPosition).manhattanLength() <
        QApplication::startDragDistance())
        return;
    m_pressed = false;
    // Offered for copying only: whoever takes it must not take the shelf's copy away.
    QDrag* drag = makeDrag();
    drag->exec(Qt::CopyAction, Qt::CopyAction);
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
    if (m_menu)
        m_menu->close();
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("shelfItemMenu"));
    m_menu->setAttribute(Qt::WA_DeleteOnClose);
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
