#pragma once

#include <QColor>
#include <QWidget>

#include <cstdint>

// One dot per work phase of the cycle before a long break; the phases
// completed in the current cycle are filled.
class PomodoroSessionDots final : public QWidget {
    Q_OBJECT
public:
    static constexpr double dotSize = 6;
    static constexpr double spacing = 4;

    explicit PomodoroSessionDots(QWidget* parent = nullptr);

    // `cycle` is at least 1.
    void setSessions(int cycle, std::int64_t sessionsCompleted, const QColor& filledColor);
    int dotCount() const { return m_cycle; }
    // Completed work phases of the current cycle.
    int filledCount() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_cycle = 1;
    std::int64_t m_sessions = 0;
    QColor m_filled;
};
