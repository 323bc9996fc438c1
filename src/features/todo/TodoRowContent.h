#pragma once

#include "models/TodoItem.h"

#include <QWidget>

#include <functional>

class ElidedLabel;
class QVariantAnimation;
class SymbolButton;

// One task in the to-do list: a check button and the title on one line. An
// open task shows an empty circle and a white title; a done task a green
// check mark and its title in the tertiary colour, struck through. A change
// of the mark while on screen fades from one look to the other.
class TodoRowContent final : public QWidget {
    Q_OBJECT

public:
    static constexpr int toggleMs = 200;

    TodoRowContent(const TodoItem& item, std::function<void()> onToggle, QWidget* parent = nullptr);

    const TodoItem& item() const { return m_item; }
    void setItem(const TodoItem& item);

private:
    // 0 draws the open look, 1 the done look.
    void applyLook(double done);

    TodoItem m_item;
    SymbolButton* m_checkButton;
    ElidedLabel* m_title;
    QVariantAnimation* m_fade;
};
