#include "features/notes/NoteRowContent.h"

#include "extensions/NotchColors.h"
#include "views/components/ElidedLabel.h"
#include "views/components/SymbolButton.h"

#include <QHBoxLayout>

NoteRowContent::NoteRowContent(const NoteItem& item, std::function<void()> onCopy, QWidget* parent)
    : QWidget(parent), m_item(item), m_text(new ElidedLabel(this)),
      m_copyButton(
          new SymbolButton(QStringLiteral("doc.on.doc"), 11, NotchColors::secondary(), this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 3, 4, 3);
    row->setSpacing(8);

    QFont font = m_text->font();
    font.setPixelSize(12);
    m_text->setFont(font);
    m_text->setMaxLines(2);
    m_text->setColor(Qt::white);
    m_text->setText(m_item.text);
    row->addWidget(m_text, 1, Qt::AlignVCenter);

    m_copyButton->setObjectName(QStringLiteral("copyButton"));
    m_copyButton->setToolTip(QStringLiteral("Copy to clipboard"));
    row->addWidget(m_copyButton, 0, Qt::AlignVCenter);
    connect(m_copyButton, &QAbstractButton::clicked, this, [onCopy = std::move(onCopy)] {
        if (onCopy)
            onCopy();
    });
}
