/*
 * Root widget of the notch content that narrows drags down to copies of local files. Enter and
 * move events are accepted only when the source offers a copy and the data holds at least one
 * local file URL. Enter and leave are reported through the callbacks, and a drop hands the
 * filtered URL list to onDragPerformed. m_dragInside pairs each reported entry with at most one
 * reported exit, and the content view sits alone in a zero-margin layout.
 */
#include "shell/NotchDropContainerView.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QVBoxLayout>

namespace {
// A drag the container takes: local files, offered for copying.
bool isFileCopy(const QDropEvent* event) {
    return (event->possibleActions() & Qt::CopyAction) &&
           !NotchDropContainerView::fileUrls(event->mimeData()).isEmpty();
}
} // namespace

NotchDropContainerView::NotchDropContainerView(const QRect& frame, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("notchDropContainer"));
    // An invalid default rect leaves the geometry to the parent's layout.
    if (frame.isValid())
        setGeometry(frame);
    setAcceptDrops(true);
    auto* layout = new QVBoxLayout(this);
    // No size constraint, so the content's size hints do not force a minimum size on the
    // container.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void NotchDropContainerView::setContentView(QWidget* content) {
    if (m_content == content)
        return;
    if (m_content) {
        layout()->removeWidget(m_content);
        // Deleted later rather than at once, so it is removed only after control returns to the
        // event loop.
        m_content->deleteLater();
    }
    m_content = content;
    if (m_content) {
        // Reparenting makes the container own the new view, so a later replacement deletes it.
        m_content->setParent(this);
        layout()->addWidget(m_content);
        m_content->show();
    }
}

QList<QUrl> NotchDropContainerView::fileUrls(const QMimeData* data) {
    QList<QUrl> files;
    if (!data || !data->hasUrls())
        return files;
    const QList<QUrl> urls = data->urls();
    for (const QUrl& url : urls) {
        // A file URL whose local path is empty is skipped, so it never reaches the callbacks.
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            files.append(url);
    }
    return files;
}

void NotchDropContainerView::dragEnterEvent(QDragEnterEvent* event) {
    if (!isFileCopy(event)) {
        event->ignore();
        return;
    }
    // Remembered so dragLeaveEvent reports an exit only for a drag that was reported as entered.
    m_dragInside = true;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (onDragEntered)
        onDragEntered();
}

// Checked again on every move; accepting with a copy action here keeps the drop allowed while the
// pointer moves over the container.
void NotchDropContainerView::dragMoveEvent(QDragMoveEvent* event) {
    if (!isFileCopy(event)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void NotchDropContainerView::dragLeaveEvent(QDragLeaveEvent* event) {
    event->accept();
    // Only a drag that was taken on entering has anything to undo.
    if (!m_dragInside)
        return;
    m_dragInside = false;
    if (onDragExited)
        onDragExited();
}

void NotchDropContainerView::dropEvent(QDropEvent* event) {
    // Cleared first, so a drop, whether taken or not, leaves no entry pending for a later leave
    // event to report.
    m_dragInside = false;
    const QList<QUrl> files = fileUrls(event->mimeData());
    // With no handler set there is nothing to take the files, so the drop is ignored even though
    // entering accepted it.
    if (files.isEmpty() || !(event->possibleActions() & Qt::CopyAction) || !onDragPerformed) {
        event->ignore();
        return;
    }
    if (onDragPerformed(files)) {
        // A copy, whatever the source proposed: the originals stay put.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}
