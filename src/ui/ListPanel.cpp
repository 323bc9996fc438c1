/*
 * Stacks a list panel's parts: the add field, the empty state and list sharing the stretch, then a
 * hidden one-line save status in small secondary text. A submitted field hands its text to the
 * subclass's addText(). updateEmptyState() shows one of the empty state and the list, and
 * rowMenu() turns a row's swipe actions into menu entries.
 */
#include "ui/ListPanel.h"

#include "extensions/NotchColors.h"
#include "support/TextTrim.h"
#include "ui/AddFieldRow.h"
#include "ui/ElidedLabel.h"
#include "ui/EmptyState.h"
#include "ui/KeyboardFocus.h"
#include "ui/SaveStatus.h"
#include "ui/SwipeListView.h"

#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>

ListPanel::ListPanel(const QString& placeholder, const QString& emptySymbol,
                     const QString& emptyText, QWidget* parent, FieldFocus focus)
    : QWidget(parent), m_focus(focus),
      m_input(new AddFieldRow(
          placeholder, [](const QString& text) { return !TextTrim::spacesAndTabs(text).isEmpty(); },
          this)),
      m_emptyState(new EmptyState(emptySymbol, emptyText, this)), m_list(new SwipeListView(this)),
      m_saveStatus(new ElidedLabel(this)) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    stack->addWidget(m_input);
    // The empty state and the list both stretch by 1; updateEmptyState() shows only one of them,
    // so that one fills the space.
    stack->addWidget(m_emptyState, 1);
    stack->addWidget(m_list, 1);
    m_saveStatus->setObjectName(QStringLiteral("saveStatus"));
    m_saveStatus->setMaxLines(1);
    m_saveStatus->setColor(NotchColors::secondary());
    QFont font = m_saveStatus->font();
    font.setPixelSize(11);
    m_saveStatus->setFont(font);
    m_saveStatus->hide();
    stack->addWidget(m_saveStatus);
    connect(m_input, &AddFieldRow::submitted, this, &ListPanel::submit);
}

void ListPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_focus != FieldFocus::onShow)
        return;
    KeyboardFocus::takeShortlyAfterShow(m_input->field());
}

void ListPanel::submit() {
    // addText() runs before clear(), so it sees the text as typed; the field then keeps the
    // keyboard for the next entry.
    addText(m_input->field()->text());
    m_input->field()->clear();
    m_input->field()->setFocus(Qt::OtherFocusReason);
}

void ListPanel::followSaves(const StoreWriter* writer) {
    SaveStatus::follow(m_saveStatus, writer);
}

void ListPanel::updateEmptyState() {
    // A list with no model counts as empty.
    const bool empty = !m_list->model() || m_list->model()->rowCount() == 0;
    m_emptyState->setVisible(empty);
    // The keyboard is handed over before the list is hidden, so it is not lost to the next widget
    // along the Tab chain.
    if (empty)
        KeyboardFocus::handOver(m_list, m_emptyState);
    m_list->setVisible(!empty);
}

QMenu* ListPanel::rowMenu(const QModelIndex& index) {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (index.isValid()) {
        // A persistent index follows the row as others are added or removed; if the row is gone by
        // the time the entry is chosen, the action does nothing.
        const QPersistentModelIndex row(index);
        for (const auto edge : {SwipeListView::Edge::leading, SwipeListView::Edge::trailing}) {
            if (const auto action = m_list->action(row, edge))
                menu->addAction(action->label, this, [this, row, edge] {
                    if (row.isValid())
                        m_list->triggerAction(row, edge);
                });
        }
        menu->addSeparator();
    }
    return menu;
}
