#pragma once

#include <QList>
#include <QRect>
#include <QUrl>
#include <QWidget>

#include <functional>

class QMimeData;

// The root of the notch panel's content. It takes drags of local files only
// (a drag that carries no local file URL is not offered to it) and reports
// them through three callbacks; every drop it accepts is a copy, so the
// dragged originals stay where they are.
class NotchDropContainerView final : public QWidget {
    Q_OBJECT
public:
    explicit NotchDropContainerView(const QRect& frame = {}, QWidget* parent = nullptr);

    // Puts the views of the notch inside, filling the container.
    void setContentView(QWidget* content);
    QWidget* contentView() const { return m_content; }

    // The local file URLs a drag carries, in the drag's order.
    static QList<QUrl> fileUrls(const QMimeData* data);

    std::function<void()> onDragEntered;
    std::function<void()> onDragExited;
    // Gets the dropped files; returns whether the drop was taken.
    std::function<bool(const QList<QUrl>&)> onDragPerformed;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QWidget* m_content = nullptr;
    bool m_dragInside = false;
};
