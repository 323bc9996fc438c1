#pragma once

#include "models/StockTicker.h"

#include <QWidget>

class AddFieldRow;
class EmptyState;
class QMenu;
class QModelIndex;
class QPoint;
class QTimer;
class StockTickerListModel;
class StockTickerManager;
class StockTickerRowContent;
class SwipeListView;

// The stock panel: a field with an add button over the symbols with their
// quotes. Return or the button adds the typed symbol (the manager trims and
// upper-cases it) and the field stays focused for the next one; the field is
// not focused when the panel opens. A full swipe to the left, or its revealed
// "Delete" button, removes a symbol; the list's context menu offers "Refresh
// Quotes". With no symbols, an empty state takes the list's place.
class StockTickerExpandedView final : public QWidget {
    Q_OBJECT
public:
    explicit StockTickerExpandedView(StockTickerManager* manager, QWidget* parent = nullptr);

    AddFieldRow* input() const { return m_input; }
    SwipeListView* list() const { return m_list; }
    StockTickerListModel* model() const { return m_model; }
    EmptyState* emptyState() const { return m_emptyState; }
    StockTickerRowContent* rowDelegate() const { return m_delegate; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void addTicker();
    void syncList();
    void syncQuotes();
    void updateFrames();
    void populateMenu(QMenu* menu, const QModelIndex& index);
    void showMenu(const QModelIndex& index, const QPoint& globalPosition);

    StockTickerManager* m_manager;
    AddFieldRow* m_input;
    EmptyState* m_emptyState;
    StockTickerListModel* m_model;
    StockTickerRowContent* m_delegate;
    SwipeListView* m_list;
    QTimer* m_frames;
};
