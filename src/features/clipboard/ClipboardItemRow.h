#pragma once

#include "models/ClipboardItem.h"

#include <QDateTime>
#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;
class QVariantAnimation;

// One entry of the clipboard panel: the symbol of its content type, its
// preview (at most two lines), its source application and capture time, and,
// while the pointer is over it, a copy and a delete button. A click anywhere
// outside the buttons copies the entry back.
class ClipboardItemRow final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool isHovering READ isHovering NOTIFY isHoveringChanged)

public:
    static constexpr int hoverAnimationMs = 150;
    static constexpr double cornerRadius = 6;

    ClipboardItemRow(const ClipboardItem& item, std::function<void()> onCopy,
                     std::function<void()> onDelete, QWidget* parent = nullptr);

    const ClipboardItem& item() const { return m_item; }
    bool isHovering() const { return m_isHovering; }

    // Renews the capture time shown, relative to now.
    void refreshTime();

    // The symbol shown for a content type.
    static QString symbolName(ClipboardContentType type);
    // `date` relative to `now`, in abbreviated units ("5 min. ago", "in 0 sec.").
    static QString relativeTimeText(const QDateTime& date, const QDateTime& now);

Q_SIGNALS:
    void isHoveringChanged(bool isHovering);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setHovering(bool hovering);
    void fitPreview();

    ClipboardItem m_item;
    std::function<void()> m_onCopy;
    std::function<void()> m_onDelete;
    bool m_isHovering = false;
    bool m_pressed = false;
    double m_highlight = 0; // 0..1, follows isHovering
    QVariantAnimation* m_highlightAnimation;
    QLabel* m_preview;
    QLabel* m_time;
    QToolButton* m_copyButton;
    QToolButton* m_deleteButton;
};
