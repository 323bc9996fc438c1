/*
 * Turns the drop container's three drag callbacks into notch state changes and shelf additions.
 * Entering marks a drag session and opens the panel on the file shelf. Leaving ends the session
 * and closes the panel only if this drag opened it. A drop ends the session and forwards the files
 * to the shelf; m_expandedByDrag is the state shared between the three handlers.
 */
#include "shell/NotchDragHandlers.h"

#include "features/fileshelf/FileShelfManager.h"
#include "models/NotchState.h"
#include "shell/NotchDropContainerView.h"

#include <QPointer>

NotchDragHandlers::NotchDragHandlers(NotchState* state, FileShelfManager* shelf, QObject* parent)
    : QObject(parent), m_state(state), m_shelf(shelf) {}

void NotchDragHandlers::install(NotchDropContainerView* container) {
    QPointer<NotchDragHandlers> self(this);
    container->onDragEntered = [self] {
        if (self)
            self->dragEntered();
    };
    container->onDragExited = [self] {
        if (self)
            self->dragExited();
    };
    container->onDragPerformed = [self](const QList<QUrl>& urls) {
        return self ? self->dragPerformed(urls) : false;
    };
}

void NotchDragHandlers::dragEntered() {
    m_state->setIsDragSessionActive(true);
    m_state->setActivePanel(ActivePanel::fileShelf);
    // Only an entry that finds the panel closed is recorded, so a drag over an already open panel
    // never closes it on leaving.
    if (!m_state->isExpanded()) {
        m_expandedByDrag = true;
        m_state->setExpandedState(NotchExpandedState::expanded);
    }
}

void NotchDragHandlers::dragExited() {
    m_state->setIsDragSessionActive(false);
    if (m_expandedByDrag) {
        m_expandedByDrag = false;
        m_state->setExpandedState(NotchExpandedState::collapsed);
    }
}

bool NotchDragHandlers::dragPerformed(const QList<QUrl>& urls) {
    m_state->setIsDragSessionActive(false);
    // Cleared without collapsing, so the panel stays open on the shelf after a drop and a later
    // exit does not close it.
    m_expandedByDrag = false;
    for (const QUrl& url : urls)
        m_shelf->addFile(url);
    // An empty list reports the drop as not taken, which makes the container ignore the event.
    return !urls.isEmpty();
}
