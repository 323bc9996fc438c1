#pragma once

#include <QWidget>

class FileShelfManager;
class QLabel;

// The shelf's hover-bar widget: the tray symbol, and beside it the number of
// kept files while there is at least one.
class FileShelfHoverIndicator final : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 3;
    static constexpr int pointSize = 10;

    explicit FileShelfHoverIndicator(FileShelfManager* manager, QWidget* parent = nullptr);

    // The count as shown; empty while the shelf is empty.
    QString countText() const;

private:
    void showCount();

    FileShelfManager* m_manager;
    QLabel* m_count = nullptr;
};
