#include "features/notes/NotesExpandedView.h"

#include "extensions/NotchColors.h"
#include "features/notes/NoteRowContent.h"
#include "features/notes/NotesListModel.h"
#include "features/notes/NotesManager.h"
#include "support/TextTrim.h"
#include "ui/SwipeListView.h"
#include "views/components/AddFieldRow.h"
#include "views/components/EmptyState.h"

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
      m_model(new NotesListModel(this)), m_delegate(new NoteRowContent(this)),
      m_list(new SwipeListView(this)) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    stack->addWidget(m_input);
    stack->addWidget(m_emptyState, 1);
    stack->addWidget(m_list, 1);

    m_list->setObjectName(QStringLiteral("notesList"));
    m_list->setAccessibleName(QStringLiteral("Notes"));
    m_list->setItemDelegate(m_delegate);
    m_list->setModel(m_model);
    m_list->setActionProvider([](const QModelIndex&, SwipeListView::Edge edge) {
        if (edge == SwipeListView::Edge::leading)
            return SwipeListView::Action{QStringLiteral("Copy"), QStringLiteral("doc.on.doc"),
                                         NotchColors::systemBlue()};
        return SwipeListView::Action{QStringLiteral("Delete"), QStringLiteral("trash"),
                                     NotchColors::systemRed()};
    });

    connect(m_input, &AddFieldRow::submitted, this, &NotesExpandedView::addNote);
    connect(m_manager, &NotesManager::itemsChanged, this, &NotesExpandedView::syncList);
    connect(m_list, &SwipeListView::actionTriggered, this,
            [this](const QModelIndex& index, SwipeListView::Edge edge) {
                runAction(index, static_cast<int>(edge));
            });
    connect(m_list, &SwipeListView::buttonClicked, this, [this](const QModelIndex& index) {
        if (const NoteItem* item = m_model->recordAt(index))
            copyNote(*item);
    });
    connect(m_list, &SwipeListView::rowMenuRequested, this, &NotesExpandedView::showMenu);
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

void NotesExpandedView::runAction(const QModelIndex& index, int edge) {
    const NoteItem* found = m_model->recordAt(index);
    if (!found)
        return;
    const NoteItem item = *found;
    if (edge == static_cast<int>(SwipeListView::Edge::leading))
        copyNote(item);
    else
        m_manager->removeItem(item);
}

void NotesExpandedView::syncList() {
    m_model->setRecords(m_manager->items());
    const bool empty = m_model->rowCount() == 0;
    m_emptyState->setVisible(empty);
    m_list->setVisible(!empty);
}

void NotesExpandedView::showMenu(const QModelIndex& index, const QPoint& globalPosition) {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The row's own actions, for the keyboard and screen readers as much as the pointer.
    if (index.isValid()) {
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
    menu->addAction(QStringLiteral("Clear All Notes"), this, [this] { m_manager->clearAll(); });
    menu->popup(globalPosition);
}
