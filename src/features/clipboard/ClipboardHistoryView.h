#pragma once

#include "models/ClipboardItem.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QUuid>
#include <QWidget>

class ClipboardItemRow;
class ClipboardManager;
class QLineEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// The clipboard panel: a search field over the history of the clipboard
// manager, one row per entry (newest first), or "No clipboard history" when
// nothing is listed or nothing matches the search. A row copies its entry back
// when clicked and deletes it with its trash button.
class ClipboardHistoryView final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)

public:
    static constexpr int removeAnimationMs = 200;

    explicit ClipboardHistoryView(ClipboardManager* clipboardManager, QWidget* parent = nullptr);

    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);

    // The manager's items whose content holds the search text (letter case
    // ignored), in their order; all of them while the search is empty.
    QList<ClipboardItem> filteredItems() const;
    // The rows shown, top to bottom (rows being removed are not counted).
    QList<ClipboardItemRow*> rows() const;

Q_SIGNALS:
    void searchTextChanged(const QString& text);

private:
    QWidget* makeSearchBar();
    QWidget* makeEmptyState();
    void refresh();
    void removeAnimated(ClipboardItemRow* row);

    ClipboardManager* m_clipboardManager;
    QString m_searchText;
    QLineEdit* m_searchField = nullptr;
    QToolButton* m_clearButton = nullptr;
    QWidget* m_emptyState = nullptr;
    QScrollArea* m_scrollArea = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QHash<QUuid, ClipboardItemRow*> m_rows;
    // Rows collapsing after a delete, with the place they had.
    QList<QPair<QPointer<ClipboardItemRow>, int>> m_leaving;
    bool m_animateRemoval = false;
};
