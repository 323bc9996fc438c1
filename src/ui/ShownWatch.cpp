/*
 * Keeps a Watchers count in step with a widget's show and hide events through an event filter on
 * that widget, which is also the watch's parent, so the watch goes when the widget does.
 * setCounted turns each change of state into exactly one add or remove.
 */
#include "ui/ShownWatch.h"

#include "support/Watchers.h"

#include <QEvent>
#include <QWidget>

ShownWatch* ShownWatch::attach(QWidget* view, Watchers* watchers) {
    if (!view || !watchers)
        return nullptr;
    return new ShownWatch(view, watchers);
}

ShownWatch::ShownWatch(QWidget* view, Watchers* watchers) : QObject(view), m_watchers(watchers) {
    view->installEventFilter(this);
    // A view already visible counts from the start.
    setCounted(view->isVisible());
}

ShownWatch::~ShownWatch() {
    // A view deleted while on screen gets no hide event.
    setCounted(false);
}

bool ShownWatch::eventFilter(QObject* watched, QEvent* event) {
    // Only events of the parent view count; the filter is installed on nothing else.
    if (watched == parent()) {
        if (event->type() == QEvent::Show)
            setCounted(true);
        else if (event->type() == QEvent::Hide)
            setCounted(false);
    }
    return QObject::eventFilter(watched, event);
}

void ShownWatch::setCounted(bool counted) {
    // Repeated show or hide events change nothing, so each add is matched by at most one remove.
    if (counted == m_counted)
        return;
    m_counted = counted;
    // The state still changes when the Watchers object is gone, but there is nothing to tell.
    if (!m_watchers)
        return;
    if (counted)
        m_watchers->add();
    else
        m_watchers->remove();
}
