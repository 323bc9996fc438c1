#pragma once

#include "models/StockTicker.h"
#include "ui/ListPanel.h"

class QPoint;
class QTimer;
class StockTickerListModel;
class StockTickerManager;
class StockTickerRowContent;

// The stock panel: a field with an add button over the symbols with their
// quotes. The field takes the keyboard shortly after the panel shows, as the
// notes, to-do and clipboard panels' fields do. Return or the button adds the
// typed symbol (the manager trims and upper-cases it) and the field stays
// focused for the next one. A full swipe to the left, or its revealed
// "Delete" button, removes a symbol; the list's context menu offers "Refresh
// Quotes". With no symbols, an empty state takes the list's place.
class StockTickerExpandedView final : public ListPanel {
    Q_OBJECT
public:
    explicit StockTickerExpandedView(StockTickerManager* manager, QWidget* parent = nullptr);

    StockTickerListModel* model() const { return m_model; }
    StockTickerRowContent* rowDelegate() const { return m_delegate; }

protected:
    void addText(const QString& text) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void syncList();
    void syncQuotes();
    void updateFrames();
    void showMenu(const QModelIndex& index, const QPoint& globalPosition);

    StockTickerManager* m_manager;
    StockTickerListModel* m_model;
    StockTickerRowContent* m_delegate;
    QTimer* m_frames;
};
