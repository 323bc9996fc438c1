#pragma once

#include <QString>
#include <QWidget>

// What a list panel shows when it has nothing to list: a symbol (24 points,
// tertiary colour) over a short text (12 points, secondary colour), centred in
// all the room it is given.
class EmptyState final : public QWidget {
    Q_OBJECT

public:
    EmptyState(const QString& symbol, const QString& text, QWidget* parent = nullptr);
};
