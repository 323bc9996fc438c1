#pragma once

#include "core/HoverLayoutManager.h"

#include <QObject>
#include <QSet>
#include <QString>

struct Managers;

// The one rule that decides which hover widgets have something to show. The
// window controller sizes the panel with it, the notch views lay the hover
// bar out with it. A feature adds its row (and the signals that change its
// answer) when it joins the program; until then its widget is not shown.
namespace HoverWidgetVisibility {

QSet<QString> visibleWidgetIDs(const Managers& managers);
bool isVisible(const Managers& managers, const QString& id);

// The hover bar laid out by HoverLayoutManager::hoverBarLayout for the
// notch and the screen the notch state names and the given widgets.
HoverLayoutManager::HoverBarLayout hoverBarLayout(const Managers& managers,
                                                  const QSet<QString>& shownIDs);

// Connects `onChange` to every published value the rule reads.
void observe(const Managers& managers, QObject* context, const std::function<void()>& onChange);

} // namespace HoverWidgetVisibility
