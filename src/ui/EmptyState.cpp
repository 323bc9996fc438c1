#include "ui/EmptyState.h"

#include "extensions/NotchColors.h"
#include "support/Symbols.h"
#include "ui/Accessibility.h"

#include <QLabel>
#include <QVBoxLayout>

EmptyState::EmptyState(const QString& symbol, const QString& text, QWidget* parent)
    : QWidget(parent), m_text(new QLabel(this)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    stack->addStretch(1);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("symbol"));
    icon->setPixmap(
        Symbols::pixmap(symbol, QSize(24, 24), NotchColors::tertiary(), devicePixelRatioF()));
    stack->addWidget(icon, 0, Qt::AlignHCenter);

    QLabel* label = m_text;
    label->setObjectName(QStringLiteral("emptyText"));
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    QFont font = label->font();
    font.setPixelSize(12);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, NotchColors::secondary());
    label->setPalette(palette);
    stack->addWidget(label, 0, Qt::AlignHCenter);
    stack->addStretch(1);
    // One text for assistive tools; the symbol only illustrates it.
    Accessibility::describe(
        this, {.role = QAccessible::StaticText, .name = [label] { return label->text(); }});
}

void EmptyState::setText(const QString& text) {
    if (m_text->text() == text)
        return;
    m_text->setText(text);
    // The whole width, its lines centred: a long text takes as many lines as
    // it needs there, not those of a narrower guess.
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignHCenter);
    layout()->setAlignment(m_text, {});
    Accessibility::nameChanged(this);
}
