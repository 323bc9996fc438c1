#include "features/notes/NotesExpandedView.h"

#include "extensions/NotchColors.h"
#include "features/notes/NoteRowContent.h"
#include "features/notes/NotesManager.h"
#include "support/TextTrim.h"
#include "views/components/AddFieldRow.h"
#include "views/components/EmptyState.h"
#include "views/components/SwipeRow.h"
#include "views/components/SwipeRowList.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>

NotesExpandedView::NotesExpandedView(NotesManager* manager, QWidget* parent)
    : QWidget(parent), m_manager(manager),
      m_input(new AddFieldRow(
          QStringLiteral("Add a note..."),
          [](const QString& text) { return !TextTrim::spacesAndTabs(text).isEmpty(); }, this)),
      m_emptyState(
          new EmptyState(QStringLiteral("note.text"), QStringLiteral("No notes yet"), this)),
      m_list(new SwipeRowList(this)) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    stack->addWidget(m_input);
    stack->addWidget(m_emptyState, 1);
    stack->addWidget(m_list, 1);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);

    connect(m_input, &AddFieldRow::submitted, this, &NotesExpandedView::addNote);
    connect(m_manager, &NotesManager::itemsChanged, this, &NotesExpandedView::syncList);
    connect(m_list, &QWidget::customContextMenuRequested, this,
            &NotesExpandedView::showContextMenu);
    syncList();
}

void NotesExpandedView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    QTimer::singleShot(focusDelayMs, m_input->field(),
                       [field = m_input->field()] { field->setFocus(Qt::OtherFocusReason); });
}

void NotesExpandedView::addNote() {
    // The store trims and ignores what is left empty.
    m_manager->addItem(m_input->field()->text());
    m_input->field()->clear();
    m_input->field()->setFocus(Qt::OtherFocusReason);
}

void NotesExpandedView::copyNote(const NoteItem& item) {
    // Replaces everything on the clipboard with the plain text.
    QGuiApplication::clipboard()->setText(item.text, QClipboard::Clipboard);
}

void NotesExpandedView::deleteNote(const NoteItem& item) {
    m_animateRemovals = true;
    m_manager->removeItem(item);
    m_animateRemovals = false;
}

void NotesExpandedView::syncList() {
    const QList<NoteItem>& items = m_manager->items();
    m_emptyState->setVisible(items.isEmpty());
    m_list->setVisible(!items.isEmpty());
    m_list->syncItems(
        items, [this](const NoteItem& item) { return makeRow(item); }, m_animateRemovals);
}

SwipeRow* NotesExpandedView::makeRow(const NoteItem& item) {
    auto* row = new SwipeRow(new NoteRowContent(item, [this, item] { copyNote(item); }));
    row->setLeadingAction(SwipeRow::Action{QStringLiteral("Copy"), QStringLiteral("doc.on.doc"),
                                           NotchColors::systemBlue(),
                                           [this, item] { copyNote(item); }});
    row->setTrailingAction(SwipeRow::Action{QStringLiteral("Delete"), QStringLiteral("trash"),
                                            NotchColors::systemRed(),
                                            [this, item] { deleteNote(item); }});
    return row;
}

void NotesExpandedView::showContextMenu(const QPoint& position) {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Clear All Notes"), this, [this] { m_manager->clearAll(); });
    menu->popup(m_list->viewport()->mapToGlobal(position));
}
