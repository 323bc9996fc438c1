/*
 * Builds the notes panel on ListPanel: the constructor puts a NotesListModel and a NoteRowContent
 * into the panel's SwipeListView, and each NotesManager::itemsChanged reloads the whole model
 * through syncList(). Swipes, row buttons and the context menu read the note from the model and
 * send adds, removals and clearing to the manager, so the list changes only when the manager
 * reports a change. "Clear All Notes" goes through a Question overlay, a child that covers the
 * page and runs its proceed function at most once, and only on the proceed answer.
 */
#include "features/notes/NotesExpandedView.h"

#include "extensions/NotchColors.h"
#include "features/notes/NoteRowContent.h"
#include "features/notes/NotesListModel.h"
#include "features/notes/NotesManager.h"
#include "ui/Accessibility.h"
#include "ui/Fonts.h"
#include "ui/KeyboardFocus.h"
#include "ui/Labels.h"
#include "ui/PlateButton.h"
#include "ui/PopupStyle.h"
#include "ui/SwipeListView.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>
#include <utility>

namespace {

// A question asked over the whole page before something that cannot be
// undone, on a plate in the colours of the notch's menus: a title and a line
// under it, over "Cancel" and the button that goes ahead. Cancel holds the
// keyboard from the start, so Return alone changes nothing; Tab moves between
// the two buttons; Esc cancels and goes no further (the panel stays open).
// Either answer gives the keyboard back where it was. The question lives in
// the page: a page that goes takes it along unanswered.
class Question final : public QWidget {
public:
    // As a child of the page it covers the page's rect and follows each resize through the event
    // filter installed below; the outer layout centres the plate in it.
    Question(const QString& title, const QString& detail, const QString& proceedText,
             std::function<void()> proceed, QWidget* page)
        : QWidget(page), m_proceed(std::move(proceed)) {
        m_plate = new QWidget(this);
        auto* centre = new QVBoxLayout(this);
        centre->setContentsMargins(0, 0, 0, 0);
        centre->addWidget(m_plate, 0, Qt::AlignCenter);

        auto* stack = new QVBoxLayout(m_plate);
        stack->setContentsMargins(16, 12, 16, 12);
        stack->setSpacing(4);
        QLabel* heading =
            Labels::text(QStringLiteral("questionTitle"), Fonts::systemFont(13, QFont::DemiBold),
                         PopupStyle::text(), m_plate);
        heading->setText(title);
        stack->addWidget(heading, 0, Qt::AlignHCenter);
        QLabel* line = Labels::text(QStringLiteral("questionDetail"), Fonts::systemFont(11),
                                    NotchColors::secondary(), m_plate);
        line->setText(detail);
        stack->addWidget(line, 0, Qt::AlignHCenter);
        stack->addSpacing(6);
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        m_cancel = PlateButton::make(QStringLiteral("Cancel"), QStringLiteral("cancelButton"),
                                     m_plate, PopupStyle::text());
        m_go = PlateButton::make(proceedText, QStringLiteral("proceedButton"), m_plate,
                                 NotchColors::systemRed());
        buttons->addWidget(m_cancel);
        buttons->addWidget(m_go);
        stack->addLayout(buttons);
        connect(m_cancel, &QPushButton::clicked, this, [this] { answer(false); });
        connect(m_go, &QPushButton::clicked, this, [this] { answer(true); });

        Accessibility::describe(
            this,
            {.role = QAccessible::Dialog, .name = [title] { return title; }, .hasChildren = true});
        page->installEventFilter(this);
        setGeometry(page->rect());
    }

    // Shows the question over the page, with the keyboard on Cancel.
    void ask() {
        QWidget* focus = QApplication::focusWidget();
        // Remembers the focused widget only when it lies in the page and outside the question
        // itself; focus anywhere else gives nullptr, and the answer hands the keyboard to the page
        // instead.
        m_returnTo = parentWidget()->isAncestorOf(focus) && !isAncestorOf(focus) ? focus : nullptr;
        raise();
        show();
        m_cancel->setFocus(Qt::OtherFocusReason);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Keeps the overlay as large as the page; the event is passed on unchanged.
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return QWidget::eventFilter(watched, event);
    }

    // Esc cancels. Return is the panel's: it presses the button holding the keyboard.
    void keyPressEvent(QKeyEvent* event) override {
        // Only a bare Esc is handled here; Esc with modifiers and every other key go to the base
        // class.
        if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier) {
            QWidget::keyPressEvent(event);
            return;
        }
        event->accept();
        // An auto-repeated Esc is accepted but ignored, so holding the key answers only once.
        if (!event->isAutoRepeat())
            answer(false);
    }

