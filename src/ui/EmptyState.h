#pragma once

#include <QString>
#include <QWidget>

class QLabel;

// What a panel shows when it has nothing to show, alike in every panel: a
// symbol (24 points, tertiary colour) over a short text (12 points, secondary
// colour), centred in all the room it is given.
//
// Child names: "symbol", "emptyText".
class EmptyState final : public QWidget {
    Q_OBJECT

public:
    EmptyState(const QString& symbol, const QString& text, QWidget* parent = nullptr);

    QLabel* textLabel() const { return m_text; }
    // Says something else; a long text wraps, each line centred.
    void setText(const QString& text);

private:
    QLabel* m_text;
};
