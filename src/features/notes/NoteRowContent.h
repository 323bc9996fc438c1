#pragma once

#include "ui/SwipeRowDelegate.h"

#include <QFont>
#include <QList>
#include <QStringList>

// Draws one note in the notes list: its text in white on at most two lines
// (the rest cut with "…") beside a copy button ("doc.on.doc" in the secondary
// colour, tooltip "Copy to clipboard"). No hover effect; the button is always
// shown.
class NoteRowContent final : public SwipeRowDelegate {
    Q_OBJECT

public:
    static constexpr int maxLines = 2;
    static constexpr int textPixels = 12;
    static constexpr int buttonSide = 11;
    static constexpr int padding = 4;
    static constexpr int verticalPadding = 3;
    static constexpr int spacing = 8;

    explicit NoteRowContent(QObject* parent = nullptr);

    const QFont& font() const { return m_font; }
    // The lines a row shows for `text` with its content `contentWidth` wide.
    QStringList visibleLines(const QString& text, int contentWidth) const;

    QRect buttonRect(const QRect& contentRect, const QModelIndex& index) const override;
    QString buttonToolTip(const QModelIndex& index) const override;

protected:
    void paintContent(QPainter* painter, const QRect& rect, const QModelIndex& index,
                      const QStyleOptionViewItem& option) const override;
    int contentHeight(int width, const QModelIndex& index) const override;

private:
    int textWidth(int contentWidth) const;
    int lineCount(const QString& text, int width) const;

    QFont m_font;
    QList<float> m_advances;
};