    // Tab and Shift+Tab stay on the two buttons.
    bool focusNextPrevChild(bool next) override {
        // With two buttons, next and previous land on the same one: Go when Cancel holds the
        // keyboard, Cancel otherwise. Returning true keeps Qt from moving focus out of the
        // question.
        QPushButton* other = m_cancel->hasFocus() ? m_go : m_cancel;
        other->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        // A 75% black shade dims the whole page. The plate is then drawn behind its labels and
        // buttons, inset by half a pixel so the 1-pixel antialiased hairline covers whole pixels.
        QColor shade(Qt::black);
        shade.setAlphaF(0.75f);
        painter.fillRect(rect(), shade);
        QPainterPath plate;
        plate.addRoundedRect(QRectF(m_plate->geometry()).adjusted(0.5, 0.5, -0.5, -0.5),
                             PopupStyle::menuCornerRadius, PopupStyle::menuCornerRadius);
        QColor hairline(Qt::white);
        hairline.setAlphaF(0.14f);
        painter.setPen(QPen(hairline, 1));
        painter.setBrush(PopupStyle::background());
        painter.drawPath(plate);
    }

private:
    void answer(bool proceed) {
        // The remembered widget gets the keyboard back only if it still exists and is shown;
        // otherwise the page gets it.
        QWidget* back = m_returnTo && m_returnTo->isVisible() ? m_returnTo.data() : parentWidget();
        KeyboardFocus::handOver(this, back);
        // Hidden before the proceed call, so askToClearAll() already treats it as answered.
        // deleteLater() keeps the object alive until this call returns.
        hide();
        deleteLater();
        // std::exchange empties m_proceed before calling it, so a second answer cannot run it
        // again.
        if (proceed && m_proceed)
            std::exchange(m_proceed, {})();
    }

    std::function<void()> m_proceed;
    QWidget* m_plate;
    QPushButton* m_cancel;
    QPushButton* m_go;
    QPointer<QWidget> m_returnTo;
};

} // namespace

NotesExpandedView::NotesExpandedView(NotesManager* manager, QWidget* parent)
    : ListPanel(QStringLiteral("Add a note..."), QStringLiteral("note.text"),
                QStringLiteral("No notes yet"), parent),
      m_manager(manager), m_model(new NotesListModel(this)), m_delegate(new NoteRowContent(this)) {
    SwipeListView* const rows = list();
    rows->setObjectName(QStringLiteral("notesList"));
    rows->setAccessibleName(QStringLiteral("Notes"));
    rows->setItemDelegate(m_delegate);
    rows->setModel(m_model);
    // Every row gets the same pair of actions: Copy on the leading edge, Delete on the trailing
    // edge. The index is not consulted.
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
        // An index the model does not resolve gives a null record, and the click does nothing.
        if (const NoteItem* item = m_model->recordAt(index))
            copyNote(*item);
    });
    connect(rows, &SwipeListView::rowMenuRequested, this, &NotesExpandedView::showMenu);
    // Fills the model once, so notes the manager already holds show before any change.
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
    // The note is copied by value, so the manager's call does not work from a pointer into the
    // model, which syncList() replaces on itemsChanged.
    const NoteItem item = *found;
    // Any edge other than leading deletes the note.
    if (edge == static_cast<int>(SwipeListView::Edge::leading))
        copyNote(item);
    else
        m_manager->removeItem(item);
}

void NotesExpandedView::syncList() {
    // Replaces every record with the manager's current list, then lets the panel choose between
    // the list and its empty state.
    m_model->setRecords(m_manager->items());
    updateEmptyState();
}

void NotesExpandedView::showMenu(const QModelIndex& index, const QPoint& globalPosition) {
    QMenu* menu = rowMenu(index);
    // The clear-all entry is added to the row menu of every row, whichever row was clicked.
    menu->addAction(QStringLiteral("Clear All Notes"), this, &NotesExpandedView::askToClearAll);
    menu->popup(globalPosition);
}

void NotesExpandedView::askToClearAll() {
    // One question at a time; one answered is on its way out.
    if (m_question && m_question->isVisible())
        return;
    // The question is a child of this view and holds the clear as its proceed function. m_question
    // is a QPointer, so it becomes null once the answered question is deleted.
    auto* question = new Question(
        QStringLiteral("Clear all notes?"), QStringLiteral("This cannot be undone."),
        QStringLiteral("Clear All"), [this] { m_manager->clearAll(); }, this);
    question->setObjectName(QStringLiteral("clearAllQuestion"));
    m_question = question;
    question->ask();
}
