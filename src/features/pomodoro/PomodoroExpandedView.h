#pragma once

#include "models/PomodoroState.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

class PomodoroFaceView;
class PomodoroManager;
class PomodoroSessionDots;
class QMenu;
class SymbolButton;
class ThemeManager;
class UserDefaults;

// The focus-timer panel: the face chosen by the "pomodoroTimerStyle" setting
// (ring when it names none), a row of session dots, and reset, play/pause and
// skip. A secondary click anywhere offers the four faces. The timer runs in
// the manager whether or not the panel shows it.
class PomodoroExpandedView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int controlsHeight = 44;
    static constexpr int controlsSpacing = 6;
    static constexpr int buttonSpacing = 16;
    static constexpr double smallSymbolSize = 14;
    static constexpr double playSymbolSize = 20;
    // The ring and the dial may take the panel's height less this.
    static constexpr double faceInset = 50;

    PomodoroExpandedView(PomodoroManager* manager, ThemeManager* theme, UserDefaults* defaults,
                         QWidget* parent = nullptr);
    ~PomodoroExpandedView() override;

    PomodoroTimerStyle timerStyle() const;
    // The colour of the phase: in the theme mode "multicolor" red for work,
    // green for a short and blue for a long break; otherwise the accent
    // colour; grey while idle in every mode.
    QColor phaseColor() const;

    PomodoroFaceView* face() const { return m_face; }
    PomodoroSessionDots* sessionDots() const { return m_dots; }
    // The menu of the last secondary click while it is open.
    QMenu* contextMenu() const;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    QPointer<PomodoroManager> m_manager;
    ThemeManager* m_theme;
    UserDefaults* m_defaults;
    PomodoroFaceView* m_face = nullptr;
    PomodoroSessionDots* m_dots = nullptr;
    SymbolButton* m_reset = nullptr;
    SymbolButton* m_playPause = nullptr;
    SymbolButton* m_skip = nullptr;
    QPointer<QMenu> m_menu;
};
