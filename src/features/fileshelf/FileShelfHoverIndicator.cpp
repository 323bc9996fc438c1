#include "features/fileshelf/FileShelfHoverIndicator.h"

#include "features/fileshelf/FileShelfManager.h"
#include "support/Symbols.h"
#include "ui/Accessibility.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>

FileShelfHoverIndicator::FileShelfHoverIndicator(FileShelfManager* manager, QWidget* parent)
    : QWidget(parent), m_manager(manager) {
    setObjectName(QStringLiteral("fileShelfHoverIndicator"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);

    auto* symbol = new QLabel(this);
    symbol->setObjectName(QStringLiteral("fileShelfSymbol"));
    QColor symbolColor(Qt::white);
    symbolColor.setAlphaF(0.7f);
    symbol->setPixmap(Symbols::pixmap(QStringLiteral("tray.fill"), QSize(pointSize, pointSize),
                                      symbolColor, devicePixelRatioF()));
    row->addWidget(symbol, 0, Qt::AlignVCenter);

    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("fileShelfCount"));
    m_count->setTextFormat(Qt::PlainText);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pointSize);
    font.setWeight(QFont::Medium);
    m_count->setFont(font);
    QPalette palette = m_count->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    m_count->setPalette(palette);
    m_count->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(m_count, 0, Qt::AlignVCenter);

    connect(m_manager, &FileShelfManager::itemsChanged, this, &FileShelfHoverIndicator::showCount);
    showCount();
}

QString FileShelfHoverIndicator::countText() const {
    return m_count->isHidden() ? QString() : m_count->text();
}

void FileShelfHoverIndicator::showCount() {
    const qsizetype count = m_manager->items().size();
    m_count->setText(count > 0 ? QString::number(count) : QString());
    m_count->setVisible(count > 0);
    Accessibility::setName(this, count == 0   ? QStringLiteral("File Shelf")
                                 : count == 1 ? QStringLiteral("File Shelf: 1 file")
                                              : QStringLiteral("File Shelf: %1 files").arg(count));
    adjustSize();
}
