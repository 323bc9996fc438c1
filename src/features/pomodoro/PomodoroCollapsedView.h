#pragma once

#include <QPointer>
#include <QWidget>

class PomodoroManager;
class QLabel;

// The focus timer's hover-bar widget: a symbol for the phase, then the time
// left, or "Focus" while idle.
class PomodoroCollapsedView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 3;
    static constexpr int pointSize = 10;
    static constexpr double idleOpacity = 0.4;
    static constexpr double activeSymbolOpacity = 0.7;

    explicit PomodoroCollapsedView(PomodoroManager* manager, QWidget* parent = nullptr);
    ~PomodoroCollapsedView() override;

    QString text() const;
    QString symbolName() const { return m_symbolName; }

private:
    void refresh();

    QPointer<PomodoroManager> m_manager;
    QLabel* m_symbol = nullptr;
    QLabel* m_text = nullptr;
    QString m_symbolName;
    bool m_idleLook = false;
};
