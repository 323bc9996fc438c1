/*
 * Builds the timer panel: a face view that takes the space above a fixed-height block of session
 * dots and three buttons. The buttons call into the manager. refresh pushes the manager's state,
 * the chosen face and the phase colour into the face, the dots and the play/pause button; it runs
 * on state changes, on theme mode and accent changes, and when the face or cycle-length setting
 * changes. A secondary click builds a fresh menu whose entries write the face setting, which
 * reaches refresh through UserDefaults::changed. The panel counts as a viewer of the manager for
 * its whole lifetime.
 */
#include "features/pomodoro/PomodoroExpandedView.h"

#include "core/ThemeManager.h"
#include "core/ThemeMode.h"
#include "extensions/NotchColors.h"
#include "features/pomodoro/PomodoroFaceView.h"
#include "features/pomodoro/PomodoroManager.h"
#include "features/pomodoro/PomodoroSessionDots.h"
#include "support/UserDefaults.h"
#include "ui/KeyboardFocus.h"
#include "ui/SymbolButton.h"

#include <QActionGroup>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

PomodoroExpandedView::PomodoroExpandedView(PomodoroManager* manager, ThemeManager* theme,
                                           UserDefaults* defaults, QWidget* parent)
    : QWidget(parent), m_manager(manager), m_theme(theme), m_defaults(defaults) {
    setObjectName(QStringLiteral("pomodoroPanel"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    m_face = new PomodoroFaceView(this);
    // The face offers the panel's menu of faces to the keyboard.
    KeyboardFocus::opensMenu(m_face);
    // Stretch factor 1 gives the face all the height the fixed controls block leaves.
    stack->addWidget(m_face, 1);

    auto* controlsBlock = new QWidget(this);
    controlsBlock->setObjectName(QStringLiteral("sessionAndControls"));
    controlsBlock->setFixedHeight(controlsHeight);
    auto* column = new QVBoxLayout(controlsBlock);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(controlsSpacing);
    // Stretches above and below centre the dots and buttons vertically within controlsHeight.
    column->addStretch(1);
    m_dots = new PomodoroSessionDots(controlsBlock);
    column->addWidget(m_dots, 0, Qt::AlignHCenter);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(buttonSpacing);
    buttons->addStretch(1);
    m_reset = new SymbolButton(QStringLiteral("arrow.counterclockwise"), smallSymbolSize,
                               NotchColors::secondary(), QStringLiteral("Reset"), controlsBlock);
    m_reset->setObjectName(QStringLiteral("resetButton"));
    m_playPause = new SymbolButton(QStringLiteral("play.fill"), playSymbolSize, Qt::white,
                                   QStringLiteral("Start"), controlsBlock);
    m_playPause->setObjectName(QStringLiteral("playPauseButton"));
    m_skip =
        new SymbolButton(QStringLiteral("forward.fill"), smallSymbolSize, NotchColors::secondary(),
                         QStringLiteral("Skip phase"), controlsBlock);
    m_skip->setObjectName(QStringLiteral("skipButton"));
    for (SymbolButton* button : {m_reset, m_playPause, m_skip})
        buttons->addWidget(button, 0, Qt::AlignVCenter);
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addStretch(1);
    stack->addWidget(controlsBlock);

    // The lambdas check the QPointer, so clicks after the manager is destroyed do nothing.
    connect(m_reset, &QAbstractButton::clicked, this, [this] {
        if (m_manager)
            m_manager->resetTimer();
    });
    // One button toggles; it decides from isRunning at click time, not from its own symbol or
    // label.
    connect(m_playPause, &QAbstractButton::clicked, this, [this] {
        if (!m_manager)
            return;
        if (m_manager->state().isRunning)
            m_manager->pauseTimer();
        else
            m_manager->startTimer();
    });
    connect(m_skip, &QAbstractButton::clicked, this, [this] {
        if (m_manager)
            m_manager->skipPhase();
    });

    connect(manager, &PomodoroManager::stateChanged, this, &PomodoroExpandedView::refresh);
    connect(theme, &ThemeManager::themeModeChanged, this, &PomodoroExpandedView::refresh);
    connect(theme, &ThemeManager::accentColorChanged, this, &PomodoroExpandedView::refresh);
    // Only the two keys that change what is drawn trigger a refresh; every other setting change is
    // ignored.
    connect(defaults, &UserDefaults::changed, this, [this](const QString& key) {
        if (key == PomodoroTimerStyles::settingKey ||
            key == PomodoroManager::sessionsBeforeLongBreakKey)
            refresh();
    });
    manager->addViewer();
    // Runs once here so the widgets show the current state before any signal arrives.
    refresh();
}

PomodoroExpandedView::~PomodoroExpandedView() {
    if (m_manager)
        m_manager->removeViewer();
}

PomodoroTimerStyle PomodoroExpandedView::timerStyle() const {
    // A missing setting reaches fromSetting as an empty string.
    return PomodoroTimerStyles::fromSetting(
        m_defaults->stringValue(PomodoroTimerStyles::settingKey).value_or(QString()));
}

QColor PomodoroExpandedView::phaseColor() const {
    // With no manager the colour is the idle one.
    const PomodoroPhase phase = m_manager ? m_manager->state().phase : PomodoroPhase::idle;
    if (phase == PomodoroPhase::idle)
        return NotchColors::secondary();
    // The theme mode is compared by its raw string value.
    if (m_theme->themeMode() == ThemeModes::rawValue(ThemeMode::multicolor)) {
        switch (phase) {
        case PomodoroPhase::work:
            return NotchColors::systemRed();
        case PomodoroPhase::shortBreak:
            return NotchColors::systemGreen();
        case PomodoroPhase::longBreak:
            return NotchColors::systemBlue();
        case PomodoroPhase::idle:
            break;
        }
    }
    return m_theme->accentColor();
}

void PomodoroExpandedView::refresh() {
    if (!m_manager)
        return;
    const PomodoroState& state = m_manager->state();
    const QColor colour = phaseColor();
    m_face->setStyle(timerStyle());
    m_face->setPhaseColor(colour);
    m_face->setState(state);
    m_dots->setSessions(m_manager->sessionsPerCycle(), state.sessionsCompleted, colour);
    m_playPause->setSymbol(state.isRunning ? QStringLiteral("pause.fill")
                                           : QStringLiteral("play.fill"));
    m_playPause->setLabel(state.isRunning ? QStringLiteral("Pause") : QStringLiteral("Start"));
}

void PomodoroExpandedView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The face may use the panel's height less faceInset: a 120-high panel gives 70 and a 70 dial,
    // while 200 gives 150, which dialSize caps at faceCap (80).
    m_face->setMaxSize(height() - faceInset);
}

QMenu* PomodoroExpandedView::contextMenu() const {
    return m_menu;
}

void PomodoroExpandedView::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    // An earlier menu deletes itself on close (WA_DeleteOnClose), and the QPointer then reads
    // null, so at most one menu stays open.
    if (m_menu)
        m_menu->close();
    m_menu = new QMenu(this);
    m_menu->setAttribute(Qt::WA_DeleteOnClose);
    // A missing setting ticks the entry whose raw value is "ring".
    const QString stored =
        m_defaults->stringValue(PomodoroTimerStyles::settingKey).value_or(QStringLiteral("ring"));
    // One face at a time: only the stored one is ticked, and a value that
    // names none ticks nothing.
    auto* faces = new QActionGroup(m_menu);
    faces->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (PomodoroTimerStyle style : PomodoroTimerStyles::allCases()) {
        const QString raw = PomodoroTimerStyles::rawValue(style);
        QAction* entry = m_menu->addAction(PomodoroTimerStyles::title(style));
        entry->setData(raw);
        entry->setCheckable(true);
        entry->setChecked(raw == stored);
        faces->addAction(entry);
        // Captured as a plain pointer with defaults as the connection's context, so the action
        // writes the setting without touching this view, and the connection is dropped if the
        // defaults object goes.
        UserDefaults* defaults = m_defaults;
        connect(entry, &QAction::triggered, defaults,
                [defaults, raw] { defaults->setString(PomodoroTimerStyles::settingKey, raw); });
    }
    // popup does not block; the menu is deleted when it closes.
    m_menu->popup(event->globalPos());
}
