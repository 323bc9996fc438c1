#include "features/clipboard/ClipboardHistoryView.h"

#include "app/AppConstants.h"
#include "extensions/ViewModifiers.h"
#include "features/clipboard/ClipboardItemRow.h"
#include "features/clipboard/ClipboardManager.h"
#include "support/Symbols.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

QFont systemFont(int pixelSize) {
    QFont font = QGuiApplication::font();
    font.setPixelSize(pixelSize);
    return font;
}

// A rounded rectangle of white at a low opacity behind its children.
class RoundedFill final : public QWidget {
public:
    RoundedFill(double radius, double opacity, QWidget* parent)
        : QWidget(parent), m_radius(radius), m_opacity(opacity) {}

protected:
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

QLabel* symbolLabel(const QString& name, int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(Symbols::pixmap(name, QSize(size, size),
                                     AppConstants::Theme::secondaryTextColor(),
                                     parent->devicePixelRatioF()));
    return label;
}

} // namespace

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

    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setObjectName(QStringLiteral("list"));
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scrollArea->setStyleSheet(QStringLiteral(
        "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
        "QScrollBar:vertical { width: 6px; background: transparent; margin: 0; }"
        "QScrollBar::handle:vertical { background: rgba(255, 255, 255, 80);"
        " border-radius: 3px; min-height: 20px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
    m_scrollArea->viewport()->setAutoFillBackground(false);
    auto* list = new QWidget;
    list->setAutoFillBackground(false);
    m_listLayout = new QVBoxLayout(list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(4);
    m_listLayout->addStretch(1);
    m_scrollArea->setWidget(list);
    list->setAutoFillBackground(false); // setWidget() turns it on
    stack->addWidget(m_scrollArea, 1);

    setFocusProxy(m_searchField);
    connect(m_clipboardManager, &ClipboardManager::itemsChanged, this,
            &ClipboardHistoryView::refresh);
    refresh();
}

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
    m_searchField->setFrame(false);
    m_searchField->setFont(systemFont(12));
    QPalette palette = m_searchField->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::PlaceholderText, AppConstants::Theme::secondaryTextColor());
    m_searchField->setPalette(palette);
    m_searchField->setAttribute(Qt::WA_MacShowFocusRect, false);
    row->addWidget(m_searchField, 1);
    connect(m_searchField, &QLineEdit::textChanged, this, &ClipboardHistoryView::setSearchText);

    m_clearButton = new QToolButton(bar);
    m_clearButton->setObjectName(QStringLiteral("clearSearch"));
    m_clearButton->setAutoRaise(true);
    m_clearButton->setFocusPolicy(Qt::NoFocus);
    m_clearButton->setIcon(Symbols::icon(QStringLiteral("xmark.circle.fill"),
                                         AppConstants::Theme::secondaryTextColor()));
    m_clearButton->setIconSize(QSize(12, 12));
    m_clearButton->setStyleSheet(
        QStringLiteral("QToolButton { border: none; background: transparent; padding: 0; }"));
    m_clearButton->hide();
    row->addWidget(m_clearButton);
    connect(m_clearButton, &QToolButton::clicked, this, [this] { setSearchText(QString()); });
    return bar;
}

QWidget* ClipboardHistoryView::makeEmptyState() {
    auto* empty = new QWidget(this);
    empty->setObjectName(QStringLiteral("emptyState"));
    empty->setMinimumHeight(80);
    empty->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* column = new QVBoxLayout(empty);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addStretch(1);
    column->addWidget(symbolLabel(QStringLiteral("clipboard"), 28, empty), 0, Qt::AlignHCenter);
    auto* text = new QLabel(QStringLiteral("No clipboard history"), empty);
    text->setObjectName(QStringLiteral("emptyText"));
    text->setTextFormat(Qt::PlainText);
    text->setFont(systemFont(12));
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, AppConstants::Theme::secondaryTextColor());
    text->setPalette(palette);
    column->addWidget(text, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return empty;
}

void ClipboardHistoryView::setSearchText(const QString& text) {
    if (m_searchText == text)
        return;
    m_searchText = text;
    if (m_searchField->text() != text)
        m_searchField->setText(text);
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

QList<ClipboardItemRow*> ClipboardHistoryView::rows() const {
    QList<ClipboardItemRow*> shown;
    for (int i = 0; i < m_listLayout->count(); ++i) {
        auto* row = qobject_cast<ClipboardItemRow*>(m_listLayout->itemAt(i)->widget());
        if (row && m_rows.value(row->item().id) == row)
            shown.append(row);
    }
    return shown;
}

void ClipboardHistoryView::refresh() {
    const QList<ClipboardItem> items = filteredItems();
    const bool animate = m_animateRemoval;
    m_animateRemoval = false;

    // Rows are kept by id, so a row under the pointer stays the same widget.
    QHash<QUuid, ClipboardItemRow*> kept;
    QList<QWidget*> order;
    for (const ClipboardItem& item : items) {
        ClipboardItemRow* row = m_rows.take(item.id);
        if (!row) {
            row = new ClipboardItemRow(
                item, [this, item] { m_clipboardManager->copyToClipboard(item); },
                [this, item] {
                    m_animateRemoval = true;
                    m_clipboardManager->removeItem(item);
                    m_animateRemoval = false;
                },
                m_scrollArea->widget());
        } else {
            row->refreshTime();
        }
        kept.insert(item.id, row);
        order.append(row);
    }

    // What is left is no longer listed.
    for (ClipboardItemRow* row : std::as_const(m_rows)) {
        const int index = m_listLayout->indexOf(row);
        if (animate && index >= 0 && row->isVisible()) {
            m_leaving.append({row, index});
            removeAnimated(row);
        } else {
            m_listLayout->removeWidget(row);
            row->hide();
            // The row may be the one whose button is being handled.
            row->deleteLater();
        }
    }
    m_rows = kept;

    m_leaving.removeIf([](const auto& entry) { return entry.first.isNull(); });
    for (const auto& entry : std::as_const(m_leaving))
        order.insert(std::min<qsizetype>(entry.second, order.size()), entry.first.data());

    for (QWidget* widget : std::as_const(order))
        m_listLayout->removeWidget(widget);
    for (int i = 0; i < order.size(); ++i) {
        m_listLayout->insertWidget(i, order.at(i));
        order.at(i)->show();
    }

    const bool empty = items.isEmpty();
    m_emptyState->setVisible(empty);
    m_scrollArea->setVisible(!empty);
}

void ClipboardHistoryView::removeAnimated(ClipboardItemRow* row) {
    row->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    auto* collapse = new QVariantAnimation(row);
    collapse->setDuration(removeAnimationMs);
    collapse->setEasingCurve(QEasingCurve::OutCubic);
    collapse->setStartValue(row->height());
    collapse->setEndValue(0);
    connect(collapse, &QVariantAnimation::valueChanged, row,
            [row](const QVariant& value) { row->setMaximumHeight(value.toInt()); });
    connect(collapse, &QVariantAnimation::finished, this, [this, row] {
        m_leaving.removeIf([row](const auto& entry) { return entry.first == row; });
        m_listLayout->removeWidget(row);
        row->hide();
        row->deleteLater();
    });
    collapse->start();
}
