#include "features/notes/NotesCollapsedView.h"

#include "features/notes/NotesManager.h"
#include "support/Symbols.h"
#include "ui/Accessibility.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>

namespace {
constexpr int kSymbolSize = 10;
constexpr double kSymbolOpacity = 0.7;
} // namespace

NotesCollapsedView::NotesCollapsedView(NotesManager* manager, QWidget* parent)
    : QWidget(parent), m_manager(manager), m_count(new QLabel(this)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(3);
    row->setSizeConstraint(QLayout::SetFixedSize);

    QColor tint(Qt::white);
    tint.setAlphaF(kSymbolOpacity);
    auto* symbol = new QLabel(this);
    symbol->setObjectName(QStringLiteral("symbol"));
    symbol->setFixedSize(kSymbolSize, kSymbolSize);
    symbol->setPixmap(Symbols::pixmap(QStringLiteral("note.text"), QSize(kSymbolSize, kSymbolSize),
                                      tint, devicePixelRatioF()));
    row->addWidget(symbol, 0, Qt::AlignVCenter);

    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(10);
    mono.setWeight(QFont::Medium);
    m_count->setObjectName(QStringLiteral("count"));
    m_count->setTextFormat(Qt::PlainText);
    m_count->setFont(mono);
    QPalette palette = m_count->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    m_count->setPalette(palette);
    row->addWidget(m_count, 0, Qt::AlignVCenter);

    connect(m_manager, &NotesManager::itemsChanged, this, &NotesCollapsedView::refresh);
    refresh();
}

void NotesCollapsedView::refresh() {
    const qsizetype count = m_manager->items().size();
    m_count->setText(QString::number(count));
    m_count->setVisible(count > 0);
    Accessibility::setName(this, count == 0   ? QStringLiteral("Notes")
                                 : count == 1 ? QStringLiteral("Notes: 1 note")
                                              : QStringLiteral("Notes: %1 notes").arg(count));
}
