#pragma once

#include <QWidget>

class NotesManager;
class QLabel;

// The notes widget of the hover bar: the notes symbol and, while there are
// notes, their number. It takes its natural size.
class NotesCollapsedView final : public QWidget {
    Q_OBJECT

public:
    explicit NotesCollapsedView(NotesManager* manager, QWidget* parent = nullptr);

private:
    void refresh();

    NotesManager* m_manager;
    QLabel* m_count;
};
