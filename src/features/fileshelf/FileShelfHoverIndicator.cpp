/*
 * Shows the shelf's tray symbol and, beside it, the number of kept files. The widget reads the
 * count from the manager and updates it each time the manager emits itemsChanged. It also keeps
 * the accessible name in step with the count.
 */
#include "features/fileshelf/FileShelfHoverIndicator.h"

#include "features/fileshelf/FileShelfManager.h"
#include "ui/Accessibility.h"
#include "ui/Labels.h"

#include <QHBoxLayout>
#include <QLabel>

FileShelfHoverIndicator::FileShelfHoverIndicator(FileShelfManager* manager, QWidget* parent)
    : QWidget(parent), m_manager(manager) {
    setObjectName(QStringLiteral("fileShelfHoverIndicator"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);

    row->addWidget(Labels::symbol(QStringLiteral("fileShelfSymbol"), QStringLiteral("tray.fill"),
                                  pointSize, 0.7, this),
                   0, Qt::AlignVCenter);

    m_count = Labels::figures(QStringLiteral("fileShelfCount"), pointSize, this);
    m_count->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(m_count, 0, Qt::AlignVCenter);

    connect(m_manager, &FileShelfManager::itemsChanged, this, &FileShelfHoverIndicator::showCount);
    // Called once here, so the first state matches the shelf before any change arrives.
    showCount();
}

QString FileShelfHoverIndicator::countText() const {
    return m_count->isHidden() ? QString() : m_count->text();
}

void FileShelfHoverIndicator::showCount() {
    const qsizetype count = m_manager->items().size();
    // An empty shelf shows no count at all, not a zero.
    m_count->setText(count > 0 ? QString::number(count) : QString());
    m_count->setVisible(count > 0);
    // For example, 0 gives "File Shelf", 1 gives "File Shelf: 1 file" and 3 gives "File Shelf: 3
    // files".
    Accessibility::setName(this, count == 0   ? QStringLiteral("File Shelf")
                                 : count == 1 ? QStringLiteral("File Shelf: 1 file")
                                              : QStringLiteral("File Shelf: %1 files").arg(count));
    // The label grows or vanishes with the count, so the row is resized to fit.
    adjustSize();
}
