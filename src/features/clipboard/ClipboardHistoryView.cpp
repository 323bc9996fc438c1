/*
 * Builds the clipboard panel and keeps its list in step with the clipboard manager and the search
 * text. Each change of the manager's items or of the search runs refresh, which filters the
 * manager's items by the search, hands them to the list model, and shows either the list or the
 * empty state. Clicks, keys and menu entries on the list arrive as index signals; the view looks
 * the entry up in the model and passes a copy of it to the manager, whose change then triggers
 * another refresh. While the panel is shown, a one-second timer repaints the list's viewport so
 * the ages the row delegate draws stay current.
 */
#include "features/clipboard/ClipboardHistoryView.h"

#include "core/AppConstants.h"
#include "extensions/ViewModifiers.h"
#include "features/clipboard/ClipboardItemRow.h"
#include "features/clipboard/ClipboardListModel.h"
#include "features/clipboard/ClipboardListView.h"
#include "features/clipboard/ClipboardManager.h"
#include "support/Symbols.h"
#include "ui/EmptyState.h"
#include "ui/Fonts.h"
#include "ui/KeyboardFocus.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A rounded rectangle of white at a low opacity behind its children.
class RoundedFill final : public QWidget {
public:
    // Radius and opacity are kept as given; the fill is white with its alpha set to the opacity,
    // so 0.08 gives a faint tint over the background.
    RoundedFill(double radius, double opacity, QWidget* parent)
        : QWidget(parent), m_radius(radius), m_opacity(opacity) {}

protected:
    // Fills the widget's whole rect as one antialiased rounded path; children paint after their
    // parent, so they sit on top of it.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        QColor fill(Qt::white);
        fill.setAlphaF(m_opacity);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        painter.fillPath(path, fill);
    }

private:
    double m_radius;
    double m_opacity;
};

// Returns a centred label showing the named symbol at size by size pixels in the secondary text
// colour, rendered for the parent's device pixel ratio; the parent must be non-null because that
// ratio is read from it.
QLabel* symbolLabel(const QString& name, int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(Symbols::pixmap(name, QSize(size, size),
                                     AppConstants::Theme::secondaryTextColor(),
                                     parent->devicePixelRatioF()));
    return label;
}

} // namespace

// The order of steps matters: the search bar must exist before setFocusProxy uses m_searchField,
// and the model, list and timer must exist before the closing refresh fills them from the manager,
// which must be non-null.
ClipboardHistoryView::ClipboardHistoryView(ClipboardManager* clipboardManager, QWidget* parent)
    : QWidget(parent), m_clipboardManager(clipboardManager) {
    setObjectName(QStringLiteral("clipboardHistoryView"));
    ViewModifiers::glassBackground(this, 8);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    stack->addWidget(makeSearchBar());

    m_emptyState = makeEmptyState();
    stack->addWidget(m_emptyState);

    m_model = new ClipboardListModel(this);
    m_list = new ClipboardListView(this);
    m_list->setObjectName(QStringLiteral("list"));
    m_list->setAccessibleName(QStringLiteral("Clipboard history"));
    m_list->setItemDelegate(new ClipboardItemRow(m_list));
    m_list->setModel(m_model);
    // The model is set after the delegate; stretch factor 1 gives the list all the height the
    // search bar and empty state leave over.
    stack->addWidget(m_list, 1);
    // Copy, delete and menu requests all arrive from the list as model indexes and are resolved
    // against the model here.
    connect(m_list, &ClipboardListView::copyRequested, this, &ClipboardHistoryView::copyRow);
    connect(m_list, &ClipboardListView::deleteRequested, this, &ClipboardHistoryView::deleteRow);
    connect(m_list, &ClipboardListView::rowMenuRequested, this, &ClipboardHistoryView::showMenu);

    // Ages are told as rows are drawn; while the panel shows, they are drawn
    // again every second so they never go stale.
    m_ageTimer = new QTimer(this);
    m_ageTimer->setObjectName(QStringLiteral("ageTimer"));
    // With ageRefreshMs at 1000 the timer fires once per second, and it runs only between
    // showEvent and hideEvent.
    m_ageTimer->setInterval(ageRefreshMs);
    connect(m_ageTimer, &QTimer::timeout, this, &ClipboardHistoryView::refreshAges);

    // Giving focus to the view gives it to the search field.
    setFocusProxy(m_searchField);
    // Any change to the manager's list filters and relists the model; the refresh below fills the
    // list with the current items for the first time.
    connect(m_clipboardManager, &ClipboardManager::itemsChanged, this,
            &ClipboardHistoryView::refresh);
    refresh();
}

