#include "shell/PanelRoutes.h"

#include "core/PanelOrderManager.h"
#include "features/battery/BatteryPanelView.h"
#include "features/clipboard/ClipboardHistoryView.h"
#include "features/media/MediaPanelView.h"
#include "features/mirror/MirrorExpandedView.h"
#include "features/notes/NotesExpandedView.h"
#include "features/pomodoro/PomodoroExpandedView.h"
#include "features/stockticker/StockTickerExpandedView.h"
#include "features/systemmonitor/SystemMonitorPanelView.h"
#include "features/time/TimeExpandedView.h"
#include "features/todo/TodoExpandedView.h"
#include "shell/ExpandedPanelView.h"
#include "shell/FeatureViewProviders.h"

#include <QScrollArea>
#include <QWidget>

PanelRoutes PanelRoutes::production() {
    PanelRoutes routes;
    // Each feature adds its row here, in this order:
    //   media          the compact now-playing panel
    //   fileShelf      the shelf view with one adaptive grid column (60 pt minimum)
    //   calendar       the calendar panel
    //   time           the clock panel
    //   battery        the battery panel
    //   clipboard      the clipboard history, search text empty
    //   systemMonitor  the system monitor panel, in a vertical scroll area without scroll bars
    //   weather        the weather panel
    //   pomodoro       the focus-timer panel, its style from "pomodoroTimerStyle" ("ring")
    //   todo           the to-do panel, new-item field empty and unfocused
    //   mirror         the mirror panel (showing it starts the camera, removing it stops it)
    //   notes          the notes panel, new-note field empty and unfocused
    //   stockTicker    the stock panel, new-symbol field empty and unfocused
    routes.add(ActivePanel::media, [](const Managers& m, QWidget* parent) -> QWidget* {
        return new MediaPanelView(m.mediaManager, m.themeManager, parent);
    });
    routes.add(ActivePanel::fileShelf, [](const Managers& m, QWidget* parent) -> QWidget* {
        return FileShelfViewProvider(m).expandedView(parent);
    });
    routes.add(ActivePanel::calendar, [](const Managers& m, QWidget* parent) -> QWidget* {
        return CalendarViewProvider(m).expandedView(parent);
    });
    routes.add(ActivePanel::time, [](const Managers& m, QWidget* parent) -> QWidget* {
        return new TimeExpandedView(m.timeManager, parent);
    });
    routes.add(ActivePanel::battery, [](const Managers& m, QWidget* parent) -> QWidget* {
        return new BatteryPanelView(m.batteryManager, m.systemActions, parent);
    });
    routes.add(ActivePanel::clipboard, [](const Managers& m, QWidget* parent) -> QWidget* {
        return new ClipboardHistoryView(m.clipboardManager, parent);
    });
    routes.add(ActivePanel::systemMonitor, [](const Managers& m, QWidget* parent) -> QWidget* {
        return SystemMonitorPanelView::scrolling(m.systemMonitorManager, m.defaults, parent);
    });
    routes.add(ActivePanel::weather, [](const Managers& m, QWidget* parent) -> QWidget* {
        return WeatherViewProvider(m).expandedView(parent);
    });
    routes.add(ActivePanel::pomodoro, [](const Managers& m, QWidget* parent) -> QWidget* {
        return new PomodoroExpandedView(m.pomodoroManager, m.themeManager, m.defaults, parent);
    });
    routes.add(ActivePanel::todo, [](const Managers& m, QWidget* parent) -> QWidget* {
        return new TodoExpandedView(m.todoManager, m.defaults, parent);
    });
    routes.add(ActivePanel::mirror, [](const Managers& m, QWidget* parent) -> QWidget* {
        return new MirrorExpandedView(m.mirrorManager, m.workspace, parent);
    });
    routes.add(ActivePanel::notes, [](const Managers& m, QWidget* parent) -> QWidget* {
        return new NotesExpandedView(m.notesManager, parent);
    });
    routes.add(ActivePanel::stockTicker, [](const Managers& m, QWidget* parent) -> QWidget* {
        return new StockTickerExpandedView(m.stockTickerManager, parent);
    });
    routes.add(ActivePanel::settings, [](const Managers&, QWidget* parent) {
        return ExpandedPanelView::filePlaceholder(QStringLiteral("Settings"),
                                                  QStringLiteral("gear"), parent);
    });
    return routes;
}

PanelRoutes& PanelRoutes::add(ActivePanel panel, Factory factory) {
    if (factory)
        m_rows[panel] = std::move(factory);
    else
        m_rows.erase(panel);
    return *this;
}

bool PanelRoutes::contains(ActivePanel panel) const {
    return m_rows.contains(panel);
}

QList<ActivePanel> PanelRoutes::routed(const QList<ActivePanel>& panels) const {
    QList<ActivePanel> result;
    for (ActivePanel panel : panels) {
        if (contains(panel))
            result.append(panel);
    }
    return result;
}

QList<ActivePanel> PanelRoutes::tabPanels(const PanelOrderManager& order) const {
    return routed(order.visiblePanels());
}

QWidget* PanelRoutes::makePage(ActivePanel panel, const Managers& managers, QWidget* parent) const {
    const auto row = m_rows.find(panel);
    if (row == m_rows.end())
        return nullptr;
    return row->second(managers, parent);
}
