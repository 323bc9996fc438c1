#pragma once

#include "models/ClipboardItem.h"

#include <QDateTime>
#include <QList>
#include <QWidget>

#include <functional>

class ClipboardListModel;
class ClipboardListView;
class ClipboardManager;
class QLineEdit;
class QModelIndex;
class QTimer;
class QToolButton;

// The clipboard panel: a search field over the history of the clipboard
// manager, one row per entry (newest first), or "No clipboard history" when
// nothing is listed or nothing matches the search. A row copies its entry back
// when clicked and deletes it with its trash button. The search field takes
// the keyboard shortly after the panel shows. The capture ages shown are kept
// current while the panel is on screen.
class ClipboardHistoryView final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)

public:
    static constexpr int ageRefreshMs = 1000;

    using Clock = std::function<QDateTime()>;

    explicit ClipboardHistoryView(ClipboardManager* clipboardManager, QWidget* parent = nullptr);

    // The clock the ages are told against (the system's when none is set).
    void setClock(Clock clock);

    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);

    // The manager's items whose content holds the search text (letter case
    // ignored), in their order; all of them while the search is empty.
    QList<ClipboardItem> filteredItems() const;
    ClipboardListView* list() const { return m_list; }
    ClipboardListModel* model() const { return m_model; }

public Q_SLOTS:
    // Draws the ages again against the clock; runs every second while shown.
    void refreshAges();

Q_SIGNALS:
    void searchTextChanged(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* makeSearchBar();
    QWidget* makeEmptyState();
    void refresh();
    void copyRow(const QModelIndex& index);
    void deleteRow(const QModelIndex& index);
    void showMenu(const QModelIndex& index, const QPoint& globalPosition);

    ClipboardManager* m_clipboardManager;
    QString m_searchText;
    QLineEdit* m_searchField = nullptr;
    QToolButton* m_clearButton = nullptr;
    QWidget* m_emptyState = nullptr;
    ClipboardListModel* m_model = nullptr;
    ClipboardListView* m_list = nullptr;
    QTimer* m_ageTimer = nullptr;
};