// Builds the rounded search row from a magnifying glass symbol, the stretching line edit and a
// clear button hidden until there is search text; it sets m_searchField and m_clearButton, which
// setSearchText relies on.
QWidget* ClipboardHistoryView::makeSearchBar() {
    auto* bar = new RoundedFill(8, 0.08, this);
    bar->setObjectName(QStringLiteral("searchBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);

    row->addWidget(symbolLabel(QStringLiteral("magnifyingglass"), 12, bar));

    m_searchField = new QLineEdit(bar);
    m_searchField->setObjectName(QStringLiteral("searchField"));
    m_searchField->setPlaceholderText(QStringLiteral("Search clipboard..."));
    m_searchField->setAccessibleName(QStringLiteral("Search clipboard"));
    m_searchField->setFrame(false);
    m_searchField->setFont(Fonts::systemFont(12));
    // A transparent base and white text let the field blend into the rounded fill instead of
    // drawing its own box.
    QPalette palette = m_searchField->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::PlaceholderText, AppConstants::Theme::secondaryTextColor());
    m_searchField->setPalette(palette);
    m_searchField->setAttribute(Qt::WA_MacShowFocusRect, false);
    row->addWidget(m_searchField, 1);
    KeyboardFocus::ringAround(m_searchField, bar);
    // Typing goes through setSearchText, which returns early on the echo when it sets the field's
    // text itself.
    connect(m_searchField, &QLineEdit::textChanged, this, &ClipboardHistoryView::setSearchText);

    m_clearButton = new QToolButton(bar);
    m_clearButton->setObjectName(QStringLiteral("clearSearch"));
    m_clearButton->setAutoRaise(true);
    // Tab focus only, so clicking the button does not take focus away from the field.
    m_clearButton->setFocusPolicy(Qt::TabFocus);
    m_clearButton->setIcon(Symbols::icon(QStringLiteral("xmark.circle.fill"),
                                         AppConstants::Theme::secondaryTextColor()));
    m_clearButton->setIconSize(QSize(12, 12));
    m_clearButton->setAccessibleName(QStringLiteral("Clear search"));
    m_clearButton->setStyleSheet(
        QStringLiteral("QToolButton { border: none; background: transparent; padding: 0;"
                       " outline: none; }"));
    m_clearButton->hide();
    row->addWidget(m_clearButton);
    // Clearing sets an empty search through setSearchText, which also empties the field and hides
    // this button.
    connect(m_clearButton, &QToolButton::clicked, this, [this] { setSearchText(QString()); });
    return bar;
}

QWidget* ClipboardHistoryView::makeEmptyState() {
    auto* empty =
        new EmptyState(QStringLiteral("clipboard"), QStringLiteral("No clipboard history"), this);
    empty->setObjectName(QStringLiteral("emptyState"));
    // The empty state shares the column with the list, and refresh shows exactly one of the two.
    empty->setMinimumHeight(80);
    return empty;
}

void ClipboardHistoryView::setSearchText(const QString& text) {
    // Equal text returns at once, so the textChanged echo from setText below neither refreshes nor
    // emits a second time. For example, a programmatic call with "ab" stores it, setText fires
    // textChanged("ab"), and that nested call stops here.
    if (m_searchText == text)
        return;
    m_searchText = text;
    if (m_searchField->text() != text)
        m_searchField->setText(text);
    // The clear button shows only while there is text to clear.
    m_clearButton->setVisible(!text.isEmpty());
    refresh();
    Q_EMIT searchTextChanged(text);
}

QList<ClipboardItem> ClipboardHistoryView::filteredItems() const {
    const QList<ClipboardItem>& items = m_clipboardManager->items();
    if (m_searchText.isEmpty())
        return items;
    QList<ClipboardItem> matches;
    for (const ClipboardItem& item : items) {
        if (item.content.contains(m_searchText, Qt::CaseInsensitive))
            matches.append(item);
    }
    return matches;
}

void ClipboardHistoryView::setClock(Clock clock) {
    // The model keeps the clock for the delegate and the accessible text, and an immediate repaint
    // shows the ages against the new clock.
    m_model->setClock(std::move(clock));
    refreshAges();
}

void ClipboardHistoryView::refreshAges() {
    // Only the viewport is repainted: ages are worked out in the delegate's paint, so no model
    // data has to change.
    m_list->viewport()->update();
}

void ClipboardHistoryView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Typing goes straight into the search.
    KeyboardFocus::takeShortlyAfterShow(m_searchField);
    // Ages are brought current at once on show rather than after the timer's first one-second
    // tick.
    refreshAges();
    m_ageTimer->start();
}

void ClipboardHistoryView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Stopping the timer keeps a hidden panel from repainting every second.
    m_ageTimer->stop();
}

void ClipboardHistoryView::refresh() {
    // Relists the filtered items in the model, then shows the empty state and hides the list when
    // the model has zero rows, and the reverse otherwise.
    m_model->show(filteredItems());
    const bool empty = m_model->rowCount() == 0;
    m_emptyState->setVisible(empty);
    // The last row gone from the keyboard leaves it on the empty state.
    if (empty)
        KeyboardFocus::handOver(m_list, m_emptyState);
    m_list->setVisible(!empty);
}

// The manager changes its list as it copies or deletes, and the model with
// it: the entry goes over as a copy.
void ClipboardHistoryView::copyRow(const QModelIndex& index) {
    // Nothing happens when recordAt finds no record for the index.
    if (const ClipboardItem* item = m_model->recordAt(index))
        m_clipboardManager->copyToClipboard(ClipboardItem(*item));
}

void ClipboardHistoryView::deleteRow(const QModelIndex& index) {
    // As in copyRow, the entry goes over as a copy, and nothing happens when recordAt finds no
    // record for the index.
    if (const ClipboardItem* item = m_model->recordAt(index))
        m_clipboardManager->removeItem(ClipboardItem(*item));
}

void ClipboardHistoryView::showMenu(const QModelIndex& index, const QPoint& globalPosition) {
    // An invalid index opens no menu.
    if (!index.isValid())
        return;
    // The row's buttons, for the keyboard and screen readers.
    const QPersistentModelIndex row(index);
    // The menu is parented to the view and deletes itself on close, so each request builds a fresh
    // one; the persistent index lets the actions refer to the row even after the model reports
    // inserts or removals.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Copy"), this, [this, row] { copyRow(row); });
    menu->addAction(QStringLiteral("Delete"), this, [this, row] { deleteRow(row); });
    // popup returns at once; the chosen action runs later through its lambda.
    menu->popup(globalPosition);
}
