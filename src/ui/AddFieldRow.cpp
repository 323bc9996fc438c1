/*
 * Builds a row with a glass background holding a line edit, followed by an add button. The
 * button's enabled state comes from `canSubmit`, or from the text being non-empty when no
 * predicate is given, and is checked again on every text change. Return in the field and a click
 * on the button both emit submitted(); reading and clearing the field is left to the receiver.
 */
#include "ui/AddFieldRow.h"

#include "extensions/NotchColors.h"
#include "ui/GlassBackground.h"
#include "ui/KeyboardFocus.h"
#include "ui/SymbolButton.h"

#include <QHBoxLayout>
#include <QLineEdit>

#include <limits>

namespace {
const QColor kMint(102, 212, 207);
} // namespace

AddFieldRow::AddFieldRow(const QString& placeholder, std::function<bool(const QString&)> canSubmit,
                         QWidget* parent)
    : QWidget(parent), m_field(new QLineEdit),
      m_addButton(new SymbolButton(QStringLiteral("plus.circle.fill"), 16, kMint,
                                   QStringLiteral("Add"), this)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);

    auto* glass = new GlassBackground(6, 0.15, false, this);
    auto* padding = new QHBoxLayout(glass);
    padding->setContentsMargins(8, 5, 8, 5);
    // The field becomes a child of the glass, so it paints on top of the background.
    m_field->setParent(glass);
    m_field->setFrame(false);
    // Whatever is typed or pasted is kept whole (a line edit stops at 32767 by default).
    m_field->setMaxLength(std::numeric_limits<int>::max());
    m_field->setPlaceholderText(placeholder);
    // The hint names the field for assistive tools ("Add a note...").
    m_field->setAccessibleName(placeholder);
    QFont font = m_field->font();
    font.setPixelSize(12);
    m_field->setFont(font);
    QPalette palette = m_field->palette();
    // A transparent base lets the glass show through behind the text.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::PlaceholderText, NotchColors::tertiary());
    m_field->setPalette(palette);
    padding->addWidget(m_field);
    KeyboardFocus::ringAround(m_field, glass);
    // A stretch of 1 gives the glass all spare width, so the button keeps its own size.
    row->addWidget(glass, 1, Qt::AlignVCenter);

    m_addButton->setObjectName(QStringLiteral("addButton"));
    row->addWidget(m_addButton, 0, Qt::AlignVCenter);

    // The predicate is moved into the lambda, and each connection holds its own copy of it.
    const auto refresh = [this, canSubmit = std::move(canSubmit)](const QString& text) {
        m_addButton->setEnabled(canSubmit ? canSubmit(text) : !text.isEmpty());
    };
    // textChanged is not emitted for the starting text, so the button's first state is set here.
    refresh(m_field->text());
    connect(m_field, &QLineEdit::textChanged, this, refresh);
    connect(m_field, &QLineEdit::returnPressed, this, &AddFieldRow::submitted);
    connect(m_addButton, &QAbstractButton::clicked, this, &AddFieldRow::submitted);
}
