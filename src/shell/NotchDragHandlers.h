#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

class FileShelfManager;
class NotchDropContainerView;
class NotchState;

// What a file drag over the notch does: entering opens the panel on the file
// shelf (remembering when the drag opened it), leaving closes it again only
// when the drag opened it, and a drop hands the files to the shelf and leaves
// the panel open on it. The window controller owns one and installs it on the
// panel's drop container.
class NotchDragHandlers final : public QObject {
    Q_OBJECT
public:
    NotchDragHandlers(NotchState* state, FileShelfManager* shelf, QObject* parent = nullptr);

    // Fills the container's three callbacks with the handlers below; the
    // callbacks do nothing once this object is gone.
    void install(NotchDropContainerView* container);

    void dragEntered();
    void dragExited();
    // Each file goes to FileShelfManager::addFile() in the drag's order;
    // true when there was at least one.
    bool dragPerformed(const QList<QUrl>& urls);

    // Whether the current drag opened the panel.
    bool expandedByDrag() const { return m_expandedByDrag; }

private:
    NotchState* m_state;
    FileShelfManager* m_shelf;
    bool m_expandedByDrag = false;
};
