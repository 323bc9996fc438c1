/*
 * Shows the manager's state in one row: a small symbol, then text, refreshed on every
 * stateChanged. refresh compares against the cached symbol name and idle look, so the pixmap, font
 * and palette are rebuilt only when the phase or idle state changes, while the text updates each
 * tick. The view counts as one of the manager's viewers from construction to destruction.
 */
#include "features/pomodoro/PomodoroCollapsedView.h"

#include "features/pomodoro/PomodoroManager.h"
#include "support/Symbols.h"
#include "ui/Accessibility.h"
#include "ui/Fonts.h"
#include "ui/IndicatorRow.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {
// Both breaks share one symbol; idle falls through to the plain timer symbol.
QString symbolFor(PomodoroPhase phase) {
    switch (phase) {
    case PomodoroPhase::work:
        return QStringLiteral("brain.head.profile");
    case PomodoroPhase::shortBreak:
    case PomodoroPhase::longBreak:
        return QStringLiteral("cup.and.saucer");
    case PomodoroPhase::idle:
        break;
    }
    return QStringLiteral("timer");
}

QColor white(double opacity) {
    QColor colour(Qt::white);
    colour.setAlphaF(float(opacity));
    return colour;
}
} // namespace

PomodoroCollapsedView::PomodoroCollapsedView(PomodoroManager* manager, QWidget* parent)
    : QWidget(parent), m_manager(manager) {
    setObjectName(QStringLiteral("pomodoroHoverIndicator"));
    auto* row = indicatorRow(this, spacing);

    m_symbol = new QLabel(this);
    m_symbol->setObjectName(QStringLiteral("symbol"));
    m_symbol->setFixedSize(pointSize, pointSize);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);

    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("text"));
    m_text->setTextFormat(Qt::PlainText);
    row->addWidget(m_text, 0, Qt::AlignVCenter);

    connect(manager, &PomodoroManager::stateChanged, this, &PomodoroCollapsedView::refresh);
    // Set to the opposite of the real idle state so the idle check in the first refresh passes and
    // the font and palette are set once.
    m_idleLook = manager->state().phase != PomodoroPhase::idle; // forces the first look
    refresh();
    // Registered after the first refresh; the destructor's QPointer check skips removeViewer when
    // the manager is already gone.
    manager->addViewer();
}

PomodoroCollapsedView::~PomodoroCollapsedView() {
    if (m_manager)
        m_manager->removeViewer();
}

QString PomodoroCollapsedView::text() const {
    return m_text->text();
}

void PomodoroCollapsedView::refresh() {
    if (!m_manager)
        return;
    const PomodoroState& state = m_manager->state();
    const bool idle = state.phase == PomodoroPhase::idle;
    const QString symbol = symbolFor(state.phase);
    if (symbol != m_symbolName || idle != m_idleLook) {
        m_symbolName = symbol;
        m_symbol->setPixmap(Symbols::pixmap(symbol, QSize(pointSize, pointSize),
                                            white(idle ? idleOpacity : activeSymbolOpacity),
                                            devicePixelRatioF()));
    }
    if (idle != m_idleLook) {
        m_idleLook = idle;
        // Idle shows "Focus" in the system font at reduced opacity; a running or paused phase uses
        // a monospaced font so the counting digits keep one width.
        m_text->setFont(idle ? Fonts::systemFont(pointSize, QFont::Medium)
                             : Fonts::monoFont(pointSize, QFont::Medium));
        QPalette palette = m_text->palette();
        palette.setColor(QPalette::WindowText, idle ? white(idleOpacity) : QColor(Qt::white));
        m_text->setPalette(palette);
    }
    const QString text = idle ? QStringLiteral("Focus") : state.formattedTimeRemaining();
    if (text != m_text->text())
        m_text->setText(text);
    // The accessible name pairs the phase label with the same text the label shows.
    Accessibility::setName(
        this,
        idle ? QStringLiteral("Focus Timer")
             : QStringLiteral("Focus Timer: %1, %2").arg(PomodoroPhases::label(state.phase), text));
}
