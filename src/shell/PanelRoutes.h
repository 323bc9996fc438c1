#pragma once

#include "models/NotchEnums.h"

#include <QList>

#include <functional>
#include <map>

class PanelOrderManager;
class QWidget;
struct Managers;

// Which page the expanded panel shows for each ActivePanel. A panel without a
// row is routed to nothing: the tab bar does not offer it, and while it is
// the active panel the panel area stays empty. A feature joins the expanded
// panel by adding its one row to production().
class PanelRoutes {
public:
    // Builds a new page, given its parent; called each time the panel becomes
    // the active one, so a page's own state starts afresh.
    using Factory = std::function<QWidget*(const Managers& managers, QWidget* parent)>;

    // The routes of the program.
    static PanelRoutes production();

    // Adds a row, replacing any row the panel had.
    PanelRoutes& add(ActivePanel panel, Factory factory);

    bool contains(ActivePanel panel) const;
    // The panels of `panels` that have a row, in the same order.
    QList<ActivePanel> routed(const QList<ActivePanel>& panels) const;
    // The panels the tab bar offers, and panel swipes step through: the
    // visible panels of the panel order that have a row, in that order.
    QList<ActivePanel> tabPanels(const PanelOrderManager& order) const;
    // A new page for `panel`; nullptr when the panel is routed to nothing.
    QWidget* makePage(ActivePanel panel, const Managers& managers, QWidget* parent) const;

private:
    std::map<ActivePanel, Factory> m_rows;
};
