#pragma once

#include <QWidget>

class QLabel;
class TimeManager;

// The clock's hover-bar widget: the clock symbol and the compact time.
class TimeHoverIndicator final : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 3;
    static constexpr int pointSize = 10;
    static constexpr double symbolOpacity = 0.7;

    explicit TimeHoverIndicator(TimeManager* manager, QWidget* parent = nullptr);

    QString timeText() const;

private:
    void showTime();

    TimeManager* m_manager;
    QLabel* m_time = nullptr;
};
