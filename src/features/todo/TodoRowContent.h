#pragma once

#include "ui/SwipeRowDelegate.h"

#include <QColor>
#include <QFont>
#include <QString>

class FadeTracker;

// Draws one task in the to-do list: a check button and the title on one line
// (the rest cut with "…"). An open task shows an empty circle and a white
// title; a done task a green check mark and its title in the tertiary colour,
// struck through. While the tracker fades a task's mark, the row blends from
// one look to the other.
class TodoRowContent final : public SwipeRowDelegate {
    Q_OBJECT

public:
    static constexpr int toggleMs = 200;
    static constexpr int textPixels = 12;
    static constexpr int checkSide = 14;
    static constexpr int padding = 4;
    static constexpr int verticalPadding = 3;
    static constexpr int spacing = 8;

    // The look of a row: 0 open, 1 done, between while fading.
    struct Look {
        QString symbol;
        QColor checkTint;
        QColor titleColor;
        QColor strikeColor;
    };
    static Look look(double done);

    explicit TodoRowContent(const FadeTracker* fades, QObject* parent = nullptr);

    const QFont& font() const { return m_font; }
    // How done the row looks now.
    double doneAmount(const QModelIndex& index) const;
    // The title as the row shows it with its content `contentWidth` wide.
    QString visibleTitle(const QString& title, int contentWidth) const;

    QRect buttonRect(const QRect& contentRect, const QModelIndex& index) const override;

protected:
    void paintContent(QPainter* painter, const QRect& rect, const QModelIndex& index,
                      const QStyleOptionViewItem& option) const override;
    int contentHeight(int width, const QModelIndex& index) const override;

private:
    QRect titleRect(const QRect& contentRect) const;

    const FadeTracker* m_fades;
    QFont m_font;
};
