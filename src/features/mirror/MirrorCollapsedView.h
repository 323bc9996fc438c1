#pragma once

#include <QWidget>

// The mirror widget of the hover bar: the mirror's symbol alone, whatever the
// capture does. It takes its natural size.
class MirrorCollapsedView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int symbolSize = 10;
    static constexpr double symbolOpacity = 0.7;

    explicit MirrorCollapsedView(QWidget* parent = nullptr);
};
