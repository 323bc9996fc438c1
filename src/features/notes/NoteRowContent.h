#pragma once

#include "models/NoteItem.h"

#include <QWidget>

#include <functional>

class ElidedLabel;
class SymbolButton;

// One note in the notes list: its text on at most two lines beside a copy
// button.
class NoteRowContent final : public QWidget {
    Q_OBJECT

public:
    NoteRowContent(const NoteItem& item, std::function<void()> onCopy, QWidget* parent = nullptr);

    const NoteItem& item() const { return m_item; }

private:
    const NoteItem m_item;
    ElidedLabel* m_text;
    SymbolButton* m_copyButton;
};
