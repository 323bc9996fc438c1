#include "features/notes/NotesExpandedView.h"

#include "extensions/NotchColors.h"
#include "features/notes/NoteRowContent.h"
#include "features/notes/NotesListModel.h"
#include "features/notes/NotesManager.h"
#include "ui/SwipeListView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

NotesExpandedView::NotesExpandedView(NotesManager* manager, QWidget* parent)
    : ListPanel(QStringLiteral("Add a note..."), QStringLiteral("note.text"),
                QStringLiteral("No notes yet"), parent),
      m_manager(manager), m_model(new NotesListModel(this)), m_delegate(new NoteRowContent(this)) {
    SwipeListView* const rows = list();
    rows->setObjectName(QStringLiteral("notesList"));
    rows->setAccessibleName(QStringLiteral("Notes"));
    rows->setItemDelegate(m_delegate);
    rows->setModel(m_model);
    rows->setActionProvider([](const QModelIndex&, SwipeListView::Edge edge) {
        if (edge == SwipeListView::Edge::leading)
            return SwipeListView::Action{QStringLiteral("Copy"), QStringLiteral("doc.on.doc"),
                                         NotchColors::systemBlue()};
        return SwipeListView::Action{QStringLiteral("Delete"), QStringLiteral("trash"),
                                     NotchColors::systemRed()};
    });

    followSaves(m_manager->storeWriter());
    connect(m_manager, &NotesManager::itemsChanged, this, &NotesExpandedView::syncList);
    connect(rows, &SwipeListView::actionTriggered, this,
            [this](const QModelIndex& index, SwipeListView::Edge edge) {
                runAction(index, static_cast<int>(edge));
            });
    connect(rows, &SwipeListView::buttonClicked, this, [this](const QModelIndex& index) {
        if (const NoteItem* item = m_model->recordAt(index))
            copyNote(*item);
    });
    connect(rows, &SwipeListView::rowMenuRequested, this, &NotesExpandedView::showMenu);
    syncList();
}

void NotesExpandedView::addText(const QString& text) {
    // The store trims and ignores what is left empty.
    m_manager->addItem(text);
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
    updateEmptyState();
}

void NotesExpandedView::showMenu(const QModelIndex& index, const QPoint& globalPosition) {
    QMenu* menu = rowMenu(index);
    menu->addAction(QStringLiteral("Clear All Notes"), this, [this] { m_manager->clearAll(); });
    menu->popup(globalPosition);
}
